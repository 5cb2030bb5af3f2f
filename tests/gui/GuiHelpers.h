// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the window tests need to stand in for the user: answers for the file
// dialogs and a hand that reads and dismisses the error box.

#include <platform/FileDialog.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <deque>
#include <optional>

// Answers the file dialogs in turn from a queue; nullopt is a cancel.
class DialogAnswers {
public:
    DialogAnswers()
    {
        TFileDialog::setAnswerer([this](TFileDialog& dialog) -> std::optional<QString> {
            ++asked;
            offeredName = dialog.FileName;
            if (answers.empty())
                return std::nullopt;
            // A movable one makes GCC 12 warn of an uninitialised QString.
            const std::optional<QString> next = std::move(answers.front());
            answers.pop_front();
            return next;  // NOLINT(performance-no-automatic-move): const, as said above
        });
    }
    ~DialogAnswers() { TFileDialog::setAnswerer({}); }
    DialogAnswers(const DialogAnswers&) = delete;
    DialogAnswers& operator=(const DialogAnswers&) = delete;

    std::deque<std::optional<QString>> answers;
    int asked = 0;
    QString offeredName;  // what the dialog had filled in when it opened
};

// Watches for message boxes while it lives; reads each one and presses the
// answer button where it has one, else OK.
class MessageBoxWatcher {
public:
    MessageBoxWatcher()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            ++shown;
            text = box->text();
            title = box->windowTitle();
            icon = box->icon();
            buttons = box->standardButtons();
            QAbstractButton* button = box->button(answer);
            (button ? button : box->button(QMessageBox::Ok))->click();
        });
        timer_.start();
    }

    QMessageBox::StandardButton answer = QMessageBox::Ok;
    int shown = 0;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;

private:
    QTimer timer_;
};
