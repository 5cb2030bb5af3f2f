// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The source list: the lines of the last opened file and the code page they
// are in, kept by the list session it holds. It is never shown; it only
// carries the lines from the open command to the pick.

#include <velquor/CodePage.h>
#include <velquor/ListSession.h>

#include <QWidget>

#include <string_view>
#include <vector>

class TComboBox : public QWidget {
    Q_OBJECT
public:
    explicit TComboBox(QWidget* parent = nullptr);

    velquor::ListSession& session() { return session_; }
    const velquor::ListSession& session() const { return session_; }

    // The user's correction of how the lines are read (velquor/MixedLines.h).
    void SetCodePage(velquor::CodePage page, bool byLine = false) { session_.setCodePage(page, byLine); }

    // The lines in file order, empty and repeated ones kept.
    std::vector<std::string_view> Items() const;

private:
    velquor::ListSession session_;
};
