// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/SaveFile.h"

#include "WriteBehind.h"
#include "os/NewFile.h"
#include "velquor/Errors.h"

namespace velquor {

void saveFile(const std::string& path, std::string_view bytes)
{
    saveFile(path, [bytes](const PieceSink& sink) { sink(bytes); });
}

void saveFile(const std::string& path, const std::function<void(const PieceSink&)>& produce, Progress* progress)
{
    saveFile(
        path, [&](const TextPieceSink& sink) { produce([&](std::string_view piece) { sink(piece, piece.size()); }); },
        progress);
}

void saveFile(const std::string& path, const std::function<void(const TextPieceSink&)>& produce, Progress* progress)
{
    const std::string target = os::resolveLinks(path);
    const Error cannotCreate(messages::cannotCreateFile(path));
    if (target.empty() || os::examineTarget(target) == os::Target::refused)
        throw cannotCreate;
    os::NewFile temporary(target);
    if (!temporary.created())
        throw cannotCreate;

    const auto checkpoint = [progress] {
        if (progress)
            progress->checkpoint();
    };
    const auto count = [progress](std::size_t textBytes) {
        if (progress)
            progress->advance(textBytes);
    };
    WriteBehind disk(temporary);
    produce([&](std::string_view piece, std::size_t textBytes) {
        // Cut where a stretch ends, each part with its share of the text;
        // the last takes what is left, so that the shares add up exactly.
        do {
            checkpoint();
            const std::string_view part = piece.substr(0, disk.room());
            const std::size_t share =
                part.size() == piece.size()
                    ? textBytes
                    : static_cast<std::size_t>(static_cast<double>(textBytes) * static_cast<double>(part.size())
                                               / static_cast<double>(piece.size()));
            if (!temporary.write(part))
                throw Error(messages::streamWriteError);
            piece.remove_prefix(part.size());
            textBytes -= share;
            count(disk.written(part.size(), share));
        } while (!piece.empty());
    });
    checkpoint();
    if (!temporary.sync() || !temporary.close())
        throw Error(messages::streamWriteError);
    count(disk.textLeft());
    // What the disk was still writing takes a moment: a stop asked for
    // meanwhile is still a stop.
    checkpoint();
    if (!temporary.replace(target)) {
        // Never a failure that hides where the lines went.
        if (!temporary.keptAt().empty())
            throw Error(messages::cannotCreateFileKeptAs(path, temporary.keptAt()));
        throw cannotCreate;
    }
    os::keepReplacement(target);
}

}  // namespace velquor
