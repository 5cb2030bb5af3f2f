// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ComboBox.h"

#include <velquor/LineSplit.h>

TComboBox::TComboBox(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void TComboBox::Assign(velquor::SourceText source, velquor::CodePage page, bool byLine)
{
    source_ = std::move(source);
    codePage_ = page;
    byLine_ = byLine;
}

std::vector<std::string_view> TComboBox::Items() const { return velquor::splitLines(source_.raw()); }
