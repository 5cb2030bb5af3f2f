// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The result box: an editable multi-line box that holds a list's bytes, shown
// as letters of the list's code page. Whatever bytes are put in come out
// unchanged; an edit changes only what the user selected or typed. It looks
// and behaves like a plain multi-line edit: no margins, no scroll bars, word
// wrap (on only where some line may be wider than the box, see
// platform/WrapWhenNeeded.h), Enter inserts CR LF, pasted line ends become
// CR LF, Tab and Shift+Tab move the focus.
//
// This is the box's view: what the user does to it (keys, input methods,
// the clipboard and drops, its menu, painting the byte marks). Its text and
// the text's pages are its document's (platform/BoxDocument.h).

#include "platform/EditorCalls.h"

#include <velquor/CodePage.h>
#include <velquor/PagedStretches.h>
#include <velquor/PieceSink.h>
#include <velquor/Reading.h>
#include <velquor/Transcode.h>

#include <Qsci/qsciscintilla.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class BoxDocument;
class WrapWhenNeeded;

class TMemo : public QsciScintilla {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);
    ~TMemo() override;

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
    velquor::CodePage codePage() const;
    bool readByLine() const;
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
    void undo() override;
    void redo() override;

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
    void applyWindowFont();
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
    // Takes out the private character whose three marks stand before (or
    // after) the caret; false when there is none.
    bool eraseWholeCharacter(bool before);

    // First: the box's events call the editor while the other members are made.
    EditorCalls call_;
    // Made in the box's body, null before, for the events the box handles
    // while its members are made: a child of the box, which the document
    // tells of its fills, and the box's text with the pages of its
    // stretches, the one place they are kept.
    WrapWhenNeeded* wrapWhenNeeded_ = nullptr;
    std::unique_ptr<BoxDocument> document_;
    std::optional<Sci_Position> dropPosition_;  // where a drop under way puts its text
};
