// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/EditAsLongWork.h"

#include <QAbstractScrollArea>
#include <QWidget>

namespace {

QWidget* viewOf(QWidget& box)
{
    auto* area = qobject_cast<QAbstractScrollArea*>(&box);
    return area ? area->viewport() : &box;
}

}  // namespace

EditAsLongWork::EditAsLongWork(QWidget& box)
    : work_(box.window(), &box), view_(viewOf(box)), painting_(view_->updatesEnabled())
{
    view_->setUpdatesEnabled(false);
}

EditAsLongWork::~EditAsLongWork() { view_->setUpdatesEnabled(painting_); }
