// SPDX-License-Identifier: GPL-3.0-or-later
// The result box as a user edits it: line ends, pasting, wrapping, bytes.

#include "AddressSpaceLimit.h"
#include "BoxFixture.h"
#include "GuiTestMain.h"
#include "Sanitizer.h"

#include <platform/Memo.h>
#include <velquor/Cancelled.h>

#include <QAccessible>
#include <QClipboard>
#include <QTest>

#include <algorithm>
#include <string>

using namespace std::string_literals;

class ResultBoxTest : public QObject, BoxFixture {
    Q_OBJECT

private slots:
    void init() { QVERIFY(showBox()); }
    void cleanup() { closeBox(); }

    void enterTypesCrLf()
    {
        QTest::keyClicks(memo.get(), "a");
        QTest::keyClick(memo.get(), Qt::Key_Return);
        QTest::keyClicks(memo.get(), "b");
        QCOMPARE(std::string(memo->Bytes().view()), "a\r\nb"s);
    }

    void pastedLineEndsBecomeCrLf()
    {
        QApplication::clipboard()->setText(QStringLiteral("x\ny\rz"));
        memo->paste();
        QCOMPARE(std::string(memo->Bytes().view()), "x\r\ny\r\nz"s);
    }

    void longLinesWrapButStayOneLine()
    {
        const std::string line(2000, 'w');
        memo->SetBytes(line + "\r\n");
        QCOMPARE(memo->wrapMode(), QsciScintilla::WrapWord);
        QCOMPARE(memo->lines(), 2);
        QCOMPARE(std::string(memo->Bytes().view()), line + "\r\n");
    }

    // Until a screen reader listens, the box's accessible does not count
    // characters at every caret move; once one does, it is told the text.
    void screenReadersGetTheTextOnceTheyListen()
    {
        memo->SetBytes("a@b.ru\r\n");
        QVERIFY(!QAccessible::isActive());
        QAccessibleInterface* quiet = QAccessible::queryAccessibleInterface(memo.get());
        QVERIFY(quiet);
        QCOMPARE(quiet->role(), QAccessible::EditableText);
        QVERIFY(!quiet->textInterface());
        QAccessible::setActive(true);
        QAccessibleInterface* listened = QAccessible::queryAccessibleInterface(memo.get());
        const bool told =
            listened && listened->textInterface() && listened->textInterface()->text(0, 6) == QStringLiteral("a@b.ru");
        QAccessible::setActive(false);
        QVERIFY(told);
    }

    void boxLooksLikeAPlainEdit()
    {
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        for (int margin = 0; margin < 5; ++margin)
            QCOMPARE(memo->marginWidth(margin), 0);
        QVERIFY(!memo->isReadOnly());
    }

    void aResultTooBigForMemoryIsAnErrorNotAHalfFilledBox()
    {
        if (underAddressSanitizer)
            QSKIP("no address space limit can make the sanitizer's allocator fail here");
        const std::string big(256u << 20, 'x');
        bool failed = false;
        {
            const AddressSpaceLimit limit(16u << 20);
            try {
                memo->SetBytes(big);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
        QVERIFY(failed);
        QCOMPARE(memo->Bytes().view().size(), 0u);
        memo->SetBytes("works again\r\n");
        QCOMPARE(std::string(memo->Bytes().view()), "works again\r\n"s);
    }

    void aBigFillReportsProgressAndCanBeStopped()
    {
        std::string big;
        for (int i = 0; big.size() < (std::size_t(20) << 20); ++i)
            big += "user" + std::to_string(i) + "@mail.ru\r\n";
        std::vector<std::size_t> reported;
        memo->SetBytes(big, velquor::CodePage::Utf8, [&](std::size_t done, std::size_t) { reported.push_back(done); });
        QVERIFY(reported.size() >= 2);
        QVERIFY(std::is_sorted(reported.begin(), reported.end()));
        QCOMPARE(std::string(memo->Bytes().view()), big);

        QVERIFY_THROWS_EXCEPTION(
            velquor::Cancelled,
            memo->SetBytes(big, velquor::CodePage::Utf8, [](std::size_t, std::size_t) { throw velquor::Cancelled(); }));
        QCOMPARE(memo->Bytes().view().size(), 0u);
        QTest::keyClicks(memo.get(), "ok");
        QCOMPARE(std::string(memo->Bytes().view()), "ok"s);
    }

    void partsAreShownAsOneText()
    {
        const std::string_view parts[] = {"\xC8\xE2\r\n", "", "\xE0\r\n"};
        memo->SetBytes(parts, velquor::CodePage::Windows1251);
        QCOMPARE(memo->text(), QStringLiteral("Ив\r\nа\r\n"));
        QCOMPARE(std::string(memo->Bytes().view()), "\xC8\xE2\r\n\xE0\r\n"s);
    }

    void settingBytesCannotBeUndoneIntoAMix()
    {
        memo->SetBytes("first\r\n");
        memo->SetBytes("second\r\n");
        memo->undo();
        QCOMPARE(std::string(memo->Bytes().view()), "second\r\n"s);
    }
};

VELQUOR_GUI_TEST_MAIN(ResultBoxTest)
#include "ResultBoxTest.moc"
