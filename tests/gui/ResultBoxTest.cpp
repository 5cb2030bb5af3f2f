// SPDX-License-Identifier: GPL-3.0-or-later
// The result box as a user edits it: line ends, pasting, wrapping, bytes.

#include "AddressSpaceLimit.h"
#include "BoxFixture.h"
#include "GuiTestMain.h"
#include "Sanitizer.h"

#include <platform/EditorCalls.h>
#include <platform/Memo.h>
#include <velquor/Cancelled.h>

#include <QAccessible>
#include <QClipboard>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

using Pieces = std::vector<std::string>;
using Starts = std::vector<std::intptr_t>;

// Lines "line N" ending in CR LF, LF and CR in turn (or all in CR LF), cut
// into pieces of 1, 50 and 700 bytes in turn and after every third CR, so
// that many a CR LF is split between two pieces; and where each line starts.
std::pair<Pieces, Starts> manyLinesInPieces(int lines, bool mixedEnds)
{
    const char* const ends[] = {"\r\n", "\n", "\r"};
    std::string text;
    Starts starts{0};
    for (int i = 0; i < lines; ++i) {
        text += "line " + std::to_string(i) + (mixedEnds ? ends[i % 3] : "\r\n");
        starts.push_back(static_cast<std::intptr_t>(text.size()));
    }
    const std::size_t sizes[] = {1, 50, 700};
    Pieces pieces(1);
    int crs = 0;
    for (const char c : text) {
        pieces.back() += c;
        if ((c == '\r' && ++crs % 3 == 0) || pieces.back().size() >= sizes[pieces.size() % 3])
            pieces.emplace_back();
    }
    return {pieces, starts};
}

}  // namespace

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

    // What a screen reader and an input method are told, in the units Qt
    // counts a string in, on a small box of each kind: a character past the
    // basic plane takes two, a Windows-1251 letter one, a byte no page reads
    // its mark. Offsets are counted from each line's start, not from the
    // text's (which cost seconds a key in a big box).
    void screenReadersAndInputMethodsCountAsQtDoes_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<bool>("byLine");
        QTest::addColumn<int>("page");
        QTest::newRow("UTF-8, past the basic plane")
            << QByteArray("a\xF0\x9F\x98\x80\xD0\xB1 x\r\n") << QByteArray("\xF0\x9D\x84\x9Ey@b.ru\r\n") << false
            << int(velquor::CodePage::Utf8);
        QTest::newRow("Windows-1251") << QByteArray("\xC8\xE2\xE0\xED \r\n") << QByteArray("ab\xFF\r\n") << false
                                      << int(velquor::CodePage::Windows1251);
        QTest::newRow("a byte no page reads")
            << QByteArray("a\xFF\xFE\r\n") << QByteArray("\xD0\xB1\r\n") << false << int(velquor::CodePage::Utf8);
        QTest::newRow("lines in their own pages")
            << QByteArray("\xF0\x9F\x98\x80\xD0\xB1\r\n") << QByteArray("\xC8\xE2\xE0\xED\r\n") << true
            << int(velquor::CodePage::Windows1251);
    }
    void screenReadersAndInputMethodsCountAsQtDoes()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(bool, byLine);
        QFETCH(int, page);
        const std::string firstLine = first.toStdString();
        const std::string secondLine = second.toStdString();
        const std::string_view lines[] = {firstLine, secondLine};
        if (byLine)
            memo->SetBytesByLine(lines, static_cast<velquor::CodePage>(page));
        else
            memo->SetBytes(lines, static_cast<velquor::CodePage>(page));
        const QString shown = memo->text();
        const qsizetype secondStart = shown.indexOf(QLatin1Char('\n')) + 1;
        const EditorCalls send(*memo);
        const auto caret = [&] { return send(QsciScintilla::SCI_GETCURRENTPOS); };
        const auto bytesBefore = [&](qsizetype offset) {
            return static_cast<std::intptr_t>(shown.left(offset).toUtf8().size());
        };

        QAccessible::setActive(true);
        QAccessibleInterface* listened = QAccessible::queryAccessibleInterface(memo.get());
        QAccessibleTextInterface* text = listened ? listened->textInterface() : nullptr;
        if (!text)
            QFAIL("the box has no accessible text once a screen reader listens");
        QCOMPARE(text->characterCount(), shown.size());
        for (qsizetype offset = 0; offset <= shown.size(); ++offset) {
            if (offset > 0 && shown.at(offset - 1).isHighSurrogate())
                continue;  // no place for a caret
            text->setCursorPosition(static_cast<int>(offset));
            QCOMPARE(caret(), bytesBefore(offset));
            memo->repaint();  // where a screen reader is told the caret moved
            QCOMPARE(text->cursorPosition(), offset);
            if (offset < shown.size()) {
                int start = 0;
                int end = 0;
                const QString line =
                    text->textAtOffset(static_cast<int>(offset), QAccessible::LineBoundary, &start, &end);
                QCOMPARE(line, shown.mid(start, end - start));
                QCOMPARE(start, offset < secondStart ? 0 : secondStart);
            }
        }
        QCOMPARE(text->text(static_cast<int>(secondStart), static_cast<int>(shown.size())), shown.mid(secondStart));
        QAccessible::setActive(false);

        // An input method asks about the caret's line, not all the text:
        // a selection from after its first character to its end.
        const qsizetype anchor = secondStart + (shown.at(secondStart).isHighSurrogate() ? 2 : 1);
        const qsizetype end = shown.size() - 2;
        send(QsciScintilla::SCI_SETSEL, bytesBefore(anchor), bytesBefore(end));
        QWidget& box = *memo;
        QCOMPARE(box.inputMethodQuery(Qt::ImSurroundingText).toString(), shown.mid(secondStart, end - secondStart));
        QCOMPARE(box.inputMethodQuery(Qt::ImAnchorPosition).toInt(), anchor - secondStart);
        QCOMPARE(box.inputMethodQuery(Qt::ImCursorPosition).toInt(), end - secondStart);
        QCOMPARE(box.inputMethodQuery(Qt::ImCurrentSelection).toString(), shown.mid(anchor, end - anchor));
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
        if (const char* why = AddressSpaceLimit::missing())
            QSKIP(why);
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

    // The editor finds the line ends of each piece of a fill in one pass
    // and indexes them together: every line starts where its bytes say,
    // whatever the pieces, and so again once a deletion of all is undone.
    void aFillInPiecesIndexesEveryLine_data()
    {
        QTest::addColumn<Pieces>("pieces");
        QTest::addColumn<Starts>("starts");
        QTest::newRow("CR LF") << Pieces{"a\r\nbb\r\nc\r\n"} << Starts{0, 3, 7, 10};
        QTest::newRow("LF") << Pieces{"a\nbb\nc"} << Starts{0, 2, 5};
        QTest::newRow("CR") << Pieces{"a\rbb\rc\r"} << Starts{0, 2, 5, 7};
        QTest::newRow("mixed") << Pieces{"a\r\nb\nc\rd\n\r\re"} << Starts{0, 3, 5, 7, 9, 10, 11};
        QTest::newRow("no final line end") << Pieces{"a\r\nlast"} << Starts{0, 3};
        QTest::newRow("empty lines only") << Pieces{"\r\n\r\n"} << Starts{0, 2, 4};
        QTest::newRow("empty") << Pieces{""} << Starts{0};
        QTest::newRow("CR LF split between pieces") << Pieces{"a\r", "\nb\r", "\n"} << Starts{0, 3, 6};
        QTest::newRow("CR ending a piece, a line after") << Pieces{"a\r", "b"} << Starts{0, 2};
        QTest::newRow("LF starting a piece after a line") << Pieces{"a", "\nb"} << Starts{0, 2};
        const auto [crlf, crlfStarts] = manyLinesInPieces(3000, false);
        QTest::newRow("thousands of CR LF lines in one piece")
            << Pieces{std::accumulate(crlf.begin(), crlf.end(), std::string())} << crlfStarts;
        const auto [mixed, mixedStarts] = manyLinesInPieces(3000, true);
        QTest::newRow("thousands of mixed lines in many pieces") << mixed << mixedStarts;
    }

    void aFillInPiecesIndexesEveryLine()
    {
        QFETCH(Pieces, pieces);
        QFETCH(Starts, starts);
        const std::vector<std::string_view> parts(pieces.begin(), pieces.end());
        const std::string text = std::accumulate(pieces.begin(), pieces.end(), std::string());
        Starts lineNumbers(starts.size());
        std::iota(lineNumbers.begin(), lineNumbers.end(), std::intptr_t(0));
        // Where the box says each line starts, and which line it says each of
        // those starts and the byte before it are on.
        const EditorCalls call(*memo);
        const auto indexed = [&] {
            Starts got;
            Starts linesOfStarts;
            Starts linesBeforeStarts;
            const std::intptr_t count = call(QsciScintilla::SCI_GETLINECOUNT);
            for (std::intptr_t line = 0; line < count; ++line) {
                const std::intptr_t start = call(QsciScintilla::SCI_POSITIONFROMLINE, line);
                got.push_back(start);
                linesOfStarts.push_back(call(QsciScintilla::SCI_LINEFROMPOSITION, start));
                if (line > 0)
                    linesBeforeStarts.push_back(call(QsciScintilla::SCI_LINEFROMPOSITION, start - 1) + 1);
            }
            return std::tuple{got, linesOfStarts, linesBeforeStarts};
        };
        const Starts linesAfterFirst(lineNumbers.begin() + 1, lineNumbers.end());

        memo->SetBytes(parts, velquor::CodePage::Utf8);
        QCOMPARE(std::string(memo->Bytes().view()), text);
        QVERIFY(indexed() == std::tuple(starts, lineNumbers, linesAfterFirst));

        QTest::keyClick(memo.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(memo.get(), Qt::Key_Delete);
        QCOMPARE(call(QsciScintilla::SCI_GETLINECOUNT), std::intptr_t(1));
        QTest::keyClick(memo.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(std::string(memo->Bytes().view()), text);
        QVERIFY(indexed() == std::tuple(starts, lineNumbers, linesAfterFirst));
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
