// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs one Qt Test class inside the program's own application frame, so that
// error boxes carry the real title and fonts resolve as in the program.
// What the program remembers (the file dialog's folder) goes to Qt's test
// folders, never into the user's own.

#include <platform/Application.h>

#include <QStandardPaths>
#include <QTest>

#define VELQUOR_GUI_TEST_MAIN(TestClass)                      \
    int main(int argc, char** argv)                           \
    {                                                         \
        QStandardPaths::setTestModeEnabled(true);             \
        TApplication application(argc, argv);                 \
        application.Initialize();                             \
        application.setTitle(QStringLiteral("Velquor v1.0")); \
        TestClass test;                                       \
        return QTest::qExec(&test, argc, argv);               \
    }
