// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BoxText.h"

#include <velquor/Transcode.h>

#include <QMimeData>

namespace {

// Only boxes write or read it; text/plain beside it is for everyone else.
const QString boxTextFormat = QStringLiteral("application/x-velquor-box-text");

bool isByteMark(char32_t c) { return c >= velquor::firstByteMark && c <= velquor::lastByteMark; }

}  // namespace

namespace boxtext {

void markAsBoxText(QMimeData& mime, const QByteArray& display)
{
    QList<uint> characters = QString::fromUtf8(display).toUcs4();
    for (uint& c : characters)
        if (isByteMark(c))
            c = 0xFFFD;
    mime.setText(QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), characters.size()));
    mime.setData(boxTextFormat, display);
}

std::optional<QByteArray> boxTextOf(const QMimeData& source)
{
    if (!source.hasFormat(boxTextFormat))
        return std::nullopt;
    return source.data(boxTextFormat);
}

QString fromOutside(const QString& text, velquor::CodePage page)
{
    if (page != velquor::CodePage::Utf8)
        return text;
    const QList<uint> characters = text.toUcs4();
    bool any = false;
    for (const uint c : characters)
        any |= isByteMark(c);
    if (!any)
        return text;
    QList<uint> marked;
    marked.reserve(characters.size() + 8);
    for (const uint c : characters) {
        if (!isByteMark(c)) {
            marked.push_back(c);
            continue;
        }
        // The three bytes EF 9E/9F xx of the character, each its own mark.
        const QByteArray bytes = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1).toUtf8();
        for (const char b : bytes)
            marked.push_back(velquor::byteMarkFor(static_cast<unsigned char>(b)));
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(marked.constData()), marked.size());
}

}  // namespace boxtext
