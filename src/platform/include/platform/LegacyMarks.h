// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which stretches of the result box's text are in the legacy code page of a
// list read line by line (velquor/MixedLines.h). They move with every edit
// the editor reports, so that a line made by joining two keeps each part's
// page; text typed or pasted takes the page of the line it goes into, and
// undo and redo give back the pages of the text they restore. Kept beside
// the editor rather than as one of its indicators: marking the hundreds of
// thousands of stretches of a big box one call each would cost more than
// showing the box.

#include "platform/EditorCalls.h"

#include <velquor/MixedLines.h>
#include <velquor/MovingStretches.h>

#include <QObject>

#include <cstddef>
#include <vector>

class QsciScintillaBase;

class LegacyMarks : public QObject {
    Q_OBJECT
public:
    explicit LegacyMarks(QsciScintillaBase& editor);

    // The editor's edits that must be seen to keep the stretches: add them
    // to its modification event mask while the box reads line by line.
    static long eventsNeeded();

    // A new document: no stretches, no history.
    void reset();

    struct Kept;
    // The stretches and history of the document shown now, taken out (as
    // reset leaves them) to be given back with it by restore.
    Kept keep();
    void restore(Kept&& kept);
    // Marks stretches of text just put in at offset (the editor reports no
    // edits while it fills).
    void markFilled(std::size_t offset, std::span<const velquor::TextStretch> stretches);
    // Every stretch, in order.
    std::vector<velquor::TextStretch> stretches() const;
    // Whether text put in at position goes in the legacy page: the page of
    // the line there (of the text just before position, when the line has any).
    bool legacyAt(Sci_Position position) const;

private:
    using Run = velquor::MovingStretches::Run;
    // One edit of the editor's undo history, with the pages of its text.
    struct Edit {
        bool insert;
        Sci_Position position;
        Sci_Position length;
        std::vector<Run> runs;
    };

    void modified(Sci_Position toldPosition, int type, Sci_Position toldLength) noexcept;
    // The pages of text about to be put in, the history brought up to date.
    std::vector<Run> insertedRuns(Sci_Position position, int type, Sci_Position length);
    // The history brought up to date for text about to be taken out.
    void noteDeletion(Sci_Position position, int type, Sci_Position length);
    void record(Edit edit);
    // The edit of the history that an undo or redo makes again, or nullptr
    // when the editor's is another (not expected: the history starts anew).
    const Edit* replayed(int type, bool insert, Sci_Position position, Sci_Position length);

public:
    struct Kept {
        velquor::MovingStretches legacy;
        std::vector<Edit> history;
        std::size_t done = 0;
    };

private:
    EditorCalls call_;
    velquor::MovingStretches legacy_;
    std::vector<Edit> history_;
    std::size_t done_ = 0;  // edits of history_ in the text; the rest were undone
};
