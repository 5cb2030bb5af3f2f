// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Memo.h"

#include "platform/BoxDocument.h"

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
#include <utility>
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
    wrapWhenNeeded_ = new WrapWhenNeeded(*this);
    document_ = std::make_unique<BoxDocument>(*this, *wrapWhenNeeded_);
    // Told from a timer, a resize or a zoom as well as from a key: a failure
    // is shown once that event is over, never let into Qt's event loop.
    connect(wrapWhenNeeded_, &WrapWhenNeeded::wrapNeeded, this, [this] {
        try {
            document_->wrapWords();
            call_(SCI_SCROLLCARET);
            call_.throwOnFailure();
        } catch (...) {
            TApplication::reportLater(std::current_exception());
        }
    });
    EditorIdleWork::install();
    EditorAccessibility::install();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    call_(SCI_SETHSCROLLBAR, 0);
    call_(SCI_SETVSCROLLBAR, 0);
    for (int margin = 0; margin < 5; ++margin)
        setMarginWidth(margin, 0);
    call_(SCI_SETMARGINLEFT, 0, 1);
    call_(SCI_SETMARGINRIGHT, 0, 1);
    setCaretLineVisible(false);
    // The box shows no notes under its lines. Shown, the editor lays out every
    // line an edit brings to know its height with its note, on the window's
    // thread: a paste or redo of a million wrapped lines took minutes. Hidden,
    // those lines are wrapped as a fill's are: around the caret, then idly.
    setAnnotationDisplay(AnnotationHidden);
    // With wrap off a line that fits must never scroll the box sideways: the
    // view moves only for a caret that would leave it, and only as far as it must.
    call_(SCI_SETXCARETPOLICY, CARET_EVEN, 0);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // The editor gives itself a font of its own; take the window's again, as
    // every other control does, and follow it when it changes.
    QWidget::setFont(QFont());
    applyWindowFont();
}

TMemo::~TMemo() = default;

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

void TMemo::SetBytes(std::span<const std::string_view> parts, velquor::Reading reading, const FillProgress& progress)
{
    document_->SetBytes(parts, reading, progress);
}

void TMemo::Clear() { SetBytes(std::string_view(), codePage()); }

velquor::ConvertedBytes TMemo::Bytes() { return document_->Bytes(); }

void TMemo::WriteBytes(const velquor::PieceSink& sink) { document_->WriteBytes(sink); }

std::function<void(const velquor::TextPieceSink&)> TMemo::BytesWriter(std::size_t& textSize)
{
    return document_->BytesWriter(textSize);
}

velquor::CodePage TMemo::codePage() const { return document_->codePage(); }

bool TMemo::readByLine() const { return document_->readByLine(); }

void TMemo::SetCodePage(velquor::CodePage page, bool byLine) { document_->SetCodePage(page, byLine); }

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
    const QByteArray bytes = document_->typable(typed);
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
    if (document_->typingPage() != velquor::CodePage::Utf8 || call_(SCI_GETSELECTIONEMPTY) == 0
        || call_(SCI_GETSELECTIONS) != 1)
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
    document_->replaceSelection(*own, std::move(pages));
    call_(SCI_SCROLLCARET);
    return true;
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
        call_.throwOnFailure();
    });
}

void TMemo::undo()
{
    TApplication::runCommand([this] {
        const auto ended = qScopeGuard([this] { document_->undoEnded(); });
        QsciScintilla::undo();
        call_.throwOnFailure();
    });
}

void TMemo::redo()
{
    TApplication::runCommand([this] {
        const auto ended = qScopeGuard([this] { document_->undoEnded(); });
        QsciScintilla::redo();
        call_.throwOnFailure();
    });
}

void TMemo::copy()
{
    TApplication::runCommand([this] {
        if (!copyBoxText())
            QsciScintilla::copy();
        call_.throwOnFailure();
    });
}

void TMemo::cut()
{
    TApplication::runCommand([this] {
        if (!isReadOnly() && copyBoxText())
            call_(SCI_CLEAR);
        else
            QsciScintilla::cut();
        call_.throwOnFailure();
    });
}

void TMemo::inputMethodEvent(QInputMethodEvent* event)
{
    const QByteArray typed = event->commitString().toUtf8();
    const QByteArray bytes = document_->typable(typed);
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
            pages = document_->runsIn(static_cast<std::size_t>(from), static_cast<std::size_t>(text.size()));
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
        || document_->placeOf(at).lineStart != static_cast<std::size_t>(at))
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
        // Dropped, whole lines keep their pages as pasted ones do: told to
        // the document here, where the copy is read once.
        std::optional<std::vector<velquor::PageRun>> pages;
        if (dropPosition_)
            pages = linesAsCopied(*source, *own, *dropPosition_);
        text = pages ? *own : boxtext::storable(*own, document_->typingPage());
        if (pages)
            document_->pastingLines(std::move(*pages));
    } else {
        text = document_->typable(QsciScintilla::fromMimeData(source, rectangular));
    }
    // The editor copies it twice more (its line ends, its own form).
    document_->checkRoomToInsert(text, 2);
    return text;
}

void TMemo::dropEvent(QDropEvent* event)
{
    // Lines dragged, inside this box or from another, do what cut and
    // paste do (fromMimeData): the editor puts them where it was last told
    // the drag is.
    const QPoint at = event->position().toPoint();
    dropPosition_ = call_(SCI_POSITIONFROMPOINT, at.x(), at.y());
    const auto done = qScopeGuard([this] {
        dropPosition_.reset();
        document_->pasted();
    });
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
    // A big paste, its undo and its redo are long work, which lets the
    // window's events through, the menu's own deletion among them: they
    // start once the menu's handler has returned, as the code page switch
    // below does.
    const std::pair<QString, void (TMemo::*)()> longWork[] = {
        {QsciScintilla::tr("&Paste"), &TMemo::paste},
        {QsciScintilla::tr("&Undo"), &TMemo::undo},
        {QsciScintilla::tr("&Redo"), &TMemo::redo},
    };
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        for (const auto& [text, command] : longWork) {
            if (action->text() == text) {
                disconnect(action, nullptr, this, nullptr);
                connect(action, &QAction::triggered, this, command, Qt::QueuedConnection);
            }
        }
        action->setText(QCoreApplication::translate("QLineEdit", action->text().toUtf8().constData()));
    }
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
    // the box's lines would be shown in (a Windows-1251 line shown in
    // Windows-1252 reads as Windows-1251 on its own), or, where no line
    // would be in any, by that page.
    const velquor::CodePage legacy = codePage() != velquor::CodePage::Utf8 ? codePage() : document_->lastLegacyPage();
    std::vector<velquor::CodePage> held = document_->pagesByLine(legacy);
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
        // An undo stopped halfway by a failure never told its last step; one
        // under way lets events through to the box, which leave it be.
        if (document_ && call_(SCI_GETSTATUS) != SC_STATUS_OK)
            document_->undoEnded();
        // What the event's edits touched is checked once it is handled, not
        // at each of them.
        if (wrapWhenNeeded_)
            wrapWhenNeeded_->checkEdits();
        call_.throwOnFailure();
    });
    return done;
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
