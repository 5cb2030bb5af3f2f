// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Memo.h"

#include "platform/Application.h"
#include "platform/BoxText.h"
#include "platform/ByteMarks.h"
#include "platform/EditorAccessibility.h"
#include "platform/EditorIdleWork.h"
#include "platform/EditorMemory.h"
#include "platform/LongWork.h"
#include "platform/WrapWhenNeeded.h"

#include <velquor/Cancelled.h>
#include <velquor/Errors.h>
#include <velquor/LineEnd.h>
#include <velquor/LineSplit.h>
#include <velquor/MixedLines.h>
#include <velquor/ShownText.h>

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

// The key a command is bound to. A Russian layout may report its letter
// instead of the Latin key it shares (Ctrl+Я for Ctrl+Z); the editor's
// commands know the Latin keys only.
int latinCommandKey(const QKeyEvent& event)
{
    static const QString russian = QStringLiteral("ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ");
    static const char latin[] = "QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,.`";
    static_assert(sizeof latin - 1 == 33);
    const int key = event.key();
    const qsizetype at = key > 0xFF && key <= 0xFFFF ? russian.indexOf(QChar(key).toUpper()) : -1;
    return at < 0 ? key : QChar::fromLatin1(latin[at]).toUpper().unicode();
}

enum class ClipboardKey { none, copy, cut, paste };

// The editor's keys for the clipboard, on any layout.
ClipboardKey clipboardKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const int key = event.key();
    if (modifiers == Qt::ShiftModifier)
        return key == Qt::Key_Insert   ? ClipboardKey::paste
               : key == Qt::Key_Delete ? ClipboardKey::cut
                                       : ClipboardKey::none;
    if (modifiers != Qt::ControlModifier)
        return ClipboardKey::none;
    switch (latinCommandKey(event)) {
    case Qt::Key_C:
    case Qt::Key_Insert: return ClipboardKey::copy;
    case Qt::Key_X: return ClipboardKey::cut;
    case Qt::Key_V: return ClipboardKey::paste;
    default: return ClipboardKey::none;
    }
}

}  // namespace

TMemo::TMemo(QWidget* parent) : QsciScintilla(parent), call_(*this)
{
    connect(this, &QsciScintillaBase::SCN_TEXTEDITED, this,
            [this](qintptr position, int type, qintptr length) { noteEdit(position, type, length); });
    wrapWhenNeeded_ = new WrapWhenNeeded(*this);
    // Told from a timer, a resize or a zoom as well as from a key: a failure
    // is shown once that event is over, never let into Qt's event loop.
    connect(wrapWhenNeeded_, &WrapWhenNeeded::wrapNeeded, this, [this] {
        try {
            wrapWords();
            call_(SCI_SCROLLCARET);
            throwOnEditorFailure();
        } catch (...) {
            TApplication::reportLater(std::current_exception());
        }
    });
    EditorIdleWork::install();
    EditorAccessibility::install();
    startDocument();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    call_(SCI_SETHSCROLLBAR, 0);
    call_(SCI_SETVSCROLLBAR, 0);
    for (int margin = 0; margin < 5; ++margin)
        setMarginWidth(margin, 0);
    call_(SCI_SETMARGINLEFT, 0, 1);
    call_(SCI_SETMARGINRIGHT, 0, 1);
    setCaretLineVisible(false);
    // With wrap off a line that fits must never scroll the box sideways: the
    // view moves only for a caret that would leave it, and only as far as it must.
    call_(SCI_SETXCARETPOLICY, CARET_EVEN, 0);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // The editor gives itself a font of its own; take the window's again, as
    // every other control does, and follow it when it changes.
    QWidget::setFont(QFont());
    applyWindowFont();
}

void TMemo::applyWindowFont()
{
    // The editor sizes its fonts in points; a font given in pixels would fall
    // back to the editor's default size.
    QFont styleFont = font();
    if (styleFont.pixelSize() > 0)
        styleFont.setPointSizeF(styleFont.pixelSize() * 72.0 / logicalDpiY());
    QsciScintilla::setFont(styleFont);
    setColor(Qt::black);
    setPaper(Qt::white);
    call_(SCI_STYLECLEARALL);
    wrapWhenNeeded_->checkLayout();
}

void TMemo::applyDocumentSettings()
{
    setUtf8(true);
    bytemarks::name(*this, codePage());
    setEolMode(EolWindows);
    call_(SCI_SETPASTECONVERTENDINGS, 1);
    call_(SCI_SETUNDOCOLLECTION, 1);
    wrapWords();
}

void TMemo::wrapWords()
{
    wrapWhenNeeded_->stopWatching();
    setWrapMode(WrapWord);
    // The wrapper would keep every line it ever laid out, in a table with a
    // place for each line of the box (600 MB for 79 million lines) that
    // every edit walks through; the lines on screen are all it needs to keep.
    call_(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);
}

void TMemo::startDocument()
{
    // Positions past 2 GB need the editor's large-document form; a result
    // box never needs style bytes, which would cost a byte per character.
    void* const document = call_.createDocument(0, SC_DOCUMENTOPTION_TEXT_LARGE | SC_DOCUMENTOPTION_STYLES_NONE);
    if (!document)
        throw std::bad_alloc();
    call_.setDocument(document);
    call_.release(document);
    applyDocumentSettings();
}

void TMemo::makeRoom(std::size_t capacity, std::size_t lines)
{
    // Two bytes to spare: the editor hands out its text (to save it) only
    // with more than one byte of room after it, and would otherwise copy the
    // whole text into a bigger block first. And room for what the user types
    // next: else the first key grows the whole text into a fresh block, which
    // in a box of 300 MB held the window for seconds.
    constexpr std::size_t roomToType = std::size_t(1) << 20;
    if (capacity > 0)
        call_(SCI_ALLOCATE, capacity + 2 + std::min(capacity / 16, roomToType));
    // Else the editor grows its index of line starts a sixth to a third at a
    // time, each time into a fresh block that the whole is copied into.
    if (lines > 1)
        call_(SCI_ALLOCATELINES, lines);
    throwOnEditorFailure();
}

void TMemo::SetBytes(std::string_view bytes, velquor::CodePage page, const FillProgress& progress)
{
    const std::string_view parts[] = {bytes};
    SetBytes(parts, page, progress);
}

void TMemo::SetBytes(std::span<const std::string_view> parts, velquor::CodePage page, const FillProgress& progress)
{
    SetBytes(parts, velquor::Reading{page, false}, progress);
}

void TMemo::SetBytesByLine(std::span<const std::string_view> parts, velquor::CodePage legacyPage,
                           const FillProgress& progress)
{
    SetBytes(parts, velquor::Reading{legacyPage, true}, progress);
}

namespace {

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

}  // namespace

void TMemo::SetBytes(std::span<const std::string_view> parts, velquor::Reading reading, const FillProgress& progress)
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
        for (const std::string_view part : parts) {
            capacity += velquor::shownSizeHint(part, reading);
            lines += velquor::countLineEnds(part);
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
        call_(SCI_SETSTATUS, SC_STATUS_OK);
        shown_.start(reading);
        shown_.filled();
        startDocument();
        reportEditsToScreenReaders();
        rethrowFillFailure(failure);
    }
}

void TMemo::fill(const FillFeed& feed, velquor::Reading reading)
{
    shown_.start(reading);  // first: a new document names its marks for its code page
    startDocument();
    // The editor library tells every insertion to screen readers by
    // converting the inserted text whole and counting the characters
    // before it from the start: quadratic over the pieces, and its
    // counts break past 2 GB. Nobody needs to hear the fill.
    call_(SCI_SETMODEVENTMASK, 0);
    // Wrapping while the text goes in costs far more than wrapping it
    // once afterwards, and a pick is not something to undo keystroke-wise.
    setWrapMode(WrapNone);
    // The editor takes wrap off for its lines when it next moves the
    // caret or paints: at once, while there are none to go through.
    call_(SCI_GOTOPOS, 0);
    wrapWhenNeeded_->startFill();
    call_(SCI_SETUNDOCOLLECTION, 0);
    throwOnEditorFailure();
    // Each piece is converted just before it goes in (by workers, while the
    // one before it goes in, where the pieces are known): no copy of the whole.
    velquor::ShownText::Appender appender(shown_);
    filling_ = true;
    const auto filled = qScopeGuard([this] { filling_ = false; });
    feed(appender, [&](std::string_view text) {
        call_(SCI_APPENDTEXT, text.size(), text.data());
        wrapWhenNeeded_->noteFilled(text);
        throwOnEditorFailure();
    });
    shown_.filled();
    call_(SCI_EMPTYUNDOBUFFER);
    call_(SCI_SETUNDOCOLLECTION, 1);
    call_(SCI_GOTOPOS, 0);
    if (wrapWhenNeeded_->finishFill())
        wrapWords();
    reportEditsToScreenReaders();
    EditorIdleWork::noteUse();
}

void TMemo::reportEditsToScreenReaders()
{
    // Each reported edit costs a count of every character before it: in a
    // big box that would hold up every keystroke, so there only the caret
    // and the selection are reported.
    constexpr std::intptr_t bigText = std::intptr_t(16) << 20;
    const bool big = call_(SCI_GETLENGTH) > bigText;
    const long all = SC_MODEVENTMASKALL;
    const long textEdits = SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT | SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE;
    // An edit's kind is told by its flags, which alone would let every edit through.
    const long performed = SC_PERFORMED_USER | SC_PERFORMED_UNDO | SC_PERFORMED_REDO | SC_MULTISTEPUNDOREDO
                           | SC_LASTSTEPINUNDOREDO | SC_MULTILINEUNDOREDO | SC_STARTACTION;
    // The model of the text and the wrap's watch follow every edit whatever
    // the mask (SCN_TEXTEDITED).
    call_(SCI_SETMODEVENTMASK, big ? all & ~textEdits & ~performed : all);
}

std::string_view TMemo::displayed()
{
    const auto length = static_cast<std::size_t>(call_(SCI_GETLENGTH));
    const char* const data = call_.characterPointer();
    return {data, length};
}

velquor::ConvertedBytes TMemo::Bytes() { return shown_.bytes(displayed()); }

void TMemo::WriteBytes(const velquor::PieceSink& sink) { shown_.writeBytes(displayed(), sink); }

std::function<void(const velquor::TextPieceSink&)> TMemo::BytesWriter(std::size_t& textSize)
{
    const std::string_view text = displayed();
    textSize = text.size();
    return [write = shown_.writer(text), held = holdText()](const velquor::TextPieceSink& sink) { write(sink); };
}

std::shared_ptr<void> TMemo::holdText()
{
    void* const document = call_.document();
    call_.addReference(document);
    call_(SCI_SETREADONLY, 1);
    ++textHolds_;
    // Let go on the box's thread, where the last copy of the writer dies.
    return std::shared_ptr<void>(document, [box = QPointer<TMemo>(this)](void* document) {
        if (!box)
            return;  // the box's editor went first: the document goes with the process
        if (--box->textHolds_ == 0 && box->call_.document() == document)
            box->call_(SCI_SETREADONLY, 0);
        box->call_.release(document);
    });
}

void TMemo::Clear() { SetBytes(std::string_view(), codePage()); }

void TMemo::SetCodePage(velquor::CodePage page, bool byLine)
{
    const velquor::Reading reading{page, byLine};
    if (reading == shown_.reading())
        return;
    LongWork work(window(), this);
    // The new reading goes into a new document while the old one is kept
    // whole, held by the writer that reads it: a switch that is stopped or
    // fails gives the old document back, with its undo, caret and view,
    // whatever memory is left.
    std::size_t textSize = 0;
    const auto write = BytesWriter(textSize);
    void* const oldDocument = call_.document();
    const Sci_Position caret = call_(SCI_GETCURRENTPOS);
    const Sci_Position anchor = call_(SCI_GETANCHOR);
    // The view's top as a line of the text: with wrap on, lines on screen
    // are counted anew as the editor lays them out.
    const Sci_Position firstShown = call_(SCI_DOCLINEFROMVISIBLE, call_(SCI_GETFIRSTVISIBLELINE));
    const Sci_Position caretLine = call_(SCI_LINEFROMPOSITION, caret);
    const Sci_Position lines = call_(SCI_GETLINECOUNT);  // the new reading's too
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
            const double rate = static_cast<double>(call_(SCI_GETLENGTH)) / static_cast<double>(done);
            call_(SCI_ALLOCATE, static_cast<std::size_t>(rate * static_cast<double>(textSize) * 1.01) + 2);
            call_(SCI_ALLOCATELINES, lines);
            // A growth that failed leaves the new document unusable, which
            // only the next piece would tell.
            throwOnEditorFailure();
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
                    put(appender.text(piece, static_cast<std::size_t>(call_(SCI_GETLENGTH))));
                });
            },
            reading);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        call_(SCI_SETSTATUS, SC_STATUS_OK);
        // Given a document with wrap on, the editor would lay out every line
        // of it at once; whether the old text needs wrap is told below.
        setWrapMode(WrapNone);
        call_.setDocument(oldDocument);
        shown_.restore(std::move(kept));
        applyDocumentSettings();
        setWrapMode(WrapNone);
        wrapWhenNeeded_->startFill();
        wrapWhenNeeded_->noteFilled(displayed());
        if (wrapWhenNeeded_->finishFill())
            wrapWords();
        call_(SCI_SETSEL, anchor, caret);
        call_(SCI_SETFIRSTVISIBLELINE, call_(SCI_VISIBLEFROMDOCLINE, firstShown));
        reportEditsToScreenReaders();
        call_(SCI_SETSTATUS, SC_STATUS_OK);
        rethrowFillFailure(failure);
    }
    // The same lines in the new reading: the caret stays on its line.
    if (caretLine > 0)
        call_(SCI_GOTOLINE, caretLine);
}

velquor::CodePage TMemo::typingPage() const { return shown_.typingPage(placeOf(call_(SCI_GETSELECTIONSTART))); }

velquor::TextPlace TMemo::placeOf(Sci_Position position) const
{
    const Sci_Position lineStart = call_(SCI_POSITIONFROMLINE, call_(SCI_LINEFROMPOSITION, position));
    return {static_cast<std::size_t>(position), static_cast<std::size_t>(lineStart),
            static_cast<std::size_t>(call_(SCI_GETLENGTH))};
}

void TMemo::noteEdit(Sci_Position position, int type, Sci_Position length) noexcept
{
    // A fill marks the stretches of what it puts in itself.
    if (filling_)
        return;
    const bool insert = type & SC_MOD_INSERTTEXT;
    const velquor::EditSource source = type & SC_PERFORMED_USER   ? velquor::EditSource::user
                                       : type & SC_PERFORMED_UNDO ? velquor::EditSource::undo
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

QByteArray TMemo::typable(const QByteArray& utf8) const
{
    const velquor::CodePage page = typingPage();
    return boxtext::storable(boxtext::fromOutside(utf8, page), page);
}

void TMemo::keyPressEvent(QKeyEvent* event)
{
    // Shift+F10 is the keyboard's other road to the menu, beside the Menu key.
    if (event->key() == Qt::Key_F10 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos(), event->modifiers());
        contextMenuEvent(&menu);
        return;
    }
    // The keys do what the menu's commands do.
    switch (clipboardKey(*event)) {
    case ClipboardKey::copy: copy(); return event->accept();
    case ClipboardKey::cut: cut(); return event->accept();
    case ClipboardKey::paste: paste(); return event->accept();
    case ClipboardKey::none: break;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        && eraseWholeCharacter(event->key() == Qt::Key_Backspace)) {
        event->accept();
        return;
    }
    // With Ctrl held a key is a command, never a character: the desktop
    // hands Ctrl+comma its comma, and a Russian layout its letter.
    if (event->modifiers() & Qt::ControlModifier) {
        QKeyEvent command(event->type(), latinCommandKey(*event), event->modifiers(), QString(), event->isAutoRepeat(),
                          static_cast<quint16>(event->count()));
        QsciScintilla::keyPressEvent(&command);
        event->setAccepted(command.isAccepted());
        return;
    }
    const QByteArray typed = event->text().toUtf8();
    const QByteArray bytes = typable(typed);
    const bool converted = bytes != typed;
    const QString text = converted ? QString::fromUtf8(bytes) : event->text();
    // The editor types a key's text only when its first UTF-16 unit is
    // printable, and drops it otherwise: a character past U+FFFF (two
    // units, the first never printable) and the marks standing for a typed
    // character's own bytes go in as a paste would, one edit. Anything
    // else unprintable is a key of the editor's (Enter, Backspace).
    if (!text.isEmpty() && !text.front().isPrint() && (converted || text.front().isHighSurrogate())) {
        call_(SCI_REPLACESEL, 0, bytes.constData());
        event->accept();
        return;
    }
    if (!converted)
        return QsciScintilla::keyPressEvent(event);
    QKeyEvent replaced(event->type(), event->key(), event->modifiers(), text, event->isAutoRepeat(),
                       static_cast<quint16>(event->count()));
    QsciScintilla::keyPressEvent(&replaced);
    event->setAccepted(replaced.isAccepted());
}

bool TMemo::eraseWholeCharacter(bool before)
{
    // A private character (U+F780..U+F7FF) of a UTF-8 line is shown as the
    // marks of its three bytes, typed or read from the list alike: the
    // marks are what the box shows stray bytes with, and a box that showed
    // it as one character would save that character as one stray byte. It
    // is still one character of the file, and one key takes it out whole,
    // so that no edit leaves a byte of it behind as a stray byte.
    if (typingPage() != velquor::CodePage::Utf8 || call_(SCI_GETSELECTIONEMPTY) == 0 || call_(SCI_GETSELECTIONS) != 1)
        return false;
    const Sci_Position caret = call_(SCI_GETCURRENTPOS);
    const Sci_Position length = call_(SCI_GETLENGTH);
    constexpr Sci_Position span = 9;
    const Sci_Position from = before ? std::max<Sci_Position>(0, caret - span) : caret;
    const Sci_Position to = before ? caret : std::min(length, caret + span);
    if (to - from != span)
        return false;
    const char* const text = call_.rangePointer(from, span);
    if (boxtext::wholeCharacterAt(text, text + span) != span)
        return false;
    call_(SCI_DELETERANGE, from, span);
    return true;
}

bool TMemo::pasteBoxText()
{
    // A box's own text, which may be the whole of a box of hundreds of
    // megabytes, goes in as it is: the editor's own paste would copy it
    // twice more on the way, to convert line ends it already has right.
    if (isReadOnly() || call_(SCI_GETSELECTIONS) != 1 || call_(SCI_SELECTIONISRECTANGLE) != 0)
        return false;
    const QMimeData* source = QApplication::clipboard()->mimeData();
    if (!source || boxtext::isRectangular(*source))
        return false;
    std::optional<QByteArray> own = boxtext::boxTextOf(*source);
    if (!own)
        return false;
    std::optional<std::vector<velquor::PageRun>> pages = linesAsCopied(*source, *own, call_(SCI_GETSELECTIONSTART));
    // Converted whole, and room made for it, before the box changes: a
    // failure here leaves it as it was.
    const QByteArray text = pages ? *own : boxtext::storable(*own, typingPage());
    own.reset();
    checkRoomToInsert(text, 0);
    call_(SCI_ALLOCATE, lengthAfterInsert(text) + 2);
    throwOnEditorFailure();
    call_(SCI_BEGINUNDOACTION);
    call_(SCI_REPLACESEL, 0, "");
    if (pages)
        shown_.pastingLines(std::move(*pages));
    call_(SCI_ADDTEXT, text.size(), text.constData());
    shown_.pasted();
    call_(SCI_ENDUNDOACTION);
    call_(SCI_SCROLLCARET);
    return true;
}

void TMemo::checkRoomToInsert(const QByteArray& text, int copiesHeld) const
{
    // The editor grows its text and its line index in a way that leaves
    // them broken when memory runs out halfway (a block's size is counted
    // before the block is had), and its undo keeps a copy of what an edit
    // puts in and takes out. What putting text in over the selection needs
    // is therefore had and given back first, beside the copies of it held
    // meanwhile: when it cannot be had, nothing has changed yet.
    const auto size = static_cast<std::size_t>(text.size());
    const auto selected = static_cast<std::size_t>(call_(SCI_GETSELECTIONEND) - call_(SCI_GETSELECTIONSTART));
    const std::size_t lines = static_cast<std::size_t>(call_(SCI_GETLINECOUNT))
                              + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    // The index holds a position a line and grows by up to a third at once.
    const std::size_t index = lines * sizeof(std::ptrdiff_t) * 4 / 3;
    EditorMemory::checkRoomFor(lengthAfterInsert(text) + 2 + index + selected + size * (1 + copiesHeld));
}

std::size_t TMemo::lengthAfterInsert(const QByteArray& text) const
{
    return static_cast<std::size_t>(call_(SCI_GETLENGTH) - call_(SCI_GETSELECTIONEND) + call_(SCI_GETSELECTIONSTART)
                                    + text.size());
}

bool TMemo::copyBoxText()
{
    // The selection goes to the clipboard as it is: the editor's own copy
    // would copy it twice on the way, three times a box's size at once for
    // a copy of a whole big box.
    if (call_(SCI_GETSELECTIONS) != 1 || call_(SCI_SELECTIONISRECTANGLE) != 0 || call_(SCI_GETSELECTIONEMPTY) != 0)
        return false;
    const Sci_Position from = call_(SCI_GETSELECTIONSTART);
    const Sci_Position length = call_(SCI_GETSELECTIONEND) - from;
    QApplication::clipboard()->setMimeData(
        toMimeData(QByteArray(call_.rangePointer(from, length), static_cast<qsizetype>(length)), false));
    return true;
}

// The menu's commands: the editor keeps its failures to itself, to be
// shown here.
void TMemo::paste()
{
    TApplication::runCommand([this] {
        if (!pasteBoxText())
            QsciScintilla::paste();
        throwOnEditorFailure();
    });
}

void TMemo::copy()
{
    TApplication::runCommand([this] {
        if (!copyBoxText())
            QsciScintilla::copy();
        throwOnEditorFailure();
    });
}

void TMemo::cut()
{
    TApplication::runCommand([this] {
        if (!isReadOnly() && copyBoxText())
            call_(SCI_CLEAR);
        else
            QsciScintilla::cut();
        throwOnEditorFailure();
    });
}

void TMemo::inputMethodEvent(QInputMethodEvent* event)
{
    const QByteArray typed = event->commitString().toUtf8();
    const QByteArray bytes = typable(typed);
    if (bytes == typed)
        return QsciScintilla::inputMethodEvent(event);
    QInputMethodEvent replaced(event->preeditString(), event->attributes());
    replaced.setCommitString(QString::fromUtf8(bytes), event->replacementStart(), event->replacementLength());
    QsciScintilla::inputMethodEvent(&replaced);
    event->setAccepted(replaced.isAccepted());
}

QMimeData* TMemo::toMimeData(const QByteArray& text, bool rectangular) const
{
    // The plain text for other programs is made when one asks for it: a
    // copy of a whole big box costs no more than its bytes. The pages of a
    // plain selection's stretches go with it (a copy, a cut, a drag), so
    // that whole lines pasted back keep their bytes.
    std::vector<velquor::PageRun> pages;
    if (!rectangular && call_(SCI_GETSELECTIONS) == 1) {
        const Sci_Position from = call_(SCI_GETSELECTIONSTART);
        if (call_(SCI_GETSELECTIONEND) - from == text.size())
            pages = shown_.runsIn(static_cast<std::size_t>(from), static_cast<std::size_t>(text.size()));
    }
    return boxtext::toMimeData(text, codePage(), rectangular, std::move(pages));
}

std::optional<std::vector<velquor::PageRun>> TMemo::linesAsCopied(const QMimeData& source, const QByteArray& own,
                                                                  Sci_Position at) const
{
    // Whole lines put in at a line's start, where they move lines about;
    // anything else goes in as typed text does, in its line's page, so that
    // a line stays in one page.
    if (!readByLine() || boxtext::isRectangular(source) || !boxtext::endsWithLineEnd(own)
        || placeOf(at).lineStart != static_cast<std::size_t>(at))
        return std::nullopt;
    return boxtext::boxPagesOf(source, own.size());
}

QByteArray TMemo::fromMimeData(const QMimeData* source, bool& rectangular) const
{
    // A box's own copy comes back exact; stray-byte marks in anything else
    // are characters like any other. Either is converted whole before the
    // editor changes anything, so a failure here leaves the box as it was.
    QByteArray text;
    if (std::optional<QByteArray> own = boxtext::boxTextOf(*source)) {
        rectangular = boxtext::isRectangular(*source);
        text = droppedLines_ ? *own : boxtext::storable(*own, typingPage());
    } else {
        text = typable(QsciScintilla::fromMimeData(source, rectangular));
    }
    // The editor copies it twice more (its line ends, its own form).
    checkRoomToInsert(text, 2);
    return text;
}

void TMemo::dropEvent(QDropEvent* event)
{
    // Lines dragged, inside this box or from another, do what cut and
    // paste do: whole lines dropped at a line's start keep their pages.
    // Where the editor will put them: where it was last told the drag is.
    const QPoint at = event->position().toPoint();
    const Sci_Position position = call_(SCI_POSITIONFROMPOINT, at.x(), at.y());
    std::optional<std::vector<velquor::PageRun>> pages;
    if (const std::optional<QByteArray> own = boxtext::boxTextOf(*event->mimeData()))
        pages = linesAsCopied(*event->mimeData(), *own, position);
    droppedLines_ = pages.has_value();
    const auto done = qScopeGuard([this] {
        droppedLines_ = false;
        shown_.pasted();
    });
    if (pages)
        shown_.pastingLines(std::move(*pages));
    QsciScintilla::dropEvent(event);
}

void TMemo::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The editor's texts are the very ones of Qt's line edit, whose
    // translations come with Qt: the box speaks the desktop's language as
    // the fragment box does.
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            action->setText(QCoreApplication::translate("QLineEdit", action->text().toUtf8().constData()));
    menu->addSeparator();
    // A switch is long work, which lets the window's events through while it
    // runs, the menu's own deletion among them: it must start once the
    // menu's handler has returned, not inside it, or the menu would go on
    // writing into itself after it was freed.
    QMenu* pages = menu->addMenu(QStringLiteral("Кодировка"));
    pages->setObjectName(QStringLiteral("codePageMenu"));
    auto* group = new QActionGroup(pages);
    for (const velquor::CodePage page : velquor::allCodePages) {
        QAction* item = pages->addAction(QString::fromLatin1(velquor::codePageName(page)));
        item->setCheckable(true);
        item->setChecked(page == codePage() && !readByLine());
        group->addAction(item);
        connect(
            item, &QAction::triggered, this,
            [this, page] {
                TApplication::runCommand([&] {
                    SetCodePage(page);
                    emit CodePageChosen(page);
                });
            },
            Qt::QueuedConnection);
    }
    // Line by line: UTF-8 lines, and each other line in its own page, the
    // page the box was last read in deciding in doubt. Named by the pages
    // the box holds, or, until it holds any, by that page.
    const velquor::CodePage legacy = codePage() != velquor::CodePage::Utf8 ? codePage() : shown_.lastLegacyPage();
    std::vector<velquor::CodePage> held = shown_.legacyPages();
    if (held.empty())
        held.push_back(legacy);
    QAction* byLine = pages->addAction(QString::fromStdString(velquor::mixedReadingName(held)));
    byLine->setCheckable(true);
    byLine->setChecked(readByLine());
    group->addAction(byLine);
    connect(
        byLine, &QAction::triggered, this,
        [this, legacy] {
            TApplication::runCommand([&] {
                SetCodePage(legacy, true);
                emit CodePageChosen(legacy, true);
            });
        },
        Qt::QueuedConnection);
    // From the keyboard the menu opens at the caret, not where the mouse is.
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const Sci_Position caret = call_(SCI_GETCURRENTPOS);
        at = viewport()->mapToGlobal(QPoint(static_cast<int>(call_(SCI_POINTXFROMPOSITION, 0, caret)),
                                            static_cast<int>(call_(SCI_POINTYFROMPOSITION, 0, caret)) + textHeight(0)));
    }
    menu->popup(at);
}

bool TMemo::event(QEvent* event)
{
    // The editor would insert a tab; a plain edit box hands the focus on.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool noCtrl = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (noCtrl && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            // The editor's own override keeps Tab for itself; the widget's walks the chain.
            // NOLINTNEXTLINE(bugprone-parent-virtual-call): the editor's override is passed over on purpose
            QWidget::focusNextPrevChild(forward);
            return true;
        }
    }
    // Nothing a handler throws may reach Qt's event loop, which would end
    // the program with the user's edits. The box's own handlers convert
    // what they put in before the editor changes anything, and what the
    // editor tells while it changes its text cannot throw (noteEdit), so
    // a failure leaves the text and its undo as they were.
    bool done = true;
    TApplication::runCommand([&] {
        done = QsciScintilla::event(event);
        // What the event's edits touched is checked once it is handled, not
        // at each of them.
        if (wrapWhenNeeded_)
            wrapWhenNeeded_->checkEdits();
        throwOnEditorFailure();
    });
    return done;
}

void TMemo::throwOnEditorFailure()
{
    // The editor catches its own failures to allocate (a copy of the
    // selection, room for a paste) and keeps only a status of them, beside
    // its warnings, which are no failure.
    const std::intptr_t status = call_(SCI_GETSTATUS);
    if (status == SC_STATUS_OK || status >= SC_STATUS_WARN_START)
        return;
    call_(SCI_SETSTATUS, SC_STATUS_OK);
    throw std::bad_alloc();
}

bool TMemo::viewportEvent(QEvent* event)
{
    // Paints, the mouse and drops, as event() above; the error box waits
    // until the event is over, as one cannot open inside a paint.
    try {
        return QsciScintilla::viewportEvent(event);
    } catch (...) {
        TApplication::reportLater(std::current_exception());
        return true;
    }
}

void TMemo::paintEvent(QPaintEvent* event)
{
    wrapWhenNeeded_->checkEdits();
    bytemarks::greyVisible(*this, codePage(), readByLine());
    QsciScintilla::paintEvent(event);
}

void TMemo::resizeEvent(QResizeEvent* event)
{
    QsciScintilla::resizeEvent(event);
    if (wrapWhenNeeded_)
        wrapWhenNeeded_->checkLayout();
}

void TMemo::changeEvent(QEvent* event)
{
    QsciScintilla::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyWindowFont();
}
