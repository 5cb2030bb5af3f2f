// SPDX-License-Identifier: GPL-3.0-or-later
// Lists in legacy code pages: shown as letters, edited one letter at a time
// with real keystrokes, searched and saved as the list's own bytes.

#include "GuiTestMain.h"
#include "WindowFixture.h"

#include <QAccessible>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <string>

using namespace std::string_literals;
using velquor::CodePage;

// Drives the window's result box with real keystrokes, clipboard actions and menu choices, and
// compares the raw bytes it then holds with those a list in that code page should have. Most
// checks are on bytes, with the shown text compared beside them where the letters matter, since
// one byte string reads differently in each page. The data-driven tests load the box with
// SetBytes, act on it and read it back through boxBytes(). The last two tests go through the whole
// window instead, from opening a list to picking lines. The metatype declared here lets a CodePage
// travel in test columns and in recorded signal arguments.
Q_DECLARE_METATYPE(velquor::CodePage)

namespace {

// "Иванов" in each code page, and a stray Windows-1251 word in a UTF-8 list.
const std::string ivanov1251 = "\xC8\xE2\xE0\xED\xEE\xE2";
const std::string ivanovKoi8 = "\xE9\xD7\xC1\xCE\xCF\xD7";
const std::string ivanov866 = "\x88\xA2\xA0\xAD\xAE\xA2";

}  // namespace

class CodePageTest : public QObject, WindowFixture {
    Q_OBJECT

    TMemo* box() { return form->Memo1; }
    // Copies the bytes out of the view, so the result stays valid whatever the box does next.
    std::string boxBytes() { return std::string(box()->Bytes().view()); }

private slots:
    void init() { QVERIFY(showWindow()); }
    // Some tests leave the box's menu open when they end or fail, so the popup has to go along
    // with the window before the next test starts.
    void cleanup() { closePopupAndWindow(); }

    // Each row gives the starting bytes, the page they are read in, the keys pressed and the bytes
    // that must remain. The strokes count on the caret standing at the start of the text after
    // SetBytes: a row that begins with Delete expects the first character to go.
    void editsTakeOneShownCharacter_data()
    {
        QTest::addColumn<std::string>("bytes");
        QTest::addColumn<CodePage>("page");
        QTest::addColumn<std::vector<Keys>>("strokes");
        QTest::addColumn<std::string>("after");
        const std::string strayWord = ivanov1251 + " x";
        // C8, E2 and E0 each look like the start of a longer UTF-8 sequence, but no valid
        // continuation follows. Three Deletes therefore take exactly three bytes and leave ED EE
        // E2 and " x".
        QTest::newRow("UTF-8 list, Delete on stray bytes takes one each")
            << strayWord << CodePage::Utf8 << std::vector<Keys>{{Qt::Key_Delete, {}, 3}} << "\xED\xEE\xE2 x"s;
        // E2 announces a three-byte letter, yet the blank after it does not belong to it and must
        // survive the Delete.
        QTest::newRow("UTF-8 list, Delete on a stray lead before a blank")
            << "\xE2 x"s << CodePage::Utf8 << std::vector<Keys>{{Qt::Key_Delete}} << " x"s;
        QTest::newRow("UTF-8 list, Backspace after a stray lead at the end")
            << "ab\xD0"s << CodePage::Utf8 << std::vector<Keys>{{Qt::Key_End}, {Qt::Key_Backspace}} << "ab"s;
        // EF BF BE is the well-formed encoding of U+FFFE, which the box treats as three single
        // bytes. Right steps over EF, Delete takes BF, and EF BE stays.
        QTest::newRow("UTF-8 list, noncharacter bytes one at a time")
            << "\xEF\xBF\xBEz"s << CodePage::Utf8 << std::vector<Keys>{{Qt::Key_Right}, {Qt::Key_Delete}}
            << "\xEF\xBEz"s;
        // The counterpart of the stray-byte rows: Right passes both bytes of "ж" and Delete takes
        // both bytes of "у", even with a stray FF later in the same text.
        QTest::newRow("UTF-8 list, valid letters stay whole")
            << "жук\xFF"s << CodePage::Utf8 << std::vector<Keys>{{Qt::Key_Right}, {Qt::Key_Delete}} << "жк\xFF"s;
        QTest::newRow("Windows-1251, Delete removes one letter")
            << ivanov1251 << CodePage::Windows1251 << std::vector<Keys>{{Qt::Key_Delete, {}, 2}} << "\xE0\xED\xEE\xE2"s;
        // The literal is split before "b" because a hex escape takes in every hex digit after it,
        // and "\x98b" would be read as one oversized character.
        QTest::newRow("Windows-1251, unassigned 0x98 is one character")
            << "a\x98"
               "b"s
            << CodePage::Windows1251 << std::vector<Keys>{{Qt::Key_Right}, {Qt::Key_Delete}} << "ab"s;
        // Right steps past E9, two shifted steps select D7 C1, and the cut leaves E9 CE CF D7.
        QTest::newRow("KOI8-R, a selection of two letters is cut")
            << ivanovKoi8 << CodePage::Koi8R
            << std::vector<Keys>{{Qt::Key_Right},
                                 {Qt::Key_Right, Qt::ShiftModifier, 2},
                                 {Qt::Key_X, Qt::ControlModifier}}
            << "\xE9\xCE\xCF\xD7"s;
        QTest::newRow("KOI8-U, Delete takes the Ukrainian letter alone")
            << "\xEB\xC9\xA7\xD7"s << CodePage::Koi8U << std::vector<Keys>{{Qt::Key_Right, {}, 2}, {Qt::Key_Delete}}
            << "\xEB\xC9\xD7"s;
        QTest::newRow("DOS 866, Backspace after the last letter")
            << ivanov866 << CodePage::Dos866 << std::vector<Keys>{{Qt::Key_End}, {Qt::Key_Backspace}}
            << "\x88\xA2\xA0\xAD\xAE"s;
        // Two Deletes take 01 and B8, one byte each, and leave the control byte 7F as the whole
        // text.
        QTest::newRow("ISO-8859-5, control bytes are characters too")
            << "\x01\xB8\x7F"s << CodePage::Iso8859_5 << std::vector<Keys>{{Qt::Key_Delete, {}, 2}} << "\x7F"s;
    }
    void editsTakeOneShownCharacter()
    {
        QFETCH(std::string, bytes);
        QFETCH(CodePage, page);
        QFETCH(std::vector<Keys>, strokes);
        QFETCH(std::string, after);
        box()->SetBytes(bytes, page);
        box()->setFocus();
        pressInBox(strokes);
        QCOMPARE(boxBytes(), after);
    }

    void cutAndPasteMovesExactBytes()
    {
        // The 0x98 on the second line has no letter in Windows-1251. It has to come through the
        // cut and the paste around it unchanged.
        box()->SetBytes(ivanov1251 + "\r\n\x98x", CodePage::Windows1251);
        box()->setFocus();
        // Cuts C8 E2 E0 from the start and pastes them at the very end, after the "x", so a
        // conversion on either leg of the trip would show in the bytes.
        pressInBox({{Qt::Key_Right, Qt::ShiftModifier, 3},
                    {Qt::Key_X, Qt::ControlModifier},
                    {Qt::Key_End, Qt::ControlModifier},
                    {Qt::Key_V, Qt::ControlModifier}});
        QCOMPARE(boxBytes(), "\xED\xEE\xE2\r\n\x98x\xC8\xE2\xE0"s);
    }

    void typedTextIsStoredInTheCodePage_data()
    {
        QTest::addColumn<CodePage>("page");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::string>("saved");
        QTest::newRow("Windows-1251 letter") << CodePage::Windows1251 << QStringLiteral("Ж№") << "\xC6\xB9"s;
        QTest::newRow("KOI8-R letter") << CodePage::Koi8R << QStringLiteral("Ж") << "\xF6"s;
        // A letter the page lacks becomes one '?', while the next one is stored normally: "Ж"
        // gives 3F and "é" gives E9.
        QTest::newRow("a letter Windows-1252 lacks") << CodePage::Windows1252 << QStringLiteral("Жé") << "?\xE9"s;
        // The emoji is a surrogate pair, two QChars in the typed string, and must still end up as
        // a single '?'.
        QTest::newRow("a character outside the plane") << CodePage::Dos866 << QStringLiteral("a😀") << "a?"s;
        QTest::newRow("UTF-8 takes any letter") << CodePage::Utf8 << QStringLiteral("Жü€") << "Жü€"s;
    }
    void typedTextIsStoredInTheCodePage()
    {
        QFETCH(CodePage, page);
        QFETCH(QString, typed);
        QFETCH(std::string, saved);
        // An empty text still carries its page, and that page decides how the typed letters are
        // stored.
        box()->SetBytes("", page);
        box()->setFocus();
        type(box(), typed);
        // Compared as hex so that a failure prints readable byte values instead of undecodable
        // text.
        QCOMPARE(QByteArray::fromStdString(boxBytes()).toHex(' '), QByteArray::fromStdString(saved).toHex(' '));
        // The box must show what it stored, not what was typed: where '?' was saved, '?' is on the
        // screen too.
        QCOMPARE(box()->text(), QString::fromStdString(std::string(velquor::bytesToDisplay(saved, page).view())));
    }

    void pastedTextIsStoredInTheCodePage()
    {
        box()->SetBytes("", CodePage::Windows1251);
        QApplication::clipboard()->setText(QStringLiteral("Жx€ü"));
        box()->paste();
        // The euro sign is in Windows-1251, "ü" is not.
        QCOMPARE(boxBytes(), "\xC6x\x88?"s);
    }

    // A copy of a UTF-8 box pasted into a box of another page keeps what
    // that page has and stores '?' for the rest, a line or megabytes of it.
    void theBoxsOwnCopyIsStoredInThePageItGoesInto_data()
    {
        QTest::addColumn<CodePage>("page");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<std::string>("saved");
        QTest::addColumn<int>("lines");
        QTest::newRow("letters among runs of ASCII longer than a word")
            << CodePage::Windows1251 << QStringLiteral("address@mail.ru Жу ü-und-ß\r\n")
            << "address@mail.ru \xC6\xF3 ?-und-?\r\n"s << 1;
        // Split after DF for the same reason as above: the "e" that follows is a hex digit and
        // would join the escape.
        QTest::newRow("Windows-1252 keeps ü and ß, not Ж")
            << CodePage::Windows1252 << QStringLiteral("Müller Straße Ж\r\n")
            << "M\xFCller Stra\xDF"
               "e ?\r\n"s
            << 1;
        // "€" and "─" take three bytes in UTF-8 and the emoji four. KOI8-R has only the
        // line-drawing character, at 0x80, so the others become one '?' each, not one per byte.
        QTest::newRow("three and four bytes a character")
            << CodePage::Koi8R << QStringLiteral("a€b😀c─\r\n") << "a?b?c\x80\r\n"s << 1;
        // A line is 26 bytes in UTF-8 and 22 in Windows-1251, so about 5.2 MB go in and 4.4 MB
        // must come out. At that size, a character cut in two at the edge of a piece would spoil
        // the result.
        QTest::newRow("megabytes of it, put in piece by piece")
            << CodePage::Windows1251 << QStringLiteral("Жx€ü address@mail.ru\r\n") << "\xC6x\x88? address@mail.ru\r\n"s
            << 200'000;
    }
    void theBoxsOwnCopyIsStoredInThePageItGoesInto()
    {
        QFETCH(CodePage, page);
        QFETCH(QString, copied);
        QFETCH(std::string, saved);
        QFETCH(int, lines);
        std::string text;
        std::string expected;
        for (int i = 0; i < lines; ++i) {
            text += copied.toStdString();
            expected += saved;
        }
        box()->SetBytes(text, CodePage::Utf8);
        box()->setFocus();
        pressInBox({{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_C, Qt::ControlModifier}});
        // The same box is emptied and given the target page, so the paste relies on the copy
        // outliving the text it was taken from.
        box()->SetBytes("", page);
        pressInBox({{Qt::Key_V, Qt::ControlModifier}});
        QVERIFY(boxBytes() == expected);
        QCOMPARE(QByteArray::fromStdString(boxBytes().substr(0, 64)).toHex(' '),
                 QByteArray::fromStdString(expected.substr(0, 64)).toHex(' '));
    }

    // SetCodePage changes only the reading: C8 E2 E0 ED EE E2 is "Иванов" in Windows-1251 and
    // "хБЮМНБ" in KOI8-R, and the bytes stay put through each switch, UTF-8 included.
    void anotherCodePageShowsTheSameBytesAsOtherLetters()
    {
        box()->SetBytes(ivanov1251 + "\r\n", CodePage::Windows1251);
        QCOMPARE(box()->text(), QStringLiteral("Иванов\r\n"));
        box()->SetCodePage(CodePage::Koi8R);
        QCOMPARE(boxBytes(), ivanov1251 + "\r\n");
        QCOMPARE(box()->text(), QStringLiteral("хБЮМНБ\r\n"));
        box()->SetCodePage(CodePage::Utf8);
        QCOMPARE(boxBytes(), ivanov1251 + "\r\n");
    }

    // The line-by-line item is named by the pages the box's lines would be
    // shown in: a Windows-1251 line shown in Windows-1252 reads as
    // Windows-1251 on its own letters.
    void theLineByLineItemNamesWhatItShows_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<CodePage>("shownIn");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("shown");
        const QByteArray cyrillic = QByteArray::fromStdString(ivanov1251 + " \xC8\xE2\xE0\xED <ivanov@mail.ru>\r\n");
        QTest::newRow("Windows-1251 lines shown in Windows-1252")
            << cyrillic << CodePage::Windows1252 << QStringLiteral("UTF-8 + Windows-1251")
            << QStringLiteral("Иванов Иван <ivanov@mail.ru>\r\n");
        QTest::newRow("German lines shown in Windows-1252")
            << QByteArray("M\xFCller Stra\xDF"
                          "e <mueller@gmx.de>\r\n")
            << CodePage::Windows1252 << QStringLiteral("UTF-8 + Windows-1252")
            << QStringLiteral("Müller Straße <mueller@gmx.de>\r\n");
    }
    void theLineByLineItemNamesWhatItShows()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(CodePage, shownIn);
        QFETCH(QString, item);
        QFETCH(QString, shown);
        box()->SetBytes(bytes.toStdString(), shownIn);
        QMenu* pages = codePageMenu();
        QVERIFY(pages);
        // The line-by-line item is looked up as the last one in the menu, so an item added after
        // it would break this test.
        QCOMPARE(pages->actions().last()->text(), item);
        pages->actions().last()->trigger();
        // Waits for the switch instead of expecting it at once. The bytes checked next must be
        // untouched, as reading by line alters only what is shown.
        QTRY_VERIFY(box()->readByLine());
        QCOMPARE(boxBytes(), bytes.toStdString());
        QCOMPARE(box()->text(), shown);
    }

    void theBoxMenuChoosesTheCodePage()
    {
        box()->SetBytes(ivanov1251, CodePage::Windows1251);
        // The spy has to be in place before the menu is used, or the choice would go unrecorded.
        QSignalSpy chosen(box(), &TMemo::CodePageChosen);
        QMenu* menu = openBoxMenu(QContextMenuEvent::Keyboard);
        QVERIFY(menu);
        QMenu* pages = menu->findChild<QMenu*>(QStringLiteral("codePageMenu"));
        QVERIFY(pages);
        QCOMPARE(pages->title(), QStringLiteral("Кодировка"));
        QStringList captions, checked;
        for (QAction* item : pages->actions()) {
            captions << item->text();
            if (item->isChecked())
                checked << item->text();
        }
        QCOMPARE(captions, QStringList({"UTF-8", "Windows-1251", "KOI8-R", "KOI8-U", "DOS (866)", "ISO-8859-5",
                                        "Windows-1252", "UTF-8 + Windows-1251"}));
        // Exactly one item is checked, the page the box is in. Comparing the whole list also
        // catches a second check mark.
        QCOMPARE(checked, QStringList{"Windows-1251"});

        // Screen readers read each item by its caption.
        QAccessibleInterface* accessibleMenu = QAccessible::queryAccessibleInterface(menu);
        QVERIFY(accessibleMenu);
        QStringList menuNames;
        for (int i = 0; i < accessibleMenu->childCount(); ++i)
            menuNames << accessibleMenu->child(i)->text(QAccessible::Name);
        QVERIFY2(menuNames.contains(QStringLiteral("Кодировка")), qPrintable(menuNames.join('|')));
        QAccessibleInterface* accessiblePages = QAccessible::queryAccessibleInterface(pages);
        QCOMPARE(accessiblePages->child(2)->text(QAccessible::Name), QStringLiteral("KOI8-R"));

        // By keyboard: to the submenu, into it, down to KOI8-R.
        menu->setActiveAction(pages->menuAction());
        QTest::keyClick(menu, Qt::Key_Right);
        QTRY_VERIFY(pages->isVisible());
        // Starts from a known item, Windows-1251, so that one Down lands on KOI8-R whichever item
        // was active when the submenu opened.
        pages->setActiveAction(pages->actions().at(1));
        QTest::keyClick(pages, Qt::Key_Down);
        QTest::keyClick(pages, Qt::Key_Return);
        // One choice must give one signal. The box itself must also have moved to the new page,
        // with its bytes unchanged.
        QTRY_COMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).value<CodePage>(), CodePage::Koi8R);
        QCOMPARE(box()->codePage(), CodePage::Koi8R);
        QCOMPARE(boxBytes(), ivanov1251);
    }

    void theBoxMenuSpeaksTheDesktopsLanguage()
    {
        // The translations are loaded before the menu is opened, so that its captions can come
        // from them.
        QVERIFY(Application()->loadQtTranslations(QLocale(QLocale::Russian, QLocale::Russia)));
        QMenu* menu = openBoxMenu(QContextMenuEvent::Mouse);
        QVERIFY(menu);
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        const QString all = texts.join('|');
        for (const char* english : {"&Undo", "Cu&t", "&Copy", "&Paste", "Select All"})
            QVERIFY2(!all.contains(QString::fromLatin1(english)), qPrintable(all));
        // The loop above would pass for an empty menu too, so one Russian caption is required as
        // well.
        QVERIFY2(all.contains(QStringLiteral("Копировать")), qPrintable(all));
    }

    // The whole road through the window: a Windows-1251 list, a Russian
    // fragment typed into the fragment box, the letters read back from the
    // result box, the saved file compared byte for byte.
    void aWindows1251ListThroughTheWindow()
    {
        std::string list;
        // Two hundred plain ASCII lines come first. They read the same in UTF-8 and Windows-1251,
        // so only the few lines at the end tell the page.
        for (int i = 0; i < 200; ++i)
            list += "user" + std::to_string(i) + "@mail.ru\r\n";
        const std::string picked = ivanov1251 + " \xCF\xB8\xF2\xF0 <ivanov@mail.ru>\r\n";
        // A line that must not match stands between two that must, and it ends in a bare \n while
        // they end in \r\n. The result has to be the two matches with their own line ends.
        list += picked + "\xCF\xE5\xF2\xF0\xEE\xE2 <petrov@mail.ru>\n" + picked;
        DialogAnswers dialogs;
        // Presses the button on any message box that appears, so an unexpected error fails the
        // count below instead of holding up the test.
        MessageBoxWatcher boxes;
        open(q(dir->write("list.txt", list)), dialogs);
        QCOMPARE(form->ComboBox1->session().codePage(), CodePage::Windows1251);

        form->XPEdit1->clear();
        type(form->XPEdit1, QStringLiteral("Иванов"));
        QTest::mouseClick(form->XPButton2, Qt::LeftButton);
        QCOMPARE(box()->text(), QStringLiteral("Иванов Пётр <ivanov@mail.ru>\r\n").repeated(2));
        // The fragment was typed as Unicode, so a match on these bytes means it was searched for
        // in the list's own page.
        QCOMPARE(boxBytes(), picked + picked);

        const std::string saved = dir->file("saved.txt");
        save(q(saved), dialogs);
        QCOMPARE(boxes.shown, 0);
        QCOMPARE(TempDir::read(saved), picked + picked);
    }

    void aCodePageChosenInTheMenuHoldsForTheNextPick()
    {
        DialogAnswers dialogs;
        open(q(dir->write("list.txt", ivanovKoi8 + "\r\nother\r\n")), dialogs);
        QCOMPARE(pick(QStringLiteral("other")), "other\r\n"s);
        // Emits the signal by hand, without calling SetCodePage on the box. The next pick finds
        // the KOI8-R bytes of "Иванов" and shows them as letters only if the window has taken over
        // the choice.
        emit box()->CodePageChosen(CodePage::Koi8R);
        QCOMPARE(pick(QStringLiteral("Иванов")), ivanovKoi8 + "\r\n");
        QCOMPARE(box()->text(), QStringLiteral("Иванов\r\n"));
    }
};

VELQUOR_GUI_TEST_MAIN(CodePageTest)
#include "CodePageTest.moc"
