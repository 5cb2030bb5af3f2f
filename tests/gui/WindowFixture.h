// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fresh window over a fresh temporary folder for every test, and the moves
// a user makes with them.

#include "GuiHelpers.h"
#include "TempDir.h"
#include "Unit1.h"

#include <QTest>

#include <memory>
#include <string>

class WindowFixture {
protected:
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TempDir> dir;

    bool showWindow()
    {
        dir = std::make_unique<TempDir>();
        form = std::make_unique<TForm1>();
        form->show();
        return QTest::qWaitForWindowExposed(form.get());
    }
    void closeWindow()
    {
        form.reset();
        dir.reset();
    }

    static QString q(const std::string& path) { return QString::fromStdString(path); }

    // Clicks a button whose dialog will be answered with dialogAnswer.
    static void clickWith(TXPButton* button, const std::optional<QString>& dialogAnswer, DialogAnswers& dialogs)
    {
        dialogs.answers.push_back(dialogAnswer);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void open(const QString& path, DialogAnswers& dialogs) { clickWith(form->XPButton1, path, dialogs); }
    void save(const QString& path, DialogAnswers& dialogs) { clickWith(form->XPButton3, path, dialogs); }

    // Types the fragment, picks, and returns what the result box holds.
    std::string pick(const QString& fragment)
    {
        form->XPEdit1->setText(fragment);
        QTest::mouseClick(form->XPButton2, Qt::LeftButton);
        return std::string(form->Memo1->Bytes().view());
    }
};
