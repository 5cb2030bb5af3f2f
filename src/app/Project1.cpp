// SPDX-License-Identifier: GPL-3.0-or-later
// Velquor: picks out of a text list the lines that contain a fragment.

#include "Unit1.h"

#include <platform/Application.h>

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    application.Initialize();
    application.setTitle(QStringLiteral("Velquor v1.0"));
    application.CreateForm(&Form1);
    return application.Run();
}
