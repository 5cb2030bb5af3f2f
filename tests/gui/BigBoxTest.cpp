// SPDX-License-Identifier: GPL-3.0-or-later
// A result box of many lines after its fill: the program falls quiet, what
// is on screen is still wrapped (or, where no line is wider than the box,
// nothing is), and the keys still reach every line, at once even where every
// line wraps.

#include "BoxFixture.h"
#include "GuiTestMain.h"

#include <platform/EditorCalls.h>
#include <platform/EditorIdleWork.h>
#include <platform/Memo.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// The editor's idle work as the box lets it run: whether a piece of it was
// done since this was made, and whether it is under way.
class IdleWork {
public:
    explicit IdleWork(QsciScintillaBase& editor) : editor_(editor), done_(&editor, &QsciScintillaBase::SCN_IDLEWORKDONE)
    {
    }

    bool anyRunning() const { return editor_.isIdleWorkRunning(); }
    bool anySeen() const { return !done_.isEmpty(); }

private:
    QsciScintillaBase& editor_;
    QSignalSpy done_;
};

// Full names with address and town in Windows-1251, as in a merged
// address book ("Иванов Пётр Сергеевич <user1@mail.ru>; Новосибирск"):
// every line is wider than the box.
std::string namesWithTowns(int count)
{
    static const char* const names[] = {
        "\xC8\xE2\xE0\xED\xEE\xE2 \xCF\xB8\xF2\xF0 \xD1\xE5\xF0\xE3\xE5\xE5\xE2\xE8\xF7",
        "\xD1\xEC\xE8\xF0\xED\xEE\xE2\xE0 \xC0\xED\xED\xE0 \xCF\xE5\xF2\xF0\xEE\xE2\xED\xE0",
    };
    static const char* const towns[] = {
        "\xCD\xEE\xE2\xEE\xF1\xE8\xE1\xE8\xF0\xF1\xEA",
        "\xCD\xE8\xE6\xED\xE8\xE9 \xCD\xEE\xE2\xE3\xEE\xF0\xEE\xE4",
    };
    std::string text;
    text.reserve(static_cast<std::size_t>(count) * 64);
    for (int i = 0; i < count; ++i) {
        text += names[i % 2];
        text += " <user" + std::to_string(i) + "@mail.ru>; ";
        text += towns[(i / 2) % 2];
        text += "\r\n";
    }
    return text;
}

// Lines of addresses; every thousandth is longer than the box is wide.
std::string addressLines(int count)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(count) * 24);
    for (int i = 0; i < count; ++i) {
        text += "user" + std::to_string(i) + "@mail.ru";
        if (i % 1000 == 999)
            text += std::string(300, 'w');
        text += "\r\n";
    }
    return text;
}

}  // namespace

class BigBoxTest : public QObject, BoxFixture {
    Q_OBJECT

    std::intptr_t send(unsigned int message, std::intptr_t wParam = 0, std::intptr_t lParam = 0)
    {
        return EditorCalls(*memo)(message, wParam, lParam);
    }
    std::intptr_t caretPosition() { return send(QsciScintilla::SCI_GETCURRENTPOS); }
    std::intptr_t caretLine()
    {
        return send(QsciScintilla::SCI_LINEFROMPOSITION, send(QsciScintilla::SCI_GETCURRENTPOS));
    }
    // Whether the caret's line is among the lines the box shows.
    bool caretOnScreen()
    {
        const std::intptr_t display = send(QsciScintilla::SCI_VISIBLEFROMDOCLINE, caretLine());
        const std::intptr_t first = send(QsciScintilla::SCI_GETFIRSTVISIBLELINE);
        return display >= first && display < first + send(QsciScintilla::SCI_LINESONSCREEN);
    }

    // Whether the caret's screen line is inside the box, top to bottom.
    bool caretSeen()
    {
        const std::intptr_t y = send(QsciScintilla::SCI_POINTYFROMPOSITION, 0, caretPosition());
        return y >= 0 && y + send(QsciScintilla::SCI_TEXTHEIGHT, 0) <= memo->viewport()->height();
    }

private slots:
    void init() { QVERIFY(showBox()); }
    void cleanup() { closeBox(); }

    // Laying out two million lines takes the editor far longer than its
    // idle work is let run: the work is paused, not done.
    void idleWorkStopsAfterAFill()
    {
        const IdleWork editorWork(*memo);
        EditorIdleWork* idleWork = EditorIdleWork::installed();
        QVERIFY(idleWork);
        const QSignalSpy paused(idleWork, &EditorIdleWork::paused);
        memo->SetBytes(addressLines(2'000'000));
        memo->repaint();
        QTRY_VERIFY(editorWork.anySeen());
        QTRY_VERIFY_WITH_TIMEOUT(!paused.isEmpty(), 10000);
        QVERIFY(!editorWork.anyRunning());
        // Drawing the box and the events waiting are no use of it: the work
        // stays paused.
        memo->repaint();
        QCoreApplication::processEvents();
        QVERIFY(!editorWork.anyRunning());
        // The lines just past the screen were laid out before the pause.
        QVERIFY(send(QsciScintilla::SCI_WRAPCOUNT, 999) > 1);
    }

    // Five million lines, twice: the editor's text and line index outgrow
    // blocks of 32 MB, and the second box's memory takes over the pages of
    // the first's.
    void aHugeBoxHoldsEveryLineWhereItStartsAfterAnother()
    {
        const int lines = 5'000'000;
        memo->SetBytes(addressLines(lines));
        const std::string text = "x" + addressLines(lines);
        memo->SetBytes(text);
        QCOMPARE(send(QsciScintilla::SCI_GETLINECOUNT), std::intptr_t(lines + 1));
        std::size_t start = 0;
        for (int line = 0; line < lines; ++line) {
            if (line % 4999 == 0 || line == lines - 1)
                QCOMPARE(send(QsciScintilla::SCI_POSITIONFROMLINE, line), std::intptr_t(start));
            start = text.find('\n', start) + 1;
        }
        QVERIFY(memo->Bytes().view() == text);
    }

    // No line is wider than the box: nothing to wrap, so Ctrl+End lands at
    // once, and no key scrolls the box sideways.
    void keysReachTheEndOfABigBoxOfShortLines()
    {
        const int lines = 3'000'000;
        std::string text;
        text.reserve(static_cast<std::size_t>(lines) * 20);
        for (int i = 0; i < lines; ++i)
            text += "user" + std::to_string(i) + "@mail.ru\r\n";
        memo->SetBytes(text);
        QCOMPARE(memo->wrapMode(), QsciScintilla::WrapNone);
        memo->repaint();

        QTest::keyClick(memo.get(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(send(QsciScintilla::SCI_GETCURRENTPOS), send(QsciScintilla::SCI_GETLENGTH));
        QCOMPARE(caretLine(), std::intptr_t(lines));
        QVERIFY(caretOnScreen());
        QCOMPARE(send(QsciScintilla::SCI_GETFIRSTVISIBLELINE) + send(QsciScintilla::SCI_LINESONSCREEN),
                 std::intptr_t(lines + 1));
        QTest::keyClick(memo.get(), Qt::Key_Up);
        QTest::keyClick(memo.get(), Qt::Key_End);
        QCOMPARE(caretLine(), std::intptr_t(lines - 1));
        QCOMPARE(send(QsciScintilla::SCI_GETXOFFSET), std::intptr_t(0));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(memo.get(), Qt::Key_PageUp);
        QTest::keyClick(memo.get(), Qt::Key_End);
        QVERIFY(caretOnScreen());
        QCOMPARE(send(QsciScintilla::SCI_GETXOFFSET), std::intptr_t(0));
        QCOMPARE(memo->wrapMode(), QsciScintilla::WrapNone);
    }

    void keysJumpAtOnceWhereEveryLineWraps_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("twenty thousand lines") << 20'000;
        QTest::newRow("a million lines") << 1'000'000;
    }
    // Ctrl+End, Up, Ctrl+Home, Delete and typing in a box whose every line wraps:
    // the keys lay out the lines around the caret, not all before it (which
    // kept the window from answering for minutes), while the rest is laid
    // out in the background, the window still answering.
    void keysJumpAtOnceWhereEveryLineWraps()
    {
        QFETCH(int, lines);
        memo->SetBytes(namesWithTowns(lines), velquor::CodePage::Windows1251);
        QCOMPARE(memo->wrapMode(), QsciScintilla::WrapWord);
        memo->repaint();
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start();
        const IdleWork editorWork(*memo);

        QTest::keyClick(memo.get(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(caretPosition(), send(QsciScintilla::SCI_GETLENGTH));
        QCOMPARE(caretLine(), std::intptr_t(lines));
        QVERIFY(caretSeen());
        // Far from the start, where the background layout begins, and from
        // the caret, lines were not laid out for the key: each still counts
        // as one screen line, though it takes two.
        QVERIFY(send(QsciScintilla::SCI_VISIBLEFROMDOCLINE, lines / 2) < lines);
        // The event loop goes on, and with it the background layout, in pieces.
        const int ticksAfterKey = ticks;
        QTRY_VERIFY(ticks >= ticksAfterKey + 5);
        QTRY_VERIFY(editorWork.anySeen());
        QVERIFY(caretSeen());

        // Up goes through the screen lines of each wrapped line, from its
        // last to its first, before the line above.
        for (std::intptr_t line = lines - 1; line > lines - 6; --line) {
            const std::intptr_t wraps = send(QsciScintilla::SCI_WRAPCOUNT, line);
            QVERIFY2(wraps > 1, "a line wider than the box is not wrapped where the caret is");
            std::intptr_t lastPosition = caretPosition();
            for (std::intptr_t i = 0; i < wraps; ++i) {
                QTest::keyClick(memo.get(), Qt::Key_Up);
                QCOMPARE(caretLine(), line);
                QVERIFY(caretPosition() < lastPosition);
                QVERIFY(caretSeen());
                lastPosition = caretPosition();
            }
        }

        QTest::keyClick(memo.get(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(caretPosition(), 0l);
        QCOMPARE(send(QsciScintilla::SCI_GETFIRSTVISIBLELINE), 0l);
        QVERIFY(caretSeen());

        // Delete in the middle, where nothing was laid out before the caret
        // went there.
        const std::intptr_t middle = send(QsciScintilla::SCI_POSITIONFROMLINE, lines / 2);
        const std::intptr_t lengthBefore = send(QsciScintilla::SCI_GETLENGTH);
        // The line starts with a Cyrillic letter: two bytes in the box.
        const std::intptr_t next = send(QsciScintilla::SCI_POSITIONAFTER, middle);
        QCOMPARE(next, middle + 2);
        const std::intptr_t second = send(QsciScintilla::SCI_GETCHARAT, next);
        send(QsciScintilla::SCI_GOTOPOS, middle);
        QVERIFY(caretSeen());
        QTest::keyClick(memo.get(), Qt::Key_Delete);
        QCOMPARE(send(QsciScintilla::SCI_GETLENGTH), lengthBefore - 2);
        QCOMPARE(send(QsciScintilla::SCI_GETCHARAT, middle), second);
        QCOMPARE(caretPosition(), middle);
        QVERIFY(caretSeen());

        QTest::keyClick(memo.get(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(memo.get(), QStringLiteral("x"));
        const std::intptr_t length = send(QsciScintilla::SCI_GETLENGTH);
        QCOMPARE(caretPosition(), length);
        QCOMPARE(send(QsciScintilla::SCI_GETCHARAT, length - 1), std::intptr_t('x'));
        QCOMPARE(send(QsciScintilla::SCI_GETCHARAT, length - 2), std::intptr_t('\n'));
        QVERIFY(caretSeen());
    }

    // The box's whole text copied and pasted at the end of a small box,
    // undone and made again, with the keys: a million lines that wrap, each
    // byte where it was. (Each once laid out every line it brought on the
    // window's thread, for minutes: the benchmark's wrapped keys time them.)
    void aPasteOfAMillionWrappedLinesIsUndoneAndMadeAgain()
    {
        constexpr int lines = 1'000'000;
        const std::string text = namesWithTowns(lines);
        memo->SetBytes(text, velquor::CodePage::Windows1251);
        QTest::keyClick(memo.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(memo.get(), Qt::Key_C, Qt::ControlModifier);
        const std::string small = "one\r\ntwo\r\n";
        memo->SetBytes(small, velquor::CodePage::Windows1251);
        QTest::keyClick(memo.get(), Qt::Key_End, Qt::ControlModifier);

        // The window's events go on between the paste's pieces: a timer due
        // at every turn of the loop fires while it runs.
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start();
        QTest::keyClick(memo.get(), Qt::Key_V, Qt::ControlModifier);
        const int ticksInPaste = ticks;
        ticker.stop();
        QVERIFY2(ticksInPaste > 2, qPrintable(QStringLiteral("%1 ticks while pasting").arg(ticksInPaste)));
        QCOMPARE(send(QsciScintilla::SCI_GETLINECOUNT), std::intptr_t(lines + 3));
        QVERIFY(caretSeen());
        // The box wraps its lines once it holds one wider than itself.
        QTRY_COMPARE(memo->wrapMode(), QsciScintilla::WrapWord);
        QTest::keyClick(memo.get(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(memo->Bytes().view() == small);
        QTest::keyClick(memo.get(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(caretPosition(), send(QsciScintilla::SCI_GETLENGTH));
        QVERIFY(caretSeen());
        QVERIFY(memo->Bytes().view() == small + text);
    }

    // Every line of a wrapped box takes as many display lines as it wraps
    // into, or one until it is laid out, and the next one starts after them,
    // through a paste of many lines (put in at once, laid out later), its
    // undo and its redo: a line of the box and its place on screen stay in
    // step, and a line the edit did not touch keeps its height.
    void wrappedLinesKeepTheirDisplayLinesThroughAPasteUndoAndRedo()
    {
        constexpr int lines = 3'000;
        const std::string text = namesWithTowns(lines);
        memo->SetBytes(text, velquor::CodePage::Windows1251);
        memo->repaint();
        QTRY_COMPARE(memo->wrapMode(), QsciScintilla::WrapWord);
        const auto height = [&](std::intptr_t line) {
            return send(QsciScintilla::SCI_VISIBLEFROMDOCLINE, line + 1)
                   - send(QsciScintilla::SCI_VISIBLEFROMDOCLINE, line);
        };
        std::vector<std::intptr_t> before;
        for (std::intptr_t line = 0; line < lines + 1; ++line)
            before.push_back(height(line));
        // The lines on screen are laid out, several display lines each.
        QVERIFY(before[1] > 1);
        // Each line's height against the one it had before, where it had
        // one (old: the line it was then, or -1 for a line put in).
        const auto inStep = [&](const std::function<std::intptr_t(std::intptr_t)>& old) {
            const std::intptr_t count = send(QsciScintilla::SCI_GETLINECOUNT);
            for (std::intptr_t line = 0; line < count; ++line) {
                const std::intptr_t first = send(QsciScintilla::SCI_VISIBLEFROMDOCLINE, line);
                const std::intptr_t lines = height(line);
                if (lines < 1 || send(QsciScintilla::SCI_DOCLINEFROMVISIBLE, first) != line
                    || send(QsciScintilla::SCI_DOCLINEFROMVISIBLE, first + lines - 1) != line)
                    return QStringLiteral("line %1 at display lines %2 to %3").arg(line).arg(first).arg(first + lines);
                const std::intptr_t was = old(line);
                if (was >= 0 && lines != before[static_cast<std::size_t>(was)]
                    && lines != send(QsciScintilla::SCI_WRAPCOUNT, line))
                    return QStringLiteral("line %1 takes %2 display lines").arg(line).arg(lines);
            }
            return QString();
        };
        const auto same = [](std::intptr_t line) { return line; };
        QCOMPARE(inStep(same), QString());

        // Lines 100 to 2,099 copied and put in before line 2, on screen.
        constexpr std::intptr_t at = 2;
        constexpr std::intptr_t pasted = 2'000;
        send(QsciScintilla::SCI_SETSEL, send(QsciScintilla::SCI_POSITIONFROMLINE, 100),
             send(QsciScintilla::SCI_POSITIONFROMLINE, 100 + pasted));
        QTest::keyClick(memo.get(), Qt::Key_C, Qt::ControlModifier);
        send(QsciScintilla::SCI_GOTOLINE, at);
        QTest::keyClick(memo.get(), Qt::Key_V, Qt::ControlModifier);
        memo->repaint();
        QCOMPARE(send(QsciScintilla::SCI_GETLINECOUNT), std::intptr_t(lines + 1 + pasted));
        const auto shifted = [&](std::intptr_t line) {
            return line < at ? line : line < at + pasted ? -1 : line - pasted;
        };
        QCOMPARE(inStep(shifted), QString());
        QTest::keyClick(memo.get(), Qt::Key_Z, Qt::ControlModifier);
        memo->repaint();
        QVERIFY(memo->Bytes().view() == text);
        QCOMPARE(inStep(same), QString());
        QTest::keyClick(memo.get(), Qt::Key_Y, Qt::ControlModifier);
        memo->repaint();
        QCOMPARE(send(QsciScintilla::SCI_GETLINECOUNT), std::intptr_t(lines + 1 + pasted));
        QCOMPARE(inStep(shifted), QString());
    }

    void keysReachEveryLineOfABigBox()
    {
        const int lines = 150'000;
        memo->SetBytes(addressLines(lines));
        memo->repaint();
        // Let the box fall quiet first: keys must work with its idle work paused.
        const IdleWork editorWork(*memo);
        QTRY_VERIFY_WITH_TIMEOUT(!editorWork.anyRunning(), 10000);

        QTest::keyClick(memo.get(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(send(QsciScintilla::SCI_GETCURRENTPOS), send(QsciScintilla::SCI_GETLENGTH));
        QCOMPARE(caretLine(), std::intptr_t(lines));
        QVERIFY(caretOnScreen());

        // The line before the last is longer than the box: wrapped where
        // seen, and Up walks through its screen lines.
        const std::intptr_t wraps = send(QsciScintilla::SCI_WRAPCOUNT, lines - 1);
        QVERIFY(wraps > 1);
        for (std::intptr_t i = 0; i < wraps; ++i) {
            QTest::keyClick(memo.get(), Qt::Key_Up);
            QCOMPARE(caretLine(), std::intptr_t(lines - 1));
        }
        QTest::keyClick(memo.get(), Qt::Key_Up);
        QCOMPARE(caretLine(), std::intptr_t(lines - 2));
        QVERIFY(caretOnScreen());

        QTest::keyClick(memo.get(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(caretLine(), std::intptr_t(0));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(memo.get(), Qt::Key_PageDown);
        const std::intptr_t afterPages = caretLine();
        QVERIFY(afterPages > 3);
        QVERIFY(caretOnScreen());
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(memo.get(), Qt::Key_Down);
        QCOMPARE(caretLine(), afterPages + 5);
        QVERIFY(caretOnScreen());
    }
};

VELQUOR_GUI_TEST_MAIN(BigBoxTest)
#include "BigBoxTest.moc"
