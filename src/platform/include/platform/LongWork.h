// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Work that may take long (opening or picking a big list) while the window
// stays alive: the work runs on a worker thread and the window keeps
// painting; past half a second a progress bar is laid over a chosen widget,
// and Esc asks the work to stop. The window takes no other input meanwhile,
// just as while a short command runs. Closing the window stops the work and
// closes the window once the command has unwound; the application's quit
// stops the work too.

#include <velquor/Progress.h>

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QProgressBar;
class QWidget;

class LongWork : public QObject {
    Q_OBJECT
public:
    // The bar, when it shows, lies over cover, inside window.
    LongWork(QWidget* window, QWidget* cover);
    ~LongWork() override;

    // Runs job on a worker thread until it ends, keeping the window alive.
    // Rethrows the job's failures; throws velquor::Cancelled when the user
    // stopped it or the application quit, even if the job got to its end
    // meanwhile.
    void run(const std::function<void(velquor::Progress&)>& job);

    // For work that must stay on the window's thread: call it between the
    // work's pieces with how far it has come (0 to 1). Throws
    // velquor::Cancelled once the user has stopped the work.
    void step(double fraction);
    // The same for work that must go on to its end even once stopped (putting
    // back what stopped work had changed, an undo): never throws, but is
    // held as step is.
    void showProgress(double fraction);

    // Work in stages (a search, then the fill of its result) shows one bar
    // from 0 to 100 %: from now on, how far the work has come (0 to 1) is
    // shown between from and to.
    void setStage(double from, double to);

    // The bar, once shown; for tests.
    QProgressBar* bar() const { return bar_; }

    // For tests, as velquor::WorkerHook is for workers: called at each step of
    // work on the window's thread with the number of steps so far. While it
    // returns true, and the work is not stopped, the work waits at that step
    // with the window alive, the bar due and Esc heard: a piece that lasts
    // until the test's key has arrived, on any machine. nullptr removes it.
    using StepHold = bool (*)(int steps);
    static void setStepHold(StepHold hold);

    // How long the work runs before the bar shows.
    static constexpr int barDelayMs = 500;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showBar(double fraction);

    QWidget* window_;
    QWidget* cover_;
    QProgressBar* bar_ = nullptr;
    velquor::Progress progress_;
    QElapsedTimer clock_;
    bool closeAsked_ = false;
    int steps_ = 0;
    double stageFrom_ = 0;
    double stageTo_ = 1;
};
