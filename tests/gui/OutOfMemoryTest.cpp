// SPDX-License-Identifier: GPL-3.0-or-later
// Memory running out on the threads that open, pick, convert and save, or
// while they are started: the window says "Out of memory." and loses
// nothing; the list and the box stay as they were (a pick empties the box
// first, as a stopped one does), and a save leaves the old file alone.

#include "AddressSpaceLimit.h"
#include "GuiTestMain.h"
#include "Sanitizer.h"
#include "WindowFixture.h"
#include "WorkerFault.h"

#include <platform/EditorCalls.h>
#include <platform/LongWork.h>

#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace std::string_literals;
using velquor::CodePage;
using velquor::WorkerStep;

Q_DECLARE_METATYPE(WorkerStep)

namespace {

// Lines of Cyrillic names in Windows-1251, every eighth at domain, until
// size bytes: big enough for a thread of its own at every step.
std::string names(std::size_t size, const std::string& domain)
{
    std::string lines;
    for (int i = 0; lines.size() < size; ++i)
        lines += "\xC8\xE2\xE0\xED\xEE\xE2 \xC8\xE2\xE0\xED user" + std::to_string(i)
                 + (i % 8 == 0 ? domain : "@mail.com") + "\r\n";
    return lines;
}

// The most the process has held in memory so far (VmHWM), in bytes.
std::size_t peakRss()
{
    std::ifstream status("/proc/self/status");
    std::string field;
    std::size_t kilobytes = 0;
    while (status >> field)
        if (field == "VmHWM:" && status >> kilobytes)
            break;
    return kilobytes * 1024;
}

// Lets the peak start again from what the process holds now, so that the
// tests before do not count.
void resetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace

class OutOfMemoryTest : public QObject, WindowFixture {
    Q_OBJECT

    std::string boxBytes() { return std::string(form->Memo1->Bytes().view()); }

    // Chooses page in the result box's menu, as the user does.
    void chooseInBoxMenu(const QString& page)
    {
        QMenu* pages = codePageMenu();
        QVERIFY(pages);
        for (QAction* item : pages->actions()) {
            if (item->text() == page) {
                QApplication::activePopupWidget()->close();
                item->trigger();
                // The switch starts once the menu's handler is done.
                QCoreApplication::processEvents();
                return;
            }
        }
        QFAIL("no such page in the menu");
    }

private slots:
    void init() { QVERIFY(showWindow()); }
    void cleanup() { closeWindow(); }

    void aWorkerOutOfMemoryEndsInTheErrorWithNothingLost_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<WorkerStep>("step");
        QTest::addColumn<int>("nth");
        // The first thread start fails, as there may be no second on this
        // machine; of the jobs and pieces, the second.
        QTest::newRow("open: a reading thread") << "open" << WorkerStep::StartingWork << 2;
        QTest::newRow("open: starting a reading thread") << "open" << WorkerStep::StartingThread << 1;
        QTest::newRow("pick: a search thread") << "pick" << WorkerStep::StartingWork << 2;
        QTest::newRow("pick: starting a search thread") << "pick" << WorkerStep::StartingThread << 1;
        QTest::newRow("code page: converting the box") << "code page" << WorkerStep::StartingWork << 2;
        QTest::newRow("code page: starting a converting thread") << "code page" << WorkerStep::StartingThread << 1;
        QTest::newRow("save: encoding the box") << "save" << WorkerStep::StartingWork << 2;
        QTest::newRow("save: starting an encoding thread") << "save" << WorkerStep::StartingThread << 1;
        QTest::newRow("save read line by line: encoding the box") << "save by line" << WorkerStep::StartingWork << 2;
    }
    void aWorkerOutOfMemoryEndsInTheErrorWithNothingLost()
    {
        QFETCH(QString, command);
        QFETCH(WorkerStep, step);
        QFETCH(int, nth);
        if (std::thread::hardware_concurrency() < 2)
            QSKIP("one core: no worker thread to fail");

        // The window as a user leaves it: a big list open, its picked lines
        // in the box (some megabytes of Windows-1251), an edit made there.
        DialogAnswers dialogs;
        const std::string list = names(std::size_t(17) << 20, "@mail.ru");
        open(q(dir->write("list.txt", list)), dialogs);
        const std::string picked = pick(".ru");
        QCOMPARE(form->Memo1->codePage(), CodePage::Windows1251);
        QVERIFY(picked.size() > (std::size_t(2) << 20));
        if (command == "save by line") {
            chooseInBoxMenu(QStringLiteral("UTF-8 + Windows-1251"));
            QVERIFY(form->Memo1->readByLine());
        }
        QTest::keyClicks(form->Memo1, "edited ");
        const std::string box = boxBytes();
        QCOMPARE(box, "edited "s + picked);
        const CodePage page = form->Memo1->codePage();
        const bool byLine = form->Memo1->readByLine();
        const std::string other = dir->write("other.txt", names(std::size_t(17) << 20, "@other.ru"));
        const std::string target = dir->write("saved.txt", "earlier result");

        MessageBoxWatcher boxes;
        boxes.answer = QMessageBox::Yes;  // replacing the earlier result
        {
            const WorkerFault fault(step, nth);
            if (command == "open") {
                open(q(other), dialogs);
            } else if (command == "pick") {
                form->XPEdit1->setText(QStringLiteral(".com"));
                QTest::mouseClick(form->XPButton2, Qt::LeftButton);
            } else if (command == "code page") {
                chooseInBoxMenu(QStringLiteral("KOI8-R"));
            } else {
                save(q(target), dialogs);
            }
            QVERIFY(fault.struck());
        }
        QTRY_VERIFY(boxes.shown > 0);
        QCOMPARE(boxes.text, QStringLiteral("Out of memory."));

        QCOMPARE(boxBytes(), command == "pick" ? ""s : box);
        QCOMPARE(form->Memo1->codePage(), page);
        QCOMPARE(form->Memo1->readByLine(), byLine);
        QCOMPARE(TempDir::read(target), "earlier result"s);
        QCOMPARE(std::distance(std::filesystem::directory_iterator(dir->path()), {}), 3);
        // The list is still the one opened first.
        QCOMPARE(pick(".ru"), picked);
    }

    void aCodePageChangeWithoutMemoryForTheNewReadingKeepsTheBox_data()
    {
        // Beside the letters shown now (500 MB), room for: too little for the
        // new text's first block; that block but not its growth to the marks
        // it takes (750 MB).
        QTest::addColumn<std::size_t>("headroom");
        QTest::newRow("no room for the new text") << (std::size_t(64) << 20);
        QTest::newRow("room for part of it") << (std::size_t(640) << 20);
    }
    void aCodePageChangeWithoutMemoryForTheNewReadingKeepsTheBox()
    {
        QFETCH(std::size_t, headroom);
        if (underAddressSanitizer)
            QSKIP("the sanitizer's allocator maps memory of its own");
        // Cyrillic letters in Windows-1251: two bytes each as letters,
        // three each as the marks of stray bytes read as UTF-8.
        const std::size_t size = std::size_t(250) << 20;
        std::string lines;
        lines.reserve(size + 256);
        for (int i = 0; lines.size() < size; ++i)
            lines += std::string(120, static_cast<char>(0xC0 + i % 64)) + std::to_string(i % 10000) + "\r\n";
        form->Memo1->SetBytes(lines, CodePage::Windows1251);
        // What long work maps once (a worker's heap, the bar's fonts) is
        // mapped before the limit is set.
        {
            // The job lasts until the bar has shown, however long that takes.
            LongWork warmUp(form.get(), form->Memo1);
            std::atomic<bool> barShown{false};
            QTimer look;
            look.setInterval(5);
            connect(&look, &QTimer::timeout, [&] { barShown = warmUp.bar() != nullptr; });
            look.start();
            warmUp.run([&](velquor::Progress&) {
                for (int waited = 0; waited < 30000 && !barShown.load(); ++waited)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
            QVERIFY(warmUp.bar());
        }
        // An edit, with the caret after it, that the failed change must not take away.
        QTest::keyClick(form->Memo1, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(form->Memo1, "edited ");
        const std::intptr_t caret = EditorCalls(*form->Memo1)(QsciScintilla::SCI_GETCURRENTPOS);
        MessageBoxWatcher boxes;
        {
            AddressSpaceLimit limit(headroom);
            chooseInBoxMenu(QStringLiteral("UTF-8"));
        }
        QTRY_COMPARE(boxes.shown, 1);
        QCOMPARE(boxes.text, QStringLiteral("Out of memory."));
        QCOMPARE(form->Memo1->codePage(), CodePage::Windows1251);
        QVERIFY(!form->Memo1->readByLine());
        QCOMPARE(EditorCalls(*form->Memo1)(QsciScintilla::SCI_GETCURRENTPOS), caret);
        QVERIFY(form->Memo1->Bytes().view() == "edited " + lines);
        QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(form->Memo1->Bytes().view() == lines);
    }

    // A copy or a paste with no memory for it changes nothing: the box
    // keeps its text and its undo, and the window says so.
    void aCopyOrPasteWithoutMemoryKeepsTheBox_data()
    {
        QTest::addColumn<bool>("paste");
        QTest::newRow("copy") << false;
        QTest::newRow("paste") << true;
    }
    void aCopyOrPasteWithoutMemoryKeepsTheBox()
    {
        QFETCH(bool, paste);
        if (underAddressSanitizer)
            QSKIP("the sanitizer's allocator maps memory of its own");
        const std::string lines = names(std::size_t(64) << 20, "@mail.ru");
        TMemo* box = form->Memo1;
        box->SetBytes(lines, CodePage::Windows1251);
        box->setFocus();
        QTest::keyClicks(box, "edited ");
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QApplication::clipboard()->setText(QStringLiteral("before"));
        if (paste) {
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        }
        MessageBoxWatcher boxes;
        {
            // Room for the box's bookkeeping, not for a second copy of it.
            AddressSpaceLimit limit(std::size_t(16) << 20);
            QTest::keyClick(box, paste ? Qt::Key_V : Qt::Key_C, Qt::ControlModifier);
        }
        QTRY_COMPARE(boxes.shown, 1);
        QCOMPARE(boxes.text, QStringLiteral("Out of memory."));
        QVERIFY(boxBytes() == "edited " + lines);
        if (!paste)
            QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        // The undo is as it was: the typing comes out, nothing else.
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(boxBytes() == lines);
    }

    // Select all, copy and paste over it in a box of hundreds of megabytes,
    // by the keys, within the memory the README allows the box: the list
    // plus three times what was picked, plus 150 MB. The paste may take
    // more by what the editor's undo keeps, a copy of the text it takes out
    // and one of the text it puts in, which no budget of the box counts.
    void aCopyAndPasteOfABigBoxStaysWithinTheBudget()
    {
        if (underAddressSanitizer)
            QSKIP("the sanitizer's shadow memory is no part of the budget");
        const std::size_t size = std::size_t(300) << 20;
        std::size_t boxSize = 0;
        resetPeakRss();
        const std::size_t before = peakRss();
        {
            const std::string lines = names(size, "@mail.ru");
            boxSize = lines.size();
            form->Memo1->SetBytes(lines, CodePage::Windows1251);
        }
        TMemo* box = form->Memo1;
        const EditorCalls call(*box);
        const std::intptr_t shown = call(QsciScintilla::SCI_GETLENGTH);
        const std::size_t budget = boxSize + 3 * boxSize + (std::size_t(150) << 20);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        const std::size_t copied = peakRss();
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(call(QsciScintilla::SCI_GETLENGTH), shown);
        const std::size_t pasted = peakRss();
        qInfo("peak RSS %.1f MB after the copy, %.1f MB after the paste (%.1f MB before the box), budget %.1f MB",
              copied / 1048576.0, pasted / 1048576.0, before / 1048576.0, budget / 1048576.0);
        QVERIFY(copied - before <= budget);
        QVERIFY(pasted - before <= budget + 2 * static_cast<std::size_t>(shown));
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(call(QsciScintilla::SCI_GETLENGTH), shown);
    }
};

VELQUOR_GUI_TEST_MAIN(OutOfMemoryTest)
#include "OutOfMemoryTest.moc"
