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
    void Assign(velquor::SourceText source, velquor::CodePage page);
    const velquor::SourceText& Source() const { return source_; }

    // The code page the lines are read in; the user may correct it.
    velquor::CodePage CodePage() const { return codePage_; }
    void SetCodePage(velquor::CodePage page) { codePage_ = page; }

    // The lines in file order, empty and repeated ones kept.
    std::vector<std::string_view> Items() const;

private:
    velquor::SourceText source_;
    velquor::CodePage codePage_ = velquor::CodePage::Utf8;
};
