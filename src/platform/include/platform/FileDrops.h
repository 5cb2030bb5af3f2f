// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A local file dropped anywhere on a window opens, whatever control it lands
// on; text dragged into a box is the box's as ever. A dropped file is taken as
// a copy (or a link), never moved, so the file manager leaves it in place.

#include <QObject>
#include <QString>

#include <functional>
#include <initializer_list>

class QMimeData;
class QWidget;

class TFileDrops : public QObject {
    Q_OBJECT
public:
    using Opener = std::function<void(const QString& path)>;

    // Takes file drops on window and on each of boxes (controls with drops
    // of their own); open gets the first dropped file's path once the drop
    // is over.
    TFileDrops(QWidget* window, std::initializer_list<QWidget*> boxes, Opener open);

    // The first item of a drop, when it is a local file.
    static QString droppedFile(const QMimeData* mime);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Opener open_;
};
