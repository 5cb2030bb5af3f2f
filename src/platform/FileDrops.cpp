// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileDrops.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

// Copy where the source allows it, else a link; a move would let the source
// delete the user's list.
Qt::DropAction takenAs(Qt::DropActions possible)
{
    if (possible & Qt::CopyAction)
        return Qt::CopyAction;
    if (possible & Qt::LinkAction)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

}  // namespace

TFileDrops::TFileDrops(QWidget* window, std::initializer_list<QWidget*> boxes, Opener open)
    : QObject(window), open_(std::move(open))
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    for (QWidget* box : boxes)
        box->installEventFilter(this);
}

QString TFileDrops::droppedFile(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty() || !mime->urls().constFirst().isLocalFile())
        return {};
    return mime->urls().constFirst().toLocalFile();
}

bool TFileDrops::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    const QString path = droppedFile(drop->mimeData());
    if (path.isEmpty())
        return false;  // text and the like: the control's own business
    const Qt::DropAction action = takenAs(drop->possibleActions());
    if (action == Qt::IgnoreAction) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(action);
    drop->accept();
    if (type == QEvent::Drop) {
        // Opened once the drag has finished, so that an error box does not
        // appear in the middle of the drag and drop exchange.
        QMetaObject::invokeMethod(
            this, [this, path] { open_(path); }, Qt::QueuedConnection);
    }
    return true;
}
