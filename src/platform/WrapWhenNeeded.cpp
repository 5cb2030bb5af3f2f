// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WrapWhenNeeded.h"

#include "platform/Application.h"

#include <Qsci/qsciscintillabase.h>

#include <QFont>
#include <QFontMetricsF>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

using Sci = QsciScintillaBase;

// What a character of three or four bytes may take, in font heights: a
// character missing from the font is drawn from another, and among them are
// wide ones (CJK, emoji, long ligatures).
constexpr int wideCharacterHeights = 4;

// The font of a style as the editor makes it for drawing.
QFont editorFont(const Sci& editor, int style)
{
    const EditorCalls call(editor);
    std::string family(static_cast<std::size_t>(call(Sci::SCI_STYLEGETFONT, style, nullptr)), '\0');
    call(Sci::SCI_STYLEGETFONT, style, family.data());
    const std::intptr_t size = std::max<std::intptr_t>(call(Sci::SCI_STYLEGETSIZEFRACTIONAL, style)
                                                           + call(Sci::SCI_GETZOOM) * Sci::SC_FONT_SIZE_MULTIPLIER,
                                                       std::intptr_t(2) * Sci::SC_FONT_SIZE_MULTIPLIER);
    QFont font(QString::fromStdString(family));
    font.setPointSizeF(static_cast<double>(size) / static_cast<double>(Sci::SC_FONT_SIZE_MULTIPLIER));
    font.setWeight(static_cast<QFont::Weight>(std::abs(call(Sci::SCI_STYLEGETWEIGHT, style))));
    font.setItalic(call(Sci::SCI_STYLEGETITALIC, style) != 0);
    return font;
}

std::uint16_t wholePixels(double width)
{
    return static_cast<std::uint16_t>(std::clamp(std::ceil(width), 0.0, 60000.0));
}

// The widest name the editor draws for a character of this box: the
// control characters' (its own names and those of C1 controls) and the
// stray bytes' ("xC8"), with the padding it draws around a name.
std::uint16_t widestName(const QFontMetricsF& metrics, int padding)
{
    static const char* const names[] = {
        "NUL", "SOH",  "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",  "VT",  "FF",  "CR",
        "SO",  "SI",   "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM",  "SUB", "ESC",
        "FS",  "GS",   "RS",  "US",  "PAD", "HOP", "BPH", "NBH", "IND", "NEL", "SSA", "ESA", "HTS", "HTJ",
        "VTS", "PLD",  "PLU", "RI",  "SS2", "SS3", "DCS", "PU1", "PU2", "STS", "CCH", "MW",  "SPA", "EPA",
        "SOS", "SGCI", "SCI", "CSI", "ST",  "OSC", "PM",  "APC", "LS",  "PS",  "DEL",
    };
    double widest = 0;
    for (const char* name : names)
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromLatin1(name)));
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        widest =
            std::max(widest, metrics.horizontalAdvance(QStringLiteral("x%1").arg(byte, 2, 16, QChar('0')).toUpper()));
    return static_cast<std::uint16_t>(wholePixels(widest) + padding);
}

// The most a printable ASCII character adds to a line: its advance and the
// most a kerning pair with it before can widen the line.
std::uint16_t asciiWidth(const QFontMetricsF& metrics, char c)
{
    const QChar character = QChar::fromLatin1(c);
    const double advance = metrics.horizontalAdvance(character);
    double kerning = 0;
    for (char before = 0x20; before <= 0x7E; ++before) {
        const QChar first = QChar::fromLatin1(before);
        kerning = std::max(kerning, metrics.horizontalAdvance(QString(first) + character)
                                        - metrics.horizontalAdvance(first) - advance);
    }
    return wholePixels(advance + kerning);
}

// The most a character from U+0080 to U+07FF, two bytes in UTF-8, adds to a
// line: alone, between joiners (the middle form of a joining letter), or
// after a letter (a combining mark).
double twoByteWidth(const QFontMetricsF& metrics, char16_t code)
{
    const QChar character(code);
    const QChar joiner(u'\u200D');
    const QChar letter(u'a');
    return std::max(
        {metrics.horizontalAdvance(character),
         metrics.horizontalAdvance(QString(joiner) + character + joiner) - 2 * metrics.horizontalAdvance(joiner),
         metrics.horizontalAdvance(QString(letter) + character) - metrics.horizontalAdvance(letter)});
}

velquor::ByteWidths measureWidths(Sci& editor)
{
    const QFontMetricsF text(editorFont(editor, 0), editor.viewport());
    const QFontMetricsF names(editorFont(editor, Sci::STYLE_CONTROLCHAR), editor.viewport());
    const std::uint16_t name = widestName(names, editor.representationPadding());
    const auto tabChars = static_cast<double>(EditorCalls(editor)(Sci::SCI_GETTABWIDTH));
    velquor::ByteWidths widths{};
    widths.fill(name);  // control characters, DEL, and bytes no UTF-8 character starts with
    widths['\t'] = static_cast<std::uint16_t>(wholePixels(tabChars * text.horizontalAdvance(QChar(u' ')))
                                              + editor.tabMinimumWidth());
    for (char c = 0x20; c <= 0x7E; ++c)
        widths[static_cast<unsigned char>(c)] = asciiWidth(text, c);
    for (int byte = 0x80; byte <= 0xBF; ++byte)
        widths[byte] = 0;  // the rest of a character, counted with its first byte
    for (int lead = 0xC2; lead <= 0xDF; ++lead) {
        double widest = 0;
        for (int next = 0; next < 64; ++next) {
            const auto code = static_cast<char16_t>(((lead & 0x1F) << 6) | next);
            widest = code < 0xA0 ? std::max<double>(widest, name) : std::max(widest, twoByteWidth(text, code));
        }
        widths[lead] = wholePixels(widest);
    }
    const auto wide = static_cast<std::uint16_t>(
        std::max<int>(name, wideCharacterHeights * wholePixels(std::max(text.height(), names.height()))));
    for (int lead = 0xE0; lead <= 0xF4; ++lead)
        widths[lead] = wide;
    return widths;
}

// Bytes of the text that fit: up to the editor's wrap width (its view less
// its margins), less the caret's width at a line's end and a pixel to spare.
std::uint32_t widthLimit(Sci& editor)
{
    const EditorCalls call(editor);
    std::intptr_t textStart = call(Sci::SCI_GETMARGINLEFT);
    const std::intptr_t margins = call(Sci::SCI_GETMARGINS);
    for (std::intptr_t margin = 0; margin < margins; ++margin)
        textStart += call(Sci::SCI_GETMARGINWIDTHN, margin);
    const std::intptr_t limit =
        editor.viewport()->width() - textStart - call(Sci::SCI_GETMARGINRIGHT) - call(Sci::SCI_GETCARETWIDTH) - 1;
    return static_cast<std::uint32_t>(std::max<std::intptr_t>(0, limit));
}

}  // namespace

WrapWhenNeeded::WrapWhenNeeded(QsciScintillaBase& editor)
    : QObject(&editor), editor_(editor), call_(editor), bound_(velquor::ByteWidths{}, 0)
{
    connect(&editor_, &Sci::SCN_TEXTEDITED, this,
            [this](qintptr position, int type, qintptr length) { modified(position, type, length); });
    connect(&editor_, &Sci::SCN_ZOOM, this, &WrapWhenNeeded::checkLayout);
}

velquor::LineWidthBound WrapWhenNeeded::boundFor(QsciScintillaBase& editor)
{
    return {measureWidths(editor), widthLimit(editor)};
}

void WrapWhenNeeded::startFill()
{
    watching_ = false;
    pending_ = false;
    fillMayExceed_ = false;
    // Measuring takes some thousands of texts: once for each font and zoom.
    const QString font = fontKey();
    if (font != measuredFont_) {
        widths_ = measureWidths(editor_);
        measuredFont_ = font;
    }
    bound_ = velquor::LineWidthBound(widths_, widthLimit(editor_));
}

void WrapWhenNeeded::noteFilled(std::string_view text)
{
    if (!fillMayExceed_)
        fillMayExceed_ = bound_.anyMayExceed(text);
}

bool WrapWhenNeeded::finishFill()
{
    watching_ = !fillMayExceed_;
    return fillMayExceed_;
}

void WrapWhenNeeded::modified(Sci_Position toldPosition, int type, Sci_Position toldLength)
{
    const bool insert = type & Sci::SC_MOD_INSERTTEXT;
    if (!watching_)
        return;
    const auto position = static_cast<std::size_t>(toldPosition);
    const auto length = static_cast<std::size_t>(toldLength);
    // What was touched before moves with this edit; the edit itself touches
    // the text it puts in, or the place where the text it takes out joins.
    const auto moved = [&](std::size_t at) {
        if (insert)
            return at > position ? at + length : at;
        return at >= position + length ? at - length : std::min(at, position);
    };
    const std::size_t from = position;
    const std::size_t to = insert ? position + length : position;
    if (pending_) {
        pendingFrom_ = std::min(moved(pendingFrom_), from);
        pendingTo_ = std::max(moved(pendingTo_), to);
    } else {
        pendingFrom_ = from;
        pendingTo_ = to;
        pending_ = true;
    }
    if (!checkQueued_) {
        checkQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            checkQueued_ = false;
            // From the event loop: a failure is shown, never let into it.
            try {
                checkEdits();
            } catch (...) {
                TApplication::reportLater(std::current_exception());
            }
        });
    }
}

void WrapWhenNeeded::checkEdits()
{
    if (!pending_)
        return;
    pending_ = false;
    if (!watching_)
        return;
    const auto length = static_cast<std::size_t>(call_(Sci::SCI_GETLENGTH));
    const Sci_Position firstLine = call_(Sci::SCI_LINEFROMPOSITION, std::min(pendingFrom_, length));
    const Sci_Position lastLine = call_(Sci::SCI_LINEFROMPOSITION, std::min(pendingTo_, length));
    const Sci_Position from = call_(Sci::SCI_POSITIONFROMLINE, firstLine);
    const Sci_Position to = call_(Sci::SCI_GETLINEENDPOSITION, lastLine);
    if (to > from) {
        if (bound_.anyMayExceed({call_.rangePointer(from, to - from), static_cast<std::size_t>(to - from)}))
            needWrap();
    }
    emit editsChecked();
}

void WrapWhenNeeded::checkLayout()
{
    if (!watching_)
        return;
    // A wider box keeps every line that fitted; another font or zoom may
    // widen any, and measuring the whole text again could take seconds.
    if (fontKey() != measuredFont_ || widthLimit(editor_) < bound_.limit())
        needWrap();
}

QString WrapWhenNeeded::fontKey() const
{
    return editorFont(editor_, 0).key() + editorFont(editor_, Sci::STYLE_CONTROLCHAR).key()
           + QString::number(editor_.viewport()->logicalDpiX());
}

void WrapWhenNeeded::needWrap()
{
    watching_ = false;
    pending_ = false;
    emit wrapNeeded();
}
