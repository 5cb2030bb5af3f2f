// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Word wrap only for a result box some line of which may be wider than the
// box. With wrap on, the editor lays out lines for wrapping: those on screen
// and around the caret when a key moves it, and all the others, from the
// first on, in its idle time after each use (platform/EditorIdleWork.h):
// minutes of one core for a box of millions of lines, spread over its use. A
// mailing list's lines are short; where none can reach the box's width, wrap
// stays off and there is nothing to lay out, in the background or for a key.
//
// Whether a line may be too wide is told from its bytes
// (velquor/LineWidthBound.h), with widths measured in the editor's own font:
// while the box is filled, from each piece that goes in; afterwards, from
// the lines each edit touched. An edit that may make a line too wide, a
// narrower box, another font or a zoom turns wrap on for good (until the
// next fill).

#include "platform/EditorCalls.h"

#include <velquor/LineWidthBound.h>

#include <QObject>
#include <QString>

#include <cstddef>
#include <string_view>

class QsciScintillaBase;

class WrapWhenNeeded : public QObject {
    Q_OBJECT
public:
    explicit WrapWhenNeeded(QsciScintillaBase& editor);

    // The bound for the editor's font and width as they are now.
    static velquor::LineWidthBound boundFor(QsciScintillaBase& editor);

    // A fill starts: nothing is watched until finishFill.
    void startFill();
    // A piece of the text that goes in, ending at a line end.
    void noteFilled(std::string_view text);
    // The fill is done: whether the text needs wrap. If not, the edits, the
    // box's width and its font are watched from now on.
    bool finishFill();
    // Wrap is on: nothing needs watching.
    void stopWatching() { watching_ = false; }
    bool watching() const { return watching_; }

    // Checks the lines edited since the last check. Edits are told before
    // they are made, so the check comes after them: at the next event or
    // paint of the box, or from the event loop, whichever comes first.
    void checkEdits();
    // The box's width or font changed.
    void checkLayout();

signals:
    // Some line may now be wider than the box.
    void wrapNeeded();
    // The lines of some edits were checked (after wrapNeeded, if they may be
    // too wide): a box left unwrapped after this was judged, not forgotten.
    void editsChecked();

private:
    void modified(Sci_Position position, int type, Sci_Position length);
    void needWrap();
    // The editor's fonts as measured: another key, other widths.
    QString fontKey() const;

    QsciScintillaBase& editor_;
    EditorCalls call_;
    QString measuredFont_;
    velquor::ByteWidths widths_{};
    velquor::LineWidthBound bound_;
    bool fillMayExceed_ = false;
    bool watching_ = false;
    // The text edits touched since the last check, in the text as it is now.
    bool pending_ = false;
    bool checkQueued_ = false;
    std::size_t pendingFrom_ = 0;
    std::size_t pendingTo_ = 0;
};
