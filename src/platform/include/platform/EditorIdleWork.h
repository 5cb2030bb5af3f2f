// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor library lays out every line of a box for wrapping in its idle
// time, from the first line to the last: for a big box that is minutes of one
// core, long after anybody looks, though only what is on screen is ever drawn
// (the editor lays that out itself before it paints). So its idle work runs
// only for a moment after the box was filled or used, which keeps the lines
// just past the screen laid out for the keys that move there, and then
// waits for the next use.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <vector>

class QsciScintillaBase;

class EditorIdleWork : public QObject {
    Q_OBJECT
public:
    // Watches every editor of the application from now on.
    static void install();
    // A box was filled or used: let its idle work go on for a moment.
    static void noteUse();
    // The watcher install made, if any.
    static EditorIdleWork* installed();

    // While one lives, every editor's idle work waits, as long work puts in
    // a big edit piece by piece and lets the window's events through: the
    // idle work would lay out the lines of each piece between them, only to
    // do it again for the next. Once the last is gone, that counts as a use.
    class Held {
    public:
        Held();
        ~Held();
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
    };

    // How long the idle work goes on after the last use.
    static constexpr int afterUseMs = 1000;

signals:
    // An editor's idle work was paused until the next use.
    void paused();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EditorIdleWork();
    ~EditorIdleWork() override;
    void resume();
    // The editors' gate: whether the idle work goes on, or is held until
    // the next use.
    static bool mayGoOn(QsciScintillaBase* editor);

    QElapsedTimer sinceUse_;
    std::vector<QPointer<QsciScintillaBase>> held_;
};
