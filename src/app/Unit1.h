// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's only window: open a list, type a fragment, pick the lines
// that contain it, edit them, save them.

#include "ui_Unit1.h"

#include <QWidget>

class TFileDialog;
class TXPThemeAPI;

class TForm1 : public QWidget, public Ui_TForm1 {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    // Components the stored layout cannot hold.
    TFileDialog* OpenDialog1;
    TFileDialog* SaveDialog1;
    TXPThemeAPI* XPThemeAPI1;

    // Open: loads the chosen text file into the source list.
    void XPButton1Click(QObject* Sender);
    // Pick: fills the result box with every line that holds the fragment.
    void XPButton2Click(QObject* Sender);
    // Save: writes the result box, as it stands, to the chosen file.
    void XPButton3Click(QObject* Sender);
    // Site: opens the developer's home page in the system's browser.
    void XPButton4Click(QObject* Sender);

    // The developer's home page: fixed here, never taken from input.
    static const char* const DeveloperSite;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Replaces the source list with the file at path (chosen in the open
    // dialog or dropped anywhere on the window); the source list keeps its
    // lines when that fails.
    void openList(const QString& path);
    void bindClick(TXPButton* button, void (TForm1::*handler)(QObject*));
    bool centred_ = false;
};

extern TForm1* Form1;
