// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Memory running out on a worker thread, on purpose: while a WorkerFault
// lives, the nth time work spread over threads reaches its step, that
// thread throws std::bad_alloc.

#include <velquor/WorkerHook.h>

#include <atomic>
#include <new>

class WorkerFault {
public:
    WorkerFault(velquor::WorkerStep step, int nth)
    {
        step_ = step;
        left_.store(nth);
        velquor::setWorkerHook(&strike);
    }
    ~WorkerFault() { velquor::setWorkerHook(nullptr); }
    WorkerFault(const WorkerFault&) = delete;
    WorkerFault& operator=(const WorkerFault&) = delete;

    // Whether the failure was thrown.
    bool struck() const { return left_.load() <= 0; }

private:
    static void strike(velquor::WorkerStep step)
    {
        if (step == step_ && left_.fetch_sub(1) == 1)
            throw std::bad_alloc();
    }
    static inline velquor::WorkerStep step_ = velquor::WorkerStep::StartingWork;
    static inline std::atomic<int> left_{0};
};
