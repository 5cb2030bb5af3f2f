// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/XPButton.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>

namespace {

// Draws a push button in the Windows XP style and handles its Enter key and hover state. The enter
// and leave events record the hover in hovered_ and ask for a repaint; paintEvent reads that flag
// along with the pressed, focused and enabled states. It paints from the back forwards: face and
// border, inner ring, dotted focus rectangle, then the text, so each step may cover the one
// before.
const QColor outerBorder(0, 60, 116);
const QColor hoverTop(255, 240, 207);
const QColor hoverBottom(229, 151, 0);
const QColor focusTop(206, 231, 255);
const QColor focusBottom(105, 130, 238);

QLinearGradient verticalGradient(const QRectF& r, const QColor& top, const QColor& bottom)
{
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

}  // namespace

TXPButton::TXPButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

QSize TXPButton::sizeHint() const { return {fontMetrics().horizontalAdvance(text()) + 16, 25}; }

void TXPButton::keyPressEvent(QKeyEvent* event)
{
    // Enter clicks the focused button, as it does on Windows; Space is
    // handled by the base on release.
    if (!event->isAutoRepeat() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // A held key clicks once: its repeats fail the test above and go to the base.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void TXPButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TXPButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TXPButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel puts the one-pixel border on pixel centres, so antialiasing does not smear it
    // over two rows or clip it at the widget's edge.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool pressed = isDown();

    const QLinearGradient face = pressed ? verticalGradient(outer, QColor(226, 226, 218), QColor(244, 244, 240))
                                         : verticalGradient(outer, QColor(255, 255, 255), QColor(236, 235, 230));
    p.setPen(isEnabled() ? outerBorder : QColor(201, 199, 186));
    p.setBrush(face);
    p.drawRoundedRect(outer, 3, 3);

    // Hover wins over focus for the inner ring, as on XP.
    if (isEnabled() && !pressed && (hovered_ || hasFocus())) {
        const qreal w = MouseBorderWidth;
        // A pen is centred on its path, so half its width is added to the inset: with w = 2 the
        // path lies 2 inside outer and the ring covers 1 to 3.
        const QRectF ring = outer.adjusted(1 + w / 2, 1 + w / 2, -1 - w / 2, -1 - w / 2);
        QPen pen(hovered_ ? QBrush(verticalGradient(ring, hoverTop, hoverBottom))
                          : QBrush(verticalGradient(ring, focusTop, focusBottom)),
                 w);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(ring, 2, 2);
    }

    p.setRenderHint(QPainter::Antialiasing, false);
    if (ShowFocusRect && hasFocus()) {
        QPen dots(palette().color(QPalette::WindowText), 1, Qt::DotLine);
        p.setPen(dots);
        // An outline drawn from a QRect reaches one pixel past its right and bottom, hence the
        // extra -1: 75 wide with an offset of 3, the lines fall at x = 3 and x = 71, leaving 3
        // pixels clear on both sides.
        p.drawRect(rect().adjusted(FocusRectOffset, FocusRectOffset, -FocusRectOffset - 1, -FocusRectOffset - 1));
    }

    const int shift = pressed ? OffsetOnClick : 0;
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(rect().translated(shift, shift), Qt::AlignCenter | Qt::TextSingleLine, text());
}
