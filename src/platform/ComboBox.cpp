// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ComboBox.h"

#include <velquor/LineSplit.h>

// A widget that starts hidden and takes no focus, its items split afresh from the session's raw
// text at each call.
TComboBox::TComboBox(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    hide();
}

std::vector<std::string_view> TComboBox::Items() const { return velquor::splitLines(session_.source()->raw()); }
