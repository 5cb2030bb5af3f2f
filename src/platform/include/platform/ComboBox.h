// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The source list: the lines of the last opened file, kept as one snapshot of
// the file's bytes, and the code page they are in. It is never shown; it only
// carries the lines from the open command to the pick.

#include <velquor/CodePage.h>
#include <velquor/SourceText.h>

#include <QWidget>

#include <string_view>
#include <vector>

class TComboBox : public QWidget {
    Q_OBJECT
public:
    explicit TComboBox(QWidget* parent = nullptr);

    // Replaces every line at once.
    void Assign(velquor::SourceText source, velquor::CodePage page, bool byLine = false);
    const velquor::SourceText& Source() const { return source_; }

    // The code page the lines are read in; the user may correct it.
    velquor::CodePage CodePage() const { return codePage_; }
    // Whether the lines are read one by one, UTF-8 or in CodePage (velquor/MixedLines.h).
    bool ReadByLine() const { return byLine_; }
    void SetCodePage(velquor::CodePage page, bool byLine = false)
    {
        codePage_ = page;
        byLine_ = byLine;
    }

    // The lines in file order, empty and repeated ones kept.
    std::vector<std::string_view> Items() const;

private:
    velquor::SourceText source_;
    velquor::CodePage codePage_ = velquor::CodePage::Utf8;
    bool byLine_ = false;
};
