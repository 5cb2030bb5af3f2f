// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LegacyMarks.h"

#include <Qsci/qsciscintillabase.h>

namespace {

// One of the indicators the editor leaves to its users (the first greys the
// byte marks); hidden, it changes nothing on screen.
constexpr unsigned long legacyIndicator = QsciScintillaBase::INDIC_CONTAINER + 1;

}  // namespace

LegacyMarks::LegacyMarks(QsciScintillaBase& editor) : QObject(&editor), editor_(editor)
{
    editor_.SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, legacyIndicator,
                          static_cast<long>(QsciScintillaBase::INDIC_HIDDEN));
    connect(&editor_, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length) { modified(position, type, length); });
}

long LegacyMarks::eventsNeeded()
{
    return QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE;
}

void LegacyMarks::Reset()
{
    history_.clear();
    done_ = 0;
    pending_.reset();
}

void LegacyMarks::MarkFilled(std::size_t offset, std::span<const velquor::TextStretch> stretches)
{
    editor_.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, legacyIndicator);
    for (const velquor::TextStretch& stretch : stretches)
        editor_.SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, offset + stretch.start,
                              static_cast<long>(stretch.length));
}

std::vector<LegacyMarks::Run> LegacyMarks::runsIn(long position, long length)
{
    std::vector<Run> runs;
    const long end = position + length;
    // The editor merges neighbouring runs of one value, and this indicator
    // has two: runs alternate, and one look at a value does for all.
    bool legacy = position < end
                  && editor_.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, legacyIndicator, position) != 0;
    for (long at = position; at < end; legacy = !legacy) {
        long runEnd = editor_.SendScintilla(QsciScintillaBase::SCI_INDICATOREND, legacyIndicator, at);
        runEnd = runEnd <= at ? end : std::min(runEnd, end);
        runs.push_back({runEnd - at, legacy});
        at = runEnd;
    }
    return runs;
}

std::vector<velquor::TextStretch> LegacyMarks::Stretches()
{
    settle();
    std::vector<velquor::TextStretch> stretches;
    long at = 0;
    for (const Run& run : runsIn(0, editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH))) {
        if (run.legacy)
            stretches.push_back({static_cast<std::size_t>(at), static_cast<std::size_t>(run.length)});
        at += run.length;
    }
    return stretches;
}

bool LegacyMarks::LegacyAt(long position)
{
    settle();
    const long length = editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const long line = editor_.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position);
    const long lineStart = editor_.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    // An empty last line belongs with the line end before it.
    long at = position > lineStart || position == length ? position - 1 : position;
    if (at < 0)
        return false;
    return editor_.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, legacyIndicator, at) != 0;
}

void LegacyMarks::settle()
{
    if (!pending_)
        return;
    long length = 0;
    for (const Run& run : pending_->runs)
        length += run.length;
    editor_.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, legacyIndicator);
    editor_.SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, pending_->position, length);
    long at = pending_->position;
    for (const Run& run : pending_->runs) {
        if (run.legacy)
            editor_.SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, at, run.length);
        at += run.length;
    }
    pending_.reset();
}

void LegacyMarks::lose()
{
    history_.clear();
    done_ = 0;
}

void LegacyMarks::modified(int position, int type, int length)
{
    const bool insert = type & QsciScintillaBase::SC_MOD_BEFOREINSERT;
    if (!insert && !(type & QsciScintillaBase::SC_MOD_BEFOREDELETE))
        return;
    // Told before each edit, and the text of the last insertion is in by now.
    settle();
    if (type & QsciScintillaBase::SC_PERFORMED_USER) {
        Edit edit{insert, position, length, {}};
        edit.runs = insert ? std::vector<Run>{{length, LegacyAt(position)}} : runsIn(position, length);
        history_.resize(done_);
        history_.push_back(edit);
        ++done_;
        if (insert)
            pending_ = Pending{position, std::move(edit.runs)};
        return;
    }
    // Undo takes back an edit (deleting what was inserted, inserting what was
    // deleted), redo makes it again: either way the edit's text gets its pages back.
    const bool undo = type & QsciScintillaBase::SC_PERFORMED_UNDO;
    if (undo ? done_ == 0 : done_ == history_.size()) {
        lose();
        return;
    }
    const Edit& edit = history_[undo ? --done_ : done_++];
    if (edit.position != position || edit.length != length || edit.insert != (undo ? !insert : insert)) {
        lose();
        if (insert)
            pending_ = Pending{position, {{length, LegacyAt(position)}}};
        return;
    }
    if (insert)
        pending_ = Pending{position, edit.runs};
}
