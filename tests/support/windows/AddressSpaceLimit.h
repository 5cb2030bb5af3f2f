// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lets the process commit at most `headroom` more bytes than it has committed
// now, until the limit goes out of scope: the process joins a job whose
// memory limit is set, and lifted again (a process never leaves its job).

#include "UnderWine.h"

#include <windows.h>
// after windows.h, which it needs
#include <psapi.h>

class AddressSpaceLimit {
public:
    // Why no limit can be set on this system, or null when one can.
    static const char* missing()
    {
        return underWine() ? "wine does not hold a process to its job's memory limit" : nullptr;
    }

    explicit AddressSpaceLimit(unsigned long long headroom) : job_(::CreateJobObjectW(nullptr, nullptr))
    {
        PROCESS_MEMORY_COUNTERS_EX counters{};
        ::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                               sizeof counters);
        ::AssignProcessToJobObject(job_, ::GetCurrentProcess());
        setLimit(counters.PrivateUsage + headroom);
    }
    ~AddressSpaceLimit()
    {
        setLimit(0);
        ::CloseHandle(job_);
    }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

private:
    // 0: no limit.
    void setLimit(unsigned long long bytes)
    {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit{};
        limit.BasicLimitInformation.LimitFlags = bytes ? JOB_OBJECT_LIMIT_PROCESS_MEMORY : 0;
        limit.ProcessMemoryLimit = static_cast<SIZE_T>(bytes);
        ::SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limit, sizeof limit);
    }

    HANDLE job_;
};
