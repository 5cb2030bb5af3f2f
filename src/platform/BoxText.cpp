// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BoxText.h"

#include "platform/Application.h"

#include <velquor/Transcode.h>

#include <QMetaType>
#include <QMimeData>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <exception>

namespace {

// Only boxes write or read it; text/plain beside it is for everyone else.
const QString boxTextFormat = QStringLiteral("application/x-velquor-box-text");
// Beside it, the pages of its stretches: a line "length page" a run, page
// as the code page's number in allCodePages.
const QString boxPagesFormat = QStringLiteral("application/x-velquor-box-pages");
const QString plainTextFormat = QStringLiteral("text/plain");
// The editor's own marks of a block selection, on either desktop.
const QString rectangularFormat = QStringLiteral("text/x-qscintilla-rectangular");
const QString rectangularWindowsFormat = QStringLiteral("MSDEVColumnSelect");

const char replacement[] = "\xEF\xBF\xBD";  // U+FFFD

// A byte mark's three bytes, EF 9E/9F xx, at p.
bool isByteMark(const unsigned char* p, const unsigned char* end)
{
    return end - p >= 3 && p[0] == 0xEF && (p[1] & 0xFE) == 0x9E && (p[2] & 0xC0) == 0x80;
}

// A C1 control (C2 80..9F) at p: in a single-byte box, the mark of a
// position the code page leaves unassigned.
bool isUnassignedMark(const unsigned char* p, const unsigned char* end)
{
    return end - p >= 2 && p[0] == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F;
}

int markLength(const unsigned char* p, const unsigned char* end, velquor::CodePage page)
{
    if (isByteMark(p, end))
        return 3;
    return page != velquor::CodePage::Utf8 && isUnassignedMark(p, end) ? 2 : 0;
}

// The character of valid UTF-8 at p, and its length.
char32_t decode(const unsigned char* p, const unsigned char* end, int& length)
{
    const unsigned char b = *p;
    length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (end - p < length) {
        length = 1;
        return 0xFFFD;
    }
    if (length == 1)
        return b;
    char32_t c = b & (0x7F >> length);
    for (int i = 1; i < length; ++i)
        c = (c << 6) | (p[i] & 0x3F);
    return c;
}

// Which of the characters of two bytes (as decode reads them) page
// can store: most of a Cyrillic text, looked up rather than asked of the
// page a character at a time, which held a paste of 400 MB for a second.
const std::bitset<0x800>& twoByteCharacters(velquor::CodePage page)
{
    static const auto built = [] {
        std::array<std::bitset<0x800>, velquor::allCodePages.size()> pages;
        for (std::size_t i = 0; i < pages.size(); ++i)
            for (char32_t c = 0; c < 0x800; ++c)
                pages[i][c] = velquor::canEncode(c, velquor::allCodePages[i]);
        return pages;
    }();
    const auto at = std::find(velquor::allCodePages.begin(), velquor::allCodePages.end(), page);
    return built[static_cast<std::size_t>(at - velquor::allCodePages.begin())];
}

// Past the ASCII characters at p, but NUL, eight at a time.
const unsigned char* skipAscii(const unsigned char* p, const unsigned char* end)
{
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    for (std::uint64_t word = 0; end - p >= 8; p += 8) {
        std::memcpy(&word, p, sizeof word);
        if ((word & highs) != 0 || ((word - ones) & ~word & highs) != 0)
            break;
    }
    while (p < end && *p < 0x80 && *p != 0)
        ++p;
    return p;
}

const unsigned char* bytesOf(const QByteArray& text)
{
    return reinterpret_cast<const unsigned char*>(text.constData());
}

// The byte a byte mark's three bytes at p stand for.
unsigned char markedByte(const unsigned char* p)
{
    return static_cast<unsigned char>(0x80 | ((p[1] & 0x01) << 6) | (p[2] & 0x3F));
}

QByteArray pagesText(const std::vector<velquor::PageRun>& pages)
{
    QByteArray text;
    for (const velquor::PageRun& run : pages) {
        const auto page = std::find(velquor::allCodePages.begin(), velquor::allCodePages.end(), run.page);
        text += QByteArray::number(static_cast<qulonglong>(run.length)) + ' '
                + QByteArray::number(page - velquor::allCodePages.begin()) + '\n';
    }
    return text;
}

class BoxMimeData : public QMimeData {
public:
    BoxMimeData(QByteArray display, velquor::CodePage page, bool rectangular, std::vector<velquor::PageRun> pages)
        : display_(std::move(display)), page_(page), rectangular_(rectangular), pages_(std::move(pages))
    {
    }

    QStringList formats() const override
    {
        QStringList formats{boxTextFormat, plainTextFormat};
        if (!pages_.empty())
            formats << boxPagesFormat;
        if (rectangular_)
            formats << rectangularFormat;
        return formats;
    }

    bool hasFormat(const QString& format) const override
    {
        return format == boxTextFormat || format == plainTextFormat || (!pages_.empty() && format == boxPagesFormat)
               || (rectangular_ && format == rectangularFormat);
    }

protected:
    // Asked by the desktop's clipboard while it serves another program, out
    // of any command: a failure gives that program nothing, and the user
    // the error once the event is over.
    QVariant retrieveData(const QString& format, QMetaType type) const override
    {
        try {
            if (format == boxTextFormat)
                return display_;
            if (format == boxPagesFormat && !pages_.empty())
                return pagesText(pages_);
            if (format == plainTextFormat) {
                const QByteArray plain = boxtext::plainText(display_, page_);
                if (type.id() == QMetaType::QString)
                    return QString::fromUtf8(plain);
                return plain;
            }
            if (rectangular_ && format == rectangularFormat)
                return QByteArray();
        } catch (...) {
            TApplication::reportLater(std::current_exception());
        }
        return {};
    }

private:
    QByteArray display_;
    velquor::CodePage page_;
    bool rectangular_;
    std::vector<velquor::PageRun> pages_;
};

}  // namespace

namespace boxtext {

QMimeData* toMimeData(const QByteArray& display, velquor::CodePage page, bool rectangular,
                      std::vector<velquor::PageRun> pages)
{
    return new BoxMimeData(display, page, rectangular, std::move(pages));
}

QByteArray plainText(const QByteArray& display, velquor::CodePage page)
{
    const unsigned char* const begin = bytesOf(display);
    const unsigned char* const end = begin + display.size();
    const unsigned char* p = begin;
    while (p < end && markLength(p, end, page) == 0)
        ++p;
    if (p == end)
        return display;
    // A mark of three bytes leaves as three; one of two grows by one.
    QByteArray plain;
    plain.reserve(display.size() + (page == velquor::CodePage::Utf8 ? 0 : display.size() / 2 + 1));
    const unsigned char* copied = begin;
    for (; p < end;) {
        const int mark = markLength(p, end, page);
        if (mark == 0) {
            ++p;
            continue;
        }
        plain.append(reinterpret_cast<const char*>(copied), p - copied);
        plain.append(replacement, 3);
        p += mark;
        copied = p;
    }
    plain.append(reinterpret_cast<const char*>(copied), end - copied);
    return plain;
}

std::optional<QByteArray> boxTextOf(const QMimeData& source)
{
    if (!source.hasFormat(boxTextFormat))
        return std::nullopt;
    return source.data(boxTextFormat);
}

std::optional<std::vector<velquor::PageRun>> boxPagesOf(const QMimeData& source, qsizetype textSize)
{
    if (!source.hasFormat(boxPagesFormat) || !source.hasFormat(boxTextFormat))
        return std::nullopt;
    // From another window, perhaps of another version: anything that does
    // not cover the text exactly is no use.
    std::vector<velquor::PageRun> pages;
    qulonglong total = 0;
    for (const QByteArray& line : source.data(boxPagesFormat).split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split(' ');
        bool lengthRead = false;
        bool pageRead = false;
        const qulonglong length = fields.size() == 2 ? fields[0].toULongLong(&lengthRead) : 0;
        const int page = fields.size() == 2 ? fields[1].toInt(&pageRead) : -1;
        if (!lengthRead || !pageRead || length == 0 || page < 0
            || page >= static_cast<int>(velquor::allCodePages.size()))
            return std::nullopt;
        pages.push_back({static_cast<std::size_t>(length), velquor::allCodePages[static_cast<std::size_t>(page)]});
        total += length;
    }
    if (pages.empty() || total != static_cast<qulonglong>(textSize))
        return std::nullopt;
    return pages;
}

bool endsWithLineEnd(const QByteArray& text) { return text.endsWith('\n') || text.endsWith('\r'); }

bool isRectangular(const QMimeData& source)
{
    return source.hasFormat(rectangularFormat) || source.hasFormat(rectangularWindowsFormat);
}

QByteArray fromOutside(const QByteArray& utf8, velquor::CodePage page)
{
    if (page != velquor::CodePage::Utf8)
        return utf8;
    const unsigned char* const begin = bytesOf(utf8);
    const unsigned char* const end = begin + utf8.size();
    const unsigned char* p = begin;
    while (p < end && !isByteMark(p, end))
        ++p;
    if (p == end)
        return utf8;
    // Each of the three bytes becomes a mark of three.
    QByteArray marked;
    marked.reserve(utf8.size() + 16);
    const unsigned char* copied = begin;
    for (; p < end;) {
        if (!isByteMark(p, end)) {
            ++p;
            continue;
        }
        marked.append(reinterpret_cast<const char*>(copied), p - copied);
        for (int i = 0; i < 3; ++i) {
            const char32_t mark = velquor::byteMarkFor(p[i]);
            const char bytes[] = {static_cast<char>(0xE0 | (mark >> 12)),
                                  static_cast<char>(0x80 | ((mark >> 6) & 0x3F)),
                                  static_cast<char>(0x80 | (mark & 0x3F))};
            marked.append(bytes, 3);
        }
        p += 3;
        copied = p;
    }
    marked.append(reinterpret_cast<const char*>(copied), end - copied);
    return marked;
}

QByteArray storable(const QByteArray& utf8, velquor::CodePage page)
{
    const unsigned char* const begin = bytesOf(utf8);
    const unsigned char* const end = begin + utf8.size();
    QByteArray stored;
    bool changed = false;
    const unsigned char* copied = begin;
    const std::bitset<0x800>& twoBytes = twoByteCharacters(page);
    for (const unsigned char* p = skipAscii(begin, end); p < end; p = skipAscii(p, end)) {
        if (*p >= 0x80 && *p < 0xE0 && end - p >= 2 && twoBytes[((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu)]) {
            p += 2;
            continue;
        }
        int length = 1;
        const char32_t c = decode(p, end, length);
        if (!velquor::canEncode(c, page)) {
            if (!changed) {
                stored.reserve(utf8.size());
                changed = true;
            }
            stored.append(reinterpret_cast<const char*>(copied), p - copied);
            stored.append('?');
            copied = p + length;
        }
        p += length;
    }
    if (!changed)
        return utf8;
    stored.append(reinterpret_cast<const char*>(copied), end - copied);
    return stored;
}

int wholeCharacterAt(const char* at, const char* end)
{
    // The marks of EF, 9E or 9F, and a trailing byte: in a UTF-8 file those
    // three bytes are always one private character.
    const auto* p = reinterpret_cast<const unsigned char*>(at);
    const auto* const stop = reinterpret_cast<const unsigned char*>(end);
    if (!isByteMark(p, stop) || !isByteMark(p + 3, stop) || !isByteMark(p + 6, stop))
        return 0;
    const unsigned char lead = markedByte(p);
    const unsigned char second = markedByte(p + 3);
    const unsigned char last = markedByte(p + 6);
    return lead == 0xEF && (second & 0xFE) == 0x9E && (last & 0xC0) == 0x80 ? 9 : 0;
}

}  // namespace boxtext
