// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The result box's model of its text (velquor::ShownText) put through the
// edits the box's editor tells it of, against a record of every byte of the
// text with its page: typing, deleting, cutting or copying and pasting
// (whole lines and parts of lines), undo and redo, in a list of lines in
// three pages. Every save must be the record's bytes.

#include <string_view>

// Reads a list and the edits from input; aborts on the first save that
// differs from the record.
void checkEditsAgainstByteModel(std::string_view input);
