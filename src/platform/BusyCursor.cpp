// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BusyCursor.h"

#include <QApplication>
#include <QCursor>

// Shows the wait cursor application-wide while the object lives; Qt stacks overrides, so nested
// ones unwind in turn.
BusyCursor::BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }
