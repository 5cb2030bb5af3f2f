// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fresh window over a fresh temporary folder for every test, and the moves
// a user makes with them.

#include "GuiHelpers.h"
#include "TempDir.h"
#include "Unit1.h"

#include <QTest>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>

#include <memory>
#include <string>
#include <vector>

// A key stroke, or a run of the same one.
struct Keys {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    int times = 1;
};
Q_DECLARE_METATYPE(Keys)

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
    // Closes a menu a test left open, then the window.
    void closePopupAndWindow()
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        closeWindow();
    }
    void closeWindow()
    {
        form.reset();
        dir.reset();
    }

    // A path as Qt spells it on every system, with '/': so the dialogs give
    // it on Windows too.
    static QString q(const std::string& path) { return QDir::fromNativeSeparators(QString::fromStdString(path)); }
    // A path as an error box shows it: with the system's separator, '\' on
    // Windows, as Windows' own dialogs show paths.
    static QString shown(const QString& path) { return QString(path).replace(QLatin1Char('/'), QDir::separator()); }

    // Clicks a button whose dialog will be answered with dialogAnswer.
    static void clickWith(TXPButton* button, const std::optional<QString>& dialogAnswer, DialogAnswers& dialogs)
    {
        dialogs.answers.push_back(dialogAnswer);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void open(const QString& path, DialogAnswers& dialogs) { clickWith(form->XPButton1, path, dialogs); }
    void save(const QString& path, DialogAnswers& dialogs) { clickWith(form->XPButton3, path, dialogs); }

    void pressInBox(const std::vector<Keys>& strokes)
    {
        for (const Keys& k : strokes)
            for (int i = 0; i < k.times; ++i)
                QTest::keyClick(form->Memo1, k.key, k.modifiers);
    }

    // Types text one key event a character, as a keyboard with a Russian
    // layout would (Qt's test keyboard knows only ASCII).
    static void type(QWidget* into, const QString& text)
    {
        for (const uint c : text.toUcs4()) {
            const QString character = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
            QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, character);
            QApplication::sendEvent(into, &down);
        }
    }

    // Opens the result box's menu as the mouse or the keyboard does.
    QMenu* openBoxMenu(QContextMenuEvent::Reason reason = QContextMenuEvent::Keyboard)
    {
        // The mouse's menu request reaches the editor through its viewport.
        QWidget* target = reason == QContextMenuEvent::Mouse ? form->Memo1->viewport() : form->Memo1;
        QContextMenuEvent event(reason, QPoint(20, 20), target->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(target, &event);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    // The code page submenu of the box's menu, opened from the keyboard.
    QMenu* codePageMenu()
    {
        QMenu* menu = openBoxMenu();
        return menu ? menu->findChild<QMenu*>(QStringLiteral("codePageMenu")) : nullptr;
    }

    // Types the fragment, picks, and returns what the result box holds.
    std::string pick(const QString& fragment)
    {
        form->XPEdit1->setText(fragment);
        QTest::mouseClick(form->XPButton2, Qt::LeftButton);
        return std::string(form->Memo1->Bytes().view());
    }
};
