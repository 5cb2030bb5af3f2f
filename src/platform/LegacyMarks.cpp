// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LegacyMarks.h"

#include "platform/Application.h"

#include <velquor/WidenedPosition.h>

#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <exception>

LegacyMarks::LegacyMarks(QsciScintillaBase& editor) : QObject(&editor), editor_(editor)
{
    connect(&editor_, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length) { modified(position, type, length); });
}

long LegacyMarks::eventsNeeded()
{
    return QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE;
}

void LegacyMarks::reset()
{
    legacy_.clear();
    history_.clear();
    done_ = 0;
}

LegacyMarks::Kept LegacyMarks::keep()
{
    Kept kept{std::move(legacy_), std::move(history_), done_};
    reset();
    return kept;
}

void LegacyMarks::restore(Kept&& kept)
{
    legacy_ = std::move(kept.legacy);
    history_ = std::move(kept.history);
    done_ = kept.done;
}

void LegacyMarks::markFilled(std::size_t offset, std::span<const velquor::TextStretch> stretches)
{
    legacy_.append(offset, stretches);
}

std::vector<velquor::TextStretch> LegacyMarks::stretches() const { return legacy_.stretches(); }

bool LegacyMarks::legacyAt(long position) const
{
    const long length = editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const long line = editor_.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position);
    const long lineStart = editor_.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    // An empty last line belongs with the line end before it.
    const long at = position > lineStart || position == length ? position - 1 : position;
    return at >= 0 && legacy_.marked(static_cast<std::size_t>(at));
}

void LegacyMarks::modified(int toldPosition, int type, int toldLength) noexcept
{
    const bool insert = type & QsciScintillaBase::SC_MOD_BEFOREINSERT;
    if (!insert && !(type & QsciScintillaBase::SC_MOD_BEFOREDELETE))
        return;
    // The editor tells positions as int; past 2 GB they are taken back from
    // where the edit must be: the recorded edit that an undo or redo makes
    // again, or the selection a keystroke works on.
    const auto textLength = static_cast<std::size_t>(editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    const Edit* const recorded = nextReplayed(type);
    const auto selectionStart =
        static_cast<std::size_t>(editor_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
    const auto selectionEnd = static_cast<std::size_t>(editor_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
    const std::size_t position = velquor::widenedPosition(
        toldPosition, recorded ? static_cast<std::size_t>(recorded->position) : selectionStart, textLength);
    const std::size_t length = velquor::widenedPosition(
        toldLength, recorded ? static_cast<std::size_t>(recorded->length) : selectionEnd - selectionStart,
        insert ? textLength : textLength - std::min(position, textLength));
    // Told before each edit, which the editor makes whatever happens here:
    // the stretches must move with it there and then, or the text after it
    // would be saved in the wrong pages. So every allocation comes before
    // the stretches change (the history, the runs, room for their marks),
    // and when one fails the edit is followed the one way that needs no
    // memory: its text takes the page of the text before it, as typed text
    // does (erasing, or marking a run like its neighbour, moves bounds
    // without adding any), and the history of pages starts anew (undo gives
    // undone text the page of its line). The user is told once the event
    // is over; the editor's text and undo are its own and stay whole.
    try {
        if (insert) {
            const std::vector<Run> runs = insertedRuns(static_cast<long>(position), type, static_cast<long>(length));
            legacy_.reserve(runs.size());
            legacy_.insert(position, runs);
        } else {
            noteDeletion(static_cast<long>(position), type, static_cast<long>(length));
            legacy_.erase(position, length);
        }
    } catch (...) {
        history_.clear();
        done_ = 0;
        if (insert) {
            const Run typed[] = {{length, legacyAt(static_cast<long>(position))}};
            legacy_.insert(position, typed);
        } else {
            legacy_.erase(position, length);
        }
        TApplication::reportLater(std::current_exception());
    }
}

const LegacyMarks::Edit* LegacyMarks::nextReplayed(int type) const
{
    if (type & QsciScintillaBase::SC_PERFORMED_USER)
        return nullptr;
    if (type & QsciScintillaBase::SC_PERFORMED_UNDO)
        return done_ > 0 ? &history_[done_ - 1] : nullptr;
    return done_ < history_.size() ? &history_[done_] : nullptr;
}

std::vector<LegacyMarks::Run> LegacyMarks::insertedRuns(long position, int type, long length)
{
    std::vector<Run> typed{{static_cast<std::size_t>(length), legacyAt(position)}};
    if (type & QsciScintillaBase::SC_PERFORMED_USER) {
        record({true, position, length, typed});
        return typed;
    }
    // Undo takes back an edit (inserting what was deleted), redo makes it
    // again: either way the edit's text gets its pages back.
    const Edit* edit = replayed(type, true, position, length);
    return edit ? edit->runs : typed;
}

void LegacyMarks::noteDeletion(long position, int type, long length)
{
    if (type & QsciScintillaBase::SC_PERFORMED_USER)
        record({false, position, length,
                legacy_.runsIn(static_cast<std::size_t>(position), static_cast<std::size_t>(length))});
    else
        replayed(type, false, position, length);
}

void LegacyMarks::record(Edit edit)
{
    history_.resize(done_);
    history_.push_back(std::move(edit));
    ++done_;
}

const LegacyMarks::Edit* LegacyMarks::replayed(int type, bool insert, long position, long length)
{
    const bool undo = type & QsciScintillaBase::SC_PERFORMED_UNDO;
    if (undo ? done_ > 0 : done_ < history_.size()) {
        const Edit& edit = history_[undo ? --done_ : done_++];
        if (edit.position == position && edit.length == length && edit.insert == (undo ? !insert : insert))
            return &edit;
    }
    history_.clear();
    done_ = 0;
    return nullptr;
}
