// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/SystemCharset.h"

#include <windows.h>

namespace velquor::os {

// What programs without Unicode write in: 1251 on a Russian Windows.
std::string systemCharset() { return "CP" + std::to_string(::GetACP()); }

}  // namespace velquor::os
