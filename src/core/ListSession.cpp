// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/ListSession.h"

#include "velquor/DetectCodePage.h"
#include "velquor/MixedLines.h"
#include "velquor/Pick.h"
#include "velquor/SaveFile.h"

#include <cassert>

namespace velquor {

std::vector<std::string_view> PickedLines::parts() const
{
    std::vector<std::string_view> views;
    views.reserve(parts_.size());
    for (const ByteBuffer& part : parts_)
        views.push_back(part.view());
    return views;
}

PickJob::PickJob(std::shared_ptr<const SourceText> source, Reading reading, FragmentSearch search)
    : source_(std::move(source)), reading_(reading), search_(std::move(search))
{
    assert(source_);
}

PickedLines PickJob::run(Progress* progress) const
{
    const std::string_view text = source_->text();
    return PickedLines(pickLineParts(text, search_.forms, pickThreads(text.size()), progress, search_.lineHolds),
                       reading_);
}

ListSession::ListSession() : source_(std::make_shared<const SourceText>()) {}

OpenedList ListSession::open(const std::string& path, Progress* progress)
{
    auto source = std::make_shared<const SourceText>(SourceText::load(path, progress));
    const CodePageJudgement judged = judgeCodePage(source->text());
    // A UTF-8 list is read line by line too: a line in a legacy page that
    // the sample missed (one in a million) still shows its letters and is
    // found by its letters; a box that shows no such line is plain UTF-8.
    const Reading reading = judged.byLine ? Reading{*judged.byLine, true}
                            : judged.page == CodePage::Utf8
                                ? Reading{systemCyrillicPage().value_or(CodePage::Windows1251), true}
                                : Reading{judged.page, false};
    return {std::move(source), reading};
}

void ListSession::replace(OpenedList list)
{
    assert(list.source);
    source_ = std::move(list.source);
    reading_ = list.reading;
}

PickJob ListSession::pick(std::string_view typedUtf8) const
{
    return {source_, reading_, fragmentSearch(typedUtf8, reading_.codePage, reading_.byLine)};
}

void ListSession::save(const std::string& path, const std::function<void(const TextPieceSink&)>& produce,
                       Progress* progress)
{
    saveFile(path, produce, progress);
}

}  // namespace velquor
