// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/EditorAccessibility.h"

#include <Qsci/qsciscintillabase.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>

namespace {

// As the platform last told: whether some assistive technology listens.
bool someoneListens = false;

// Qt asks the factory put in last first.
QAccessibleInterface* plainWhileNobodyListens(const QString&, QObject* object)
{
    auto* editor = qobject_cast<QsciScintillaBase*>(object);
    // Null sends Qt on to the factories installed earlier, which then supply the interface.
    if (!editor || someoneListens)
        return nullptr;
    return new QAccessibleWidget(editor, QAccessible::EditableText);
}

class DropPlainOnesWhenListened : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override
    {
        // Set before the loop, whose queries may run the factory for editors that have no
        // interface yet.
        someoneListens = active;
        if (!active)
            return;
        // Qt caches one interface per object, so a plain one would outlast the change; once it is
        // deleted, the next query asks the factories again.
        for (QWidget* widget : QApplication::allWidgets())
            if (qobject_cast<QsciScintillaBase*>(widget))
                if (QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(widget))
                    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(plain));
    }
};

}  // namespace

void EditorAccessibility::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // The observer hears only of later changes, so the present state is read here.
    someoneListens = QAccessible::isActive();
    QAccessible::installFactory(plainWhileNobodyListens);
    // Static because Qt keeps the bare pointer after this function returns.
    static DropPlainOnesWhenListened observer;
    QAccessible::installActivationObserver(&observer);
}

bool EditorAccessibility::listened() { return someoneListens; }
