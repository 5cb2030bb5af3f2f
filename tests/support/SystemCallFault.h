// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system failing a save's or a read's call on purpose: while a SystemCallFault
// lives, calls of one kind fail with an error code from the nth on, times
// of them (every one when times is 0), each after an action that leaves the
// files as the system documents for that failure, if one is given. With
// error 0 the calls are made after the action: a look at the files then.

#include <velquor/SystemFault.h>

#include <functional>
#include <mutex>
#include <utility>

class SystemCallFault {
public:
    SystemCallFault(velquor::SystemCall call, int error, int nth = 1, int times = 1, std::function<void()> before = {})
    {
        call_ = call;
        error_ = error;
        first_ = nth;
        last_ = times == 0 ? -1 : nth + times - 1;
        seen_ = 0;
        struck_ = 0;
        before_ = std::move(before);
        velquor::setSystemFault(&strike);
    }
    ~SystemCallFault() { velquor::setSystemFault(nullptr); }
    SystemCallFault(const SystemCallFault&) = delete;
    SystemCallFault& operator=(const SystemCallFault&) = delete;

    // How many calls failed.
    int struck() const
    {
        const std::lock_guard<std::mutex> one(mutex_);
        return struck_;
    }

private:
    // A list is read on several threads at once.
    static int strike(velquor::SystemCall call)
    {
        if (call != call_)
            return 0;
        const std::lock_guard<std::mutex> one(mutex_);
        ++seen_;
        if (seen_ < first_ || (last_ >= 0 && seen_ > last_))
            return 0;
        ++struck_;
        if (before_)
            before_();
        return error_;
    }
    static inline velquor::SystemCall call_ = velquor::SystemCall::write;
    static inline int error_ = 0;
    static inline int first_ = 0;
    static inline int last_ = 0;
    static inline int seen_ = 0;
    static inline int struck_ = 0;
    static inline std::function<void()> before_;
    static inline std::mutex mutex_;
};
