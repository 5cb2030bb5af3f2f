// SPDX-License-Identifier: GPL-3.0-or-later
// Saving the result box and the site link, driven through the window.

#include "GuiTestMain.h"
#include "WindowFixture.h"

#include <platform/EditorCalls.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QUrl>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

using namespace std::string_literals;
namespace fs = std::filesystem;

// Takes the place of the system's browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // The handler is registered for the whole process and for the https scheme only. Qt finds
    // open() by its name through the meta-object, so it has to stay an invokable slot with this
    // spelling.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    // Ends the process-wide registration together with the object, so tests that run later get the
    // normal handling of https back.
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Test functions run against a window shown by init() and closed by cleanup(). Those that compare
// files() with an exact list also count on the folder holding nothing but what they put there.
class SaveAndSiteTest : public QObject, WindowFixture {
    Q_OBJECT

    void openAndPick(const std::string& listBytes, const QString& fragment, DialogAnswers& dialogs)
    {
        // The list has to be open before pick() can filter it. The caller passes its own dialogs
        // object so that the same one can go on to answer the save that follows.
        open(q(dir->write("list.txt", listBytes)), dialogs);
        pick(fragment);
    }
    // The question Qt's own save dialog asks, in the desktop's language.
    static QString replaceQuestion(const std::string& name)
    {
        // Looks the text up under Qt's own context, so the expected question follows whatever
        // translation is loaded. The source string must match Qt's to the letter, or the lookup
        // falls back to the English given here.
        return QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
            .arg(QString::fromStdString(name));
    }
    std::vector<std::string> files()
    {
        std::vector<std::string> names;
        // The iterator does not descend: a subfolder counts as one name and its contents are not
        // listed.
        for (const auto& entry : fs::directory_iterator(dir->path()))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so the names are sorted to make two listings comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

private slots:
    // Runs before each test function and again for each data row; if the window does not show, the
    // test function is not run.
    void init() { QVERIFY(showWindow()); }
    void cleanup() { closeWindow(); }

    void pickThenSaveWritesThePickedLinesWithCrLf()
    {
        DialogAnswers dialogs;
        // The LF and the lone CR both end a line, giving "a;", "x" and "b;". "x" has no ";" and is
        // dropped, and the last line gets a CRLF although the list ends without one.
        openAndPick("a;\nx\rb;", ";", dialogs);
        save(q(dir->file("out.txt")), dialogs);
        QCOMPARE(TempDir::read(dir->file("out.txt")), "a;\r\nb;\r\n"s);
    }

    void everyByteValueSurvivesPickAndSave()
    {
        std::string line;
        // CR and LF would split the line and zero is left out, so the line holds 253 different
        // bytes. One of them is "#", the fragment picked below, which "other" lacks.
        for (int b = 1; b < 256; ++b)
            if (b != '\r' && b != '\n')
                line += static_cast<char>(b);
        DialogAnswers dialogs;
        openAndPick(line + "\r\nother\n" + line, "#", dialogs);
        save(q(dir->file("out.txt")), dialogs);
        // The line is expected twice: equal lines are each kept, and bytes above 127 come back
        // unchanged.
        QCOMPARE(TempDir::read(dir->file("out.txt")), line + "\r\n" + line + "\r\n");
    }

    void savesTheBoxAsTheUserLeftIt()
    {
        DialogAnswers dialogs;
        openAndPick("one.ru\n", ".ru", dialogs);
        const EditorCalls editor(*form->Memo1);
        // The picked text ends in a CRLF, so the end of the document is the empty line after
        // "one.ru" and the typing starts a line of its own.
        editor(QsciScintilla::SCI_DOCUMENTEND);
        QTest::keyClicks(form->Memo1, "typed");
        QTest::keyClick(form->Memo1, Qt::Key_Return);
        QApplication::clipboard()->setText(QStringLiteral("pasted\nlines"));
        form->Memo1->paste();
        save(q(dir->file("out.txt")), dialogs);
        // The LF inside the pasted text is saved as CRLF, but "lines" gets no line end: the save
        // adds nothing to what the box holds.
        QCOMPARE(TempDir::read(dir->file("out.txt")), "one.ru\r\ntyped\r\npasted\r\nlines"s);
    }

    void anEmptyBoxSavesAnEmptyFile()
    {
        DialogAnswers dialogs;
        save(q(dir->file("empty.txt")), dialogs);
        // Checked first because file_size() throws when the file does not exist.
        QVERIFY(fs::exists(dir->file("empty.txt")));
        QCOMPARE(fs::file_size(dir->file("empty.txt")), 0u);
    }

    void aWrappedLongLineIsSavedAsOneLine()
    {
        const std::string line(3000, 'w');
        DialogAnswers dialogs;
        openAndPick(line + "\n", "w", dialogs);
        form->Memo1->repaint();  // laid out as on screen
        // Shows that the line really takes several screen lines. Without this the test could pass
        // on a box that never wrapped and would say nothing about soft breaks staying out of the
        // file.
        QVERIFY(EditorCalls(*form->Memo1)(QsciScintilla::SCI_WRAPCOUNT, 0) > 1);
        save(q(dir->file("out.txt")), dialogs);
        QCOMPARE(TempDir::read(dir->file("out.txt")), line + "\r\n");
    }

    void typedNamesGetTxtUnlessTheyHaveAnExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("bare name") << "result"
                                   << "result.txt";
        QTest::newRow("own extension") << "result.csv"
                                       << "result.csv";
        QTest::newRow("txt already") << "result.txt"
                                     << "result.txt";
    }
    void typedNamesGetTxtUnlessTheyHaveAnExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        DialogAnswers dialogs;
        form->Memo1->SetBytes("x\r\n");
        save(q(dir->file(typed.toStdString())), dialogs);
        // Comparing the whole folder also shows that "result" leaves no second file under the bare
        // name.
        QCOMPARE(files(), std::vector<std::string>{saved.toStdString()});
        // The dialog keeps the completed name, not the one typed.
        QCOMPARE(form->SaveDialog1->FileName, q(dir->file(saved.toStdString())));
    }

    // Replacing an earlier result or the open list is asked first; "No"
    // returns to the dialog (here cancelled) and changes nothing.
    void replacingAFileAsksFirst_data()
    {
        QTest::addColumn<bool>("ontoTheList");
        QTest::addColumn<bool>("yes");
        QTest::newRow("earlier result, No") << false << false;
        QTest::newRow("earlier result, Yes") << false << true;
        QTest::newRow("the open list, No") << true << false;
        QTest::newRow("the open list, Yes") << true << true;
    }
    void replacingAFileAsksFirst()
    {
        QFETCH(bool, ontoTheList);
        QFETCH(bool, yes);
        const std::string list = "a.ru\r\nb.com\r\nc.ru\r\n";
        const std::string earlier = dir->write("out.txt", "earlier result");
        DialogAnswers dialogs;
        openAndPick(list, ".ru", dialogs);
        const std::string target = ontoTheList ? dir->file("list.txt") : earlier;
        const std::string before = TempDir::read(target);

        MessageBoxWatcher boxes;
        boxes.answer = yes ? QMessageBox::Yes : QMessageBox::No;
        // Opening the list went through the same object, so the count starts over here and covers
        // the save dialogs alone.
        dialogs.asked = 0;
        // The second answer cancels the dialog that comes back after "No". After "Yes" it is not
        // used, hence one dialog asked for instead of two.
        dialogs.answers = {q(target), std::nullopt};
        QTest::mouseClick(form->XPButton3, Qt::LeftButton);

        QCOMPARE(boxes.shown, 1);
        QCOMPARE(boxes.text, replaceQuestion(fs::path(target).filename().string()));
        QCOMPARE(boxes.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(dialogs.asked, yes ? 1 : 2);
        QCOMPARE(TempDir::read(target), yes ? "a.ru\r\nc.ru\r\n"s : before);
        // The list in memory is still the one opened.
        QCOMPARE(pick(".com"), "b.com\r\n"s);
    }

    void aNewFileIsWrittenWithoutAQuestion()
    {
        DialogAnswers dialogs;
        MessageBoxWatcher boxes;
        form->Memo1->SetBytes("new\r\n");
        save(q(dir->file("new.txt")), dialogs);
        QCOMPARE(TempDir::read(dir->file("new.txt")), "new\r\n"s);
        QCOMPARE(boxes.shown, 0);
    }

    void theFirstSaveOffersTheFolderOfTheOpenList()
    {
        fs::create_directory(dir->file("lists"));
        DialogAnswers dialogs;
        open(q(dir->write("lists/list.txt", "a.ru\n")), dialogs);
        pick(".ru");
        // A bare name with no folder: the file can land in lists/ only if the save starts from the
        // folder of the open list.
        save(QStringLiteral("result"), dialogs);
        QCOMPARE(TempDir::read(dir->file("lists/result.txt")), "a.ru\r\n"s);
    }

    void cancellingWritesNothingAndOffersTheLastName()
    {
        DialogAnswers dialogs;
        form->Memo1->SetBytes("first\r\n");
        const QString path = q(dir->file("out.txt"));
        save(path, dialogs);
        form->Memo1->SetBytes("second\r\n");
        // No value stands for a cancelled dialog. The box already holds "second", so a write in
        // spite of the cancel would show in out.txt.
        dialogs.answers.push_back(std::nullopt);
        QTest::mouseClick(form->XPButton3, Qt::LeftButton);
        QCOMPARE(dialogs.offeredName, path);
        QCOMPARE(TempDir::read(path.toStdString()), "first\r\n"s);
        QCOMPARE(files(), std::vector<std::string>{"out.txt"});
    }

    void aFailedSaveShowsTheErrorAndLosesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("folder does not exist") << "missing/out.txt";
        QTest::newRow("path is a folder") << "folder.txt";
        QTest::newRow("target is read-only") << "readonly.txt";
    }
    void aFailedSaveShowsTheErrorAndLosesNothing()
    {
        QFETCH(QString, name);
        fs::create_directory(dir->file("folder.txt"));
        const std::string readOnly = dir->write("readonly.txt", "precious");
        fs::permissions(readOnly, fs::perms::owner_read);
        // Taken after the folder and the read-only file are in place, so the later comparison
        // notices any file a failed save leaves behind.
        const std::vector<std::string> before = files();

        DialogAnswers dialogs;
        form->Memo1->SetBytes("the result\r\n");
        MessageBoxWatcher boxes;
        boxes.answer = QMessageBox::Yes;  // to the question before replacing the read-only file
        const QString path = q(dir->file(name.toStdString()));
        save(path, dialogs);
        // The read-only file brings two boxes, the question and then the error; the other rows
        // bring the error alone. The checks that follow look at the last box shown.
        QTRY_COMPARE(boxes.shown, name == "readonly.txt" ? 2 : 1);
        QCOMPARE(boxes.text, "Cannot create file " + shown(path) + ".");
        QCOMPARE(boxes.title, QStringLiteral("Velquor v1.0"));
        QCOMPARE(boxes.icon, QMessageBox::Critical);
        QCOMPARE(std::string(form->Memo1->Bytes().view()), "the result\r\n"s);
        QCOMPARE(files(), before);
        QCOMPARE(TempDir::read(readOnly), "precious"s);
    }

    void theRealSaveDialogSavesToTheTypedName()
    {
        form->Memo1->SetBytes("via the real dialog\r\n");
        bool answered = false;
        // The click below does not return until the dialog closes, so the steps are queued first
        // and run from the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(q(dir->file("typed")));
            QTest::keyClick(name, Qt::Key_Return);
            answered = true;
        });
        QTest::mouseClick(form->XPButton3, Qt::LeftButton);
        // A failed check inside the lambda returns from the lambda only; this flag tells whether
        // it ran to its end.
        QVERIFY(answered);
        QCOMPARE(TempDir::read(dir->file("typed.txt")), "via the real dialog\r\n"s);
    }

    void theRealSaveDialogOpensBesideTheListAndAsksBeforeReplacing()
    {
        fs::create_directory(dir->file("lists"));
        const std::string existing = dir->write("lists/typed.txt", "precious");
        {
            // The scope ends the prepared answers before the click, so the save brings up Qt's
            // real dialog.
            DialogAnswers dialogs;
            open(q(dir->write("lists/list.txt", "a.ru\n")), dialogs);
            pick(".ru");
        }
        MessageBoxWatcher boxes;
        boxes.answer = QMessageBox::No;
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // Canonical paths are compared because the same folder may be reached through a
            // symbolic link.
            QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(q(dir->file("lists"))).canonicalPath());
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(QStringLiteral("typed"));
            QTest::keyClick(name, Qt::Key_Return);
            // "typed" has already been completed to typed.txt here, or the existing file would not
            // have raised the question. After "No" the dialog stays open, so the same name can be
            // entered again.
            QCOMPARE(boxes.shown, 1);
            QVERIFY(dialog->isVisible());
            QCOMPARE(TempDir::read(existing), "precious"s);
            boxes.answer = QMessageBox::Yes;
            QTest::keyClick(name, Qt::Key_Return);
            answered = true;
        });
        QTest::mouseClick(form->XPButton3, Qt::LeftButton);
        QVERIFY(answered);
        QCOMPARE(boxes.shown, 2);
        QCOMPARE(boxes.text, replaceQuestion("typed.txt"));
        QCOMPARE(TempDir::read(existing), "a.ru\r\n"s);
    }

    void siteButtonOpensTheSiteOncePerClickAndTouchesNothing()
    {
        UrlCatcher browser;
        DialogAnswers dialogs;
        openAndPick("a.ru\nb.com\n", ".ru", dialogs);
        const EditorCalls editor(*form->Memo1);
        editor(QsciScintilla::SCI_DOCUMENTEND);
        QTest::keyClicks(form->Memo1, "edited");
        // Copied after the typing, so a click that reset the box to the picked lines would be
        // noticed.
        const std::string box(form->Memo1->Bytes().view());
        for (int click = 0; click < 3; ++click)
            QTest::mouseClick(form->XPButton4, Qt::LeftButton);
        QCOMPARE(browser.opened.size(), 3);
        QCOMPARE(browser.opened.first(), QUrl(QString::fromLatin1(TForm1::DeveloperSite)));
        QCOMPARE(browser.opened.first().scheme(), QStringLiteral("https"));
        QCOMPARE(std::string(form->Memo1->Bytes().view()), box);
        QCOMPARE(form->XPEdit1->text(), QStringLiteral(".ru"));
        QCOMPARE(form->ComboBox1->Items().size(), 2u);
    }
};

// The .moc include that follows supplies the meta-object code for both Q_OBJECT classes, which are
// defined in this source and not in a header.
VELQUOR_GUI_TEST_MAIN(SaveAndSiteTest)
#include "SaveAndSiteTest.moc"
