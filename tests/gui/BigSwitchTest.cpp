// SPDX-License-Identifier: GPL-3.0-or-later
// A box of real size read in another code page and back: around the size at
// which the box's fill goes in more than one piece, and well past it. Each
// switch must leave the heap whole and the saved bytes those of the list.

#include "GuiTestMain.h"
#include "Sanitizer.h"
#include "WindowFixture.h"

#include <platform/EditorCalls.h>

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <cstdint>
#include <string>

using velquor::CodePage;

Q_DECLARE_METATYPE(velquor::CodePage)

namespace {

// A Russian address list in Windows-1251 ("Иванов Иван Иванович <ivanov@mail.ru>").
const std::string cyrillicLine1251 = "\xC8\xE2\xE0\xED\xEE\xE2 \xC8\xE2\xE0\xED \xC8\xE2\xE0\xED\xEE\xE2\xE8\xF7 "
                                     "<ivanov@mail.ru>\r\n";
const std::string cyrillicLineUtf8 = "Иванов Иван Иванович <ivanov@mail.ru>\r\n";

// Whole lines of the given pattern, repeated until the text is at least size bytes.
std::string repeatedTo(std::size_t size, const std::string& lines)
{
    std::string text;
    text.reserve(size + lines.size());
    while (text.size() < size)
        text += lines;
    return text;
}

constexpr std::size_t mib = std::size_t(1) << 20;

}  // namespace

class BigSwitchTest : public QObject, WindowFixture {
    Q_OBJECT

    // Chooses a reading in the box's own menu, as the user does.
    void chooseReading(CodePage page, bool byLine)
    {
        QMenu* menu = openBoxMenu();
        QVERIFY(menu);
        auto* pages = menu->findChild<QMenu*>(QStringLiteral("codePageMenu"));
        QVERIFY(pages);
        const QList<QAction*> items = pages->actions();
        QAction* item = byLine ? items.back() : items.at(static_cast<qsizetype>(page));
        // Into the submenu and onto the item by keyboard, as the menu's own
        // handler runs the switch.
        menu->setActiveAction(pages->menuAction());
        QTest::keyClick(menu, Qt::Key_Right);
        QTRY_VERIFY(pages->isVisible());
        pages->setActiveAction(item);
        QTest::keyClick(pages, Qt::Key_Return);
    }
    // The same, waiting until the box reads its text anew.
    void switchTo(CodePage page, bool byLine)
    {
        QSignalSpy chosen(form->Memo1, &TMemo::CodePageChosen);
        chooseReading(page, byLine);
        QVERIFY(chosen.wait(60000));
    }

private slots:
    void init() { QVERIFY(showWindow()); }
    void cleanup() { closePopupAndWindow(); }

    void switchAndBackKeepsTheBytes_data()
    {
        QTest::addColumn<std::string>("lines");
        QTest::addColumn<CodePage>("page");
        QTest::addColumn<bool>("byLine");
        QTest::addColumn<CodePage>("other");
        QTest::addColumn<bool>("otherByLine");
        QTest::addColumn<std::size_t>("size");
        const struct {
            const char* name;
            std::string lines;
            CodePage page;
            bool byLine;
            CodePage other;
            bool otherByLine;
        } kinds[] = {
            {"Windows-1251 to KOI8-R", cyrillicLine1251, CodePage::Windows1251, false, CodePage::Koi8R, false},
            {"Windows-1251 to UTF-8", cyrillicLine1251, CodePage::Windows1251, false, CodePage::Utf8, false},
            {"UTF-8 to Windows-1251", cyrillicLineUtf8, CodePage::Utf8, false, CodePage::Windows1251, false},
            {"mixed to Windows-1251", cyrillicLineUtf8 + cyrillicLine1251, CodePage::Windows1251, true,
             CodePage::Windows1251, false},
            {"Windows-1251 to mixed", cyrillicLineUtf8 + cyrillicLine1251, CodePage::Windows1251, false,
             CodePage::Windows1251, true},
        };
        const struct {
            const char* name;
            std::size_t size;
        } sizes[] = {{"just below 8 MiB", 8 * mib - 4096}, {"just above 8 MiB", 8 * mib + 512}, {"64 MB", 64 * mib}};
        for (const auto& kind : kinds)
            for (const auto& size : sizes)
                QTest::addRow("%s, %s", kind.name, size.name)
                    << kind.lines << kind.page << kind.byLine << kind.other << kind.otherByLine << size.size;
    }
    void switchAndBackKeepsTheBytes()
    {
        QFETCH(std::string, lines);
        QFETCH(CodePage, page);
        QFETCH(bool, byLine);
        QFETCH(CodePage, other);
        QFETCH(bool, otherByLine);
        QFETCH(std::size_t, size);
        if (underAddressSanitizer && size > 16 * mib)
            QSKIP("minutes under the sanitizers; the build users get runs it, under the heap checks");
        const std::string list = repeatedTo(size, lines);
        DialogAnswers dialogs;
        MessageBoxWatcher boxes;
        open(q(dir->write("list.txt", list)), dialogs);
        form->XPEdit1->setText(QStringLiteral("@"));
        QTest::mouseClick(form->XPButton2, Qt::LeftButton);
        if (form->Memo1->codePage() != page || form->Memo1->readByLine() != byLine)
            switchTo(page, byLine);
        TMemo* box = form->Memo1;
        QTest::keyClick(box, Qt::Key_PageDown);
        const EditorCalls call(*box);
        const auto caretLine = [call] {
            return call(QsciScintilla::SCI_LINEFROMPOSITION, call(QsciScintilla::SCI_GETCURRENTPOS));
        };
        const std::intptr_t lineBefore = caretLine();
        QVERIFY(lineBefore > 0);
        switchTo(other, otherByLine);
        // The same lines in another reading: the caret stays on its own.
        QCOMPARE(caretLine(), lineBefore);
        QCOMPARE(form->Memo1->codePage(), other);
        QCOMPARE(form->Memo1->readByLine(), otherByLine);
        switchTo(page, byLine);
        save(q(dir->file("saved.txt")), dialogs);
        QCOMPARE(boxes.shown, 0);
        QVERIFY(TempDir::read(dir->file("saved.txt")) == list);
    }

    // Esc during a switch: the box keeps its text, its undo, its caret and
    // what it showed; read line by line, each line's page too.
    void aStoppedSwitchKeepsTheEditsUndoAndCaret_data()
    {
        QTest::addColumn<std::string>("lines");
        QTest::addColumn<bool>("byLine");
        QTest::newRow("UTF-8") << cyrillicLineUtf8 << false;
        // "ж" typed into a Windows-1251 line is stored as its byte there.
        QTest::newRow("read line by line") << cyrillicLineUtf8 + cyrillicLine1251 << true;
    }
    void aStoppedSwitchKeepsTheEditsUndoAndCaret()
    {
        QFETCH(std::string, lines);
        QFETCH(bool, byLine);
        const std::string list = repeatedTo(24 * mib, lines);
        DialogAnswers dialogs;
        MessageBoxWatcher boxes;
        open(q(dir->write("list.txt", list)), dialogs);
        form->XPEdit1->setText(QStringLiteral("@"));
        QTest::mouseClick(form->XPButton2, Qt::LeftButton);
        TMemo* box = form->Memo1;
        QCOMPARE(box->readByLine(), byLine);
        const CodePage pageBefore = box->codePage();
        QTest::keyClick(box, Qt::Key_Down);
        type(box, QStringLiteral("ж"));
        const std::size_t secondLine = cyrillicLineUtf8.size();
        const std::string edited = list.substr(0, secondLine) + (byLine ? "\xE6" : "ж") + list.substr(secondLine);
        QVERIFY(box->Bytes().view() == edited);
        QTest::keyClick(box, Qt::Key_PageDown);
        QTest::keyClick(box, Qt::Key_PageDown);
        const EditorCalls call(*box);
        const std::intptr_t caret = call(QsciScintilla::SCI_GETCURRENTPOS);
        const std::intptr_t firstShown = call(QsciScintilla::SCI_GETFIRSTVISIBLELINE);
        QVERIFY(firstShown > 0);

        chooseReading(CodePage::Koi8R, false);
        // Esc comes in behind the switch, while it is under way.
        QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        QCoreApplication::processEvents();

        QCOMPARE(boxes.shown, 0);
        QCOMPARE(box->codePage(), pageBefore);
        QCOMPARE(box->readByLine(), byLine);
        QCOMPARE(call(QsciScintilla::SCI_GETCURRENTPOS), caret);
        QCOMPARE(call(QsciScintilla::SCI_GETFIRSTVISIBLELINE), firstShown);
        QVERIFY(box->Bytes().view() == edited);
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(box->Bytes().view() == list);
        QTest::keyClick(box, Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(box->Bytes().view() == edited);
    }
};

VELQUOR_GUI_TEST_MAIN(BigSwitchTest)
#include "BigSwitchTest.moc"
