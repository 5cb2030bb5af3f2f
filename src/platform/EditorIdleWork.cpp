// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/EditorIdleWork.h"

#include <Qsci/qsciscintillabase.h>

#include <QCoreApplication>
#include <QEvent>

namespace {

EditorIdleWork* watcher = nullptr;

// The editor's idle work is driven by a timer of its own inner object, which
// the library does not show: known by its parent's class.
bool isEditorIdleTimer(QObject* object)
{
    return qobject_cast<QTimer*>(object) && object->parent() && object->parent()->inherits("QsciScintillaQt");
}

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

bool isEditor(QObject* object)
{
    return qobject_cast<QsciScintillaBase*>(object)
           || (object->parent() && qobject_cast<QsciScintillaBase*>(object->parent()));
}

}  // namespace

EditorIdleWork::EditorIdleWork() : QObject(QCoreApplication::instance())
{
    sinceUse_.start();
    QCoreApplication::instance()->installEventFilter(this);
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

void EditorIdleWork::resume()
{
    sinceUse_.restart();
    // A paused editor still counts its idle work as running and would not
    // start it again; an editor with nothing left to do stops it at once.
    for (const QPointer<QTimer>& timer : paused_)
        if (timer)
            timer->start(0);
    paused_.clear();
}

bool EditorIdleWork::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Timer) {
        if (sinceUse_.elapsed() <= afterUseMs || !isEditorIdleTimer(watched))
            return false;
        auto* timer = static_cast<QTimer*>(watched);
        timer->stop();
        paused_.emplace_back(timer);
        emit paused();
        return true;
    }
    if (isUse(event->type()) && isEditor(watched))
        resume();
    return false;
}
