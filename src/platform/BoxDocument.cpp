// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BoxDocument.h"

#include "platform/Application.h"
#include "platform/BoxText.h"
#include "platform/ByteMarks.h"
#include "platform/EditAsLongWork.h"
#include "platform/EditorAccessibility.h"
#include "platform/EditorIdleWork.h"
#include "platform/EditorMemory.h"
#include "platform/LongWork.h"
#include "platform/WrapWhenNeeded.h"

#include <velquor/Cancelled.h>
#include <velquor/LineEnd.h>
#include <velquor/LineSplit.h>
#include <velquor/MixedLines.h>

#include <Qsci/qsciscintilla.h>
#include <UndoStepDone.h>

#include <QPointer>
#include <QScopeGuard>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <future>
#include <new>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

// The pieces a fill converts and puts in at once: each ends at a line end,
// and the window keeps painting between them. Small, so that the first is
// converted long before the box's room is made and the last is put in soon
// after it is converted: with pieces of 8 MB a list read line by line took
// half as long again to show.
constexpr std::size_t fillPieceSize = std::size_t(2) << 20;

// What a fill stopped by the user or by a failure throws: the stop as it
// was, any failure as no memory (a fill allocates, and nothing else fails).
[[noreturn]] void rethrowFillFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const velquor::Cancelled&) {
        throw;
    } catch (...) {
        throw std::bad_alloc();
    }
}

// Every box's document, for the engine's word of an undo's steps.
std::vector<BoxDocument*> documents;

}  // namespace

void BoxDocument::undoStepDone(const void* document, int done, int steps) noexcept
{
    for (BoxDocument* box : documents)
        if (box->call_.document() == document)
            box->showUndoProgress(done, steps);
}

void BoxDocument::showUndoProgress(int done, int steps) noexcept
{
    // An undo or redo of a big edit's pieces is long work from its first
    // step to its last, which it goes on to whatever the user asks; without
    // memory for the bar it goes on without one.
    try {
        if (!bigEdit_) {
            undoWork_ = std::make_unique<EditAsLongWork>(editor_);
            bigEdit_ = undoWork_.get();
        }
        // The window's events, let through here, reach the box, whose end
        // of a stopped undo must not end this one under its own feet.
        stepping_ = true;
        const auto stepped = qScopeGuard([this] { stepping_ = false; });
        bigEdit_->work().showProgress(static_cast<double>(done) / static_cast<double>(steps));
    } catch (...) {
    }
    if (done == steps)
        undoEnded();
}

void BoxDocument::undoEnded() noexcept
{
    if (!undoWork_ || stepping_)
        return;
    bigEdit_ = nullptr;
    undoWork_.reset();
}

BoxDocument::BoxDocument(QsciScintilla& editor, WrapWhenNeeded& wrap) : editor_(editor), call_(editor), wrap_(wrap)
{
    documents.push_back(this);
    Scintilla::SetUndoStepDone(&undoStepDone);
    edits_ = QObject::connect(&editor_, &QsciScintillaBase::SCN_TEXTEDITED, &editor_,
                              [this](qintptr position, int type, qintptr length) { noteEdit(position, type, length); });
    startDocument();
}

BoxDocument::~BoxDocument()
{
    QObject::disconnect(edits_);
    documents.erase(std::remove(documents.begin(), documents.end(), this), documents.end());
}

void BoxDocument::applyDocumentSettings()
{
    editor_.setUtf8(true);
    bytemarks::name(editor_, codePage());
    editor_.setEolMode(QsciScintilla::EolWindows);
    call_(Sci::SCI_SETPASTECONVERTENDINGS, 1);
    call_(Sci::SCI_SETUNDOCOLLECTION, 1);
    wrapWords();
}

void BoxDocument::wrapWords()
{
    wrap_.stopWatching();
    editor_.setWrapMode(QsciScintilla::WrapWord);
    // The wrapper would keep every line it ever laid out, in a table with a
    // place for each line of the box (600 MB for 79 million lines) that
    // every edit walks through; the lines on screen are all it needs to keep.
    call_(Sci::SCI_SETLAYOUTCACHE, Sci::SC_CACHE_PAGE);
}

void BoxDocument::startDocument()
{
    // Positions past 2 GB need the editor's large-document form; a result
    // box never needs style bytes, which would cost a byte per character.
    void* const document =
        call_.createDocument(0, Sci::SC_DOCUMENTOPTION_TEXT_LARGE | Sci::SC_DOCUMENTOPTION_STYLES_NONE);
    if (!document)
        throw std::bad_alloc();
    call_.setDocument(document);
    call_.release(document);
    // A screen reader's offsets come from the index of each line's start in
    // its units: kept up as the text goes in, under the fill's bar, rather
    // than made at the reader's first question, which held the window for
    // seconds in a box of millions of lines.
    if (EditorAccessibility::listened())
        call_(Sci::SCI_ALLOCATELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);
    applyDocumentSettings();
}

void BoxDocument::makeRoom(std::size_t capacity, std::size_t lines)
{
    // Two bytes to spare: the editor hands out its text (to save it) only
    // with more than one byte of room after it, and would otherwise copy the
    // whole text into a bigger block first. And room for what the user types
    // next: else the first key grows the whole text into a fresh block, which
    // in a box of 300 MB held the window for seconds.
    constexpr std::size_t roomToType = std::size_t(1) << 20;
    if (capacity > 0)
        call_(Sci::SCI_ALLOCATE, capacity + 2 + std::min(capacity / 16, roomToType));
    // Else the editor grows its index of line starts a sixth to a third at a
    // time, each time into a fresh block that the whole is copied into.
    if (lines > 1)
        call_(Sci::SCI_ALLOCATELINES, lines);
    call_.throwOnFailure();
}

void BoxDocument::SetBytes(std::span<const std::string_view> parts, velquor::Reading reading,
                           const FillProgress& progress)
{
    std::size_t total = 0;
    std::vector<std::string_view> pieces;
    for (const std::string_view part : parts) {
        total += part.size();
        for (std::size_t at = 0; at < part.size();) {
            std::size_t end = std::min(part.size(), at + fillPieceSize);
            if (end < part.size())
                end = velquor::nextLineStart(part, end);
            pieces.push_back(part.substr(at, end - at));
            at = end;
        }
    }
    // Room for the whole text is made while the first pieces are converted:
    // sizing it reads every byte.
    const auto sizeTheBox = [&] {
        std::size_t capacity = 0;
        // Parts end at line ends, so one that ends in CR and one that starts
        // with LF are no CR LF split in two, or at worst a line too many.
        std::size_t lines = 1;
        // Through the pieces, the window ticking between them: the whole of
        // a big text takes half a second to go through.
        for (const std::string_view piece : pieces) {
            capacity += velquor::shownSizeHint(piece, reading);
            lines += velquor::countLineEnds(piece);
            if (progress && total > 0)
                progress(0, total);
        }
        makeRoom(capacity, lines);
    };
    const auto feed = [&](velquor::ShownText::Appender& appender, const velquor::PieceSink& put) {
        std::size_t done = 0;
        appender.appendPieces(pieces, 0, sizeTheBox, [&](std::size_t index, std::string_view text) {
            put(text);
            done += pieces[index].size();
            if (progress && done < total)
                progress(done, total);
        });
    };
    try {
        fill(feed, reading);
    } catch (...) {
        // What failed left the editor's document unusable, and a part must
        // not pass for the whole: the box is left empty, with no stretches
        // of the part marked in it.
        const std::exception_ptr failure = std::current_exception();
        call_(Sci::SCI_SETSTATUS, Sci::SC_STATUS_OK);
        shown_.start(reading);
        shown_.filled();
        startDocument();
        reportEditsToScreenReaders();
        rethrowFillFailure(failure);
    }
}

void BoxDocument::fill(const FillFeed& feed, velquor::Reading reading)
{
    shown_.start(reading);  // first: a new document names its marks for its code page
    // The text going in is shown once it is in, and wrapped as it will stay:
    // painted meanwhile (the window paints during long work), it showed
    // unwrapped under the bar, its lines running off the box.
    QWidget* const view = editor_.viewport();
    const bool painting = view->updatesEnabled();
    view->setUpdatesEnabled(false);
    const auto paintAgain = qScopeGuard([view, painting] { view->setUpdatesEnabled(painting); });
    startDocument();
    // The editor library tells a screen reader of every insertion with its
    // text: nobody needs to hear the fill, piece by piece.
    call_(Sci::SCI_SETMODEVENTMASK, 0);
    // Wrapping while the text goes in costs far more than wrapping it
    // once afterwards, and a pick is not something to undo keystroke-wise.
    editor_.setWrapMode(QsciScintilla::WrapNone);
    // The editor takes wrap off for its lines when it next moves the
    // caret or paints: at once, while there are none to go through.
    call_(Sci::SCI_GOTOPOS, 0);
    wrap_.startFill();
    call_(Sci::SCI_SETUNDOCOLLECTION, 0);
    call_.throwOnFailure();
    // Each piece is converted just before it goes in (by workers, while the
    // one before it goes in, where the pieces are known): no copy of the whole.
    velquor::ShownText::Appender appender(shown_);
    filling_ = true;
    const auto filled = qScopeGuard([this] { filling_ = false; });
    feed(appender, [&](std::string_view text) {
        call_(Sci::SCI_APPENDTEXT, text.size(), text.data());
        wrap_.noteFilled(text);
        call_.throwOnFailure();
    });
    shown_.filled();
    call_(Sci::SCI_EMPTYUNDOBUFFER);
    call_(Sci::SCI_SETUNDOCOLLECTION, 1);
    call_(Sci::SCI_GOTOPOS, 0);
    if (wrap_.finishFill())
        wrapWords();
    reportEditsToScreenReaders();
    EditorIdleWork::noteUse();
}

void BoxDocument::reportEditsToScreenReaders()
{
    // Each edit costs a screen reader's offsets a look-up of its line, in a
    // box of any size, and nothing while none listens. The model of the text
    // and the wrap's watch follow every edit whatever the mask
    // (SCN_TEXTEDITED).
    call_(Sci::SCI_SETMODEVENTMASK, Sci::SC_MODEVENTMASKALL);
}

std::string_view BoxDocument::displayed()
{
    const auto length = static_cast<std::size_t>(call_(Sci::SCI_GETLENGTH));
    const char* const data = call_.characterPointer();
    return {data, length};
}

velquor::ConvertedBytes BoxDocument::Bytes() { return shown_.bytes(displayed()); }

void BoxDocument::WriteBytes(const velquor::PieceSink& sink) { shown_.writeBytes(displayed(), sink); }

std::function<void(const velquor::TextPieceSink&)> BoxDocument::BytesWriter(std::size_t& textSize)
{
    const std::string_view text = displayed();
    textSize = text.size();
    return [write = shown_.writer(text), held = holdText()](const velquor::TextPieceSink& sink) { write(sink); };
}

std::shared_ptr<void> BoxDocument::holdText()
{
    void* const document = call_.document();
    call_.addReference(document);
    call_(Sci::SCI_SETREADONLY, 1);
    ++textHolds_;
    // Let go on the box's thread, where the last copy of the writer dies.
    return std::shared_ptr<void>(document, [this, box = QPointer<QsciScintilla>(&editor_)](void* document) {
        if (!box)
            return;  // the box's editor went first: the document goes with the process
        if (--textHolds_ == 0 && call_.document() == document)
            call_(Sci::SCI_SETREADONLY, 0);
        call_.release(document);
    });
}

void BoxDocument::SetCodePage(velquor::CodePage page, bool byLine)
{
    const velquor::Reading reading{page, byLine};
    if (reading == shown_.reading())
        return;
    LongWork work(editor_.window(), &editor_);
    // The new reading goes into a new document while the old one is kept
    // whole, held by the writer that reads it: a switch that is stopped or
    // fails gives the old document back, with its undo, caret and view,
    // whatever memory is left.
    std::size_t textSize = 0;
    const auto write = BytesWriter(textSize);
    void* const oldDocument = call_.document();
    const Sci_Position caret = call_(Sci::SCI_GETCURRENTPOS);
    const Sci_Position anchor = call_(Sci::SCI_GETANCHOR);
    // The view's top as a line of the text: with wrap on, lines on screen
    // are counted anew as the editor lays them out.
    const Sci_Position firstShown = call_(Sci::SCI_DOCLINEFROMVISIBLE, call_(Sci::SCI_GETFIRSTVISIBLELINE));
    const Sci_Position caretLine = call_(Sci::SCI_LINEFROMPOSITION, caret);
    const Sci_Position lines = call_(Sci::SCI_GETLINECOUNT);  // the new reading's too
    velquor::ShownText::Kept kept = shown_.keep();
    // The old text's bytes, cut between lines into pieces of the fill's size:
    // memory for the two documents and one piece, no copy of the whole.
    const auto pieces = [&](const velquor::PieceSink& append) {
        bool sized = false;
        const auto appendPiece = [&](std::string_view piece, std::size_t done) {
            append(piece);
            // The new reading may be bigger than the old (marks for stray
            // bytes, two bytes for a letter): room for all of it at the
            // first piece's rate, so that the editor does not grow the
            // whole text a sixth at a time, a copy each time.
            if (sized || done >= textSize)
                return;
            sized = true;
            const double rate = static_cast<double>(call_(Sci::SCI_GETLENGTH)) / static_cast<double>(done);
            call_(Sci::SCI_ALLOCATE, static_cast<std::size_t>(rate * static_cast<double>(textSize) * 1.01) + 2);
            call_(Sci::SCI_ALLOCATELINES, lines);
            // A growth that failed leaves the new document unusable, which
            // only the next piece would tell.
            call_.throwOnFailure();
        };
        // The writer's pieces are small: the window paints between them.
        const auto step = [&](std::size_t done) {
            work.step(static_cast<double>(done) / static_cast<double>(std::max<std::size_t>(textSize, 1)));
        };
        velquor::piecesBetweenLines(write, fillPieceSize, appendPiece, step);
    };
    try {
        // No room is made up front: making it takes a while in a big box,
        // and the window is to answer from the start; the first piece tells
        // how much to make.
        fill(
            [&](velquor::ShownText::Appender& appender, const velquor::PieceSink& put) {
                pieces([&](std::string_view piece) {
                    put(appender.text(piece, static_cast<std::size_t>(call_(Sci::SCI_GETLENGTH))));
                });
            },
            reading);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        call_(Sci::SCI_SETSTATUS, Sci::SC_STATUS_OK);
        // Given a document with wrap on, the editor would lay out every line
        // of it at once; whether the old text needs wrap is told below.
        editor_.setWrapMode(QsciScintilla::WrapNone);
        call_.setDocument(oldDocument);
        shown_.restore(std::move(kept));
        applyDocumentSettings();
        editor_.setWrapMode(QsciScintilla::WrapNone);
        wrap_.startFill();
        wrap_.noteFilled(displayed());
        if (wrap_.finishFill())
            wrapWords();
        call_(Sci::SCI_SETSEL, anchor, caret);
        call_(Sci::SCI_SETFIRSTVISIBLELINE, call_(Sci::SCI_VISIBLEFROMDOCLINE, firstShown));
        reportEditsToScreenReaders();
        call_(Sci::SCI_SETSTATUS, Sci::SC_STATUS_OK);
        rethrowFillFailure(failure);
    }
    // The same lines in the new reading: the caret stays on its line.
    if (caretLine > 0)
        call_(Sci::SCI_GOTOLINE, caretLine);
}

velquor::CodePage BoxDocument::typingPage() const
{
    return shown_.typingPage(placeOf(call_(Sci::SCI_GETSELECTIONSTART)));
}

velquor::TextPlace BoxDocument::placeOf(Sci_Position position) const
{
    const Sci_Position lineStart = call_(Sci::SCI_POSITIONFROMLINE, call_(Sci::SCI_LINEFROMPOSITION, position));
    return {static_cast<std::size_t>(position), static_cast<std::size_t>(lineStart),
            static_cast<std::size_t>(call_(Sci::SCI_GETLENGTH))};
}

void BoxDocument::noteEdit(Sci_Position position, int type, Sci_Position length) noexcept
{
    // A fill marks the stretches of what it puts in itself.
    if (filling_)
        return;
    const bool insert = type & Sci::SC_MOD_INSERTTEXT;
    const velquor::EditSource source = type & Sci::SC_PERFORMED_USER   ? velquor::EditSource::user
                                       : type & Sci::SC_PERFORMED_UNDO ? velquor::EditSource::undo
                                                                       : velquor::EditSource::redo;
    // Told once the editor has made each edit, and only then: an edit that
    // failed for memory was never made and leaves the pages as they were.
    // The model follows an edit made even when that fails for memory, and
    // the user is told once the event is over; the editor's text and undo
    // are its own and stay whole.
    try {
        if (insert) {
            // Where the text went in, as the model saw the box before it.
            velquor::TextPlace place = placeOf(position);
            place.textLength -= static_cast<std::size_t>(length);
            shown_.inserting(place, static_cast<std::size_t>(length), source);
        } else {
            shown_.deleting(static_cast<std::size_t>(position), static_cast<std::size_t>(length), source);
        }
    } catch (...) {
        TApplication::reportLater(std::current_exception());
    }
}

QByteArray BoxDocument::typable(const QByteArray& utf8) const
{
    const velquor::CodePage page = typingPage();
    return boxtext::storable(boxtext::fromOutside(utf8, page), page);
}

void BoxDocument::checkRoomToInsert(const QByteArray& text, int copiesHeld) const
{
    // The editor grows its text and its line index in a way that leaves
    // them broken when memory runs out halfway (a block's size is counted
    // before the block is had), and its undo keeps a copy of what an edit
    // puts in and takes out. What putting text in over the selection needs
    // is therefore had and given back first, beside the copies of it held
    // meanwhile: when it cannot be had, nothing has changed yet.
    const auto size = static_cast<std::size_t>(text.size());
    const auto selected = static_cast<std::size_t>(call_(Sci::SCI_GETSELECTIONEND) - call_(Sci::SCI_GETSELECTIONSTART));
    // Every line end the editor counts: CR LF, LF and a CR alone.
    const std::size_t lines = static_cast<std::size_t>(call_(Sci::SCI_GETLINECOUNT))
                              + velquor::countLineEnds({text.constData(), static_cast<std::size_t>(text.size())});
    // The index holds a position a line and grows by up to a third at once.
    const std::size_t index = lines * sizeof(std::ptrdiff_t) * 4 / 3;
    EditorMemory::checkRoomFor(lengthAfterInsert(text) + 2 + index + selected + size * (1 + copiesHeld));
}

void BoxDocument::replaceSelection(const QByteArray& text, std::optional<std::vector<velquor::PageRun>> pages)
{
    const velquor::CodePage page = typingPage();
    // Room for it is made before the box changes: a failure here leaves it
    // as it was. Storing text in the page never makes it longer, so the room
    // is known before it is stored.
    checkRoomToInsert(text, 0);
    call_(Sci::SCI_ALLOCATE, lengthAfterInsert(text) + 2);
    call_.throwOnFailure();
    std::optional<velquor::RunCutter> runs;
    if (pages)
        runs.emplace(std::move(*pages));
    const Sci_Position anchor = call_(Sci::SCI_GETANCHOR);
    const Sci_Position caret = call_(Sci::SCI_GETCURRENTPOS);
    const std::string_view whole(text.constData(), static_cast<std::size_t>(text.size()));
    // A big text goes in piece by piece between its lines, the window
    // ticking between: stored whole, hundreds of megabytes held it for a
    // second. Its undo, when it is stopped, goes on under its bar.
    const bool big = whole.size() > fillPieceSize;
    std::optional<EditAsLongWork> edit;
    if (big)
        edit.emplace(editor_);
    bigEdit_ = edit ? &*edit : nullptr;
    const auto done = qScopeGuard([this] { bigEdit_ = nullptr; });
    bool changed = false;  // the box, by this edit
    call_(Sci::SCI_BEGINUNDOACTION);
    try {
        call_(Sci::SCI_REPLACESEL, 0, "");
        call_.throwOnFailure();
        changed = anchor != caret;
        const auto pieceEnd = [&](std::size_t at) {
            const std::size_t end = std::min(whole.size(), at + fillPieceSize);
            return end < whole.size() ? velquor::nextLineStart(whole, end) : end;
        };
        // Each piece of a big text is stored in the page on another thread
        // while the one before it goes in: storing took a third of a big
        // paste. Lines with their own pages go in as they are.
        const auto store = [whole, page, convert = !runs](std::size_t at, std::size_t end) {
            const QByteArray piece = QByteArray::fromRawData(whole.data() + at, static_cast<qsizetype>(end - at));
            return convert ? boxtext::storable(piece, page) : piece;
        };
        const std::launch storing = big ? std::launch::async : std::launch::deferred;
        std::future<QByteArray> ahead = std::async(storing, store, 0, pieceEnd(0));
        for (std::size_t at = 0; at < whole.size();) {
            const std::size_t end = pieceEnd(at);
            const QByteArray stored = ahead.get();
            if (end < whole.size())
                ahead = std::async(storing, store, end, pieceEnd(end));
            // Each piece after the first starts a line, which the model of
            // the text would give the page of the line it pushes on: it is
            // in the page it was stored in, as the whole text in one edit.
            if (runs)
                shown_.pastingLines(runs->next(end - at));
            else if (at > 0)
                shown_.pastingLines({{static_cast<std::size_t>(stored.size()), page}});
            call_(Sci::SCI_ADDTEXT, stored.size(), stored.constData());
            call_.throwOnFailure();
            changed = true;
            at = end;
            if (edit)
                edit->work().step(static_cast<double>(at) / static_cast<double>(whole.size()));
        }
    } catch (...) {
        shown_.pasted();
        call_(Sci::SCI_ENDUNDOACTION);
        call_(Sci::SCI_SETSTATUS, Sci::SC_STATUS_OK);
        // What went in is taken out again, and what it replaced put back,
        // with nothing left to redo: as if the paste had never begun.
        if (changed) {
            call_(Sci::SCI_UNDO);
            call_(Sci::SCI_DROPREDO);
        }
        call_(Sci::SCI_SETSEL, anchor, caret);
        throw;
    }
    shown_.pasted();
    call_(Sci::SCI_ENDUNDOACTION);
}

std::size_t BoxDocument::lengthAfterInsert(const QByteArray& text) const
{
    return static_cast<std::size_t>(call_(Sci::SCI_GETLENGTH) - call_(Sci::SCI_GETSELECTIONEND)
                                    + call_(Sci::SCI_GETSELECTIONSTART) + text.size());
}
