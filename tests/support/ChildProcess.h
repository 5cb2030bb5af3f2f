// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs part of a test in a child process, which may change its limits or its
// user without touching the test process, and brings back what it says.

#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Runs body (returning std::string) in a child and returns that string.
template <typename Body>
std::string inChild(Body body)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "(no pipe)";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        const std::string said = body();
        [[maybe_unused]] auto n = ::write(pipeFds[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    return said;
}

// Root passes every permission check; inside a child, become "nobody" so that
// the checks bite as they do for a person. True when the child is not root.
inline bool becomeOrdinaryUser()
{
    if (::geteuid() != 0)
        return true;
    // NOLINTNEXTLINE(concurrency-mt-unsafe): called in a forked child, which has one thread
    const passwd* nobody = ::getpwnam("nobody");
    // Root's supplementary groups go too, or the child would still pass
    // every check that a member of group root passes.
    return nobody && ::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0;
}
