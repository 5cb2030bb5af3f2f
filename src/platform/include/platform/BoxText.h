// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text crossing the result box's edge. The box shows a stray byte of a UTF-8
// list as a character of a private range (velquor::byteMarkFor); such a
// character means that byte only inside a box. Text from anywhere else that
// holds one means the character itself, and text going out must not hold one.

#include <velquor/CodePage.h>

#include <QByteArray>
#include <QString>

#include <optional>

class QMimeData;

namespace boxtext {

// Makes mime, a copy of the box's display text, fit for other programs: a
// stray byte goes out as U+FFFD, and the box's own text rides alongside in a
// format of its own, for an exact paste back into a box.
void markAsBoxText(QMimeData& mime, const QByteArray& display);

// The box's own display text, when source was copied from a box.
std::optional<QByteArray> boxTextOf(const QMimeData& source);

// Text from outside as a box in page takes it: in a UTF-8 box a character of
// the private range becomes the marks of its own UTF-8 bytes, which save as
// those bytes. Other code pages lack those characters anyway.
QString fromOutside(const QString& text, velquor::CodePage page);

}  // namespace boxtext
