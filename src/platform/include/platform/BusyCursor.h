// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shows the wait cursor for as long as it lives, also when a command fails.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
