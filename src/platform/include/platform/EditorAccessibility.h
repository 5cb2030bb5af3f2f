// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor library's accessible for an editor tells screen readers where
// the caret is, at each move of the caret, from an index of where each line
// starts in the readers' units, which the editor keeps up at every edit
// once it is made. Until some assistive technology listens, an editor gets
// Qt's plain accessible for a widget, and no index is made; when one starts,
// the editors' accessibles are dropped, so that the library's own are made
// for it.

namespace EditorAccessibility {

// Once the editor library has put in its own accessibles (an editor was made).
void install();

// Whether some assistive technology listens, as the platform last told.
bool listened();

}  // namespace EditorAccessibility
