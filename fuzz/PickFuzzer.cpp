// SPDX-License-Identifier: GPL-3.0-or-later
// Holds the fast pick and the real load against the plain reference on any
// bytes: the first byte gives the fragment's length, the fragment follows,
// the rest is the list.

#include "ReferencePick.h"

#include <velquor/LineSplit.h>
#include <velquor/Pick.h>
#include <velquor/SourceText.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "mismatch: %s\n", what);
    std::abort();
}

// A file of this process's own, rewritten for every input.
const std::string& scratchFile()
{
    static const std::string path = [] {
        std::string pattern = "/tmp/velquor-fuzz-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        ::close(fd);
        std::atexit([] { ::unlink(scratchFile().c_str()); });
        return pattern;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t fragmentLength = std::min<std::size_t>(input[0] & 0x3F, size - 1);
    const std::string_view fragment = input.substr(1, fragmentLength);
    const std::string_view raw = input.substr(1 + fragmentLength);

    const std::vector<std::string> lines = reference::splitLines(raw);
    const std::vector<std::string_view> fastLines = velquor::splitLines(raw);
    if (std::vector<std::string>(fastLines.begin(), fastLines.end()) != lines)
        fail("split");
    if (velquor::pickLines(velquor::textBeforeNul(raw), fragment).view() != reference::pickLines(raw, fragment))
        fail("pick");

    if (std::FILE* out = std::fopen(scratchFile().c_str(), "wb")) {
        std::fwrite(raw.data(), 1, raw.size(), out);
        std::fclose(out);
        const velquor::SourceText loaded = velquor::SourceText::load(scratchFile());
        if (loaded.raw() != raw)
            fail("load");
        if (velquor::pickLines(loaded.text(), fragment).view() != reference::pickLines(raw, fragment))
            fail("pick after load");
    }
    return 0;
}
