// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A push button drawn in the light, rounded look of Windows XP, with distinct
// looks for normal, hovered, pressed and focused.

#include <QAbstractButton>

class TXPButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool ShowFocusRect MEMBER ShowFocusRect)
    Q_PROPERTY(int FocusRectOffset MEMBER FocusRectOffset)
    Q_PROPERTY(int MouseBorderWidth MEMBER MouseBorderWidth)
    Q_PROPERTY(int OffsetOnClick MEMBER OffsetOnClick)
    Q_PROPERTY(bool Default MEMBER Default)

public:
    explicit TXPButton(QWidget* parent = nullptr);

    bool ShowFocusRect = true;
    int FocusRectOffset = 3;
    int MouseBorderWidth = 2;  // width of the highlight while hovered
    int OffsetOnClick = 0;     // how far the caption moves while pressed
    bool Default = false;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};
