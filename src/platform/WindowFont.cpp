// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WindowFont.h"

#include <QFont>
#include <QStringList>

// Builds the 11-pixel window font and tells Qt which families to try, in this order, where MS Sans
// Serif is not installed.
void installWindowFontSubstitutes()
{
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Arial"),
                                QStringLiteral("Nimbus Sans")});
}

QFont windowFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    // Set in pixels, not points, so the screen's DPI does not change the size.
    font.setPixelSize(11);
    font.setStyleHint(QFont::SansSerif);
    return font;
}
