// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/ShownText.h"

#include "LineSample.h"
#include "Parallel.h"
#include "PiecePipeline.h"
#include "TranscodeInto.h"
#include "velquor/DetectCodePage.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace velquor {

std::size_t shownSizeHint(std::string_view bytes, Reading reading)
{
    return reading.byLine ? mixedDisplaySize(bytes) : displaySizeHint(bytes, reading.codePage);
}

namespace {

// Where bytes can be cut so that the cut falls between two lines: after
// their last line end, unless that is a CR whose LF may still come. 0 when
// there is none.
std::size_t lastLineEdge(std::string_view bytes)
{
    for (std::size_t at = bytes.size(); at-- > 0;) {
        if (bytes[at] == '\n' || (bytes[at] == '\r' && at + 1 < bytes.size()))
            return at + 1;
    }
    return 0;
}

}  // namespace

void piecesBetweenLines(const std::function<void(const TextPieceSink&)>& write, std::size_t pieceSize,
                        const std::function<void(std::string_view piece, std::size_t textDone)>& append,
                        const std::function<void(std::size_t textDone)>& step)
{
    ByteBuffer carried;
    std::size_t edge = 0;  // past the last line end carried holds, or 0
    std::size_t done = 0;
    write([&](std::string_view bytes, std::size_t textBytes) {
        // Only the new bytes are searched, and the one before them, a CR
        // that was waiting for its LF: a long line is searched once.
        const std::size_t searchFrom = carried.size() > 0 ? carried.size() - 1 : 0;
        carried.append(bytes.data(), bytes.size());
        if (const std::size_t found = lastLineEdge(carried.view().substr(searchFrom)))
            edge = searchFrom + found;
        done += textBytes;
        if (carried.size() >= pieceSize && edge > 0) {
            append(carried.view().substr(0, edge), done);
            const std::string rest(carried.view().substr(edge));
            carried.clear();
            carried.append(rest.data(), rest.size());
            edge = 0;
        }
        step(done);
    });
    if (carried.size() > 0)
        append(carried.view(), done);
}

void ShownText::start(Reading reading)
{
    reading_ = reading;
    if (reading.codePage != CodePage::Utf8)
        lastLegacyPage_ = reading.codePage;
    legacy_.clear();
    forgetHistory();
    pastedLines_.clear();
}

void ShownText::filled()
{
    if (reading_.byLine && legacy_.empty())
        start({CodePage::Utf8, false});
}

void ShownText::Appender::Converted::make(std::string_view bytes, Reading reading, std::size_t threads)
{
    byLineUsed = false;
    // Most pieces of a list read line by line are UTF-8 the box shows as it
    // is, as are most pieces of a UTF-8 list: they go in as they are, looked
    // through once.
    const char* const past = bytes.data() + bytes.size();
    if ((reading.byLine || reading.codePage == CodePage::Utf8) && detail::skipShownAsIs(bytes.data(), past) == past) {
        text = bytes;
        return;
    }
    if (reading.byLine) {
        mixedToDisplay(bytes, reading.codePage, byLine, threads);
        byLineStretches.assign(byLine.legacy);
        byLineUsed = true;
        text = byLine.text.view();
        return;
    }
    converted.clear();
    converted.reserve(bytes.size() * detail::maxDisplayBytesPerByte + 2);
    converted.commit(
        static_cast<std::size_t>(detail::toDisplayInto(bytes, reading.codePage, converted.end()) - converted.end()));
    text = converted.view();
}

void ShownText::Appender::mark(const Converted& piece, std::size_t end)
{
    if (piece.byLineUsed)
        shown_.legacy_.append(end, piece.byLineStretches);
}

std::string_view ShownText::Appender::text(std::string_view bytes, std::size_t end)
{
    current_.make(bytes, shown_.reading_, threadsFor(bytes.size()));
    mark(current_, end);
    return current_.text;
}

void ShownText::Appender::appendPieces(std::span<const std::string_view> pieces, std::size_t end,
                                       const std::function<void()>& meanwhile,
                                       const std::function<void(std::size_t index, std::string_view text)>& take)
{
    const Reading reading = shown_.reading_;
    const auto taken = [&](std::size_t index, const Converted& piece) {
        take(index, piece.text);
        mark(piece, end);
        end += piece.text.size();
    };
    if (pieces.size() <= 1) {
        // Nothing to convert while one is taken: the piece has every core.
        if (meanwhile)
            meanwhile();
        for (std::size_t index = 0; index < pieces.size(); ++index) {
            current_.make(pieces[index], reading, threadsFor(pieces[index].size()));
            taken(index, current_);
        }
        return;
    }
    // Workers convert while this thread takes, and this thread converts
    // too while the piece it waits for is not ready. Taking a piece costs
    // about as much as converting one read line by line: on two cores one
    // worker and this thread keep both busy, where a third thread would
    // only take turns with them; on more cores two workers share the cores
    // this thread leaves. Six pieces at most are alive beyond the text
    // taken: the workers get well ahead while the box's room is made.
    const std::size_t cores = threadsFor(std::size_t(-1));
    const std::size_t workers = std::clamp<std::size_t>(cores - 1, 1, 2);
    const std::size_t threadsEach = std::max<std::size_t>(1, (cores - 1) / workers);
    std::vector<Converted> slots(6);
    runSlotPipeline(
        pieces.size(), workers, std::span<Converted>(slots),
        [&](std::size_t index, Converted& slot) {
            slot.make(pieces[index], reading, std::min(threadsEach, threadsFor(pieces[index].size())));
        },
        taken, meanwhile, WhileWaiting::make);
}

void ShownText::forgetHistory()
{
    history_.clear();
    done_ = 0;
}

CodePage ShownText::pageAt(TextPlace place) const
{
    // An empty last line belongs with the line end before it.
    const std::size_t position = place.position;
    if (position > place.lineStart || position == place.textLength)
        return position > 0 ? legacy_.pageAt(position - 1) : CodePage::Utf8;
    return legacy_.pageAt(position);
}

CodePage ShownText::typingPage(TextPlace place) const { return reading_.byLine ? pageAt(place) : reading_.codePage; }

std::vector<CodePage> ShownText::pagesByLine(std::string_view text, CodePage prior) const
{
    if (reading_.byLine)
        return legacyPages();
    // As many lines as the judge of a list reads: a menu opens at once on a
    // box of any size.
    constexpr std::size_t sampled = std::size_t(256) << 10;
    std::array<bool, allCodePages.size()> met{};
    detail::sampleLinesWithHighBytes(text, sampled, [&](std::string_view line) {
        const CodePage page = linePage(bytes(line).view(), prior);
        met[static_cast<std::size_t>(std::find(allCodePages.begin(), allCodePages.end(), page)
                                     - allCodePages.begin())] = true;
    });
    std::vector<CodePage> pages;
    for (std::size_t i = 0; i < allCodePages.size(); ++i)
        if (met[i] && allCodePages[i] != CodePage::Utf8)
            pages.push_back(allCodePages[i]);
    return pages;
}

std::vector<PageStretch> ShownText::stretches() const
{
    return reading_.byLine ? legacy_.stretches() : std::vector<PageStretch>();
}

void ShownText::inserting(TextPlace place, std::size_t length, EditSource source)
{
    if (!reading_.byLine)
        return;
    // Every allocation comes before the stretches change (the history, the
    // runs, room for their marks); when one fails the edit is followed the
    // one way that needs no memory (marking a run like its neighbour moves
    // bounds without adding any).
    try {
        const std::vector<PageRun> runs = insertedRuns(place, length, source);
        legacy_.reserve(runs);
        legacy_.insert(place.position, runs);
    } catch (...) {
        forgetHistory();
        const PageRun typed[] = {{length, pageAt(place)}};
        legacy_.insert(place.position, typed);
        throw;
    }
}

void ShownText::deleting(std::size_t position, std::size_t length, EditSource source)
{
    if (!reading_.byLine)
        return;
    try {
        noteDeletion(position, length, source);
    } catch (...) {
        forgetHistory();
        legacy_.erase(position, length);  // erasing never needs memory
        throw;
    }
    legacy_.erase(position, length);
}

std::vector<PageRun> ShownText::runsIn(std::size_t position, std::size_t length) const
{
    if (!reading_.byLine)
        return {{length, reading_.codePage}};
    return legacy_.runsIn(position, length);
}

void ShownText::pastingLines(std::vector<PageRun> runs)
{
    pastedLines_ = reading_.byLine ? std::move(runs) : std::vector<PageRun>();
}

std::vector<PageRun> ShownText::insertedRuns(TextPlace place, std::size_t length, EditSource source)
{
    std::vector<PageRun> lines = std::move(pastedLines_);
    pastedLines_.clear();
    std::vector<PageRun> typed{{length, pageAt(place)}};
    if (source == EditSource::user) {
        std::size_t linesLength = 0;
        for (const PageRun& run : lines)
            linesLength += run.length;
        std::vector<PageRun>& runs = place.position == place.lineStart && linesLength == length ? lines : typed;
        record({true, place.position, length, runs});
        return runs;
    }
    // Undo takes back an edit (inserting what was deleted), redo makes it
    // again: either way the edit's text gets its pages back.
    const Edit* edit = replayed(source, true, place.position, length);
    return edit ? edit->runs : typed;
}

void ShownText::noteDeletion(std::size_t position, std::size_t length, EditSource source)
{
    if (source == EditSource::user)
        record({false, position, length, legacy_.runsIn(position, length)});
    else
        replayed(source, false, position, length);
}

void ShownText::record(Edit edit)
{
    history_.resize(done_);
    history_.push_back(std::move(edit));
    ++done_;
}

const ShownText::Edit* ShownText::replayed(EditSource source, bool insert, std::size_t position, std::size_t length)
{
    const bool undo = source == EditSource::undo;
    if (undo ? done_ > 0 : done_ < history_.size()) {
        const Edit& edit = history_[undo ? --done_ : done_++];
        if (edit.position == position && edit.length == length && edit.insert == (undo ? !insert : insert))
            return &edit;
    }
    forgetHistory();
    return nullptr;
}

ConvertedBytes ShownText::bytes(std::string_view text) const
{
    if (!reading_.byLine)
        return displayToBytes(text, reading_.codePage);
    ByteBuffer bytes;
    writeBytes(text, [&](std::string_view piece) { bytes.append(piece.data(), piece.size()); });
    return ConvertedBytes::converted(std::move(bytes));
}

void ShownText::writeBytes(std::string_view text, const PieceSink& sink) const
{
    if (reading_.byLine)
        mixedFromDisplay(text, legacy_.stretches(), sink);
    else
        displayToBytesInPieces(text, reading_.codePage, sink);
}

std::function<void(const TextPieceSink&)> ShownText::writer(std::string_view text) const
{
    if (reading_.byLine) {
        return [text, stretches = legacy_.stretches()](const TextPieceSink& sink) {
            mixedFromDisplay(text, stretches, sink);
        };
    }
    return [text, page = reading_.codePage](const TextPieceSink& sink) { displayToBytesInPieces(text, page, sink); };
}

ShownText::Kept ShownText::keep()
{
    Kept kept{reading_, lastLegacyPage_, std::move(legacy_), std::move(history_), done_};
    legacy_.clear();
    forgetHistory();
    return kept;
}

void ShownText::restore(Kept&& kept)
{
    reading_ = kept.reading;
    lastLegacyPage_ = kept.lastLegacyPage;
    legacy_ = std::move(kept.legacy);
    history_ = std::move(kept.history);
    done_ = kept.done;
}

}  // namespace velquor
