// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LegacyMarks.h"

#include "platform/Application.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <exception>

LegacyMarks::LegacyMarks(QsciScintillaBase& editor) : QObject(&editor), call_(editor)
{
    connect(&editor, &QsciScintillaBase::SCN_MODIFIEDLARGE, this,
            [this](qintptr position, int type, qintptr length) { modified(position, type, length); });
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

bool LegacyMarks::legacyAt(Sci_Position position) const
{
    const Sci_Position length = call_(QsciScintillaBase::SCI_GETLENGTH);
    const Sci_Position line = call_(QsciScintillaBase::SCI_LINEFROMPOSITION, position);
    const Sci_Position lineStart = call_(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    // An empty last line belongs with the line end before it.
    const Sci_Position at = position > lineStart || position == length ? position - 1 : position;
    return at >= 0 && legacy_.marked(static_cast<std::size_t>(at));
}

void LegacyMarks::modified(Sci_Position toldPosition, int type, Sci_Position toldLength) noexcept
{
    const bool insert = type & QsciScintillaBase::SC_MOD_BEFOREINSERT;
    if (!insert && !(type & QsciScintillaBase::SC_MOD_BEFOREDELETE))
        return;
    const auto position = static_cast<std::size_t>(toldPosition);
    const auto length = static_cast<std::size_t>(toldLength);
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
            const std::vector<Run> runs = insertedRuns(toldPosition, type, toldLength);
            legacy_.reserve(runs.size());
            legacy_.insert(position, runs);
        } else {
            noteDeletion(toldPosition, type, toldLength);
            legacy_.erase(position, length);
        }
    } catch (...) {
        history_.clear();
        done_ = 0;
        if (insert) {
            const Run typed[] = {{length, legacyAt(toldPosition)}};
            legacy_.insert(position, typed);
        } else {
            legacy_.erase(position, length);
        }
        TApplication::reportLater(std::current_exception());
    }
}

std::vector<LegacyMarks::Run> LegacyMarks::insertedRuns(Sci_Position position, int type, Sci_Position length)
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

void LegacyMarks::noteDeletion(Sci_Position position, int type, Sci_Position length)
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

const LegacyMarks::Edit* LegacyMarks::replayed(int type, bool insert, Sci_Position position, Sci_Position length)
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
