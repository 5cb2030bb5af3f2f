// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A single-line edit with a thin flat border painted in the XP style.

#include <QColor>
#include <QLineEdit>

class TXPEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QColor EnabledBorderColor MEMBER EnabledBorderColor)
    Q_PROPERTY(QColor DisabledBorderColor MEMBER DisabledBorderColor)
    Q_PROPERTY(int EnabledBorderWidth MEMBER EnabledBorderWidth)
    Q_PROPERTY(int DisabledBorderWidth MEMBER DisabledBorderWidth)

public:
    explicit TXPEdit(QWidget* parent = nullptr);

    QColor EnabledBorderColor{127, 159, 191};
    QColor DisabledBorderColor{215, 216, 184};
    int EnabledBorderWidth = 1;
    int DisabledBorderWidth = 1;

protected:
    void paintEvent(QPaintEvent* event) override;
};
