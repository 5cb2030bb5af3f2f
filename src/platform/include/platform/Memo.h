// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The result box: an editable multi-line box that holds a list's bytes, shown
// as letters of the list's code page. Whatever bytes are put in come out
// unchanged; an edit changes only what the user selected or typed. It looks
// and behaves like a plain multi-line edit: no margins, no scroll bars, word
// wrap (on only where some line may be wider than the box, see
// platform/WrapWhenNeeded.h), Enter inserts CR LF, pasted line ends become
// CR LF, Tab and Shift+Tab move the focus.

#include "platform/EditorCalls.h"

#include <velquor/CodePage.h>
#include <velquor/Reading.h>
#include <velquor/ShownText.h>
#include <velquor/Transcode.h>

#include <Qsci/qsciscintilla.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class WrapWhenNeeded;

class TMemo : public QsciScintilla {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);

    // Told how far a long fill has come (done of total bytes of text); throws
    // velquor::Cancelled to stop the fill.
    using FillProgress = std::function<void(std::size_t done, std::size_t total)>;

    // Replaces the whole content with bytes (which hold no NUL) in the given
    // code page. Throws std::bad_alloc, leaving the box empty, when they do
    // not fit in memory. A fill that progress stops leaves the box empty and
    // throws on what progress threw.
    void SetBytes(std::string_view bytes, velquor::CodePage page = velquor::CodePage::Utf8,
                  const FillProgress& progress = {});
    // The same for bytes in consecutive parts, each ending at a line end.
    void SetBytes(std::span<const std::string_view> parts, velquor::CodePage page, const FillProgress& progress = {});
    // The same for a list read line by line (velquor/MixedLines.h): UTF-8
    // lines, and each other line in the page its letters read best in,
    // legacyPage deciding in doubt. Text typed into a line is stored in that
    // line's page. Bytes that hold no legacy line fill a plain UTF-8 box.
    void SetBytesByLine(std::span<const std::string_view> parts, velquor::CodePage legacyPage,
                        const FillProgress& progress = {});
    // The same in either reading: line by line, or all in one code page.
    void SetBytes(std::span<const std::string_view> parts, velquor::Reading reading, const FillProgress& progress = {});
    // The whole content as bytes of the box's code page; a view of the box
    // where it needs no conversion, valid until the box next changes.
    velquor::ConvertedBytes Bytes();
    // The same bytes handed to sink in pieces, with no copy of the whole box.
    void WriteBytes(const velquor::PieceSink& sink);
    // The same, made ready here to run on another thread while the box's
    // thread goes on (a long save), each piece told with the bytes of the
    // text it was made from; with the size of the text it works through.
    // Until the writer's last copy is gone (on the box's thread), the box's
    // text is read-only, and a fill that replaces it leaves the old text to
    // the writer.
    std::function<void(const velquor::TextPieceSink&)> BytesWriter(std::size_t& textSize);
    void Clear();

    // The box's code page; read line by line, that of the lines that are not UTF-8.
    velquor::CodePage codePage() const { return shown_.reading().codePage; }
    bool readByLine() const { return shown_.reading().byLine; }
    // Shows the same bytes as letters of another code page, or line by line;
    // as long work, which Esc stops, leaving the box as it was (then it
    // throws velquor::Cancelled). Without memory for the new reading, the box
    // is left as it was too, and std::bad_alloc thrown.
    void SetCodePage(velquor::CodePage page, bool byLine = false);

public slots:
    // The menu's commands, each one run to its end or to the error box.
    void copy() override;
    void cut() override;
    void paste() override;

signals:
    // The user chose a code page in the box's menu, or the reading line by line.
    void CodePageChosen(velquor::CodePage page, bool byLine = false);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    // Copies carry the box's exact text for boxes and plain text for others.
    QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override;
    void dropEvent(QDropEvent* event) override;
    QByteArray fromMimeData(const QMimeData* source, bool& rectangular) const override;

private:
    // Starts a new document read as reading, and hands feed the model's
    // appender and put, which puts in a piece of text the appender made,
    // each ending at a line end, in order.
    // Throws what feed throws, or std::bad_alloc, with the new document
    // part-filled: the caller decides what the box shows then.
    using FillFeed = std::function<void(velquor::ShownText::Appender& appender, const velquor::PieceSink& put)>;
    void fill(const FillFeed& feed, velquor::Reading reading);
    // The code page typed text is stored in: the box's, or, read line by
    // line, that of the line it goes into.
    velquor::CodePage typingPage() const;
    velquor::TextPlace placeOf(Sci_Position position) const;
    // Tells the model of the box's text an edit the editor has made.
    void noteEdit(Sci_Position position, int type, Sci_Position length) noexcept;
    void applyWindowFont();
    // Starts an empty document.
    void startDocument();
    // Room in the document for capacity bytes of text and lines lines.
    void makeRoom(std::size_t capacity, std::size_t lines);
    void reportEditsToScreenReaders();
    // Settings the editor keeps with its document, not with the widget.
    void applyDocumentSettings();
    void wrapWords();
    // Typed or pasted UTF-8 text from outside as the box stores it where it
    // goes in (boxtext::fromOutside, then boxtext::storable).
    QByteArray typable(const QByteArray& utf8) const;
    // Copies a plain selection to the clipboard; false when it is the
    // editor's to copy.
    bool copyBoxText();
    // The pages a box's own copy, own, carries in source, when it is to keep
    // them put in at at: whole lines at a line's start, in a box read line
    // by line.
    std::optional<std::vector<velquor::PageRun>> linesAsCopied(const QMimeData& source, const QByteArray& own,
                                                               Sci_Position at) const;
    // Pastes a box's own copy, when the clipboard holds one a plain paste
    // can take; false when it is the editor's to paste.
    bool pasteBoxText();
    // The box's length once text has replaced the selection.
    std::size_t lengthAfterInsert(const QByteArray& text) const;
    // Takes out the private character whose three marks stand before (or
    // after) the caret; false when there is none.
    bool eraseWholeCharacter(bool before);
    // Throws std::bad_alloc unless the memory to put text in over the
    // selection can be had, with copiesHeld more copies of it held meanwhile.
    void checkRoomToInsert(const QByteArray& text, int copiesHeld) const;
    // Throws std::bad_alloc when the editor has failed to allocate since it
    // was last asked.
    void throwOnEditorFailure();
    std::string_view displayed();
    // Keeps the box's text where it is, without a copy, until the handle's
    // last copy is gone: a fill gives the box a new text instead of freeing
    // this one, and the text is read-only meanwhile, so that the editor
    // refuses every edit that would move it. (QsciScintilla's own append,
    // insert and setText lift a read-only state for their edit: the box
    // never calls them.)
    std::shared_ptr<void> holdText();

    // First: the box's events call the editor while the other members are made.
    EditorCalls call_;
    // The box's reading, the pages of its text's stretches, and the way back
    // to the list's bytes: the one place they are kept.
    velquor::ShownText shown_;
    // A child of the box, made in its body: first, so that it is null
    // before, for the events the box handles while its members are made.
    WrapWhenNeeded* wrapWhenNeeded_ = nullptr;
    int textHolds_ = 0;          // of its texts, by holdText
    bool filling_ = false;       // a fill puts its text in: no edit to follow
    bool droppedLines_ = false;  // a drop of lines that keep their pages
};
