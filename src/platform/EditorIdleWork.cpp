// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/EditorIdleWork.h"

#include <Qsci/qsciscintillabase.h>

#include <QCoreApplication>
#include <QEvent>

namespace {

// Lets editors do idle work only for a limited time after the last use, then parks them. An editor
// asks mayGoOn through the gate; a refused one waits in held_ until resume restarts the clock and
// wakes it, on input to an editor, noteUse or the end of the last Held.
EditorIdleWork* watcher = nullptr;
int holds = 0;  // EditorIdleWork::Held alive

bool isUse(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::Resize: return true;
    default: return false;
    }
}

QsciScintillaBase* editorOf(QObject* object)
{
    if (auto* editor = qobject_cast<QsciScintillaBase*>(object))
        return editor;
    // Mouse input reaches the editor's viewport, a child widget, so the direct parent is tried
    // too.
    return object->parent() ? qobject_cast<QsciScintillaBase*>(object->parent()) : nullptr;
}

}  // namespace

EditorIdleWork::EditorIdleWork() : QObject(QCoreApplication::instance())
{
    sinceUse_.start();
    QCoreApplication::instance()->installEventFilter(this);
    QsciScintillaBase::setIdleWorkGate(&mayGoOn);
}

EditorIdleWork::~EditorIdleWork()
{
    QsciScintillaBase::setIdleWorkGate(nullptr);
    watcher = nullptr;
}

void EditorIdleWork::install()
{
    if (!watcher && QCoreApplication::instance())
        watcher = new EditorIdleWork;
}

void EditorIdleWork::noteUse()
{
    install();
    if (watcher)
        watcher->resume();
}

EditorIdleWork* EditorIdleWork::installed() { return watcher; }

bool EditorIdleWork::mayGoOn(QsciScintillaBase* editor)
{
    // With a Held alive, even input a moment ago does not let the work go on.
    if (!watcher || (holds == 0 && watcher->sinceUse_.elapsed() <= afterUseMs))
        return true;
    watcher->held_.emplace_back(editor);
    emit watcher->paused();
    return false;
}

EditorIdleWork::Held::Held() { ++holds; }

EditorIdleWork::Held::~Held()
{
    if (--holds == 0)
        noteUse();
}

void EditorIdleWork::resume()
{
    sinceUse_.restart();
    // An editor may be destroyed while it waits; its QPointer is then null and is skipped.
    for (const QPointer<QsciScintillaBase>& editor : held_)
        if (editor)
            editor->resumeIdleWork();
    held_.clear();
}

bool EditorIdleWork::eventFilter(QObject* watched, QEvent* event)
{
    if (isUse(event->type()) && editorOf(watched))
        resume();
    // The event is only observed, so it still reaches its target.
    return false;
}
