// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An edit of the result box too big to make at once (a paste of hundreds of
// megabytes, its undo, its redo), made piece by piece as long work over the
// box: past half a second the bar, Esc heard, the window's events let through
// between the pieces. Meanwhile the editor's idle work waits and the box is
// not painted, as a fill's text is shown once it is all in: its lines are
// laid out once, around the caret and then idly, not after every piece.

#include "platform/EditorIdleWork.h"
#include "platform/LongWork.h"

class QAbstractScrollArea;
class QWidget;

class EditAsLongWork {
public:
    // Over box, inside its window; box outlives it.
    explicit EditAsLongWork(QAbstractScrollArea& box);
    ~EditAsLongWork();
    EditAsLongWork(const EditAsLongWork&) = delete;
    EditAsLongWork& operator=(const EditAsLongWork&) = delete;

    LongWork& work() { return work_; }

private:
    LongWork work_;
    EditorIdleWork::Held idle_;
    QWidget* view_;
    bool painting_;
};
