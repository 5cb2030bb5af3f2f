// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/SystemCharset.h"

#include <langinfo.h>

namespace velquor::os {

// The locale the program runs in, as the application set it up.
std::string systemCharset() { return ::nl_langinfo(CODESET); }

}  // namespace velquor::os
