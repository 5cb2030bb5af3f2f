// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/XPEdit.h"

#include <QPainter>

#include <limits>

// A line edit that replaces Qt's frame with its own flat border, whose width and colour depend on
// whether it is enabled.
TXPEdit::TXPEdit(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    setTextMargins(2, 0, 2, 0);
    // No length limit: Qt's default would cut a long fragment at 32767.
    setMaxLength(std::numeric_limits<int>::max());
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
}

void TXPEdit::paintEvent(QPaintEvent* event)
{
    // The base paints first; its background would otherwise cover the border.
    QLineEdit::paintEvent(event);
    QPainter p(this);
    const int width = isEnabled() ? EnabledBorderWidth : DisabledBorderWidth;
    QPen pen(isEnabled() ? EnabledBorderColor : DisabledBorderColor, width);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The pen straddles its path, so insetting by half its width keeps the whole border inside the
    // widget.
    const qreal half = width / 2.0;
    p.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
}
