// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/XPThemeAPI.h"

#include <stdexcept>

// Refuses a second direct child of this type under one owner; the count includes this object,
// which the base has already parented.
TXPThemeAPI::TXPThemeAPI(QObject* owner) : QObject(owner)
{
    if (owner && owner->findChildren<TXPThemeAPI*>(Qt::FindDirectChildrenOnly).size() > 1)
        throw std::logic_error("Only one XPThemeAPI may be placed on a form");
}
