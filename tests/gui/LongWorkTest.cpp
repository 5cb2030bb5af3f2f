// SPDX-License-Identifier: GPL-3.0-or-later
// Long opens, picks and saves: the window keeps painting and takes no input
// while they run, shows their progress, and Esc, a close or the application's
// quit stops them without harm.

#include "GuiTestMain.h"
#include "SystemConverter.h"
#include "WindowFixture.h"

#include <platform/EditorCalls.h>
#include <platform/LongWork.h>
#include <velquor/Errors.h>
#include <velquor/ListSession.h>
#include <velquor/WorkerHook.h>

#include <QMessageBox>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::string_literals;

namespace {

void pressEscapeOn(QWidget* widget)
{
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
}

// Lines of a Windows-1251 greeting ("Привет") and a number, until size bytes.
std::string greetingLines(std::size_t size)
{
    std::string lines;
    for (int i = 0; lines.size() < size; ++i)
        lines += "\xcf\xf0\xe8\xe2\xe5\xf2" + std::to_string(i) + "@mail.ru\r\n";
    return lines;
}

// The same greetings, every other line in UTF-8: a list read line by line.
std::string greetingLinesOfBothPages(std::size_t size)
{
    std::string lines;
    for (int i = 0; lines.size() < size; ++i) {
        const char* greeting = i % 2 ? "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82" : "\xcf\xf0\xe8\xe2\xe5\xf2";
        lines += greeting + std::to_string(i) + "@mail.ru\r\n";
    }
    return lines;
}

// A job that works until it is told to stop, reporting progress as it goes.
void workUntilCancelled(velquor::Progress& progress)
{
    progress.start(1000);
    for (int i = 0; i < 3000 && !progress.cancelled(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        progress.advance(1);
    }
    progress.checkpoint();
}

std::atomic<int> piecesStarted{0};

// Holds a long job's workers at the piece numbered held (the second, unless
// said otherwise) until released is set, so that what the window's thread
// does meanwhile falls inside the job.
template <const std::atomic<bool>& released, int held = 1>
void holdThePieceUntil(velquor::WorkerStep step)
{
    if (step != velquor::WorkerStep::StartingWork || piecesStarted.fetch_add(1) != held)
        return;
    for (int waited = 0; waited < 10000 && !released.load(); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Set once the window's thread has made its change.
std::atomic<bool> changeMade{false};
// Set once a save has been asked to stop.
std::atomic<bool> stopAsked{false};
// Set once the bar has shown.
std::atomic<bool> barShown{false};

// Set once the watch below has pressed Esc.
std::atomic<bool> escapePressed{false};

// Holds a long job's workers from their second piece on until Esc is
// pressed: work that lasts until the user stops it, on any machine.
void holdUntilEscape(velquor::WorkerStep step)
{
    if (step != velquor::WorkerStep::StartingWork || piecesStarted.fetch_add(1) < 1)
        return;
    for (int waited = 0; waited < 10000 && !escapePressed.load(); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Calls made by the hold below.
int holdCalls = 0;

// Holds work on the window's thread from its first step on until it is
// stopped (the hold ends of itself then), or for half a minute should it
// never be: the window thread's counterpart of holdUntilEscape.
bool holdUntilStopped(int)
{
    return ++holdCalls < 30000;  // each call after a wait of a millisecond at least
}

// Holds work on the window's thread for as long as it is alive.
class StepHeld {
public:
    StepHeld()
    {
        holdCalls = 0;
        LongWork::setStepHold(&holdUntilStopped);
    }
    ~StepHeld() { LongWork::setStepHold(nullptr); }
    StepHeld(const StepHeld&) = delete;
    StepHeld& operator=(const StepHeld&) = delete;
};

// Watches the window through a long work: whether its event loop kept
// running, and whether the bar showed over the result box and was painted.
// Once it was, presses Esc.
class BarWatch : public QObject {
public:
    // When Esc may be pressed: as soon as the bar is painted, or once work on
    // the window's thread is also held (the hold above): not before the
    // piece the test means to stop.
    enum Press { AtOnce, AfterTheHold };

    explicit BarWatch(TForm1& form, Press press = AtOnce) : form_(form), press_(press)
    {
        escapePressed = false;
        qApp->installEventFilter(this);
        ticker_.setInterval(tickMs);
        connect(&ticker_, &QTimer::timeout, this, [this] { tick(); });
        ticker_.start();
    }
    ~BarWatch() override { qApp->removeEventFilter(this); }

    static constexpr int tickMs = 20;
    int ticksBeforeBar = 0;
    bool barSeen = false;
    bool barOverBox = false;
    // Whether the bar ever went back (one bar from 0 to 100 % for all the
    // work's stages), and how often the box was painted while work on the
    // window's thread was held, its new text half in.
    bool barWentBack = false;
    int boxPaintsWhileHeld = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == QStringLiteral("longWorkBar"))
            ++barPaints_;
        if (event->type() == QEvent::Paint && watched == form_.Memo1->viewport() && holdCalls > 0)
            ++boxPaintsWhileHeld;
        return false;
    }

private:
    void tick()
    {
        const auto* bar = form_.findChild<QProgressBar*>(QStringLiteral("longWorkBar"));
        if (!bar || !bar->isVisible()) {
            ++ticksBeforeBar;
            return;
        }
        barSeen = true;
        barOverBox = form_.Memo1->geometry().contains(bar->geometry());
        barWentBack = barWentBack || bar->value() < lastValue_;
        lastValue_ = bar->value();
        if (barPaints_ > 0 && !escapePressed && (press_ == AtOnce || holdCalls > 0)) {
            escapePressed = true;
            pressEscapeOn(form_.Memo1);
        }
    }

    TForm1& form_;
    Press press_;
    QTimer ticker_;
    int barPaints_ = 0;
    int lastValue_ = 0;
};

}  // namespace

class LongWorkTest : public QObject, WindowFixture {
    Q_OBJECT

private slots:
    void init() { QVERIFY(showWindow()); }
    void cleanup() { closeWindow(); }

    void theWindowKeepsPaintingShowsTheBarAndStopsOnEscape()
    {
        LongWork work(form.get(), form->Memo1);
        int ticks = 0;
        bool barSeen = false;
        QTimer watcher;
        watcher.setInterval(20);
        connect(&watcher, &QTimer::timeout, [&] {
            ++ticks;
            if (work.bar() && work.bar()->isVisible()) {
                barSeen = true;
                // Laid over the result box, not beside it.
                QVERIFY(form->Memo1->geometry().contains(work.bar()->geometry()));
                pressEscapeOn(form->XPEdit1);
            }
        });
        watcher.start();
        QVERIFY_THROWS_EXCEPTION(velquor::Cancelled, work.run(workUntilCancelled));
        QVERIFY(barSeen);
        QVERIFY2(ticks >= LongWork::barDelayMs / 20 / 2, "the event loop did not run while the work did");
    }

    void noOtherInputReachesTheWindowMeanwhile()
    {
        LongWork work(form.get(), form->Memo1);
        form->XPEdit1->setText(QStringLiteral("kept"));
        int clicks = 0;
        connect(form->XPButton4, &QAbstractButton::clicked, [&] { ++clicks; });
        QTimer::singleShot(50, [&] {
            QTest::mouseClick(form->XPButton4, Qt::LeftButton);
            QTest::keyClicks(form->XPEdit1, "typed");
            pressEscapeOn(form.get());
        });
        QVERIFY_THROWS_EXCEPTION(velquor::Cancelled, work.run(workUntilCancelled));
        QCOMPARE(clicks, 0);
        QCOMPARE(form->XPEdit1->text(), QStringLiteral("kept"));
    }

    void closingTheWindowStopsTheWorkFirstThenClosesIt()
    {
        {
            LongWork work(form.get(), form->Memo1);
            QTimer::singleShot(50, [&] { form->close(); });
            QVERIFY_THROWS_EXCEPTION(velquor::Cancelled, work.run(workUntilCancelled));
            // Not while the command that ran the work is still unwinding.
            QVERIFY(form->isVisible());
        }
        // Once it has, that one close closes the window.
        QCoreApplication::sendPostedEvents();
        QVERIFY(!form->isVisible());
    }

    void aJobEndsOnItsOwnOrWithItsFailure()
    {
        LongWork work(form.get(), form->Memo1);
        bool ran = false;
        work.run([&](velquor::Progress&) { ran = true; });
        QVERIFY(ran);
        QVERIFY_THROWS_EXCEPTION(
            velquor::Error, work.run([](velquor::Progress&) { throw velquor::Error(velquor::messages::outOfMemory); }));
    }

    void aCancelledOpenKeepsTheListLoadedBefore()
    {
        DialogAnswers dialogs;
        open(q(dir->write("first.txt", "first.ru\r\n")), dialogs);
        // Esc arrives once the open is under way: posted while the dialog
        // answers, delivered inside the open.
        TFileDialog::setAnswerer([&](TFileDialog&) -> std::optional<QString> {
            pressEscapeOn(form.get());
            return q(dir->write("second.txt", "second.ru\r\n"));
        });
        MessageBoxWatcher boxes;
        QTest::mouseClick(form->XPButton1, Qt::LeftButton);
        QCOMPARE(boxes.shown, 0);
        QCOMPARE(pick(".ru"), "first.ru\r\n"s);
    }

    void aCancelledPickLeavesTheBoxEmpty()
    {
        DialogAnswers dialogs;
        open(q(dir->write("list.txt", "a.ru\r\nb.com\r\n")), dialogs);
        QCOMPARE(pick(".ru"), "a.ru\r\n"s);
        form->XPEdit1->setText(QStringLiteral(".ru"));
        form->XPButton2->setFocus();
        pressEscapeOn(form->XPButton2);
        QTest::keyClick(form->XPButton2, Qt::Key_Space);
        QCOMPARE(std::string(form->Memo1->Bytes().view()), ""s);
        // The next pick works as ever.
        QCOMPARE(pick(".ru"), "a.ru\r\n"s);
    }

    void aStoppedSaveKeepsTheOldFileAndLeavesNothingBehind_data()
    {
        // How the save is stopped; whether that ends the application (the
        // save then started from the application's own loop, as in the
        // program), and whether the window ends up closed, after one request.
        QTest::addColumn<QString>("stop");
        QTest::addColumn<bool>("endsTheApplication");
        QTest::addColumn<bool>("windowCloses");
        QTest::newRow("Esc") << "Esc" << false << false;
        QTest::newRow("closing the window") << "close" << true << true;
        QTest::newRow("the application's quit") << "quit" << true << true;
        // What the session manager sends at logout.
        QTest::newRow("a Quit event") << "Quit event" << true << true;
        QTest::newRow("the application's exit") << "exit" << true << false;
    }
    void aStoppedSaveKeepsTheOldFileAndLeavesNothingBehind()
    {
        QFETCH(QString, stop);
        QFETCH(bool, endsTheApplication);
        QFETCH(bool, windowCloses);
        // Windows-1251 letters, encoded on the workers a megabyte a piece.
        // The second piece is held until the stop has been asked for, so the
        // stop falls inside the save, and released then: a save not stopped
        // runs on to its end and replaces the file.
        const std::string lines = greetingLines(std::size_t(32) << 20);
        form->Memo1->SetBytes(lines, velquor::CodePage::Windows1251);
        const std::string target = dir->write("out.txt", "earlier result");

        DialogAnswers dialogs;
        MessageBoxWatcher boxes;
        boxes.answer = QMessageBox::Yes;
        // Stop the save once it is under way, which its temporary file beside
        // the target and the held piece show.
        const auto saving = [&] {
            for (const auto& entry : std::filesystem::directory_iterator(dir->path()))
                if (entry.path().filename().string().starts_with(".velquor-save-"))
                    return true;
            return false;
        };
        QTimer stopper;
        stopper.setInterval(1);
        connect(&stopper, &QTimer::timeout, [&] {
            if (piecesStarted.load() < 2 || QApplication::activeModalWidget() || !saving())
                return;
            stopper.stop();
            // Each delivered at once, so that the piece is released after it.
            if (stop == "Esc") {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(form->Memo1, &escape);
            } else if (stop == "close") {
                form->close();
            } else if (stop == "quit") {
                QCoreApplication::quit();
            } else if (stop == "Quit event") {
                QEvent quit(QEvent::Quit);
                QApplication::sendEvent(qApp, &quit);
            } else {
                // It only leaves the loops: the save stops once its own has
                // ended, long before the released workers could write the rest.
                QCoreApplication::exit();
            }
            stopAsked = true;
        });
        stopper.start();
        piecesStarted = 0;
        stopAsked = false;
        velquor::setWorkerHook(&holdThePieceUntil<stopAsked>);
        bool leftOpen = false;
        if (endsTheApplication) {
            QObject command;
            QTimer::singleShot(0, &command, [&] {
                save(q(target), dialogs);
                // Queued behind the close the stop left for the window: a
                // window still open then keeps the application running, and
                // the test ends here instead of waiting for ever.
                QMetaObject::invokeMethod(
                    &command,
                    [&] {
                        if (windowCloses && form->isVisible()) {
                            leftOpen = true;
                            QCoreApplication::exit(1);
                        }
                    },
                    Qt::QueuedConnection);
            });
            const int exitCode = QApplication::exec();
            QVERIFY2(!leftOpen, "the window stayed open after the stop");
            QCOMPARE(exitCode, 0);
        } else {
            save(q(target), dialogs);
        }
        velquor::setWorkerHook(nullptr);

        QVERIFY(stopAsked);
        QCOMPARE(boxes.shown, 1);  // the question, and no error after it
        QCOMPARE(TempDir::read(target), "earlier result"s);
        QCOMPARE(std::distance(std::filesystem::directory_iterator(dir->path()), {}), 1);
        QCOMPARE(form->isVisible(), !windowCloses);
        if (endsTheApplication)
            return;
        // The box is as it was, and saves in full the next time.
        boxes.shown = 0;
        save(q(target), dialogs);
        QVERIFY(TempDir::read(target) == lines);
    }

    void longWorkShowsTheBarAndStopsOnEscape_data()
    {
        // A save's pieces are encoded on workers; a code page change and the
        // fill of a pick put theirs in on the window's thread.
        QTest::addColumn<QString>("work");
        QTest::newRow("save") << "save";
        QTest::newRow("code page change") << "code page change";
        QTest::newRow("the fill of a pick") << "pick";
        QTest::newRow("a paste of the box's own text") << "paste";
        QTest::newRow("the same from the box's menu") << "menu paste";
        // An undo goes on to its end whatever the user asks: the box holds
        // what it held before the paste.
        QTest::newRow("the undo of that paste") << "undo of the paste";
    }
    void longWorkShowsTheBarAndStopsOnEscape()
    {
        QFETCH(QString, work);
        const std::string target = dir->file("out.txt");
        DialogAnswers dialogs;
        MessageBoxWatcher boxes;
        // Windows-1251 letters, a few pieces of them.
        const std::string lines = greetingLines(std::size_t(8) << 20);
        // What the box holds once the work is stopped, and in which page.
        std::string kept = lines;
        const velquor::CodePage pageBefore =
            work == "code page change" ? velquor::CodePage::Utf8 : velquor::CodePage::Windows1251;
        std::unique_ptr<BarWatch> watch;
        if (work == "save") {
            // Encoded on the workers a megabyte a piece, the workers held until Esc.
            form->Memo1->SetBytes(lines, velquor::CodePage::Windows1251);
            piecesStarted = 0;
            velquor::setWorkerHook(&holdUntilEscape);
            watch = std::make_unique<BarWatch>(*form);
            save(q(target), dialogs);
            velquor::setWorkerHook(nullptr);
        } else if (work == "code page change") {
            // Shown as UTF-8, every letter a stray-byte mark, and held after
            // the first piece of the new reading until Esc.
            form->Memo1->SetBytes(lines, pageBefore);
            watch = std::make_unique<BarWatch>(*form, BarWatch::AfterTheHold);
            const StepHeld held;
            QVERIFY_THROWS_EXCEPTION(velquor::Cancelled, form->Memo1->SetCodePage(velquor::CodePage::Windows1251));
        } else if (work.contains("paste")) {
            // A letter typed, the whole box copied and pasted at its end, the
            // paste held after its first piece: stopped, the box holds what
            // it held before the paste, the letter's edit is the one to undo
            // and nothing is left to redo.
            form->Memo1->SetBytes(lines, pageBefore);
            QTest::keyClick(form->Memo1, Qt::Key_X);
            kept = "x" + lines;
            QTest::keyClick(form->Memo1, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(form->Memo1, Qt::Key_C, Qt::ControlModifier);
            QTest::keyClick(form->Memo1, Qt::Key_End, Qt::ControlModifier);
            if (work.startsWith("undo"))
                QTest::keyClick(form->Memo1, Qt::Key_V, Qt::ControlModifier);
            watch = std::make_unique<BarWatch>(*form, BarWatch::AfterTheHold);
            const StepHeld held;
            if (work.startsWith("undo")) {
                QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier);
            } else if (work == "paste") {
                QTest::keyClick(form->Memo1, Qt::Key_V, Qt::ControlModifier);
            } else {
                // Chosen from the menu, the paste lets the window's events
                // through once the menu, which deletes itself, is done.
                QMenu* menu = openBoxMenu();
                QVERIFY(menu);
                const QString item = QCoreApplication::translate("QLineEdit", "&Paste");
                const QList<QAction*> items = menu->actions();
                const auto paste = std::find_if(items.begin(), items.end(),
                                                [&](const QAction* action) { return action->text() == item; });
                QVERIFY(paste != items.end());
                menu->setActiveAction(*paste);
                QTest::keyClick(menu, Qt::Key_Return);
                QTRY_VERIFY(escapePressed);
            }
            QVERIFY(holdCalls > 0);
        } else {
            // Every line picked, and the fill held after its first piece:
            // the search was done, so the box is left empty.
            open(q(dir->write("list.txt", lines)), dialogs);
            kept.clear();
            watch = std::make_unique<BarWatch>(*form, BarWatch::AfterTheHold);
            const StepHeld held;
            QCOMPARE(pick(QStringLiteral("@")), kept);
            QVERIFY(holdCalls > 0);
        }
        QVERIFY2(watch->barSeen, "the work ended before the bar was due");
        QVERIFY(watch->barOverBox);
        QVERIFY(!watch->barWentBack);
        // The new text is shown once it is in and wrapped, not piece by piece.
        QCOMPARE(watch->boxPaintsWhileHeld, 0);
        // A loaded machine delays the ticks; a frozen loop has none at all.
        QVERIFY2(
            watch->ticksBeforeBar >= 2,
            qPrintable(QStringLiteral("the event loop ran %1 times before the bar showed").arg(watch->ticksBeforeBar)));
        QVERIFY(escapePressed);
        // Stopped: no file, nothing half-written, no error, the box as it was.
        QCOMPARE(boxes.shown, 0);
        const auto filesLeft = std::distance(std::filesystem::directory_iterator(dir->path()), {});
        QCOMPARE(filesLeft, work == "pick" ? 1 : 0);  // the list picked from
        QCOMPARE(form->Memo1->codePage(), pageBefore);
        QVERIFY(form->Memo1->Bytes().view() == kept);
        QVERIFY(form->isVisible());
        if (work.startsWith("undo")) {
            // Made again, and undone again, with nothing held.
            QTest::keyClick(form->Memo1, Qt::Key_Y, Qt::ControlModifier);
            QVERIFY(form->Memo1->Bytes().view() == kept + kept);
            QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY(form->Memo1->Bytes().view() == kept);
        } else if (work.endsWith("paste")) {
            const EditorCalls send(*form->Memo1);
            QCOMPARE(send(QsciScintilla::SCI_GETCURRENTPOS), send(QsciScintilla::SCI_GETLENGTH));
            QTest::keyClick(form->Memo1, Qt::Key_Y, Qt::ControlModifier);
            QVERIFY(form->Memo1->Bytes().view() == kept);
            QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY(form->Memo1->Bytes().view() == lines);
        }
    }

    void theBarOfASaveEndsAtItsEndWhateverTheBoxHolds_data()
    {
        // Each character of the box becomes one byte of the file, or as many
        // as it has, or fewer: the bar counts the box's text, not the bytes.
        QTest::addColumn<QString>("holds");
        QTest::newRow("UTF-8 letters") << "UTF-8";
        QTest::newRow("Windows-1251 letters") << "Windows-1251";
        QTest::newRow("lines of both, read line by line") << "both";
        QTest::newRow("stray bytes shown as marks") << "marks";
    }
    void theBarOfASaveEndsAtItsEndWhateverTheBoxHolds()
    {
        QFETCH(QString, holds);
        // A few pieces of a megabyte, whatever the code page.
        const std::size_t size = std::size_t(3) << 20;
        std::string lines;
        if (holds == "UTF-8") {
            lines = *reference::convert(greetingLines(size), velquor::CodePage::Windows1251, velquor::CodePage::Utf8);
            form->Memo1->SetBytes(lines, velquor::CodePage::Utf8);
        } else if (holds == "Windows-1251") {
            lines = greetingLines(size);
            form->Memo1->SetBytes(lines, velquor::CodePage::Windows1251);
        } else if (holds == "both") {
            lines = greetingLinesOfBothPages(size);
            const std::string_view parts[] = {lines};
            form->Memo1->SetBytesByLine(parts, velquor::CodePage::Windows1251);
        } else {
            lines = greetingLines(size);
            form->Memo1->SetBytes(lines, velquor::CodePage::Utf8);
        }

        // The bar's every value, from the moment it shows; the save held
        // at its second piece until then.
        std::vector<int> values;
        int maximum = 0;
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, [&] {
            auto* bar = form->findChild<QProgressBar*>(QStringLiteral("longWorkBar"));
            if (!bar || !bar->isVisible() || barShown)
                return;
            maximum = bar->maximum();
            values.push_back(bar->value());
            connect(bar, &QProgressBar::valueChanged, [&](int value) { values.push_back(value); });
            barShown = true;
        });
        watch.start();
        piecesStarted = 0;
        barShown = false;
        velquor::setWorkerHook(&holdThePieceUntil<barShown>);
        DialogAnswers dialogs;
        MessageBoxWatcher boxes;
        const std::string target = dir->file("saved.txt");
        save(q(target), dialogs);
        velquor::setWorkerHook(nullptr);

        QCOMPARE(boxes.shown, 0);
        QVERIFY(TempDir::read(target) == lines);
        QVERIFY2(!values.empty(), "the save ended before the bar was due");
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        QCOMPARE(values.back(), maximum);
    }

    void aStoppedCodePageChangeLeavesTheBoxAsItWas()
    {
        // Windows-1251 bytes shown as UTF-8: every letter a stray-byte mark.
        const std::string lines = greetingLines(std::size_t(32) << 20);
        form->Memo1->SetBytes(lines, velquor::CodePage::Utf8);

        pressEscapeOn(form->Memo1);
        QVERIFY_THROWS_EXCEPTION(velquor::Cancelled, form->Memo1->SetCodePage(velquor::CodePage::Windows1251));
        QCOMPARE(form->Memo1->codePage(), velquor::CodePage::Utf8);
        QVERIFY(form->Memo1->Bytes().view() == lines);

        // Not stopped, it shows the letters.
        form->Memo1->SetCodePage(velquor::CodePage::Windows1251);
        QCOMPARE(form->Memo1->codePage(), velquor::CodePage::Windows1251);
        QVERIFY(form->Memo1->Bytes().view() == lines);
        QCOMPARE(form->Memo1->text(0).left(6), QStringLiteral("Привет"));
    }

    void aSaveWritesTheBoxAsItWasWhateverAQueuedCallDoesToIt_data()
    {
        QTest::addColumn<bool>("refill");
        QTest::newRow("an edit") << false;
        QTest::newRow("a new text") << true;
    }
    void aSaveWritesTheBoxAsItWasWhateverAQueuedCallDoesToIt()
    {
        QFETCH(bool, refill);
        // Windows-1251 letters: encoded on the workers, a megabyte a piece.
        const std::string lines = greetingLines(std::size_t(3) << 20);
        form->Memo1->SetBytes(lines, velquor::CodePage::Windows1251);

        piecesStarted = 0;
        changeMade = false;
        velquor::setWorkerHook(&holdThePieceUntil<changeMade>);
        QTimer changer;
        changer.setInterval(1);
        connect(&changer, &QTimer::timeout, [&] {
            if (piecesStarted.load() < 2 || changeMade.load())
                return;
            if (refill) {
                form->Memo1->SetBytes("new text");
            } else {
                const EditorCalls editor(*form->Memo1);
                editor(QsciScintillaBase::SCI_INSERTTEXT, 0, "edited ");
            }
            changeMade = true;
        });
        changer.start();
        DialogAnswers dialogs;
        MessageBoxWatcher boxes;
        const std::string target = dir->file("saved.txt");
        save(q(target), dialogs);
        velquor::setWorkerHook(nullptr);

        QVERIFY(changeMade);
        QCOMPARE(boxes.shown, 0);
        QVERIFY(TempDir::read(target) == lines);
        // An edit is refused while the save reads the box; a new text is
        // taken. Either way the box is editable again once the save is done.
        const std::string after = refill ? "new text"s : lines;
        QVERIFY(form->Memo1->Bytes().view() == after);
        QTest::keyClick(form->Memo1, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(form->Memo1, "typed ");
        QVERIFY(form->Memo1->Bytes().view() == "typed " + after);
    }

    void aListReplacedWhileAPickRunsLivesUntilThePickEnds()
    {
        std::string big;
        std::string expected;
        for (int i = 0; big.size() < (std::size_t(4) << 20); ++i) {
            const std::string line = "user" + std::to_string(i) + (i % 1000 == 0 ? "@mail.ru\r\n" : "@mail.com\r\n");
            big += line;
            if (i % 1000 == 0)
                expected += line;
        }
        DialogAnswers dialogs;
        open(q(dir->write("big.txt", big)), dialogs);
        big.clear();
        const velquor::OpenedList small = velquor::ListSession::open(dir->write("small.txt", "small.ru\r\n"));
        // The pick's first part is held until the loop that keeps the window
        // alive has replaced the list: the pick then reads the list it began with.
        piecesStarted = 0;
        changeMade = false;
        velquor::setWorkerHook(&holdThePieceUntil<changeMade, 0>);
        QMetaObject::invokeMethod(
            form.get(),
            [&] {
                form->ComboBox1->session().replace(small);
                changeMade = true;
            },
            Qt::QueuedConnection);
        const std::string picked = pick(".ru");
        velquor::setWorkerHook(nullptr);
        QVERIFY(changeMade);
        QCOMPARE(picked, expected);
        QCOMPARE(pick(".ru"), "small.ru\r\n"s);
    }
};

VELQUOR_GUI_TEST_MAIN(LongWorkTest)
#include "LongWorkTest.moc"
