// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The result box's document: its text, held by the editor, and the pages of
// the text's stretches (velquor::ShownText), kept in step. It fills the text
// from a list's bytes, switches the code page it is read in, writes it back
// as the list's bytes, holds it for a writer on another thread, follows each
// edit the editor has made, and tells what room an edit needs. What the
// user does to the box (keys, the clipboard, the menu) is the view's, TMemo.

#include "platform/EditorCalls.h"

#include <velquor/CodePage.h>
#include <velquor/PagedStretches.h>
#include <velquor/Reading.h>
#include <velquor/ShownText.h>
#include <velquor/Transcode.h>

#include <QByteArray>
#include <QMetaObject>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class QsciScintilla;
class EditAsLongWork;
class WrapWhenNeeded;

class BoxDocument {
public:
    // The document of editor, which wrap watches while wrap is off; both
    // outlive it. Starts an empty text.
    BoxDocument(QsciScintilla& editor, WrapWhenNeeded& wrap);
    ~BoxDocument();
    BoxDocument(const BoxDocument&) = delete;
    BoxDocument& operator=(const BoxDocument&) = delete;

    // Told how far a long fill has come (done of total bytes of text); throws
    // velquor::Cancelled to stop the fill.
    using FillProgress = std::function<void(std::size_t done, std::size_t total)>;
    // Replaces the whole text with bytes in consecutive parts (each ending at
    // a line end, holding no NUL) read as reading. Throws std::bad_alloc,
    // leaving the box empty, when they do not fit in memory. A fill that
    // progress stops leaves the box empty and throws on what progress threw.
    void SetBytes(std::span<const std::string_view> parts, velquor::Reading reading, const FillProgress& progress);
    // Shows the same bytes in another reading, as long work over the box,
    // which Esc stops; stopped, or without memory for the new reading, the
    // box is left as it was, and velquor::Cancelled or std::bad_alloc thrown.
    void SetCodePage(velquor::CodePage page, bool byLine);

    // The whole text as the list's bytes; a view of the text where it needs
    // no conversion, valid until the text next changes.
    velquor::ConvertedBytes Bytes();
    // The same bytes handed to sink in pieces, with no copy of the whole.
    void WriteBytes(const velquor::PieceSink& sink);
    // The same, made ready here to run on another thread while the box's
    // thread goes on, with the size of the text it works through. Until the
    // writer's last copy is gone (on the box's thread), the text is
    // read-only, and a fill that replaces it leaves the old text to the writer.
    std::function<void(const velquor::TextPieceSink&)> BytesWriter(std::size_t& textSize);

    const velquor::Reading& reading() const { return shown_.reading(); }
    velquor::CodePage codePage() const { return shown_.reading().codePage; }
    bool readByLine() const { return shown_.reading().byLine; }
    // Read line by line, the legacy pages the text holds; the one shown last.
    std::vector<velquor::CodePage> legacyPages() const { return shown_.legacyPages(); }
    velquor::CodePage lastLegacyPage() const { return shown_.lastLegacyPage(); }
    // The legacy pages the text would be shown in, read line by line with
    // prior deciding in doubt (velquor::ShownText::pagesByLine).
    std::vector<velquor::CodePage> pagesByLine(velquor::CodePage prior)
    {
        return shown_.pagesByLine(displayed(), prior);
    }

    // The code page typed text is stored in: the box's, or, read line by
    // line, that of the line the selection starts in.
    velquor::CodePage typingPage() const;
    velquor::TextPlace placeOf(Sci_Position position) const;
    // Typed or pasted UTF-8 text from outside as the box stores it where it
    // goes in (boxtext::fromOutside, then boxtext::storable).
    QByteArray typable(const QByteArray& utf8) const;
    // The pages of length bytes of text from position on, and whole lines
    // about to be put in with their own (velquor::ShownText::pastingLines).
    std::vector<velquor::PageRun> runsIn(std::size_t position, std::size_t length) const
    {
        return shown_.runsIn(position, length);
    }
    void pastingLines(std::vector<velquor::PageRun> runs) { shown_.pastingLines(std::move(runs)); }
    void pasted() { shown_.pasted(); }

    // Puts text in over the selection, as the user's one edit: pages, when
    // given, are those of text's whole lines, put in at a line's start
    // (velquor::ShownText::pastingLines); else text goes in as typed text
    // does, stored in the typing page (boxtext::storable). A big text goes
    // in piece by piece between its lines, as long work over the box, which
    // Esc stops; stopped, or without memory, the box and its undo are left
    // as they were, and velquor::Cancelled or std::bad_alloc thrown.
    void replaceSelection(const QByteArray& text, std::optional<std::vector<velquor::PageRun>> pages);

    // An undo or redo the engine stopped halfway (for memory) ends its long
    // work here, once the editor has returned from it; one that got to its
    // end has ended it already.
    void undoEnded() noexcept;

    // Throws std::bad_alloc unless the memory to put text in over the
    // selection can be had, with copiesHeld more copies of it held meanwhile.
    void checkRoomToInsert(const QByteArray& text, int copiesHeld) const;
    // The text's length once text has replaced the selection.
    std::size_t lengthAfterInsert(const QByteArray& text) const;

    // Word wrap on, for good: some line may be wider than the box.
    void wrapWords();

private:
    // Starts a new document read as reading, and hands feed the model's
    // appender and put, which puts in a piece of text the appender made,
    // each ending at a line end, in order.
    // Throws what feed throws, or std::bad_alloc, with the new document
    // part-filled: the caller decides what the box shows then.
    using FillFeed = std::function<void(velquor::ShownText::Appender& appender, const velquor::PieceSink& put)>;
    void fill(const FillFeed& feed, velquor::Reading reading);
    // Tells the model of the text an edit the editor has made.
    void noteEdit(Sci_Position position, int type, Sci_Position length) noexcept;
    // Starts an empty document.
    void startDocument();
    // Room in the document for capacity bytes of text and lines lines.
    void makeRoom(std::size_t capacity, std::size_t lines);
    void reportEditsToScreenReaders();
    // Settings the editor keeps with its document, not with the widget.
    void applyDocumentSettings();
    std::string_view displayed();
    // Keeps the text where it is, without a copy, until the handle's last
    // copy is gone: a fill gives the box a new text instead of freeing this
    // one, and the text is read-only meanwhile, so that the editor refuses
    // every edit that would move it. (QsciScintilla's own append, insert
    // and setText lift a read-only state for their edit: the box never
    // calls them.)
    std::shared_ptr<void> holdText();

    // The engine's word of each step of an undo or redo of several.
    static void undoStepDone(const void* document, int done, int steps) noexcept;
    void showUndoProgress(int done, int steps) noexcept;

    QsciScintilla& editor_;
    EditorCalls call_;
    WrapWhenNeeded& wrap_;
    // The reading, the pages of the text's stretches, and the way back to
    // the list's bytes: the one place they are kept.
    velquor::ShownText shown_;
    int textHolds_ = 0;     // of its texts, by holdText
    bool filling_ = false;  // a fill puts its text in: no edit to follow
    QMetaObject::Connection edits_;
    // The big edit under way (a paste, its undo or redo), if any; an undo's
    // own, from its first step to its last.
    EditAsLongWork* bigEdit_ = nullptr;
    std::unique_ptr<EditAsLongWork> undoWork_;
    bool stepping_ = false;  // an undo's step lets the window's events through
};
