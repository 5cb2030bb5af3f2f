// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Memo.h"

#include <Qsci/qscidocument.h>

#include <QKeyEvent>

#include <new>

TMemo::TMemo(QWidget* parent) : QsciScintilla(parent)
{
    applyDocumentSettings();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SendScintilla(SCI_SETHSCROLLBAR, 0);
    SendScintilla(SCI_SETVSCROLLBAR, 0);
    for (int margin = 0; margin < 5; ++margin)
        setMarginWidth(margin, 0);
    SendScintilla(SCI_SETMARGINLEFT, 0, 1);
    SendScintilla(SCI_SETMARGINRIGHT, 0, 1);
    setCaretLineVisible(false);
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
    SendScintilla(SCI_STYLECLEARALL);
}

void TMemo::applyDocumentSettings()
{
    setUtf8(true);
    setEolMode(EolWindows);
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 1);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1);
    setWrapMode(WrapWord);
}

void TMemo::SetBytes(std::string_view bytes)
{
    // Wrapping while the text goes in costs far more than wrapping it once
    // afterwards, and a pick is not something the user undoes keystroke-wise.
    setWrapMode(WrapNone);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0);
    SendScintilla(SCI_CLEARALL);
    bool filled = false;
    try {
        SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(bytes.size() + 1));
        SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.data());
        filled = SendScintilla(SCI_GETSTATUS) == SC_STATUS_OK;
    } catch (const std::bad_alloc&) {
    }
    if (!filled) {
        // A failed allocation leaves the editor's document unusable: start an
        // empty one, and report the failure rather than show a part as the whole.
        SendScintilla(SCI_SETSTATUS, SC_STATUS_OK);
        setDocument(QsciDocument());
        applyDocumentSettings();
        throw std::bad_alloc();
    }
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1);
    SendScintilla(SCI_GOTOPOS, 0);
    setWrapMode(WrapWord);
}

std::string_view TMemo::Bytes()
{
    const auto length = static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH));
    const auto* data = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return {data, length};
}

void TMemo::Clear() { SetBytes({}); }

bool TMemo::event(QEvent* event)
{
    // The editor would insert a tab; a plain edit box hands the focus on.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool noCtrl = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (noCtrl && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            // The editor's own override keeps Tab for itself; the widget's walks the chain.
            QWidget::focusNextPrevChild(forward);
            return true;
        }
    }
    return QsciScintilla::event(event);
}

void TMemo::changeEvent(QEvent* event)
{
    QsciScintilla::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyWindowFont();
}
