// SPDX-License-Identifier: GPL-3.0-or-later
// A list that mixes UTF-8 lines with Windows-1251 lines, read line by line:
// through the real window and the real result box, with real keystrokes.

#include "GuiTestMain.h"
#include "SystemConverter.h"
#include "WindowFixture.h"

#include <platform/EditorCalls.h>
#include <velquor/MixedLines.h>

#include <UndoCopyFault.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <string>
#include <vector>

using namespace std::string_literals;
using velquor::CodePage;

namespace {

std::string cp1251(std::string_view utf8)
{
    return *reference::convert(utf8, velquor::CodePage::Utf8, velquor::CodePage::Windows1251);
}

const std::string ivanUtf8 = "Иванов Иван <ivan@mail.ru>";
const std::string petrUtf8 = "Иванов Пётр <petr@mail.ru>";
const std::string anna1251 = cp1251("Иванова Анна <anna@mail.ru>");
const std::string olga1251 = cp1251("Иванова Ольга <olga@mail.ru>");
// A UTF-8 line with one stray byte, and under ten letters.
const std::string zhukovWithStray = "Жуков Илья <yu98\xC8@inbox.ru>";
// Two UTF-8 lines, two Windows-1251 lines, in turn.
const std::string fourLines = ivanUtf8 + "\r\n" + anna1251 + "\r\n" + petrUtf8 + "\r\n" + olga1251 + "\r\n";

std::string in(std::string_view utf8, CodePage page)
{
    return *reference::convert(utf8, velquor::CodePage::Utf8, page);
}

// A line of a list: its letters, and the code page its bytes are in.
struct ListLine {
    std::string letters;
    CodePage page;
};

// A list of the shapes merged lists come in: every line a name and an
// address, one in five an "Ирина", the line's page chosen by pageOf(index).
template <typename PageOf>
std::vector<ListLine> namesList(int count, PageOf pageOf)
{
    const char* const surnames[] = {"Петрова", "Сидорова", "Кузнецова", "Орлова", "Зайцева", "Лисина", "Новикова"};
    std::vector<ListLine> lines;
    for (int i = 0; i < count; ++i) {
        const std::string first = i % 5 == 0 ? "Ирина" : "Ольга";
        lines.push_back({first + " " + surnames[i % 7] + " <user" + std::to_string(i) + "@mail.ru>", pageOf(i)});
    }
    return lines;
}

std::string bytesOf(const std::vector<ListLine>& lines, const std::string& only = {})
{
    std::string bytes;
    for (const ListLine& line : lines)
        if (only.empty() || line.letters.find(only) != std::string::npos)
            bytes += in(line.letters, line.page) + "\r\n";
    return bytes;
}

std::string lettersOf(const std::vector<ListLine>& lines, const std::string& only)
{
    std::string letters;
    for (const ListLine& line : lines)
        if (line.letters.find(only) != std::string::npos)
            letters += line.letters + "\r\n";
    return letters;
}

// Set to make the editor's next copy of a change's text for its undo fail,
// as it does without memory: after the editor has announced the change.
bool undoCopyFails = false;
void failTheUndoCopyOnce()
{
    if (!undoCopyFails)
        return;
    undoCopyFails = false;
    throw std::bad_alloc();
}

// Set to make the editor's copy of a change's text for its undo fail after
// so many more copies.
int undoCopiesBeforeFailure = -1;
void failTheUndoCopyLater()
{
    if (undoCopiesBeforeFailure < 0 || undoCopiesBeforeFailure-- > 0)
        return;
    throw std::bad_alloc();
}

}  // namespace

Q_DECLARE_METATYPE(std::vector<ListLine>)

class MixedListTest : public QObject, WindowFixture {
    Q_OBJECT

    TMemo* box() { return form->Memo1; }
    std::string boxBytes() { return std::string(box()->Bytes().view()); }

private slots:
    void init() { QVERIFY(showWindow()); }
    void cleanup() { closePopupAndWindow(); }

    // The whole road: open, type the fragment, pick, read the letters, join
    // lines of both kinds with Delete, type into each kind, save, compare.
    void aMixedListThroughTheWindow()
    {
        std::string list;
        for (int i = 0; i < 100; ++i)
            list += "user" + std::to_string(i) + "@mail.ru\r\n";
        list += fourLines + "Петров Пётр <p@mail.ru>\n" + cp1251("Петрова Анна") + "\r\n" + fourLines;
        DialogAnswers dialogs;
        MessageBoxWatcher boxes;
        open(q(dir->write("list.txt", list)), dialogs);
        QCOMPARE(form->ComboBox1->session().codePage(), CodePage::Windows1251);
        QVERIFY(form->ComboBox1->session().readByLine());

        form->XPEdit1->clear();
        type(form->XPEdit1, QStringLiteral("Иванов"));
        QTest::mouseClick(form->XPButton2, Qt::LeftButton);
        const QString fourShown = QStringLiteral("Иванов Иван <ivan@mail.ru>\r\nИванова Анна <anna@mail.ru>\r\n"
                                                 "Иванов Пётр <petr@mail.ru>\r\nИванова Ольга <olga@mail.ru>\r\n");
        QCOMPARE(box()->text(), fourShown + fourShown);
        QCOMPARE(boxBytes(), fourLines + fourLines);

        box()->setFocus();
        // Line 1 (UTF-8) joined with line 2 (Windows-1251), a letter typed at
        // its end; then line 3 (Windows-1251, was line 4) joined with the
        // UTF-8 line after it; a letter typed at the start of a UTF-8 line.
        pressInBox({{Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_End}, {Qt::Key_Delete}, {Qt::Key_End}});
        type(box(), QStringLiteral("Ж"));
        pressInBox({{Qt::Key_Down, {}, 2}, {Qt::Key_End}, {Qt::Key_Delete}, {Qt::Key_Down, {}, 2}, {Qt::Key_Home}});
        type(box(), QStringLiteral("Ж"));
        const std::string edited = ivanUtf8 + anna1251 + "\xC6\r\n" + petrUtf8 + "\r\n" + olga1251 + ivanUtf8 + "\r\n"
                                   + anna1251 + "\r\nЖ" + petrUtf8 + "\r\n" + olga1251 + "\r\n";
        QCOMPARE(QByteArray::fromStdString(boxBytes()).toHex(' '), QByteArray::fromStdString(edited).toHex(' '));

        const std::string saved = dir->file("saved.txt");
        save(q(saved), dialogs);
        QCOMPARE(boxes.shown, 0);
        QCOMPARE(TempDir::read(saved), edited);
    }

    void editsKeepEachLinesBytes_data()
    {
        QTest::addColumn<std::vector<Keys>>("strokes");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::string>("after");
        QTest::newRow("Windows-1251 line joined with the UTF-8 line after it, by Backspace")
            << std::vector<Keys>{{Qt::Key_Down, {}, 2}, {Qt::Key_Backspace}} << QString()
            << ivanUtf8 + "\r\n" + anna1251 + petrUtf8 + "\r\n" + olga1251 + "\r\n";
        QTest::newRow("typed at the start of a Windows-1251 line, a letter it lacks becomes ?")
            << std::vector<Keys>{{Qt::Key_Down}} << QStringLiteral("Ωя")
            << ivanUtf8 + "\r\n?\xFF" + anna1251 + "\r\n" + petrUtf8 + "\r\n" + olga1251 + "\r\n";
        QTest::newRow("typed at the end of a UTF-8 line before a Windows-1251 line")
            << std::vector<Keys>{{Qt::Key_End}} << QStringLiteral("Ωя")
            << ivanUtf8 + "Ωя\r\n" + anna1251 + "\r\n" + petrUtf8 + "\r\n" + olga1251 + "\r\n";
        QTest::newRow("Enter inside a Windows-1251 line makes two, typing goes on in it")
            << std::vector<Keys>{{Qt::Key_Down}, {Qt::Key_Right, {}, 7}, {Qt::Key_Return}} << QStringLiteral("я")
            << ivanUtf8 + "\r\n" + anna1251.substr(0, 7) + "\r\n\xFF" + anna1251.substr(7) + "\r\n" + petrUtf8 + "\r\n"
                   + olga1251 + "\r\n";
        QTest::newRow("a whole Windows-1251 line selected and typed over")
            << std::vector<Keys>{{Qt::Key_Down}, {Qt::Key_End, Qt::ShiftModifier}} << QStringLiteral("Юя")
            << ivanUtf8 + "\r\n\xDE\xFF\r\n" + petrUtf8 + "\r\n" + olga1251 + "\r\n";
        QTest::newRow("a selection across both kinds deleted")
            << std::vector<Keys>{{Qt::Key_Right, {}, 7}, {Qt::Key_Down, Qt::ShiftModifier, 2}, {Qt::Key_Delete}}
            << QString() << ivanUtf8.substr(0, 7) + petrUtf8.substr(7) + "\r\n" + olga1251 + "\r\n";
    }
    void editsKeepEachLinesBytes()
    {
        QFETCH(std::vector<Keys>, strokes);
        QFETCH(QString, typed);
        QFETCH(std::string, after);
        const std::string_view parts[] = {fourLines};
        box()->SetBytesByLine(parts, CodePage::Windows1251);
        box()->setFocus();
        pressInBox(strokes);
        type(box(), typed);
        QCOMPARE(QByteArray::fromStdString(boxBytes()).toHex(' '), QByteArray::fromStdString(after).toHex(' '));
        // Undone, every byte is back; redone, the edit again.
        while (box()->isUndoAvailable())
            pressInBox({{Qt::Key_Z, Qt::ControlModifier}});
        QCOMPARE(boxBytes(), fourLines);
        while (box()->isRedoAvailable())
            pressInBox({{Qt::Key_Y, Qt::ControlModifier}});
        QCOMPARE(boxBytes(), after);
    }

    // The case the editor's own ranges get wrong: text put back by undo
    // where two kinds of line meet.
    void undoGivesBackAWholeLineBetweenLinesOfTheOtherKind()
    {
        const std::string_view parts[] = {fourLines};
        box()->SetBytesByLine(parts, CodePage::Windows1251);
        box()->setFocus();
        pressInBox({{Qt::Key_Down}, {Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_X, Qt::ControlModifier}});
        QCOMPARE(boxBytes(), ivanUtf8 + "\r\n" + petrUtf8 + "\r\n" + olga1251 + "\r\n");
        pressInBox({{Qt::Key_Z, Qt::ControlModifier}});
        QCOMPARE(boxBytes(), fourLines);
        pressInBox(
            {{Qt::Key_Y, Qt::ControlModifier}, {Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_Y, Qt::ControlModifier}});
        QCOMPARE(boxBytes(), ivanUtf8 + "\r\n" + petrUtf8 + "\r\n" + olga1251 + "\r\n");
    }

    // Copied text goes in as typed text does: in the page of the line it goes into.
    // Lines moved by cut and paste, or dropped, keep their bytes, whatever
    // page each is in and whatever page the line they go above is in: the
    // box saves the same lines in the new order.
    void wholeLinesMovedKeepTheirBytes_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<int>("line");  // the one moved
        QTest::addColumn<std::string>("expected");
        const std::string ivan = ivanUtf8 + "\r\n";
        const std::string anna = anna1251 + "\r\n";
        const std::string petr = petrUtf8 + "\r\n";
        const std::string olga = olga1251 + "\r\n";
        QTest::newRow("a Windows-1251 line cut, pasted at the top") << "top" << 1 << anna + ivan + petr + olga;
        QTest::newRow("a UTF-8 line cut, pasted at the end") << "end" << 0 << anna + petr + olga + ivan;
        QTest::newRow("a Windows-1251 line cut, pasted back with the menu") << "menu" << 1 << fourLines;
        // As from another window: a copy, not a move.
        QTest::newRow("a Windows-1251 line copied, dropped above a UTF-8 line")
            << "drop" << 1 << ivan + anna + anna + petr + olga;
    }
    void wholeLinesMovedKeepTheirBytes()
    {
        QFETCH(QString, move);
        QFETCH(int, line);
        QFETCH(std::string, expected);
        const std::string_view parts[] = {fourLines};
        box()->SetBytesByLine(parts, CodePage::Windows1251);
        box()->setFocus();
        pressInBox({{Qt::Key_Down, Qt::NoModifier, line}, {Qt::Key_Down, Qt::ShiftModifier}});
        const EditorCalls editor(*box());
        if (move == "drop") {
            pressInBox({{Qt::Key_C, Qt::ControlModifier}});
            const std::intptr_t lineStart = editor(QsciScintillaBase::SCI_POSITIONFROMLINE, 2);
            const QPoint at(static_cast<int>(editor(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, lineStart)),
                            static_cast<int>(editor(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, lineStart)
                                             + editor(QsciScintillaBase::SCI_TEXTHEIGHT, 2) / 2));
            const QMimeData* copied = QApplication::clipboard()->mimeData();
            QVERIFY(copied);
            QDragEnterEvent enter(at, Qt::CopyAction, copied, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box()->viewport(), &enter);
            QDragMoveEvent over(at, Qt::CopyAction, copied, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box()->viewport(), &over);
            QDropEvent drop(at, Qt::CopyAction, copied, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box()->viewport(), &drop);
        } else {
            pressInBox({{Qt::Key_X, Qt::ControlModifier}});
            if (move == "top")
                pressInBox({{Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_V, Qt::ControlModifier}});
            else if (move == "end")
                pressInBox({{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_V, Qt::ControlModifier}});
            else
                box()->paste();
        }
        QCOMPARE(QByteArray::fromStdString(boxBytes()).toHex(' '), QByteArray::fromStdString(expected).toHex(' '));
        DialogAnswers dialogs;
        const std::string saved = dir->file("saved.txt");
        save(q(saved), dialogs);
        QVERIFY(TempDir::read(saved) == expected);
        // Undo puts the line back where it was, in its page; redo moves it again.
        const int steps = move == "drop" ? 1 : 2;
        pressInBox({{Qt::Key_Z, Qt::ControlModifier, steps}});
        QCOMPARE(boxBytes(), fourLines);
        pressInBox({{Qt::Key_Y, Qt::ControlModifier, steps}});
        QCOMPARE(boxBytes(), expected);
    }

    // An edit the editor announces and then fails to make for memory leaves
    // the box as it was: its bytes and their pages, its undo and its caret;
    // the user is told, and the next key works.
    void aFailedEditLeavesTheBoxAsItWas_data()
    {
        QTest::addColumn<QString>("edit");
        for (const char* edit : {"typing", "Delete", "Backspace", "cut", "a paste of the box's own text",
                                 "a paste of the box's own text over a selection", "a paste from another program"})
            QTest::newRow(edit) << edit;
    }
    void aFailedEditLeavesTheBoxAsItWas()
    {
        QFETCH(QString, edit);
        const std::string list = ivanUtf8 + "\r\n" + anna1251 + "\r\n" + petrUtf8 + "\r\n";
        const std::string_view parts[] = {list};
        box()->SetBytesByLine(parts, CodePage::Windows1251);
        box()->setFocus();
        // An edit to undo afterwards, in the Windows-1251 line: "ж" after "Иванова".
        pressInBox({{Qt::Key_Down}, {Qt::Key_Right, Qt::NoModifier, 7}});
        type(box(), QStringLiteral("ж"));
        const std::string edited =
            ivanUtf8 + "\r\n" + anna1251.substr(0, 7) + cp1251("ж") + anna1251.substr(7) + "\r\n" + petrUtf8 + "\r\n";
        QCOMPARE(boxBytes(), edited);
        // The box's own copy of the first line's first letters, or another program's text.
        if (edit.startsWith("a paste of the box's own text")) {
            pressInBox({{Qt::Key_Up},
                        {Qt::Key_Home},
                        {Qt::Key_Right, Qt::ShiftModifier, 3},
                        {Qt::Key_C, Qt::ControlModifier},
                        {Qt::Key_Down},
                        {Qt::Key_Right, Qt::NoModifier, 5}});
            if (edit.endsWith("selection"))
                pressInBox({{Qt::Key_Right, Qt::ShiftModifier, 2}});
        } else if (edit == "a paste from another program") {
            QApplication::clipboard()->setText(QStringLiteral("Ив"));
        } else if (edit == "cut") {
            pressInBox({{Qt::Key_Right, Qt::ShiftModifier, 2}});
        }
        const EditorCalls editor(*box());
        const std::intptr_t caret = editor(QsciScintillaBase::SCI_GETCURRENTPOS);
        const std::intptr_t anchor = editor(QsciScintillaBase::SCI_GETANCHOR);

        MessageBoxWatcher boxes;
        Scintilla::SetUndoCopyFault(&failTheUndoCopyOnce);
        undoCopyFails = true;
        if (edit == "typing")
            type(box(), QStringLiteral("ё"));
        else if (edit == "Delete")
            pressInBox({{Qt::Key_Delete}});
        else if (edit == "Backspace")
            pressInBox({{Qt::Key_Backspace}});
        else if (edit == "cut")
            pressInBox({{Qt::Key_X, Qt::ControlModifier}});
        else
            pressInBox({{Qt::Key_V, Qt::ControlModifier}});
        Scintilla::SetUndoCopyFault(nullptr);
        QVERIFY2(!undoCopyFails, "the edit made no copy for its undo");
        QTRY_COMPARE(boxes.shown, 1);
        QCOMPARE(boxes.text, QStringLiteral("Out of memory."));
        QCOMPARE(boxBytes(), edited);
        QCOMPARE(editor(QsciScintillaBase::SCI_GETCURRENTPOS), caret);
        QCOMPARE(editor(QsciScintillaBase::SCI_GETANCHOR), anchor);

        // The next key works, in the line's page, and undo takes back what
        // was made, the edit before the failure too.
        pressInBox({{Qt::Key_Right}});
        type(box(), QStringLiteral("ы"));
        QCOMPARE(boxes.shown, 1);
        const std::string next = boxBytes();
        QCOMPARE(next.size(), edited.size() + 1);
        QVERIFY(next.find(cp1251("ы")) != std::string::npos);
        pressInBox({{Qt::Key_Z, Qt::ControlModifier}});
        QCOMPARE(boxBytes(), edited);
        pressInBox({{Qt::Key_Z, Qt::ControlModifier}});
        QCOMPARE(boxBytes(), list);
        pressInBox({{Qt::Key_Y, Qt::ControlModifier}, {Qt::Key_Y, Qt::ControlModifier}});
        QCOMPARE(boxBytes(), next);
    }

    // A paste of megabytes of lines goes in piece by piece: put in at a
    // line's start, each line keeps the page it had; put in within a line,
    // all of it is typed text in that line's page, as one edit would have
    // it; a piece that fails for memory takes the pieces before it out again.
    // Undo and redo take the whole paste at once.
    void aBigPasteGoesInPieceByPiece_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("whole lines at a line's start") << "line start";
        QTest::newRow("into a Windows-1251 line") << "within a line";
        QTest::newRow("failing for memory at its third piece") << "failing";
    }
    void aBigPasteGoesInPieceByPiece()
    {
        QFETCH(QString, where);
        const std::vector<ListLine> lines =
            namesList(150'000, [](int i) { return i % 2 ? CodePage::Windows1251 : CodePage::Utf8; });
        const std::string pasted = bytesOf(lines);
        const std::string list = fourLines + pasted;
        const std::string_view parts[] = {list};
        box()->SetBytesByLine(parts, CodePage::Windows1251);
        box()->setFocus();
        pressInBox({{Qt::Key_Down, Qt::NoModifier, 4}, {Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier}});
        pressInBox({{Qt::Key_C, Qt::ControlModifier}});
        QVERIFY(QApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")).size() > (6 << 20));
        std::string expected = pasted + list;
        MessageBoxWatcher boxes;
        if (where == "within a line") {
            // After "Иванова" in the Windows-1251 line.
            pressInBox({{Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_Down}, {Qt::Key_Right, Qt::NoModifier, 7}});
            expected = list;
            expected.insert(fourLines.find(anna1251) + 7, cp1251(lettersOf(lines, "")));
            pressInBox({{Qt::Key_V, Qt::ControlModifier}});
        } else if (where == "failing") {
            expected = list;
            pressInBox({{Qt::Key_Home, Qt::ControlModifier}});
            undoCopiesBeforeFailure = 2;
            Scintilla::SetUndoCopyFault(&failTheUndoCopyLater);
            pressInBox({{Qt::Key_V, Qt::ControlModifier}});
            Scintilla::SetUndoCopyFault(nullptr);
            QCOMPARE(undoCopiesBeforeFailure, -1);
            QTRY_COMPARE(boxes.shown, 1);
            QCOMPARE(boxes.text, QStringLiteral("Out of memory."));
        } else {
            pressInBox({{Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_V, Qt::ControlModifier}});
        }
        QVERIFY(boxBytes() == expected);
        DialogAnswers dialogs;
        const std::string saved = dir->file("saved.txt");
        save(q(saved), dialogs);
        QVERIFY(TempDir::read(saved) == expected);
        pressInBox({{Qt::Key_Z, Qt::ControlModifier}});
        QVERIFY(boxBytes() == list);
        pressInBox({{Qt::Key_Y, Qt::ControlModifier}});
        QVERIFY(boxBytes() == expected);
    }

    void copyAndPasteInsideTheBox()
    {
        const std::string stray = "Кузнецов Алексей Петрович\xFF";
        const std::string list = stray + "\r\n" + anna1251 + "\r\n";
        const std::string_view parts[] = {list};
        box()->SetBytesByLine(parts, CodePage::Windows1251);
        QCOMPARE(box()->text(), QStringLiteral("Кузнецов Алексей Петрович\uF7FF\r\nИванова Анна <anna@mail.ru>\r\n"));
        box()->setFocus();
        // "Иванова" copied from the Windows-1251 line to the UTF-8 line's
        // start; the stray byte's mark copied into the Windows-1251 line.
        pressInBox({{Qt::Key_Down},
                    {Qt::Key_Right, Qt::ShiftModifier, 7},
                    {Qt::Key_C, Qt::ControlModifier},
                    {Qt::Key_Home, Qt::ControlModifier},
                    {Qt::Key_V, Qt::ControlModifier},
                    {Qt::Key_End},
                    {Qt::Key_Left, Qt::ShiftModifier},
                    {Qt::Key_C, Qt::ControlModifier},
                    {Qt::Key_Down},
                    {Qt::Key_End},
                    {Qt::Key_V, Qt::ControlModifier}});
        QCOMPARE(boxBytes(), "Иванова" + stray + "\r\n" + anna1251 + "?\r\n");
        // Delete on the stray byte's mark takes that byte alone.
        pressInBox({{Qt::Key_Up}, {Qt::Key_End}, {Qt::Key_Backspace}, {Qt::Key_Backspace}});
        QCOMPARE(boxBytes(), "Иванова" + stray.substr(0, stray.size() - 3) + "\r\n" + anna1251 + "?\r\n");
    }

    // A UTF-8 line with a stray byte is a UTF-8 line with one byte mark, in a
    // UTF-8 list and among Windows-1251 lines alike: its letters read, and a
    // letter typed into it is saved in UTF-8.
    void aUtf8LineWithAStrayByteStaysUtf8_data()
    {
        QTest::addColumn<std::string>("list");
        QTest::newRow("in a UTF-8 list") << "Иванов Анна <ivan1@mail.ru>\r\n"s + zhukovWithStray + "\r\n";
        QTest::newRow("in a list of UTF-8 and Windows-1251 lines") << fourLines + zhukovWithStray + "\r\n";
    }
    void aUtf8LineWithAStrayByteStaysUtf8()
    {
        QFETCH(std::string, list);
        DialogAnswers dialogs;
        MessageBoxWatcher boxes;
        open(q(dir->write("list.txt", list)), dialogs);

        form->XPEdit1->clear();
        type(form->XPEdit1, QStringLiteral("Жуков"));
        QTest::mouseClick(form->XPButton2, Qt::LeftButton);
        QCOMPARE(box()->text(), QStringLiteral("Жуков Илья <yu98\uF7C8@inbox.ru>\r\n"));
        // The box holds no legacy line: it is plain UTF-8, whatever the list.
        QVERIFY(!box()->readByLine());
        QCOMPARE(box()->codePage(), CodePage::Utf8);
        QCOMPARE(form->ComboBox1->session().readByLine(), true);

        box()->setFocus();
        pressInBox({{Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_End}});
        type(box(), QStringLiteral("ж"));
        const std::string edited = zhukovWithStray + "ж\r\n";
        QCOMPARE(QByteArray::fromStdString(boxBytes()).toHex(' '), QByteArray::fromStdString(edited).toHex(' '));
        const std::string saved = dir->file("saved.txt");
        save(q(saved), dialogs);
        QCOMPARE(boxes.shown, 0);
        QCOMPARE(TempDir::read(saved), edited);
    }

    // Lists merged from any number of sources, in any share: a Cyrillic name
    // typed finds every line that holds it in its own page, the letters
    // read, three lines joined keep each one's bytes and undo parts them,
    // and the menu names what the box holds.
    void everyLineInItsOwnPage_data()
    {
        QTest::addColumn<std::vector<ListLine>>("lines");
        QTest::addColumn<QString>("reading");
        const CodePage utf8 = CodePage::Utf8;
        const CodePage cp1251 = CodePage::Windows1251;
        const CodePage koi8r = CodePage::Koi8R;
        QTest::newRow("UTF-8 with 2 % of its lines in Windows-1251")
            << namesList(500, [&](int i) { return i % 50 == 5 ? cp1251 : utf8; }) << "UTF-8 + Windows-1251";
        QTest::newRow("Windows-1251 with 2 % of its lines in UTF-8")
            << namesList(500, [&](int i) { return i % 50 == 5 ? utf8 : cp1251; }) << "UTF-8 + Windows-1251";
        QTest::newRow("three sources, a third each") << namesList(300, [&](int i) {
            return i % 3 == 0 ? utf8 : i % 3 == 1 ? cp1251 : koi8r;
        }) << "UTF-8 + Windows-1251 + KOI8-R";
        QTest::newRow("one KOI8-R line among 3,000 UTF-8 lines")
            << namesList(3000, [&](int i) { return i == 2345 ? koi8r : utf8; }) << "UTF-8 + KOI8-R";
        // The open judges a sample of 256 KB: this line lies past it.
        QTest::newRow("one Windows-1251 line among 100,000 UTF-8 lines")
            << namesList(100000, [&](int i) { return i == 77775 ? cp1251 : utf8; }) << "UTF-8 + Windows-1251";
    }
    void everyLineInItsOwnPage()
    {
        QFETCH(std::vector<ListLine>, lines);
        QFETCH(QString, reading);
        DialogAnswers dialogs;
        MessageBoxWatcher boxes;
        open(q(dir->write("list.txt", bytesOf(lines))), dialogs);
        QVERIFY(form->ComboBox1->session().readByLine());

        const std::string picked = bytesOf(lines, "Ирина");
        QCOMPARE(pick(QStringLiteral("Ирина")), picked);
        QCOMPARE(box()->text(), QString::fromStdString(lettersOf(lines, "Ирина")));
        QMenu* pages = codePageMenu();
        QVERIFY(pages);
        QStringList checked;
        for (QAction* item : pages->actions())
            if (item->isChecked())
                checked << item->text();
        QCOMPARE(checked, QStringList{reading});
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();

        // The first three lines joined into one: each part keeps its bytes.
        box()->setFocus();
        pressInBox(
            {{Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_End}, {Qt::Key_Delete}, {Qt::Key_End}, {Qt::Key_Delete}});
        std::string joined = picked;
        for (int i = 0; i < 2; ++i)
            joined.erase(joined.find("\r\n"), 2);
        QCOMPARE(QByteArray::fromStdString(boxBytes()).toHex(' '), QByteArray::fromStdString(joined).toHex(' '));
        pressInBox({{Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_Z, Qt::ControlModifier}});
        QCOMPARE(boxBytes(), picked);

        const std::string saved = dir->file("saved.txt");
        save(q(saved), dialogs);
        QCOMPARE(boxes.shown, 0);
        QCOMPARE(TempDir::read(saved), picked);
    }

    // Bytes that read as no words in any page stay byte marks, line by line
    // too.
    void bytesOfNoLanguageStayMarks()
    {
        DialogAnswers dialogs;
        const std::string list = "Ирина Петрова <ira@mail.ru>\r\n\x9C\x8A\xFE\xB1\x9D\x8F\r\nОльга <o@bk.ru>\r\n";
        open(q(dir->write("list.txt", list)), dialogs);
        QCOMPARE(pick(QStringLiteral("Ирина")), "Ирина Петрова <ira@mail.ru>\r\n"s);
        const std::string_view parts[] = {list};
        box()->SetBytesByLine(parts, CodePage::Windows1251);
        QCOMPARE(box()->text(), QStringLiteral("Ирина Петрова <ira@mail.ru>\r\n\uF79C\uF78A\uF7FE\uF7B1\uF79D\uF78F\r\n"
                                               "Ольга <o@bk.ru>\r\n"));
        QCOMPARE(boxBytes(), list);
    }

    void theMenuShowsTheReadingAndLeavesIt()
    {
        DialogAnswers dialogs;
        open(q(dir->write("list.txt", fourLines)), dialogs);
        QCOMPARE(pick(QStringLiteral("Иванов")), fourLines);
        QMenu* pages = codePageMenu();
        QVERIFY(pages);
        QStringList checked;
        QAction* whole1251 = nullptr;
        for (QAction* item : pages->actions()) {
            if (item->isChecked())
                checked << item->text();
            if (item->text() == QStringLiteral("Windows-1251"))
                whole1251 = item;
        }
        QCOMPARE(checked, QStringList{"UTF-8 + Windows-1251"});
        QCOMPARE(pages->actions().last()->text(), QStringLiteral("UTF-8 + Windows-1251"));

        // The whole box in one code page: the same bytes, the UTF-8 lines as
        // Windows-1251 letters, and the next pick looks for the one form.
        QVERIFY(whole1251);
        whole1251->trigger();
        QTRY_VERIFY(!box()->readByLine());
        QCOMPARE(boxBytes(), fourLines);
        QCOMPARE(box()->text(),
                 QString::fromStdString(std::string(velquor::bytesToDisplay(fourLines, CodePage::Windows1251).view())));
        QCOMPARE(pick(QStringLiteral("Иванов")), anna1251 + "\r\n" + olga1251 + "\r\n");

        // And back: line by line again.
        pages = codePageMenu();
        QVERIFY(pages);
        pages->actions().last()->trigger();
        QTRY_VERIFY(box()->readByLine());
        QVERIFY(form->ComboBox1->session().readByLine());
        QCOMPARE(pick(QStringLiteral("Иванов")), fourLines);
    }
};

VELQUOR_GUI_TEST_MAIN(MixedListTest)
#include "MixedListTest.moc"
