// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list the window works on, and what is done with it: open a file into
// it, pick its lines that hold a typed fragment, save the result. Knows no
// widget, so the window's commands are a few calls each and all of it can
// be tested without one. The long parts (reading a file, picking) touch no
// session state, so that they can run on a worker thread while the window's
// thread goes on; each keeps the list it works on alive by owning a share of
// it, whatever replaces the session's list meanwhile.

#include "velquor/ByteBuffer.h"
#include "velquor/CodePage.h"
#include "velquor/MixedLines.h"
#include "velquor/PieceSink.h"
#include "velquor/Progress.h"
#include "velquor/Reading.h"
#include "velquor/SourceText.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velquor {

// A list as read from a file, and how it was judged to be read.
struct OpenedList {
    std::shared_ptr<const SourceText> source;
    Reading reading;
};

// Picked lines, each followed by CR LF, in consecutive parts that end at line
// ends, and how they are to be shown.
class PickedLines {
public:
    PickedLines() = default;
    PickedLines(std::vector<ByteBuffer> parts, Reading reading) : parts_(std::move(parts)), reading_(reading) {}

    // Views of the parts, valid while this object lives.
    std::vector<std::string_view> parts() const;
    const Reading& reading() const { return reading_; }
    CodePage codePage() const { return reading_.codePage; }
    bool readByLine() const { return reading_.byLine; }

private:
    std::vector<ByteBuffer> parts_;
    Reading reading_;
};

// One pick, ready to run on any thread.
class PickJob {
public:
    PickJob(std::shared_ptr<const SourceText> source, Reading reading, FragmentSearch search);

    // Every line of the list that holds one of the fragments. Reports how
    // much has been searched; throws Cancelled once progress is cancelled.
    PickedLines run(Progress* progress = nullptr) const;
    const Reading& reading() const { return reading_; }
    CodePage codePage() const { return reading_.codePage; }
    bool readByLine() const { return reading_.byLine; }

private:
    std::shared_ptr<const SourceText> source_;
    Reading reading_;
    // The typed text's bytes in each form a line can hold it in (none when
    // the code page cannot hold it), and which lines holding them count.
    FragmentSearch search_;
};

class ListSession {
public:
    // Starts with an empty list.
    ListSession();

    // Reads the file at path and judges its code page; touches no session.
    // A list judged UTF-8 is read line by line, with the system's Cyrillic
    // page (Windows-1251 where it names none) deciding a legacy line's page
    // in doubt. Throws as SourceText::load does.
    static OpenedList open(const std::string& path, Progress* progress = nullptr);
    // Makes list (source not null) the one picks are made from, in its judged code page.
    void replace(OpenedList list);

    const std::shared_ptr<const SourceText>& source() const { return source_; }
    CodePage codePage() const { return reading_.codePage; }
    bool readByLine() const { return reading_.byLine; }
    // The user's correction of the judged reading, held until the next open.
    void setCodePage(CodePage page, bool byLine = false) { reading_ = {page, byLine}; }

    // A pick of the current list for a fragment typed as UTF-8 text, matched
    // as the list's reading writes it.
    PickJob pick(std::string_view typedUtf8) const;

    // Writes what produce (the writer of the result's text, ShownText::writer)
    // hands its sink to path, never losing the file that was there (see saveFile). With progress: advances it by the
    // bytes of the text as the disk takes what was made of them, and throws Cancelled soon once it is cancelled, even
    // while the disk flushes them.
    static void save(const std::string& path, const std::function<void(const TextPieceSink&)>& produce,
                     Progress* progress = nullptr);

private:
    std::shared_ptr<const SourceText> source_;
    // The list's reading, which the next pick is shown in. The reading of
    // the result shown now is its text's own (ShownText), the one the box's
    // bytes are written back in: after an open the two differ until the
    // next pick, and a correction in the box's menu reaches both.
    Reading reading_;
};

}  // namespace velquor
