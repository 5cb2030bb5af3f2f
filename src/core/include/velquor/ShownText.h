// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The result box's text as the list's bytes: the reading the box shows them
// in, which code page each stretch of its text is in, and the way back to the
// bytes. The box holds the text and tells this model each edit its editor
// has made; the model holds no text of its own, so that a box of
// gigabytes costs no second copy.
//
// Read line by line (velquor/MixedLines.h), each stretch in its own page,
// the stretches move with every edit, so that a line made by joining two
// keeps each part's page; text typed or pasted takes the page of the line it
// goes into, but for whole lines pasted at a line's start, which keep the
// pages they were copied with; undo and redo give back the pages of the text
// they restore. Kept beside the editor
// rather than as one of its indicators: marking the hundreds of thousands of
// stretches of a big box one call each would cost more than showing the box.

#include "velquor/ByteBuffer.h"
#include "velquor/CodePage.h"
#include "velquor/MixedLines.h"
#include "velquor/PagedStretches.h"
#include "velquor/PieceSink.h"
#include "velquor/Reading.h"
#include "velquor/Transcode.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace velquor {

// Where text goes in: at position, on a line that starts at lineStart, in a
// text textLength bytes long.
struct TextPlace {
    std::size_t position = 0;
    std::size_t lineStart = 0;
    std::size_t textLength = 0;
};

// Who makes an edit the editor tells of.
enum class EditSource { user, undo, redo };

// How many bytes of text reading makes of bytes: exact in a single-byte
// code page, a lower bound in UTF-8 (displaySizeHint), and line by line as
// mixedDisplaySize has it.
std::size_t shownSizeHint(std::string_view bytes, Reading reading);

// Hands what write makes to append in pieces cut between lines, each but the
// last at least pieceSize bytes, told with how many bytes of the text write
// went through before it; step is told the same after each piece of write.
// What append, step or write throws is thrown on.
void piecesBetweenLines(const std::function<void(const TextPieceSink&)>& write, std::size_t pieceSize,
                        const std::function<void(std::string_view piece, std::size_t textDone)>& append,
                        const std::function<void(std::size_t textDone)>& step);

class ShownText {
public:
    // How the text shown now was read; line by line, codePage is the page
    // that decides a line's page in doubt.
    const Reading& reading() const { return reading_; }
    // Read line by line, the legacy pages the text holds, in the order of
    // allCodePages; else none.
    std::vector<CodePage> legacyPages() const { return legacy_.pages(); }
    // The legacy pages text's lines would be shown in, read line by line with
    // prior deciding in doubt, in the order of allCodePages: read so already,
    // the pages it holds; else as the lines of a sample of it read.
    std::vector<CodePage> pagesByLine(std::string_view text, CodePage prior) const;
    // Offered for reading line by line a text shown in UTF-8: the legacy page
    // shown last, the commonest one until then.
    CodePage lastLegacyPage() const { return lastLegacyPage_; }

    // A new, empty text in reading: no stretches, no history.
    void start(Reading reading);
    // Told once the text is filled: a text read line by line that holds no
    // line in a legacy page is UTF-8 through and through, and is read as
    // such from then on, as any UTF-8 text is shown, edited and named.
    void filled();

    // Turns bytes, one piece after another, into text for the end of the
    // shown text, and marks the pages of its stretches there. Its memory is
    // reused from piece to piece: fresh memory costs more than the
    // conversion, for a list shown piece by piece.
    class Appender {
    public:
        explicit Appender(ShownText& shown) : shown_(shown) {}
        // The text of bytes (whole lines), for a shown text end bytes long;
        // valid until the next call. Throws Error("Out of memory").
        std::string_view text(std::string_view bytes, std::size_t end);

        // The text of each of pieces (whole lines each), for a shown text
        // end bytes long before the first, handed to take on this thread in
        // order, each valid during its call, its stretches marked once take
        // returns; meanwhile, if set, runs on this thread once the first
        // pieces are under way. While one piece is taken, worker threads
        // convert the next ones, a few at most. What take or meanwhile
        // throws, or else the first failure of a conversion or of starting
        // a worker, is thrown once every worker has stopped.
        void appendPieces(std::span<const std::string_view> pieces, std::size_t end,
                          const std::function<void()>& meanwhile,
                          const std::function<void(std::size_t index, std::string_view text)>& take);

    private:
        // A piece's text, in memory kept for the next piece.
        struct Converted {
            MixedDisplay byLine;
            PieceStretches byLineStretches;
            ByteBuffer converted;
            std::string_view text;
            bool byLineUsed = false;  // its stretches are byLine's
            // The text of bytes read as reading, on at most threads threads.
            void make(std::string_view bytes, Reading reading, std::size_t threads);
        };

        // Marks the stretches of a piece's text put in at end.
        void mark(const Converted& piece, std::size_t end);

        ShownText& shown_;
        Converted current_;
    };

    // Told once the editor has put length bytes in at place (place as the
    // text was before, the bytes not yet counted in its length), and never
    // for an edit that failed: the stretches move with the edit there and
    // then, or the text after it would be written in the wrong pages. The
    // edit is followed whatever fails here: then its text takes the page of
    // the text before it, as typed text does, the history of pages starts
    // anew (undo gives undone text the page of its line), and what failed
    // is thrown once the stretches are right.
    void inserting(TextPlace place, std::size_t length, EditSource source);
    // The same once the editor has taken length bytes out at position.
    void deleting(std::size_t position, std::size_t length, EditSource source);

    // The pages of the length bytes of text from position on, in order, one
    // run a page, covering them all: what a copy of them carries.
    std::vector<PageRun> runsIn(std::size_t position, std::size_t length) const;
    // Whole lines the user is about to put in, with the pages they had where
    // they were copied (runsIn): the next edit, if it puts in exactly their
    // length at a line's start, gives them those pages, so that lines moved
    // by cut and paste keep their bytes; any other insertion takes the page
    // of its line, as typed text does. Forgotten at the next insertion, or
    // by pasted. Read in one page, the text has no stretches to give.
    void pastingLines(std::vector<PageRun> runs);
    void pasted() { pastedLines_.clear(); }

    // The code page text put in at place is stored in: the reading's, or,
    // line by line, that of the line there (of the text just before place,
    // when the line has any).
    CodePage typingPage(TextPlace place) const;
    // Read line by line, every stretch that is not UTF-8, with its page, in
    // order; read in one page, none.
    std::vector<PageStretch> stretches() const;

    // The shown text, text, back as the list's bytes; a view of text where
    // it needs no conversion.
    ConvertedBytes bytes(std::string_view text) const;
    // The same bytes handed to sink in pieces, with no copy of the whole.
    void writeBytes(std::string_view text, const PieceSink& sink) const;
    // The same, ready to run on another thread while this model goes on
    // changing: it holds what it needs of it, and text, which must stay.
    std::function<void(const TextPieceSink&)> writer(std::string_view text) const;

    struct Kept;
    // The reading, stretches and history of the text shown now, taken out
    // (the stretches and history left as start leaves them) to be given
    // back with that text by restore.
    Kept keep();
    void restore(Kept&& kept);

private:
    // One edit of the editor's undo history, with the pages of its text.
    struct Edit {
        bool insert = false;
        std::size_t position = 0;
        std::size_t length = 0;
        std::vector<PageRun> runs;
    };

    // Read line by line, the page of the line at place.
    CodePage pageAt(TextPlace place) const;
    // The pages of text about to be put in, the history brought up to date.
    std::vector<PageRun> insertedRuns(TextPlace place, std::size_t length, EditSource source);
    // The history brought up to date for text about to be taken out.
    void noteDeletion(std::size_t position, std::size_t length, EditSource source);
    void record(Edit edit);
    // The edit of the history that an undo or redo makes again, or nullptr
    // when the editor's is another (not expected: the history starts anew).
    const Edit* replayed(EditSource source, bool insert, std::size_t position, std::size_t length);
    void forgetHistory();

public:
    struct Kept {
        Reading reading;
        CodePage lastLegacyPage = CodePage::Windows1251;
        PagedStretches legacy;
        std::vector<Edit> history;
        std::size_t done = 0;
    };

private:
    Reading reading_;
    CodePage lastLegacyPage_ = CodePage::Windows1251;
    // Read line by line, the stretches in legacy pages; the rest is UTF-8.
    PagedStretches legacy_;
    std::vector<Edit> history_;
    std::size_t done_ = 0;              // edits of history_ in the text; the rest were undone
    std::vector<PageRun> pastedLines_;  // by pastingLines, for the next insertion
};

}  // namespace velquor
