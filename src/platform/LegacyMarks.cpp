// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LegacyMarks.h"

#include <Qsci/qsciscintillabase.h>

LegacyMarks::LegacyMarks(QsciScintillaBase& editor) : QObject(&editor), editor_(editor)
{
    connect(&editor_, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length) { modified(position, type, length); });
}

long LegacyMarks::eventsNeeded()
{
    return QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE;
}

void LegacyMarks::Reset()
{
    legacy_.clear();
    history_.clear();
    done_ = 0;
}

void LegacyMarks::MarkFilled(std::size_t offset, std::span<const velquor::TextStretch> stretches)
{
    legacy_.append(offset, stretches);
}

std::vector<velquor::TextStretch> LegacyMarks::Stretches() const { return legacy_.stretches(); }

bool LegacyMarks::LegacyAt(long position) const
{
    const long length = editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const long line = editor_.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position);
    const long lineStart = editor_.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    // An empty last line belongs with the line end before it.
    const long at = position > lineStart || position == length ? position - 1 : position;
    return at >= 0 && legacy_.marked(static_cast<std::size_t>(at));
}

void LegacyMarks::modified(int position, int type, int length)
{
    // Told before each edit: the stretches move with it there and then.
    if (type & QsciScintillaBase::SC_MOD_BEFOREINSERT) {
        const std::vector<Run> runs = insertedRuns(position, type, length);
        legacy_.insert(static_cast<std::size_t>(position), runs);
    } else if (type & QsciScintillaBase::SC_MOD_BEFOREDELETE) {
        noteDeletion(position, type, length);
        legacy_.erase(static_cast<std::size_t>(position), static_cast<std::size_t>(length));
    }
}

std::vector<LegacyMarks::Run> LegacyMarks::insertedRuns(long position, int type, long length)
{
    std::vector<Run> typed{{static_cast<std::size_t>(length), LegacyAt(position)}};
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
