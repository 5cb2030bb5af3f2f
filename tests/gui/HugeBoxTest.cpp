// SPDX-License-Identifier: GPL-3.0-or-later
// A box past 2 GB, read line by line: its positions past 2^31 come back
// exactly from the editor, and an edit there, its undo and its redo keep
// each line's page and turn wrap on for a line grown too wide, as they do
// at the start of a small box.

#include "BoxFixture.h"
#include "GuiTestMain.h"
#include "Sanitizer.h"

#include <platform/EditorCalls.h>
#include <platform/Memo.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

using velquor::CodePage;

// Lines of plain addresses, each narrower than the box, 64 MiB of them.
std::string plainBlock()
{
    const std::string line = "someone.with.a.name@mail.ru\r\n";
    std::string block;
    block.reserve((std::size_t(64) << 20) + line.size());
    while (block.size() < (std::size_t(64) << 20))
        block += line;
    return block;
}

// The list's last lines, all past 2 GB: a Windows-1251 line ("Иван"), a
// UTF-8 one, and two plain ones. The first two are letters only, so that
// each of their bytes tells which page it was saved in.
const std::string legacyLine = "\xC8\xE2\xE0\xED\r\n";
const std::string utf8Line = "Пётр\r\n";
const std::string plainLines = "short@mail.ru\r\nlast@mail.ru\r\n";
const std::string tail = legacyLine + utf8Line + plainLines;

// Whether the pieces handed to it make the given parts, joined.
class JoinedParts {
public:
    explicit JoinedParts(std::vector<std::string_view> parts) : parts_(std::move(parts)) {}

    void operator()(std::string_view piece)
    {
        while (same_ && !piece.empty()) {
            if (part_ == parts_.size()) {
                same_ = false;
                return;
            }
            const std::string_view left = parts_[part_].substr(at_);
            const std::size_t n = std::min(left.size(), piece.size());
            same_ = left.substr(0, n) == piece.substr(0, n);
            piece.remove_prefix(n);
            at_ += n;
            if (at_ == parts_[part_].size()) {
                ++part_;
                at_ = 0;
            }
        }
    }
    bool whole() const { return same_ && part_ == parts_.size(); }

private:
    std::vector<std::string_view> parts_;
    std::size_t part_ = 0;
    std::size_t at_ = 0;
    bool same_ = true;
};

// Types text one key event a character, as a keyboard with a Russian
// layout would (Qt's test keyboard knows only ASCII).
void type(QWidget* into, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(into, &down);
    }
}

}  // namespace

class HugeBoxTest : public QObject, BoxFixture {
    Q_OBJECT

    // The box's bytes, as a save writes them, are the blocks and then these.
    bool holds(const std::vector<std::string_view>& blocks, std::vector<std::string_view> last)
    {
        std::vector<std::string_view> parts = blocks;
        parts.insert(parts.end(), last.begin(), last.end());
        JoinedParts joined(std::move(parts));
        memo->WriteBytes([&](std::string_view piece) { joined(piece); });
        return joined.whole();
    }

private slots:
    void init() { QVERIFY(showBox()); }
    void cleanup() { closeBox(); }

    void editsPast2GbKeepTheirPagesAndWrap()
    {
        if (underAddressSanitizer)
            QSKIP("minutes and gigabytes more under the sanitizers; the build users get runs it");
        // The box's text, its undo and the saved copy come to about 5.5 GB.
        const auto freeMemory = static_cast<double>(::sysconf(_SC_AVPHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
        if (freeMemory < 7.0 * (1 << 30))
            QSKIP(qPrintable(QStringLiteral("needs about 5.5 GB of memory and %1 GB are free: a swapping machine "
                                            "would take many minutes")
                                 .arg(freeMemory / (1 << 30), 0, 'f', 1)));
        const std::string block = plainBlock();
        const std::size_t copies = (std::size_t(1) << 31) / block.size() + 1;
        std::vector<std::string_view> blocks(copies, block);
        std::vector<std::string_view> parts = blocks;
        parts.emplace_back(tail);
        memo->SetBytesByLine(parts, CodePage::Windows1251);
        QVERIFY(memo->readByLine());
        QCOMPARE(memo->wrapMode(), QsciScintilla::WrapNone);

        const EditorCalls call(*memo);
        const auto tailStart = static_cast<std::intptr_t>(copies * block.size());
        QVERIFY(tailStart > INT32_MAX);
        const std::string legacyShown = "Иван\r\n";
        const auto shortStart = static_cast<std::intptr_t>(tailStart + legacyShown.size() + utf8Line.size());
        const auto lines = static_cast<std::intptr_t>(copies * std::count(block.begin(), block.end(), '\n'));
        QCOMPARE(call(QsciScintilla::SCI_GETLENGTH), shortStart + std::intptr_t(plainLines.size()));
        QCOMPARE(call(QsciScintilla::SCI_GETLINECOUNT), lines + 5);
        QCOMPARE(call(QsciScintilla::SCI_POSITIONFROMLINE, lines + 2), shortStart);
        QCOMPARE(call(QsciScintilla::SCI_LINEFROMPOSITION, shortStart - 1), lines + 1);
        QVERIFY(std::string_view(call.rangePointer(tailStart, std::intptr_t(legacyShown.size())), legacyShown.size())
                == legacyShown);

        // "ЙЙЙ" typed into "Иван" goes in as that line's page's bytes, and
        // the letters after it, more than its line end, stay in their pages.
        const std::intptr_t afterName = tailStart + 4;  // "Ив", two bytes a letter as shown
        call(QsciScintilla::SCI_GOTOPOS, afterName);
        QCOMPARE(call(QsciScintilla::SCI_GETCURRENTPOS), afterName);
        memo->setFocus();
        type(memo.get(), QStringLiteral("ЙЙЙ"));
        QCOMPARE(call(QsciScintilla::SCI_GETCURRENTPOS), afterName + 6);
        const std::string_view name = std::string_view(legacyLine).substr(0, 2);
        const std::string_view rest = std::string_view(tail).substr(2);
        QVERIFY(holds(blocks, {name, "\xC9\xC9\xC9", rest}));
        QTest::keyClick(memo.get(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(holds(blocks, {tail}));
        QTest::keyClick(memo.get(), Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(holds(blocks, {name, "\xC9\xC9\xC9", rest}));

        // A plain line past 2 GB, not the last, grown wider than the box.
        const std::intptr_t shortEnd = call(QsciScintilla::SCI_GETLINEENDPOSITION, lines + 2);
        QCOMPARE(shortEnd, shortStart + 6 + std::intptr_t(std::string_view("short@mail.ru").size()));
        call(QsciScintilla::SCI_GOTOPOS, shortEnd);
        QTest::keyClicks(memo.get(), QString(80, QChar(u'w')));
        QTRY_COMPARE(memo->wrapMode(), QsciScintilla::WrapWord);
    }
};

VELQUOR_GUI_TEST_MAIN(HugeBoxTest)
#include "HugeBoxTest.moc"
