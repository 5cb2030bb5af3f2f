// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The theme component of the XP-style controls: it has no settings; its
// presence on a window is what gives the controls their look. At most one may
// sit on a window.

#include <QObject>

class TXPThemeAPI : public QObject {
    Q_OBJECT
public:
    explicit TXPThemeAPI(QObject* owner);
};
