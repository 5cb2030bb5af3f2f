// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DialogMemory.h"

namespace {

const QString group = QStringLiteral("FileDialog");

// Every Qt program's place, as Qt's dialog spells it.
QSettings shared() { return QSettings(QSettings::UserScope, QStringLiteral("QtProject")); }
QSettings own() { return QSettings(QSettings::UserScope, QStringLiteral("Velquor"), QStringLiteral("Velquor")); }

QSettings::SettingsMap take(QSettings&& settings)
{
    QSettings::SettingsMap values;
    settings.beginGroup(group);
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

void put(QSettings&& settings, const QSettings::SettingsMap& values)
{
    settings.remove(group);
    settings.beginGroup(group);
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        settings.setValue(value.key(), value.value());
}

}  // namespace

DialogMemory::DialogMemory() : others_(take(shared())) { put(shared(), programs()); }

DialogMemory::~DialogMemory()
{
    try {
        put(own(), take(shared()));
        put(shared(), others_);
    } catch (...) {
        // Without memory the dialog simply forgets: nothing the user made is lost.
    }
}

QSettings::SettingsMap DialogMemory::programs() { return take(own()); }
