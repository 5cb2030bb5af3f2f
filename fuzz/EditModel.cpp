// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditModel.h"

#include <velquor/ShownText.h>
#include <velquor/Transcode.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using velquor::CodePage;
using velquor::EditSource;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "edit model mismatch: %s\n", what);
    std::abort();
}

// Reads numbers off the input, and zeros once it is used up.
class Input {
public:
    explicit Input(std::string_view bytes) : bytes_(bytes) {}
    bool empty() const { return at_ >= bytes_.size(); }
    unsigned next() { return empty() ? 0 : static_cast<unsigned char>(bytes_[at_++]); }
    std::size_t below(std::size_t bound) { return bound == 0 ? 0 : (next() * 256 + next()) % bound; }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// A byte of the box's text and the page it is saved in.
struct Unit {
    char byte;
    CodePage page;
};

// One step of the editor's undo history, with what the record held.
struct Step {
    bool insert = false;
    std::size_t position = 0;
    std::vector<Unit> units;
};

std::string textOf(const std::vector<Unit>& units)
{
    std::string text;
    for (const Unit& unit : units)
        text += unit.byte;
    return text;
}

class Box {
public:
    explicit Box(const std::string& list)
    {
        shown_.start(velquor::Reading{CodePage::Windows1251, true});
        velquor::ShownText::Appender appender(shown_);
        const std::string text(appender.text(list, 0));
        shown_.filled();
        for (const char byte : text)
            record_.push_back({byte, shown_.reading().codePage});
        if (shown_.reading().byLine) {
            for (Unit& unit : record_)
                unit.page = CodePage::Utf8;
            for (const velquor::PageStretch& stretch : shown_.stretches())
                for (std::size_t i = 0; i < stretch.length; ++i)
                    record_[stretch.start + i].page = stretch.page;
        }
        if (saved() != list)
            fail("a list's bytes do not come back from the box");
        check();
    }

    std::string text() const { return textOf(record_); }

    // Where an edit may begin or end: between characters, never inside a CR LF.
    std::vector<std::size_t> boundaries() const
    {
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i <= record_.size(); ++i) {
            const bool continuation =
                i < record_.size() && (static_cast<unsigned char>(record_[i].byte) & 0xC0) == 0x80;
            const bool insideCrLf =
                i > 0 && i < record_.size() && record_[i - 1].byte == '\r' && record_[i].byte == '\n';
            if (!continuation && !insideCrLf)
                at.push_back(i);
        }
        return at;
    }

    std::size_t lineStart(std::size_t position) const
    {
        while (position > 0 && record_[position - 1].byte != '\n' && record_[position - 1].byte != '\r')
            --position;
        return position;
    }

    // Text typed or pasted at position: in the page of its line, or, for
    // whole lines pasted at a line's start, in the pages they were copied
    // with (copied, when given).
    void insert(std::size_t position, const std::string& text, const std::vector<Unit>* copied = nullptr)
    {
        if (text.empty())
            return;
        const velquor::TextPlace place{position, lineStart(position), record_.size()};
        // The box hands the model a copy's pages whenever it pastes whole
        // lines; the model alone tells whether they go in at a line's start.
        const bool wholeLines = copied && (text.back() == '\n' || text.back() == '\r');
        const bool keepsPages = wholeLines && shown_.reading().byLine && place.position == place.lineStart;
        std::vector<Unit> units;
        if (keepsPages) {
            units = *copied;
        } else {
            const CodePage page = shown_.typingPage(place);
            for (const char byte : storable(text, page))
                units.push_back({byte, page});
        }
        if (wholeLines)
            shown_.pastingLines(runsOf(*copied));
        record_.insert(record_.begin() + static_cast<std::ptrdiff_t>(position), units.begin(), units.end());
        shown_.inserting(place, units.size(), EditSource::user);
        shown_.pasted();
        history_.resize(done_);
        history_.push_back({true, position, std::move(units)});
        ++done_;
        check();
    }

    void erase(std::size_t from, std::size_t to)
    {
        if (to <= from)
            return;
        std::vector<Unit> units(record_.begin() + static_cast<std::ptrdiff_t>(from),
                                record_.begin() + static_cast<std::ptrdiff_t>(to));
        record_.erase(record_.begin() + static_cast<std::ptrdiff_t>(from),
                      record_.begin() + static_cast<std::ptrdiff_t>(to));
        shown_.deleting(from, to - from, EditSource::user);
        history_.resize(done_);
        history_.push_back({false, from, std::move(units)});
        ++done_;
        check();
    }

    // The units from to to, as a copy takes them: the pages the model gives
    // a copy are the record's.
    std::vector<Unit> copy(std::size_t from, std::size_t to) const
    {
        std::vector<Unit> units(record_.begin() + static_cast<std::ptrdiff_t>(from),
                                record_.begin() + static_cast<std::ptrdiff_t>(to));
        if (shown_.runsIn(from, to - from) != runsOf(units))
            fail("a copy's pages are not the pages of the text copied");
        return units;
    }

    // Undo (or redo) as the editor makes it: the step's text taken out or
    // put back, the model told as its source; the record gets back the
    // units the step held, pages and all.
    void replay(bool undo)
    {
        if (undo ? done_ == 0 : done_ == history_.size())
            return;
        const Step& step = history_[undo ? --done_ : done_++];
        const EditSource source = undo ? EditSource::undo : EditSource::redo;
        const std::size_t length = step.units.size();
        if (step.insert == undo) {
            record_.erase(record_.begin() + static_cast<std::ptrdiff_t>(step.position),
                          record_.begin() + static_cast<std::ptrdiff_t>(step.position + length));
            shown_.deleting(step.position, length, source);
        } else {
            const velquor::TextPlace place{step.position, lineStart(step.position), record_.size()};
            record_.insert(record_.begin() + static_cast<std::ptrdiff_t>(step.position), step.units.begin(),
                           step.units.end());
            shown_.inserting(place, length, source);
        }
        check();
    }

private:
    static std::vector<velquor::PageRun> runsOf(const std::vector<Unit>& units)
    {
        std::vector<velquor::PageRun> runs;
        for (const Unit& unit : units) {
            if (!runs.empty() && runs.back().page == unit.page)
                ++runs.back().length;
            else
                runs.push_back({1, unit.page});
        }
        return runs;
    }

    // text as page can store it: a letter it lacks becomes "?", as the box
    // makes typed text before it goes in.
    static std::string storable(const std::string& text, CodePage page)
    {
        if (page == CodePage::Utf8)
            return text;
        std::string kept;
        for (std::size_t i = 0; i < text.size();) {
            std::size_t length = 1;
            while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
                ++length;
            const std::string character = text.substr(i, length);
            kept += velquor::encodeStrict(character, page) ? character : "?";
            i += length;
        }
        return kept;
    }

    // The record's bytes: each stretch of one page encoded in it.
    std::string saved() const
    {
        std::string bytes;
        for (std::size_t i = 0; i < record_.size();) {
            std::size_t end = i;
            while (end < record_.size() && record_[end].page == record_[i].page)
                ++end;
            std::string stretch;
            for (std::size_t k = i; k < end; ++k)
                stretch += record_[k].byte;
            bytes += velquor::displayToBytes(stretch, record_[i].page).view();
            i = end;
        }
        return bytes;
    }

    void check() const
    {
        if (std::string(shown_.bytes(text()).view()) != saved())
            fail("the box saves other bytes than the record holds");
    }

    velquor::ShownText shown_;
    std::vector<Unit> record_;
    std::vector<Step> history_;
    std::size_t done_ = 0;
};

// The letters of the list's lines and of typed text: all of them in each
// of the three pages, so that only the judge decides a line's page.
const char* const lineLetters[] = {"Иванов Иван <ivan@mail.ru>", "Петрова Анна <anna@bk.ru>; Тверь", "Жуков Илья",
                                   "user@example.com", "Ёлкин Фёдор <f@ya.ru>"};
const char* const typedTexts[] = {"a", "ж", "Я", "ё", "\r\n", "ЖЖ\r\n", "€", "x\n"};
const CodePage linePages[] = {CodePage::Utf8, CodePage::Windows1251, CodePage::Koi8R};
const char* const lineEnds[] = {"\r\n", "\n", "\r"};

}  // namespace

void checkEditsAgainstByteModel(std::string_view input)
{
    Input in(input);
    std::string list;
    const std::size_t lines = 1 + in.next() % 12;
    for (std::size_t i = 0; i < lines; ++i) {
        const unsigned choice = in.next();
        const std::string letters = lineLetters[choice % std::size(lineLetters)];
        list += *velquor::encodeStrict(letters, linePages[(choice / 8) % std::size(linePages)]);
        list += lineEnds[(choice / 32) % std::size(lineEnds)];
    }
    Box box(list);
    for (int edits = 0; edits < 48 && !in.empty(); ++edits) {
        const std::vector<std::size_t> at = box.boundaries();
        const auto pick = [&] { return at[in.below(at.size())]; };
        const unsigned op = in.next() % 6;
        if (op == 0) {
            box.insert(pick(), typedTexts[in.next() % std::size(typedTexts)]);
        } else if (op == 1) {
            const std::size_t a = pick();
            const std::size_t b = pick();
            box.erase(std::min(a, b), std::max(a, b));
        } else if (op == 2 || op == 3) {
            // Cut (or copy) and paste, the paste's place chosen once the cut
            // is made; a copy of whole lines carries their pages.
            const std::size_t a = pick();
            const std::size_t b = pick();
            const std::size_t from = std::min(a, b);
            const std::size_t to = std::max(a, b);
            if (from == to)
                continue;
            const std::vector<Unit> copied = box.copy(from, to);
            if (op == 2)
                box.erase(from, to);
            const std::vector<std::size_t> after = box.boundaries();
            box.insert(after[in.below(after.size())], textOf(copied), &copied);
        } else {
            box.replay(op == 4);
        }
    }
}
