// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lets the process map at most `headroom` more bytes than it has mapped now,
// until the limit goes out of scope. Relative to what is mapped already, so
// that it also holds under AddressSanitizer's huge reserved shadow.

#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

class AddressSpaceLimit {
public:
    // Why no limit can be set on this system, or null when one can.
    static const char* missing() { return nullptr; }

    explicit AddressSpaceLimit(unsigned long long headroom)
    {
        ::getrlimit(RLIMIT_AS, &saved_);
        unsigned long long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlimit tight{pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE)) + headroom,
                           saved_.rlim_max};
        ::setrlimit(RLIMIT_AS, &tight);
    }
    ~AddressSpaceLimit() { ::setrlimit(RLIMIT_AS, &saved_); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

private:
    rlimit saved_{};
};
