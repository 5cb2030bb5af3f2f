// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A result box on its own, fresh for every test: the window's size, shown,
// no window around it.

#include <platform/Memo.h>

#include <QTest>

#include <memory>

class BoxFixture {
protected:
    std::unique_ptr<TMemo> memo;

    bool showBox()
    {
        memo = std::make_unique<TMemo>();
        memo->resize(337, 129);
        memo->show();
        return QTest::qWaitForWindowExposed(memo.get());
    }
    void closeBox() { memo.reset(); }
};
