// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor library's accessible for an editor tells screen readers where
// the caret is by counting every character from the text's start to it, at
// each move of the caret, whether or not any assistive technology listens:
// seconds for Ctrl+End in a box of millions of lines. Until one listens, an
// editor gets Qt's plain accessible for a widget; when one starts, the
// editors' accessibles are dropped, so that the library's own are made for it.

namespace EditorAccessibility {

// Once the editor library has put in its own accessibles (an editor was made).
void install();

}  // namespace EditorAccessibility
