// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/SourceText.h"

#include "Parallel.h"
#include "os/InputFile.h"
#include "velquor/Errors.h"
#include "velquor/LineSplit.h"

#include <vector>

namespace velquor {

SourceText::SourceText(ByteBuffer bytes) : bytes_(std::move(bytes)), textSize_(textBeforeNul(bytes_.view()).size()) {}

SourceText SourceText::load(const std::string& path, Progress* progress)
{
    const os::InputFile file(path);
    const auto size = static_cast<std::size_t>(file.size());
    ByteBuffer bytes;
    bytes.reserve(size);
    if (progress)
        progress->start(size);
    // In chunks, on every core: fresh memory costs a page fault per page,
    // and two cores take their faults at once. Each thread reads every
    // count-th chunk.
    constexpr std::size_t chunk = std::size_t(16) << 20;
    const std::size_t chunks = (size + chunk - 1) / chunk;
    const std::size_t threads = std::min(threadsFor(size), std::max<std::size_t>(chunks, 1));
    std::vector<std::size_t> got(chunks, 0);
    runOnThreads(threads, [&](std::size_t first) {
        for (std::size_t i = first; i < chunks; i += threads) {
            if (progress)
                progress->checkpoint();
            const std::size_t offset = i * chunk;
            const std::size_t want = std::min(chunk, size - offset);
            got[i] = file.readAt(bytes.end() + offset, want, offset);
            if (progress)
                progress->advance(want);
        }
    });
    // A file that shrank since it was opened ends at its first short chunk.
    std::size_t length = 0;
    for (std::size_t i = 0; i < chunks; ++i) {
        length += got[i];
        if (got[i] < std::min(chunk, size - i * chunk))
            break;
    }
    bytes.commit(length);
    return SourceText(std::move(bytes));
}

}  // namespace velquor
