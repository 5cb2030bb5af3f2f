// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/EditAsLongWork.h"

#include <QAbstractScrollArea>
#include <QWidget>

// Stops the box's viewport from repainting for this object's lifetime, then puts back the update
// setting it found.
EditAsLongWork::EditAsLongWork(QAbstractScrollArea& box)
    : work_(box.window(), &box), view_(box.viewport()), painting_(view_->updatesEnabled())
{
    view_->setUpdatesEnabled(false);
}

EditAsLongWork::~EditAsLongWork() { view_->setUpdatesEnabled(painting_); }
