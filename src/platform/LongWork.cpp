// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LongWork.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <exception>
#include <system_error>
#include <thread>

namespace {

// What a user does to a window; none of it reaches the window while it works.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    default: return false;
    }
}

LongWork::StepHold stepHold = nullptr;

}  // namespace

void LongWork::setStepHold(StepHold hold) { stepHold = hold; }

LongWork::LongWork(QWidget* window, QWidget* cover) : window_(window), cover_(cover)
{
    clock_.start();
    qApp->installEventFilter(this);
}

LongWork::~LongWork()
{
    qApp->removeEventFilter(this);
    delete bar_;
    // The close asked for meanwhile stopped the work; now that the command
    // that ran it is unwinding, the window closes as asked, with no second
    // request. Queued, so that it comes after the command, and dropped if the
    // window goes first. Without memory for it the window stays open, as it
    // would have before, and the next close closes it.
    if (closeAsked_) {
        try {
            QMetaObject::invokeMethod(window_, &QWidget::close, Qt::QueuedConnection);
        } catch (...) {
        }
    }
}

bool LongWork::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != window_ && !window_->isAncestorOf(widget)))
        return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        progress_.cancel();
        return true;
    }
    if (event->type() == QEvent::Close && widget == window_) {
        // Closing stops the work first; the window closes once the work has
        // stopped (see the destructor).
        progress_.cancel();
        closeAsked_ = true;
        event->ignore();
        return true;
    }
    return isInput(event->type());
}

void LongWork::showBar(double fraction)
{
    if (clock_.elapsed() < barDelayMs)
        return;
    if (!bar_) {
        bar_ = new QProgressBar(window_);
        bar_->setObjectName(QStringLiteral("longWorkBar"));
        bar_->setRange(0, 1000);
        bar_->setFormat(QStringLiteral("%p%   Esc \u2014 отмена"));
        // Inside the bar in every style: Windows' own draws a label that is
        // not centred beside the bar, where nothing paints behind it but
        // the box's lines. The bar paints its background for the same reason.
        bar_->setAlignment(Qt::AlignCenter);
        bar_->setAutoFillBackground(true);
        bar_->setAccessibleName(QStringLiteral("Выполнено"));
        const QRect over = cover_->geometry();
        const int height = bar_->sizeHint().height();
        bar_->setGeometry(over.x() + 16, over.y() + (over.height() - height) / 2, over.width() - 32, height);
        bar_->show();
        bar_->raise();
    }
    bar_->setValue(static_cast<int>((stageFrom_ + (stageTo_ - stageFrom_) * fraction) * 1000));
}

void LongWork::setStage(double from, double to)
{
    stageFrom_ = from;
    stageTo_ = to;
}

void LongWork::run(const std::function<void(velquor::Progress&)>& job)
{
    std::exception_ptr failure;
    std::atomic<bool> finished{false};
    QEventLoop loop;
    const auto work = [&] {
        try {
            job(progress_);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    std::thread worker;
    try {
        worker = std::thread([&]() noexcept {
            work();
            finished.store(true);
            // Without memory for the queued call the ticker sees the end; a
            // failure here must not leave the thread, which would end the process.
            try {
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            } catch (...) {
            }
        });
    } catch (const std::system_error&) {
        work();  // no thread to be had: the window waits, as it would anyway
    }
    if (worker.joinable()) {
        QTimer ticker;
        ticker.setInterval(50);
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (finished.load())
                loop.quit();
            else
                showBar(progress_.fraction());
        });
        ticker.start();
        try {
            loop.exec();
        } catch (...) {
            // Whatever left the loop, the worker is stopped and waited for
            // before its thread is destroyed.
            progress_.cancel();
            worker.join();
            throw;
        }
        // The loop ends before the work when the application quits
        // (QCoreApplication::exit leaves every loop, and a loop begun after
        // it ends at once): the work stops as on Esc, rather than running on
        // to its end behind a window that no longer answers.
        if (!finished.load())
            progress_.cancel();
        worker.join();
        // The bar's last value is where the work ended, not where the last
        // tick happened to find it.
        if (bar_)
            showBar(progress_.fraction());
    }
    if (failure)
        std::rethrow_exception(failure);
    progress_.checkpoint();
}

void LongWork::step(double fraction)
{
    showProgress(fraction);
    progress_.checkpoint();
}

void LongWork::showProgress(double fraction)
{
    showBar(fraction);
    QApplication::processEvents();
    ++steps_;
    if (!stepHold)
        return;
    while (!progress_.cancelled() && stepHold(steps_)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        showBar(fraction);
        QApplication::processEvents();
    }
}
