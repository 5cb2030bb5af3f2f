// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a list and picking from it, driven through the window's buttons.

#include "AddressSpaceLimit.h"
#include "GuiTestMain.h"
#include "SpecialFiles.h"
#include "WindowFixture.h"

#include <platform/DialogMemory.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QUrl>

#include <memory>
#include <string>

using namespace std::string_literals;

// Drives the window as a user would: a list file is opened through a dialog answered by the test,
// a fragment is picked, and the bytes in the result box are compared with the lines expected. Qt
// Test runs init before and cleanup after each test or data row, so none starts with a list left
// by the one before. A pick reads the list taken in by the last open that succeeded, which is why
// the tests of failed, cancelled and repeated opens use a pick to see which list is held. The last
// test answers the real file dialog instead.
class OpenAndPickTest : public QObject, WindowFixture {
    Q_OBJECT

    std::vector<std::string> sourceLines()
    {
        std::vector<std::string> lines;
        // Copied into strings of their own, so the result does not depend on the list staying
        // open.
        for (std::string_view line : form->ComboBox1->Items())
            lines.emplace_back(line);
        return lines;
    }

private slots:
    // If this check fails, Qt Test does not run the test itself, so no test body works on a window
    // that was not shown.
    void init() { QVERIFY(showWindow()); }
    void cleanup() { closeWindow(); }

    void openThenPickFillsTheResultBox()
    {
        DialogAnswers dialogs;
        // CR LF, LF and a lone CR each end a line. The empty line between two CR LF pairs counts,
        // and so does the last line, which has no ending: six in all.
        open(q(dir->write("list.txt", "xaby\r\nAB\nab\ra b\r\n\r\nab")), dialogs);
        QCOMPARE(sourceLines(), (std::vector<std::string>{"xaby", "AB", "ab", "a b", "", "ab"}));
        // The fragment may stand anywhere in a line, and case counts: "xaby" and both "ab" lines
        // match, "AB" and "a b" do not. Picked lines end in CR LF, whatever ended them in the
        // file.
        QCOMPARE(pick("ab"), "xaby\r\nab\r\nab\r\n"s);
        QCOMPARE(form->XPEdit1->text(), QStringLiteral("ab"));
        // An empty fragment picks nothing rather than the whole list, and the previous result
        // goes.
        QCOMPARE(pick(""), ""s);
        // The blank belongs to the fragment: trimmed, it would find three lines again.
        QCOMPARE(pick("ab "), ""s);
    }

    void typedTextInTheResultBoxIsGoneAfterTheNextPick()
    {
        DialogAnswers dialogs;
        open(q(dir->write("list.txt", "a.ru\nb.com\n")), dialogs);
        QTest::keyClicks(form->Memo1, "typed");
        QCOMPARE(pick(".ru"), "a.ru\r\n"s);
    }

    void openingASecondFileReplacesTheFirst()
    {
        DialogAnswers dialogs;
        open(q(dir->write("one.txt", "one.ru\nshared.ru\n")), dialogs);
        open(q(dir->write("two.txt", "two.ru\n")), dialogs);
        // Both files hold .ru lines, so a list that was added to instead of replaced would show
        // here.
        QCOMPARE(pick(".ru"), "two.ru\r\n"s);
    }

    void cancellingTheOpenDialogKeepsTheList()
    {
        DialogAnswers dialogs;
        const QString first = q(dir->write("list.txt", "kept.ru\n"));
        open(first, dialogs);
        // An empty answer stands for Cancel. The dialog has then been asked twice, counting the
        // first open, and it offers the name of the file already open.
        dialogs.answers.push_back(std::nullopt);
        QTest::mouseClick(form->XPButton1, Qt::LeftButton);
        QCOMPARE(dialogs.asked, 2);
        QCOMPARE(dialogs.offeredName, first);
        QCOMPARE(pick(".ru"), "kept.ru\r\n"s);
    }

    void aNameTypedWithoutExtensionGetsTxt()
    {
        DialogAnswers dialogs;
        dir->write("list.txt", "from txt.ru\n");
        dir->write("list", "from bare.ru\n");
        // Both files exist, so the pick tells which was read: the suffix is added even where a
        // file of the bare name is there.
        open(q(dir->file("list")), dialogs);
        QCOMPARE(form->OpenDialog1->FileName, q(dir->file("list.txt")));
        QCOMPARE(pick(".ru"), "from txt.ru\r\n"s);
    }

    void theListIsWhatTheFileHeldWhenOpened()
    {
        DialogAnswers dialogs;
        const std::string path = dir->write("list.txt", "a.ru\n");
        open(q(path), dialogs);
        dir->write("list.txt", "b.ru\nc.ru\n");
        QCOMPARE(pick(".ru"), "a.ru\r\n"s);
        std::filesystem::remove(path);
        QCOMPARE(pick(".ru"), "a.ru\r\n"s);
    }

    void failedOpenShowsTheErrorAndKeepsTheList_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << "missing.txt";
        QTest::newRow("folder") << "folder.txt";
        if (systemHasFifos)
            QTest::newRow("FIFO") << "pipe.txt";
        QTest::newRow("Cyrillic name with a blank") << "нет такого файла.txt";
    }
    void failedOpenShowsTheErrorAndKeepsTheList()
    {
        QFETCH(QString, name);
        // The folder and the pipe are made for every row; the other two names are left without a
        // file.
        std::filesystem::create_directory(dir->file("folder.txt"));
        makeFifo(dir->file("pipe.txt"));
        DialogAnswers dialogs;
        open(q(dir->write("good.txt", "kept.ru\n")), dialogs);
        // Text that no pick from this list would give, so any change to the box by the failed open
        // shows.
        form->Memo1->SetBytes("result as it was");

        const QString path = q(dir->file(name.toStdString()));
        MessageBoxWatcher boxes;
        open(path, dialogs);
        // Retries while events run, as the message need not be up when the open returns.
        QTRY_COMPARE(boxes.shown, 1);
        QCOMPARE(boxes.text, "Cannot open file " + shown(path) + ".");
        QCOMPARE(boxes.title, QStringLiteral("Velquor v1.0"));
        QCOMPARE(boxes.icon, QMessageBox::Critical);
        QCOMPARE(boxes.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // Must come before the pick below, which replaces the box's text.
        QCOMPARE(std::string(form->Memo1->Bytes().view()), "result as it was"s);
        QCOMPARE(pick(".ru"), "kept.ru\r\n"s);
        QVERIFY(form->isVisible());
        // An override cursor left set would stay over the whole application after the failure.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void aListTooBigForMemoryIsRefusedAndTheOldOneKept()
    {
        if (const char* why = AddressSpaceLimit::missing())
            QSKIP(why);
        DialogAnswers dialogs;
        open(q(dir->write("good.txt", "kept.ru\n")), dialogs);
        const std::string huge = dir->write("huge.txt", "x");
        std::filesystem::resize_file(huge, 8ull << 30);  // sparse: takes no disk

        MessageBoxWatcher boxes;
        {
            // Whatever the machine's overcommit policy, 8 GB must not fit.
            AddressSpaceLimit limit(1ull << 30);
            // The limit lasts for this block alone; the message and the pick are checked outside
            // it.
            open(q(huge), dialogs);
        }
        QTRY_COMPARE(boxes.shown, 1);
        QCOMPARE(boxes.text, QStringLiteral("Out of memory."));
        QCOMPARE(pick(".ru"), "kept.ru\r\n"s);
    }

    // Whatever the encoding, a picked line reaches the box byte for byte.
    void pickedBytesReachTheResultBoxUnchanged_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("Windows-1251") << QByteArray("\xC0\xE4\xF0\xE5\xF1 #mail.ru");
        QTest::newRow("invalid UTF-8") << QByteArray("\xFF\xFE\xC3 #\x80\xBF\xED\xA0\x80");
        QTest::newRow("line and paragraph separators") << QByteArray("a\xE2\x80\xA8#b\xE2\x80\xA9");
        QTest::newRow("no-break space") << QByteArray("a\xC2\xA0#");
        QTest::newRow("control bytes") << QByteArray("\t#\x0B\x0C\x01\x1B\x7F");
        QByteArray every;
        // CR and LF would split the line. The 253 bytes left include '#', which the pick needs to
        // find the line.
        for (int b = 1; b < 256; ++b)
            if (b != '\r' && b != '\n')
                every += static_cast<char>(b);
        QTest::newRow("every byte but CR, LF, NUL") << every;
    }
    void pickedBytesReachTheResultBoxUnchanged()
    {
        QFETCH(QByteArray, line);
        DialogAnswers dialogs;
        const std::string bytes = line.toStdString();
        // The last copy ends in a bare LF yet comes out with CR LF; the line without '#' shows
        // that the pick still selects.
        open(q(dir->write("list.txt", bytes + "\r\nno hash\r\n" + bytes + "\n")), dialogs);
        QCOMPARE(pick("#"), bytes + "\r\n" + bytes + "\r\n");
    }

    void aCyrillicFragmentPicksFromAUtf8List()
    {
        DialogAnswers dialogs;
        open(q(dir->write("list.txt", "почта@пример.рф\r\nmail@example.com\r\n")), dialogs);
        QCOMPARE(pick(QStringLiteral(".рф")), "почта@пример.рф\r\n"s);
    }

    void theRealOpenDialogOpensTheTypedFile()
    {
        const std::string path = dir->write("real.txt", "via dialog.ru\nother\n");
        // What another Qt program's dialog remembered, in the place all share.
        const QString elsewhere = QStringLiteral("file:///elsewhere");
        QSettings(QSettings::UserScope, QStringLiteral("QtProject")).setValue("FileDialog/lastVisited", elsewhere);
        MessageBoxWatcher boxes;
        bool answered = false;
        QUrl shown;
        // Set up before the click, because the click does not return until the modal dialog
        // closes. The timer fires in the dialog's own event loop, while the locals captured by
        // reference are still alive.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // Read before a name is typed, so it is the folder the dialog started in.
            shown = dialog->directoryUrl();
            QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Текстовый файл (*.txt)")});
            QCOMPARE(dialog->defaultSuffix(), QStringLiteral("txt"));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(q(path));
            QTest::keyClick(name, Qt::Key_Return);
            // A failed check in here leaves only the lambda, so this flag, set last, tells the
            // test that the dialog was answered to the end.
            answered = true;
        });
        QTest::mouseClick(form->XPButton1, Qt::LeftButton);
        QVERIFY(answered);
        QCOMPARE(boxes.shown, 0);
        QCOMPARE(form->OpenDialog1->FileName, q(path));
        QCOMPARE(pick(".ru"), "via dialog.ru\r\n"s);
        // The dialog's memory of the folder is the program's to keep (and its
        // uninstaller's to remove); the place every Qt program shares holds
        // what the other program left there.
        QCOMPARE(QUrl(DialogMemory::programs().value(QStringLiteral("lastVisited")).toString()), shown);
        QCOMPARE(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).value("FileDialog/lastVisited"),
                 elsewhere);
    }
};

VELQUOR_GUI_TEST_MAIN(OpenAndPickTest)
#include "OpenAndPickTest.moc"
