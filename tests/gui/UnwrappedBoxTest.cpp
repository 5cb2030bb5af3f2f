// SPDX-License-Identifier: GPL-3.0-or-later
// A result box whose lines all fit keeps word wrap off: no line it leaves
// unwrapped is wider than the box, whatever it holds; an edit, a narrower
// box or another font that may make a line too wide turns wrap on.

#include "BoxFixture.h"
#include "GuiTestMain.h"

#include <platform/EditorCalls.h>
#include <platform/Memo.h>
#include <platform/WrapWhenNeeded.h>

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

#include <cstdint>
#include <string>

using namespace std::string_literals;

namespace {

// A line of a hostile kind: unit repeated, in the box's code page.
struct HostileLine {
    const char* name;
    std::string unit;
    velquor::CodePage page = velquor::CodePage::Utf8;
    // The editor takes a right-to-left run for no width at all: it never
    // wraps one, whatever the box asks.
    bool editorWraps = true;
};

const HostileLine hostileLines[] = {
    {"widest Latin letter", "W"},
    {"address", "user.name@mail.ru "},
    {"tabs", "\tab"},
    {"tab after a narrow letter", "i\t"},
    {"control characters", "\x01\x1b\x7f"},
    {"C1 control named by the editor", "\xc2\x99"},
    {"stray bytes of a Windows-1251 line in UTF-8", "\xc8\xe2\xe0\xed"},
    {"byte a single-byte page leaves unassigned", "\x98", velquor::CodePage::Windows1251},
    {"Windows-1251 letters", "\xd9\xc6\xdd", velquor::CodePage::Windows1251},
    {"wide Cyrillic", "ЩЩЩ"},
    {"CJK", "漢字"},
    {"emoji", "😀"},
    {"Arabic", "سلام ", velquor::CodePage::Utf8, false},
    {"combining marks", "e\u0301\u0308"},
    {"line separator", "\u2028"},
    {"long Arabic ligature", "\ufdfd"},
    {"everything at once", "a\tЩ\x01😀\xc2\x99س"},
};

}  // namespace

class UnwrappedBoxTest : public QObject, BoxFixture {
    Q_OBJECT

    std::intptr_t send(unsigned int message, std::intptr_t wParam = 0, std::intptr_t lParam = 0)
    {
        return EditorCalls(*memo)(message, wParam, lParam);
    }
    // The widest a line may be drawn with its caret after it and no wrap.
    std::intptr_t widthThatFits()
    {
        return memo->viewport()->width() - send(QsciScintilla::SCI_GETMARGINLEFT)
               - send(QsciScintilla::SCI_GETMARGINRIGHT) - send(QsciScintilla::SCI_GETCARETWIDTH) - 1;
    }
    // A line's width as the editor draws it, unwrapped: where its end is
    // drawn, and, as it takes a right-to-left run for no width, the width of
    // its text where that tells (the text's width takes a tab for a glyph).
    std::intptr_t drawnWidth(std::intptr_t line)
    {
        // Laid out as for the screen: until it paints, the editor may lay a
        // line out for the wrap of the box it held before.
        memo->repaint();
        send(QsciScintilla::SCI_SETXOFFSET, 0);
        const std::intptr_t start = send(QsciScintilla::SCI_POSITIONFROMLINE, line);
        const std::intptr_t end = send(QsciScintilla::SCI_GETLINEENDPOSITION, line);
        const std::intptr_t drawnEnd =
            send(QsciScintilla::SCI_POINTXFROMPOSITION, 0, end) - send(QsciScintilla::SCI_POINTXFROMPOSITION, 0, start);
        const QByteArray text = memo->text(static_cast<int>(line)).toUtf8();
        if (text.contains('\t'))
            return drawnEnd;
        return std::max(drawnEnd, EditorCalls(*memo)(QsciScintilla::SCI_TEXTWIDTH, 0, text.constData()));
    }
    bool wrapped() { return memo->wrapMode() != QsciScintilla::WrapNone; }
    // The screen lines of a line, laid out as for the screen.
    std::intptr_t wrapCount(std::intptr_t line)
    {
        memo->repaint();
        return send(QsciScintilla::SCI_WRAPCOUNT, line);
    }
    // Fills the box with two lines of text, each taking the whole box.
    void fillTwoLines(const std::string& line) { memo->SetBytes(line + "\r\n" + line + "\r\n"); }
    std::string lineOfW(std::intptr_t width)
    {
        memo->SetBytes("W");
        return std::string(static_cast<std::size_t>(width / drawnWidth(0)), 'W');
    }

private slots:
    void init() { QVERIFY(showBox()); }
    void cleanup() { closeBox(); }

    void noLineLeftUnwrappedIsWiderThanTheBox_data()
    {
        QTest::addColumn<int>("at");
        for (int i = 0; i < static_cast<int>(std::size(hostileLines)); ++i)
            QTest::newRow(hostileLines[i].name) << i;
    }
    void noLineLeftUnwrappedIsWiderThanTheBox()
    {
        QFETCH(int, at);
        const HostileLine& hostile = hostileLines[at];
        // Longer and longer lines, up to the first the box wraps: each
        // left unwrapped fits as the editor draws it.
        int repeats = 1;
        std::intptr_t lastWidth = 0;  // of the longest line left unwrapped
        for (;; ++repeats) {
            QVERIFY2(repeats < 1000, "never wrapped");
            std::string line;
            for (int i = 0; i < repeats; ++i)
                line += hostile.unit;
            std::string text = "short\r\n" + line;
            text.append("\r\n").append(line);
            memo->SetBytes(text, hostile.page);
            if (wrapped())
                break;
            for (std::intptr_t l = 0; l < 3; ++l)
                QVERIFY2(
                    drawnWidth(l) <= widthThatFits(),
                    qPrintable(QStringLiteral("line %1 of %2 units: %3 px").arg(l).arg(repeats).arg(drawnWidth(l))));
            lastWidth = drawnWidth(1);
        }
        QVERIFY(repeats > 1);
        // A line twice as wide as the box is wrapped where the box shows it.
        std::string line;
        // NOLINTNEXTLINE(clang-analyzer-core.DivideZero): the QVERIFY above returns unless repeats > 1
        const std::intptr_t step = std::max<std::intptr_t>(1, lastWidth / (repeats - 1));
        for (std::intptr_t width = 0; width < 2 * widthThatFits(); width += step)
            line += hostile.unit;
        memo->SetBytes("short\r\n" + line, hostile.page);
        QVERIFY(wrapped());
        if (hostile.editorWraps)
            QVERIFY(wrapCount(1) > 1);
    }

    // The bound is worth having only if the lists people pick from keep
    // wrap off: addresses in Cyrillic, in UTF-8 and in Windows-1251, drawn at
    // half the box. (A letter counts the widest of its 64 neighbours in
    // UTF-8, about twice an average one.)
    void cyrillicAddressesThatFitStayUnwrapped_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("UTF-8") << static_cast<int>(velquor::CodePage::Utf8);
        QTest::newRow("Windows-1251") << static_cast<int>(velquor::CodePage::Windows1251);
    }
    void cyrillicAddressesThatFitStayUnwrapped()
    {
        QFETCH(int, page);
        const auto codePage = static_cast<velquor::CodePage>(page);
        const bool utf8 = codePage == velquor::CodePage::Utf8;
        // "кузнецов", a letter at a time.
        const std::string letters = utf8 ? "кузнецов" : "\xea\xf3\xe7\xed\xe5\xf6\xee\xe2";
        const std::size_t letterSize = utf8 ? 2 : 1;
        std::string name;
        for (std::size_t at = 0;; at = (at + letterSize) % letters.size()) {
            const std::string longer = name + letters.substr(at, letterSize);
            memo->SetBytes(longer + "@mail.ru", codePage);
            if (drawnWidth(0) > widthThatFits() / 2)
                break;
            name = longer;
        }
        const std::string line = name + "@mail.ru";
        memo->SetBytes(line + "\r\n" + line + "\r\n", codePage);
        QVERIFY2(!wrapped(), qPrintable(QStringLiteral("%1 px of %2").arg(drawnWidth(0)).arg(widthThatFits())));
    }

    void typingPastTheWidthWrapsTheLine()
    {
        memo->SetBytes("user@mail.ru\r\nnext@mail.ru\r\n");
        QVERIFY(!wrapped());
        QTest::keyClick(memo.get(), Qt::Key_End);
        int typed = 0;
        while (!wrapped()) {
            QVERIFY(typed < 200);
            QTest::keyClicks(memo.get(), "w");
            ++typed;
            // Until it wraps, the line fits: nothing scrolls sideways.
            if (!wrapped()) {
                QCOMPARE(send(QsciScintilla::SCI_GETXOFFSET), std::intptr_t(0));
                QVERIFY(drawnWidth(0) <= widthThatFits());
            }
        }
        while (wrapCount(0) < 2) {
            QVERIFY(typed < 400);
            QTest::keyClicks(memo.get(), "w");
            ++typed;
        }
        QCOMPARE(send(QsciScintilla::SCI_GETXOFFSET), std::intptr_t(0));
        QCOMPARE(std::string(memo->Bytes().view()),
                 "user@mail.ru" + std::string(static_cast<std::size_t>(typed), 'w') + "\r\nnext@mail.ru\r\n");
    }

    void deleteJoiningTwoLinesWrapsThemAndUndoKeepsWrap()
    {
        const std::string half = lineOfW(widthThatFits() * 2 / 3);
        fillTwoLines(half);
        QVERIFY(!wrapped());
        QTest::keyClick(memo.get(), Qt::Key_End);
        QTest::keyClick(memo.get(), Qt::Key_Delete);
        QVERIFY(wrapped());
        QVERIFY(wrapCount(0) > 1);
        QCOMPARE(std::string(memo->Bytes().view()), half + half + "\r\n");
        QTest::keyClick(memo.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(std::string(memo->Bytes().view()), half + "\r\n" + half + "\r\n");
        QVERIFY(wrapped());
        QTest::keyClick(memo.get(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(std::string(memo->Bytes().view()), half + half + "\r\n");
        QVERIFY(wrapCount(0) > 1);
    }

    // Pasted from the box's menu, with no key or event of the box's own.
    void aLongLinePastedWraps()
    {
        const std::string half = lineOfW(widthThatFits() * 2 / 3);
        fillTwoLines(half);
        QVERIFY(!wrapped());
        QApplication::clipboard()->setText(QString::fromStdString(half));
        memo->paste();
        QTRY_VERIFY(wrapped());
        QCOMPARE(std::string(memo->Bytes().view()), half + half + "\r\n" + half + "\r\n");
    }

    void aShortPasteKeepsWrapOff()
    {
        memo->SetBytes("user@mail.ru\r\n");
        QApplication::clipboard()->setText(QStringLiteral("a@b.ru\nc@d.ru\n"));
        auto* wrapWhenNeeded = memo->findChild<WrapWhenNeeded*>();
        QVERIFY(wrapWhenNeeded);
        const QSignalSpy checked(wrapWhenNeeded, &WrapWhenNeeded::editsChecked);
        QTest::keyClick(memo.get(), Qt::Key_V, Qt::ControlModifier);
        // Wrap off says something only once the pasted lines were checked.
        QTRY_VERIFY_WITH_TIMEOUT(!checked.isEmpty(), 10000);
        QVERIFY(!wrapped());
        QCOMPARE(std::string(memo->Bytes().view()), "a@b.ru\r\nc@d.ru\r\nuser@mail.ru\r\n"s);
    }

    void aNarrowerBoxOrAnotherFontWraps()
    {
        const std::string line = lineOfW(widthThatFits() * 3 / 4);
        memo->SetBytes(line + "\r\n");
        QVERIFY(!wrapped());
        const int width = memo->width();
        memo->resize(width + 50, memo->height());
        QVERIFY(!wrapped());
        memo->resize(width - 120, memo->height());
        QVERIFY(wrapped());
        QVERIFY(wrapCount(0) > 1);

        memo->resize(width, memo->height());
        memo->SetBytes(line + "\r\n");
        QVERIFY(!wrapped());
        const QFont original = memo->font();
        QFont bigger = memo->font();
        bigger.setPointSizeF(bigger.pointSizeF() * 2);
        memo->QWidget::setFont(bigger);
        QVERIFY(wrapped());
        QVERIFY(wrapCount(0) > 1);

        memo->QWidget::setFont(original);
        memo->SetBytes(line + "\r\n");
        QVERIFY(!wrapped());
        QTest::keyClick(memo.get(), Qt::Key_Plus, Qt::ControlModifier);
        QVERIFY(wrapped());
    }
};

VELQUOR_GUI_TEST_MAIN(UnwrappedBoxTest)
#include "UnwrappedBoxTest.moc"
