// SPDX-License-Identifier: GPL-3.0-or-later
// The session without a window: open, pick with typed text, save, in the
// order a user goes through them.

#include "SystemConverter.h"
#include "TempDir.h"

#include <velquor/Cancelled.h>
#include <velquor/Errors.h>
#include <velquor/ListSession.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using velquor::CodePage;
using velquor::ListSession;

std::string joined(const velquor::PickedLines& picked)
{
    std::string all;
    for (const std::string_view part : picked.parts())
        all += part;
    return all;
}

std::string in(CodePage page, const std::string& utf8)
{
    return reference::convert(utf8, CodePage::Utf8, page).value();
}

// Names as a real Windows-1251 list has them: enough letters to judge by.
const std::string cyrillicList = "Иванов Иван ivanov@mail.ru\r\n"
                                 "Петров Пётр petrov@yandex.ru\n"
                                 "Сидорова Анна sidorova@gmail.com\r"
                                 "Кузнецов Дмитрий kuznetsov@mail.ru\r\n";

TEST(ListSession, OpensPicksTypedTextAndSavesInTheListsOwnBytes)
{
    TempDir dir;
    const std::string list = in(CodePage::Windows1251, cyrillicList);
    ListSession session;
    session.replace(ListSession::open(dir.write("list.txt", list)));
    ASSERT_EQ(session.codePage(), CodePage::Windows1251);
    EXPECT_EQ(session.source()->text(), list);

    const struct {
        const char* name;
        std::string typed;
        std::string picked;  // in UTF-8, as typed
    } cases[] = {
        {"Cyrillic fragment", "Ив", "Иванов Иван ivanov@mail.ru\r\n"},
        {"ASCII fragment across line ends of every kind", ".ru",
         "Иванов Иван ivanov@mail.ru\r\nПетров Пётр petrov@yandex.ru\r\nКузнецов Дмитрий kuznetsov@mail.ru\r\n"},
        {"a letter the code page lacks is in no line", "ü", ""},
        {"a line end is in no line", "ru\n", ""},
        {"nothing typed picks nothing", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const velquor::PickedLines picked = session.pick(c.typed).run();
        EXPECT_EQ(picked.codePage(), CodePage::Windows1251);
        EXPECT_EQ(joined(picked), in(CodePage::Windows1251, c.picked));
    }

    const std::string saved = dir.file("picked.txt");
    const velquor::PickedLines picked = session.pick(".ru").run();
    ListSession::save(saved, [&](const velquor::TextPieceSink& sink) {
        for (const std::string_view part : picked.parts())
            sink(part, part.size());
    });
    EXPECT_EQ(TempDir::read(saved), joined(picked));
}

TEST(ListSession, TheUsersCodePageHoldsUntilTheNextOpen)
{
    TempDir dir;
    const std::string path = dir.write("list.txt", in(CodePage::Windows1251, cyrillicList));
    ListSession session;
    session.replace(ListSession::open(path));
    // Read as KOI8-R, the typed text is written in KOI8-R's bytes.
    session.setCodePage(CodePage::Koi8R);
    const velquor::PickJob job = session.pick("хБ");
    EXPECT_EQ(job.codePage(), CodePage::Koi8R);
    EXPECT_EQ(joined(job.run()), in(CodePage::Windows1251, "Иванов Иван ivanov@mail.ru\r\n"))
        << "KOI8-R's хБ are the bytes of Windows-1251's Ив";
    session.replace(ListSession::open(path));
    EXPECT_EQ(session.codePage(), CodePage::Windows1251);
}

TEST(ListSession, APickKeepsItsListWhateverIsOpenedMeanwhile)
{
    TempDir dir;
    ListSession session;
    session.replace(ListSession::open(dir.write("first.txt", "first.ru\r\nfirst.com\r\n")));
    const velquor::PickJob job = session.pick(".ru");
    // As a queued open does while a pick runs on its worker thread; the
    // first list has no other owner left but the job.
    session.replace(ListSession::open(dir.write("second.txt", "second.ru\r\n")));
    EXPECT_EQ(joined(job.run()), "first.ru\r\n");
    EXPECT_EQ(joined(session.pick(".ru").run()), "second.ru\r\n");
}

TEST(ListSession, AFailedOrCancelledOpenLeavesTheSessionAsItWas)
{
    TempDir dir;
    ListSession session;
    session.replace(ListSession::open(dir.write("list.txt", "kept.ru\r\n")));
    const std::string missing = dir.file("missing.txt");
    EXPECT_THROW(session.replace(ListSession::open(missing)), velquor::Error);
    velquor::Progress progress;
    progress.cancel();
    EXPECT_THROW(session.replace(ListSession::open(dir.write("other.txt", "other.ru\r\n"), &progress)),
                 velquor::Cancelled);
    EXPECT_EQ(joined(session.pick(".ru").run()), "kept.ru\r\n");
}

TEST(ListSession, ASaveCountsTheTextItWritesAndAStoppedOneLeavesTheOldFile)
{
    TempDir dir;
    const std::string saved = dir.write("saved.txt", "earlier result");
    // One piece bigger than a stretch of the disk's writing, made from about
    // twice as much text, as Cyrillic letters in a Windows-1251 box are.
    const std::string piece(std::size_t(40) << 20, 'x');
    const std::size_t textBytes = 2 * piece.size() + 1;
    const auto produce = [&](const velquor::TextPieceSink& sink) { sink(piece, textBytes); };

    velquor::Progress stopped;
    stopped.start(textBytes);
    stopped.cancel();
    EXPECT_THROW(ListSession::save(saved, produce, &stopped), velquor::Cancelled);
    EXPECT_EQ(TempDir::read(saved), "earlier result");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "a file left behind";

    // To its end, and not past it: one byte more of text and it falls short.
    velquor::Progress progress;
    progress.start(textBytes);
    ListSession::save(saved, produce, &progress);
    EXPECT_EQ(progress.fraction(), 1.0);
    EXPECT_EQ(TempDir::read(saved), piece);
    velquor::Progress oneMore;
    oneMore.start(textBytes + 1);
    ListSession::save(saved, produce, &oneMore);
    EXPECT_LT(oneMore.fraction(), 1.0);
}

TEST(ListSession, ANewSessionHasAnEmptyListThatPicksNothing)
{
    const ListSession session;
    EXPECT_EQ(session.source()->raw(), "");
    EXPECT_EQ(joined(session.pick(".ru").run()), "");
}

}  // namespace
