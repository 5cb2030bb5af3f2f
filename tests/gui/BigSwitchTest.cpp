// SPDX-License-Identifier: GPL-3.0-or-later
// A box of real size read in another code page and back: around the size at
// which the box's fill goes in more than one piece, and well past it. Each
// switch must leave the heap whole and the saved bytes those of the list.

#include "GuiTestMain.h"
#include "WindowFixture.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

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
        TMemo* box = form->Memo1;
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(20, 20), box->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(box, &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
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
        QSignalSpy chosen(box, &TMemo::CodePageChosen);
        QTest::keyClick(pages, Qt::Key_Return);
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
        const std::string list = repeatedTo(size, lines);
        DialogAnswers dialogs;
        MessageBoxWatcher boxes;
        open(q(dir->write("list.txt", list)), dialogs);
        form->XPEdit1->setText(QStringLiteral("@"));
        QTest::mouseClick(form->XPButton2, Qt::LeftButton);
        if (form->Memo1->codePage() != page || form->Memo1->readByLine() != byLine)
            chooseReading(page, byLine);
        chooseReading(other, otherByLine);
        QCOMPARE(form->Memo1->codePage(), other);
        QCOMPARE(form->Memo1->readByLine(), otherByLine);
        chooseReading(page, byLine);
        save(q(dir->file("saved.txt")), dialogs);
        QCOMPARE(boxes.shown, 0);
        QVERIFY(TempDir::read(dir->file("saved.txt")) == list);
    }
};

VELQUOR_GUI_TEST_MAIN(BigSwitchTest)
#include "BigSwitchTest.moc"
