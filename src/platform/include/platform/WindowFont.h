// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window was laid out for "MS Sans Serif" at 11 px. Where that font is
// missing, fonts with the same metrics keep every caption inside its control;
// Qt's own fallback is wider and would cut them off.
void installWindowFontSubstitutes();

class QFont;

// The font the window and all of its controls use: "MS Sans Serif", 11 px.
QFont windowFont();
