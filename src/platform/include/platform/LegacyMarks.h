// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which stretches of the result box's text are in the legacy code page of a
// list read line by line (velquor/MixedLines.h). The editor keeps them as an
// indicator, a set of ranges that moves with every edit, so that a line made
// by joining two keeps each part's page. Two things the editor does not do
// are done here: text typed or pasted takes the page of the line it goes
// into, and undo and redo give back the pages of the text they restore
// (indicators are no part of the editor's undo history).

#include <velquor/MixedLines.h>

#include <QObject>

#include <cstddef>
#include <optional>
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
    void Reset();
    // Marks stretches of text just put in at offset (the editor reports no
    // edits while it fills).
    void MarkFilled(std::size_t offset, std::span<const velquor::TextStretch> stretches);
    // Every stretch, in order.
    std::vector<velquor::TextStretch> Stretches();
    // Whether text put in at position goes in the legacy page: the page of
    // the line there (of the text just before position, when the line has any).
    bool LegacyAt(long position);

private:
    // A stretch of text of one page, in a row of them.
    struct Run {
        long length;
        bool legacy;
    };
    // One edit of the editor's undo history, with the pages of its text.
    struct Edit {
        bool insert;
        long position;
        long length;
        std::vector<Run> runs;
    };

    void modified(int position, int type, int length);
    std::vector<Run> runsIn(long position, long length);
    // Gives the text of the last insertion its pages, now that it is in.
    void settle();
    // The history no longer matches the editor's (not expected): start anew.
    void lose();

    QsciScintillaBase& editor_;
    std::vector<Edit> history_;
    std::size_t done_ = 0;  // edits of history_ in the text; the rest were undone
    struct Pending {
        long position;
        std::vector<Run> runs;
    };
    std::optional<Pending> pending_;
};
