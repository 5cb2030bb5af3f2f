// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Qt's file dialog keeps what it remembers (the last folder, the recent
// folders, its view) under "QtProject", a place every Qt program shares (a
// registry key on Windows), which no organization name moves. While one of
// the program's dialogs lives, that place holds the program's own memory;
// once the dialog is gone, the memory goes back under the program's own key
// (which its uninstaller removes) and the shared place gets back what other
// programs had left there.

#include <QSettings>

class DialogMemory {
public:
    // Construct before the dialog, so that it ends after the dialog's end,
    // when the dialog writes what it remembers.
    DialogMemory();
    ~DialogMemory();
    DialogMemory(const DialogMemory&) = delete;
    DialogMemory& operator=(const DialogMemory&) = delete;

    // The program's own key: Software\Velquor on Windows, ~/.config/Velquor
    // elsewhere, group "FileDialog".
    static QSettings::SettingsMap programs();

private:
    QSettings::SettingsMap others_;
};
