// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the program's own code on a big generated list, next to the floor
// (a plain read of the file), a plain Qt text box and the command-line tools
// people use for this job today. Prints a table and "ratio NAME VALUE" lines.
//
//   velquor_bench [--lines N] [--repeat R] [--dir FOLDER] [--no-reference-box]
//   velquor_bench --whole-pick-gb 2.3     (a list whose every line is picked)
//   velquor_bench --detection-only        (open and detection, names in each code page)
//   velquor_bench --wrapped-keys --lines 4700000
//                                         (keys in a box whose every line wraps)
//   velquor_bench --judge-files LISTING   (each listed list's reading, as an open judges it;
//                                          scripts/judge-accuracy.py makes the lists)
//   velquor_bench --judge-lines LISTING   (the same, and the page the box shows each line in)

#include "ListGenerator.h"

#include <platform/EditorCalls.h>
#include <platform/EditorIdleWork.h>
#include <platform/LongWork.h>
#include <platform/Memo.h>
#include <platform/WrapWhenNeeded.h>
#include <velquor/Cancelled.h>
#include <velquor/DetectCodePage.h>
#include <velquor/LineWidthBound.h>
#include <velquor/ListSession.h>
#include <velquor/MixedLines.h>
#include <velquor/Pick.h>
#include <velquor/SaveFile.h>
#include <velquor/SourceText.h>
#include <velquor/Transcode.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Options {
    std::uint64_t lines = 50'000'000;
    int repeat = 3;
    std::string dir = std::filesystem::temp_directory_path().string();
    bool referenceBox = true;
    bool childRss = false;
    double wholePickGb = 0;  // when set: only the big-result road
    bool detectionOnly = false;
    bool wrappedKeys = false;
    bool listened = false;    // the wrapped keys with a screen reader's questions
    std::string judgeFiles;   // when set: only the readings of the lists it names
    bool judgeLines = false;  // and of each of their lines, as the box shows them
};

struct Timing {
    double median = 0, low = 0, high = 0;
};

double seconds(const std::function<void()>& step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Timing measure(int repeat, const std::function<void()>& step)
{
    std::vector<double> runs;
    runs.reserve(static_cast<std::size_t>(repeat));
    for (int i = 0; i < repeat; ++i)
        runs.push_back(seconds(step));
    std::sort(runs.begin(), runs.end());
    return {runs[runs.size() / 2], runs.front(), runs.back()};
}

void readIntoFreshBuffer(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    struct stat info {};
    ::fstat(fd, &info);
    const auto size = static_cast<std::size_t>(info.st_size);
    char* buffer = static_cast<char*>(std::malloc(size));
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    std::free(buffer);
}

void plainWrite(const std::string& path, std::string_view bytes, bool durable)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    if (durable)
        ::fsync(fd);
    ::close(fd);
}

long peakRssKb()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A figure of this process's memory from /proc/self/status (VmRSS, VmHWM), in kB.
long statusKb(const char* field)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kb = 0;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0 && line[length] == ':')
            kb = std::atol(line + length + 1);
    std::fclose(status);
    return kb;
}

// The peak from now on starts at what is held now.
void resetPeakRss()
{
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

bool haveTool(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Fills the box and paints it once, as the pick command's result appears.
void showInBox(TMemo& box, std::string_view picked, velquor::CodePage page = velquor::CodePage::Utf8)
{
    box.SetBytes(picked, page);
    box.repaint();
}

// The same for a pick of a list read line by line, Windows-1251 deciding a
// line's page in doubt.
void showByLineInBox(TMemo& box, std::string_view picked)
{
    box.Clear();
    const std::string_view parts[] = {picked};
    box.SetBytesByLine(parts, velquor::CodePage::Windows1251);
    box.repaint();
}

// A pick as the window makes it: on every core, in parts.
struct Picked {
    std::vector<velquor::ByteBuffer> parts;

    std::vector<std::string_view> views() const
    {
        std::vector<std::string_view> all;
        for (const velquor::ByteBuffer& part : parts)
            all.push_back(part.view());
        return all;
    }
    std::size_t size() const
    {
        std::size_t total = 0;
        for (const velquor::ByteBuffer& part : parts)
            total += part.size();
        return total;
    }
    std::string joined() const
    {
        std::string all;
        all.reserve(size());
        for (const velquor::ByteBuffer& part : parts)
            all += part.view();
        return all;
    }
};

Picked pickAsTheWindowDoes(std::string_view text, std::string_view fragment)
{
    return {velquor::pickLineParts(text, fragment, velquor::pickThreads(text.size()))};
}

// As the window shows the pick of a UTF-8 list: line by line, so that a
// legacy line the open's sample missed shows its letters.
void showInBox(TMemo& box, const Picked& picked)
{
    const std::vector<std::string_view> parts = picked.views();
    box.SetBytesByLine(parts, velquor::CodePage::Windows1251);
    box.repaint();
}

// The box's look for a line wider than itself, on a pick shown in it as
// UTF-8, run again on its own: the seconds it takes, and whether some line
// may be too wide (the look stops at the first).
double widthScan(TMemo& box, const Picked& picked, bool& mayExceed)
{
    const velquor::LineWidthBound bound = WrapWhenNeeded::boundFor(box);
    mayExceed = false;
    return seconds([&] {
        for (const velquor::ByteBuffer& part : picked.parts)
            mayExceed = mayExceed || bound.anyMayExceed(part.view());
    });
}

// Ctrl+End in the box, until the box is painted again.
double ctrlEnd(TMemo& box)
{
    return seconds([&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(&box, &press);
        box.repaint();
    });
}

// Whether the file at path holds exactly the parts, one after the other.
bool fileHolds(const std::string& path, const std::vector<std::string_view>& parts)
{
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return false;
    bool same = true;
    std::vector<char> piece;
    for (std::string_view part : parts) {
        while (same && !part.empty()) {
            piece.resize(std::min<std::size_t>(part.size(), std::size_t(1) << 24));
            same = std::fread(piece.data(), 1, piece.size(), in) == piece.size()
                   && std::string_view(piece.data(), piece.size()) == part.substr(0, piece.size());
            part.remove_prefix(piece.size());
        }
    }
    same = same && std::fgetc(in) == EOF;
    std::fclose(in);
    return same;
}

// The lines of the sources in turn: the first's first line, the second's
// second... All hold the same number of lines, each ending in CR LF.
std::string linesInTurn(std::vector<std::string_view> sources)
{
    std::string mixed;
    mixed.reserve(sources.front().size() * 2);
    for (std::size_t turn = 0; !sources.front().empty(); ++turn) {
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const std::size_t end = sources[i].find('\n') + 1;
            if (i == turn % sources.size())
                mixed += sources[i].substr(0, end);
            sources[i].remove_prefix(end);
        }
    }
    return mixed;
}

// A pick of a list read line by line, on every core, as the window makes it.
std::string pickLineByLine(std::string_view text, std::string_view typed, velquor::CodePage prior)
{
    const velquor::FragmentSearch search = velquor::fragmentSearch(typed, prior, true);
    std::string picked;
    for (const velquor::ByteBuffer& part :
         velquor::pickLineParts(text, search.forms, velquor::pickThreads(text.size()), nullptr, search.lineHolds))
        picked += part.view();
    return picked;
}

void saveBox(const std::string& path, TMemo& box)
{
    velquor::saveFile(path, [&](const velquor::PieceSink& sink) { box.WriteBytes(sink); });
}

// The save as the window runs it: the box's text taken on the window's
// thread, written on a worker while the event loop goes on. Returns the
// longest the event loop went without a tick of a 10 ms timer meanwhile:
// how long the window could be kept from answering.
double saveAsTheWindowDoes(const std::string& path, TMemo& box)
{
    LongWork work(&box, &box);
    QElapsedTimer sinceTick;
    double longest = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, static_cast<double>(sinceTick.nsecsElapsed()) / 1e9);
        sinceTick.restart();
    });
    sinceTick.start();
    ticker.start();
    std::size_t size = 0;
    const auto write = box.BytesWriter(size);
    work.run([&](velquor::Progress& progress) {
        progress.start(size);
        velquor::ListSession::save(path, write, &progress);
    });
    return std::max(longest, static_cast<double>(sinceTick.nsecsElapsed()) / 1e9);
}

// How long a save stopped in its last part takes to end: Esc pressed once
// the bar shows barTenths tenths; the time from the key to the end of the
// save, or -1 when the save ended before. The file is as the last save left it.
double stopLateInTheSave(const std::string& path, TMemo& box, int barTenths)
{
    LongWork work(&box, &box);
    QElapsedTimer sinceEscape;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (sinceEscape.isValid() || !work.bar() || work.bar()->value() < barTenths * 100)
            return;
        sinceEscape.start();
        QCoreApplication::postEvent(&box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    watch.start();
    std::size_t size = 0;
    const auto write = box.BytesWriter(size);
    try {
        work.run([&](velquor::Progress& progress) {
            progress.start(size);
            velquor::ListSession::save(path, write, &progress);
        });
    } catch (const velquor::Cancelled&) {
    }
    return sinceEscape.isValid() ? static_cast<double>(sinceEscape.nsecsElapsed()) / 1e9 : -1;
}

// The longest the event loop is kept from input while the box finishes its
// work after the first paint (wrapping the rest of a long result).
double longestStallAfterPaint(double forSeconds)
{
    double longest = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(forSeconds);
    while (std::chrono::steady_clock::now() < until) {
        longest = std::max(longest, seconds([] { QApplication::processEvents(QEventLoop::AllEvents, 5); }));
        ::usleep(1000);
    }
    return longest;
}

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The processor time the program takes while it sits with a shown box: from
// settleSeconds after the show on, for watchSeconds, the event loop running.
double cpuWhileIdle(double settleSeconds, double watchSeconds)
{
    const auto run = [](double forSeconds) {
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(forSeconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
    };
    run(settleSeconds);
    const double before = cpuSeconds();
    run(watchSeconds);
    return cpuSeconds() - before;
}

// A list where every line is picked, past 2 GB: open, pick, show, save, and
// the saved file compared byte for byte with the pick.
int wholePick(const Options& options)
{
    const auto bytes = static_cast<std::uint64_t>(options.wholePickGb * 1e9);
    const std::string list = options.dir + "/velquor-bench-all-ru-" + std::to_string(bytes) + ".txt";
    if (!std::filesystem::exists(list)) {
        std::fprintf(stderr, "generating %s ...\n", list.c_str());
        bench::writeAllRuList(list, bytes);
    }
    const std::string out = options.dir + "/velquor-bench-all-ru-out.txt";
    TMemo box;
    box.resize(337, 129);
    box.show();
    QApplication::processEvents();
    velquor::SourceText source;
    Picked picked;
    const double open = seconds([&] { source = velquor::SourceText::load(list); });
    const double pick = seconds([&] { picked = pickAsTheWindowDoes(source.text(), "@mail.ru"); });
    const double rssAfterPick = peakRssKb() / 1024.0 / 1024.0;
    const double cpuBeforeShow = cpuSeconds();
    const double show = seconds([&] { showInBox(box, picked); });
    const double showCpu = cpuSeconds() - cpuBeforeShow;
    const double rssAfterShow = peakRssKb() / 1024.0 / 1024.0;
    const double idleCpu = cpuWhileIdle(2, 5);
    bool mayExceed = false;
    const double scan = widthScan(box, picked, mayExceed);
    const bool wrapped = box.wrapMode() != QsciScintilla::WrapNone;
    const double toEnd = ctrlEnd(box);
    double saveGap = 0;
    const double save = seconds([&] { saveGap = saveAsTheWindowDoes(out, box); });
    const bool same = fileHolds(out, picked.views());
    const double stopAtNineTenths = stopLateInTheSave(out, box, 9);
    const double stopAtTheEnd = stopLateInTheSave(out, box, 10);
    const bool kept = fileHolds(out, picked.views());
    std::printf("list %.2f GB, picked %.2f GB\nopen %.3f s, pick %.3f s, show %.3f s, save %.3f s\n",
                source.raw().size() / 1e9, picked.size() / 1e9, open, pick, show, save);
    std::printf("longest the window went unanswered during the save: %.3f s\n", saveGap);
    std::printf("Esc with the bar at 90 %% ends the save after %.3f s\n", stopAtNineTenths);
    std::printf("Esc with the bar at 100 %% ends the save after %.3f s\n", stopAtTheEnd);
    std::printf("the saved file kept by both: %s\n", kept ? "yes" : "NO");
    std::printf("processor time of the show %.3f s\n", showCpu);
    std::printf("processor time from 2 s to 7 s after the show: %.3f s\n", idleCpu);
    std::printf("look for a line wider than the box %.3f s (%s), %.4f of the show\n", scan,
                mayExceed ? "some line may be" : "none", scan / show);
    std::printf("Ctrl+End %.3f s, word wrap %s\n", toEnd, wrapped ? "on" : "off");
    std::printf("peak RSS after the pick %.2f GB, after the show %.2f GB\n", rssAfterPick, rssAfterShow);
    std::printf("peak RSS budget (list + 3 x picked + 150 MB) %.2f GB\n",
                (static_cast<double>(source.raw().size()) + 3.0 * static_cast<double>(picked.size())) / (1u << 30)
                    + 150.0 / 1024);
    std::printf("peak RSS %.2f GB\nsaved byte for byte: %s\n", peakRssKb() / 1024.0 / 1024.0, same ? "yes" : "NO");
    std::filesystem::remove(out);
    return same && kept ? 0 : 1;
}

// What a key (or a few) costs in a box: the seconds from posting it to the
// box painted after it, the longest the event loop went without a tick of a
// 10 ms timer meanwhile (how long the window could not answer), and the
// processor time of the 2 s after and of the second after those.
struct KeyCost {
    double seconds = 0, longestGap = 0, cpuFirst2s = 0, cpuThird = 0;
};

// afterSeconds other than 2: only the seconds, then the event loop runs for
// afterSeconds.
KeyCost keyCost(TMemo& box, const std::function<void()>& post, double afterSeconds = 2)
{
    KeyCost cost;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        cost.longestGap = std::max(cost.longestGap, static_cast<double>(sinceTick.nsecsElapsed()) / 1e9);
        sinceTick.restart();
    });
    bool painted = false;
    cost.seconds = seconds([&] {
        sinceTick.start();
        ticker.start();
        post();
        // Queued behind the posted input, so it runs once that was handled.
        QTimer::singleShot(0, &box, [&] {
            box.repaint();
            painted = true;
        });
        while (!painted)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
    cost.longestGap = std::max(cost.longestGap, static_cast<double>(sinceTick.nsecsElapsed()) / 1e9);
    ticker.stop();
    if (afterSeconds != 2) {
        cpuWhileIdle(0, afterSeconds);
        return cost;
    }
    cost.cpuFirst2s = cpuWhileIdle(0, 2);
    cost.cpuThird = cpuWhileIdle(0, 1);
    return cost;
}

void postKey(TMemo& box, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QCoreApplication::postEvent(&box, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
    QCoreApplication::postEvent(&box, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
}

// A box whose every line is wider than itself, freshly filled, with its idle
// work done or paused, as a user finds it a moment after the pick.
void fillWrapped(TMemo& box, const std::string& pick)
{
    box.Clear();
    box.SetBytes(pick, velquor::CodePage::Windows1251);
    box.repaint();
    EditorIdleWork::noteUse();
    cpuWhileIdle(0, (EditorIdleWork::afterUseMs + 500) / 1000.0);
}

void keyRow(const char* name, const KeyCost& cost)
{
    std::printf("| %-34s | %9.3f | %9.3f | %9.3f | %9.3f |\n", name, cost.seconds, cost.longestGap, cost.cpuFirst2s,
                cost.cpuThird);
}

// Ctrl+End, Ctrl+Home, Page Down held, a click near the end and letters
// typed at the end, in a Windows-1251 pick of full names and towns.
int wrappedKeys(const Options& options)
{
    const std::string pick =
        *velquor::encodeStrict(bench::russianTownsPick(options.lines), velquor::CodePage::Windows1251);
    TMemo box;
    box.resize(337, 129);
    box.show();
    QApplication::processEvents();
    if (options.listened)
        QAccessible::setActive(true);
    fillWrapped(box, pick);
    const bool wrapped = box.wrapMode() != QsciScintilla::WrapNone;
    std::printf("%llu lines, %.1f MB in Windows-1251, word wrap %s\n\n", static_cast<unsigned long long>(options.lines),
                pick.size() / 1e6, wrapped ? "on" : "off");
    std::printf("| %-34s | %9s | %9s | %9s | %9s |\n", "key (seconds)", "to paint", "no tick", "cpu 0-2 s",
                "cpu 2-3 s");
    const EditorCalls send(box);
    const auto length = [&] { return send(QsciScintilla::SCI_GETLENGTH); };
    const auto caret = [&] { return send(QsciScintilla::SCI_GETCURRENTPOS); };
    bool right = true;
    // As a screen reader has it: accessibility on (since before the fill),
    // the box's accessible made by the reader's first question.
    QAccessibleTextInterface* listening = nullptr;
    if (options.listened) {
        if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&box))
            listening = accessible->textInterface();
        std::printf("a screen reader listens: %s\n\n", listening ? "yes" : "NO");
    }

    keyRow("Ctrl+End", keyCost(box, [&] { postKey(box, Qt::Key_End, Qt::ControlModifier); }));
    right &= caret() == length();
    if (listening) {
        // What a screen reader asks at the caret: where it is, and its line.
        QString line;
        const double asked = seconds([&] {
            int start = 0;
            int end = 0;
            line = listening->textAtOffset(listening->cursorPosition() - 1, QAccessible::LineBoundary, &start, &end);
        });
        std::printf("| %-34s | %9.3f |\n", "a screen reader's question there", asked);
        right &= !line.isEmpty();
    }
    keyRow("Ctrl+Home", keyCost(box, [&] { postKey(box, Qt::Key_Home, Qt::ControlModifier); }));
    right &= caret() == 0;
    keyRow("Ctrl+End again", keyCost(box, [&] { postKey(box, Qt::Key_End, Qt::ControlModifier); }));
    right &= caret() == length();
    const std::intptr_t before = length();
    keyRow("a letter typed at the end", keyCost(box, [&] { postKey(box, Qt::Key_X, Qt::NoModifier, "x"); }));
    right &= length() == before + 1 && caret() == length();
    // Typing on, a key every 0.1 s, the idle work running in between: the
    // longest a key took to its paint, and the processor time of all.
    double slowestKey = 0;
    const double cpuBeforeTyping = cpuSeconds();
    for (int i = 0; i < 30; ++i) {
        slowestKey = std::max(slowestKey, keyCost(
                                              box, [&] { postKey(box, Qt::Key_Y, Qt::NoModifier, "y"); }, 0.1)
                                              .seconds);
    }
    const double typingCpu = cpuSeconds() - cpuBeforeTyping;
    std::printf("| %-34s | %9.3f | processor %.3f s in all |\n", "30 letters typed, 0.1 s apart", slowestKey,
                typingCpu);
    right &= length() == before + 31 && caret() == length();

    // Page Down from the middle, where no line was laid out yet, the view
    // scrolled there and the caret put there without scrolling.
    fillWrapped(box, pick);
    const std::intptr_t middle = send(QsciScintilla::SCI_GETLINECOUNT) / 2;
    send(QsciScintilla::SCI_SETFIRSTVISIBLELINE, middle);
    send(QsciScintilla::SCI_SETEMPTYSELECTION,

         send(QsciScintilla::SCI_POSITIONFROMLINE, middle));
    box.repaint();
    keyRow("Page Down held (20 keys)", keyCost(box, [&] {
               for (int i = 0; i < 20; ++i)
                   postKey(box, Qt::Key_PageDown);
           }));
    right &= caret() > send(QsciScintilla::SCI_POSITIONFROMLINE, middle);

    fillWrapped(box, pick);
    // Scrolled near the end by the wheel's way, the caret left at the start.
    send(QsciScintilla::SCI_SETFIRSTVISIBLELINE, send(QsciScintilla::SCI_GETLINECOUNT) - 20);
    box.repaint();
    keyRow("a click near the end", keyCost(box, [&] {
               const QPointF at(box.viewport()->width() / 2.0, box.viewport()->height() / 2.0);
               QCoreApplication::postEvent(
                   box.viewport(), new QMouseEvent(QEvent::MouseButtonPress, at, at, box.viewport()->mapToGlobal(at),
                                                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
               QCoreApplication::postEvent(
                   box.viewport(), new QMouseEvent(QEvent::MouseButtonRelease, at, at, box.viewport()->mapToGlobal(at),
                                                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
           }));
    right &= caret() > length() / 2;

    // The whole box selected and copied, pasted into a box of three lines,
    // undone and made again; beside the show of the same text.
    fillWrapped(box, pick);
    const std::intptr_t whole = length();
    keyRow("Ctrl+A", keyCost(box, [&] { postKey(box, Qt::Key_A, Qt::ControlModifier); }));
    keyRow("Ctrl+C", keyCost(box, [&] { postKey(box, Qt::Key_C, Qt::ControlModifier); }));
    const std::string small = "one\r\ntwo\r\nthree";
    fillWrapped(box, small);
    send(QsciScintilla::SCI_DOCUMENTEND);
    // What the paste holds at its peak beyond what was held before it: the
    // box's new text and its undo copy, against the pasted text's size.
    const long heldBefore = statusKb("VmRSS");
    resetPeakRss();
    keyRow("Ctrl+V of the whole box", keyCost(box, [&] { postKey(box, Qt::Key_V, Qt::ControlModifier); }));
    right &= length() == whole + static_cast<std::intptr_t>(small.size());
    const double pastePeakMb = static_cast<double>(statusKb("VmHWM") - heldBefore) / 1024.0;
    std::printf("| %-34s | %9.1f | %.2f x the %.1f MB pasted |\n", "its peak above what was held, MB", pastePeakMb,
                pastePeakMb * 1024.0 * 1024.0 / static_cast<double>(whole), static_cast<double>(whole) / 1e6);
    keyRow("its Ctrl+Z", keyCost(box, [&] { postKey(box, Qt::Key_Z, Qt::ControlModifier); }));
    right &= static_cast<std::size_t>(length()) == small.size();
    keyRow("its Ctrl+Y", keyCost(box, [&] { postKey(box, Qt::Key_Y, Qt::ControlModifier); }));
    box.Clear();
    std::printf("| %-34s | %9.3f |\n", "the show of the same text",
                seconds([&] { fillWrapped(box, pick); }) - (EditorIdleWork::afterUseMs + 500) / 1000.0);
    // The show as long work has it, the window's events let through between
    // its pieces: the longest the window went without a tick, to its paint.
    box.Clear();
    QApplication::processEvents();
    const KeyCost shown = keyCost(
        box,
        [&] {
            box.SetBytes(pick, velquor::CodePage::Windows1251,
                         [](std::size_t, std::size_t) { QApplication::processEvents(); });
        },
        0.1);
    std::printf("| %-34s | %9.3f | %9.3f |\n", "the show, the window ticking", shown.seconds, shown.longestGap);
    std::printf("\ncaret where each key put it: %s\n", right ? "yes" : "NO");
    return right ? 0 : 1;
}

// Only what a user's session holds: the list, the pick, the box.
int childRss(const std::string& path)
{
    TMemo box;
    box.resize(337, 129);
    box.show();
    {
        const velquor::SourceText source = velquor::SourceText::load(path);
        showInBox(box, pickAsTheWindowDoes(source.text(), ".ru"));
        QApplication::processEvents();
        std::printf("%ld\n", peakRssKb());
    }
    return 0;
}

void row(const char* name, const Timing& t)
{
    std::printf("| %-34s | %9.3f | %9.3f | %9.3f |\n", name, t.median, t.low, t.high);
}

void ratio(const char* name, double value) { std::printf("ratio %s %.3f\n", name, value); }

// The list with Russian names on one line in nine, in UTF-8 and converted to
// two single-byte code pages: each opened, then its code page detected, the
// detection as a share of that same open.
struct NamedListDetection {
    std::vector<std::pair<std::string, double>> ratios;
    bool allRight = true;
};

NamedListDetection measureNamedListDetection(const Options& options)
{
    using velquor::CodePage;
    struct Shape {
        const char* slug;
        const char* name;
        std::function<CodePage(std::size_t)> pageOfName;
        velquor::CodePageJudgement expected;
    };
    const auto all = [](CodePage page) { return [page](std::size_t) { return page; }; };
    const Shape shapes[] = {
        {"utf8", "names in UTF-8", all(CodePage::Utf8), {CodePage::Utf8, std::nullopt}},
        {"1251", "names in Windows-1251", all(CodePage::Windows1251), {CodePage::Windows1251, std::nullopt}},
        {"koi8r", "names in KOI8-R", all(CodePage::Koi8R), {CodePage::Koi8R, std::nullopt}},
        {"utf8_2pct_1251",
         "names in UTF-8, 2 % in 1251",
         [](std::size_t i) { return i % 50 == 7 ? CodePage::Windows1251 : CodePage::Utf8; },
         {CodePage::Utf8, CodePage::Windows1251}},
        {"three_sources",
         "names, UTF-8/1251/KOI8-R",
         [](std::size_t i) {
             return i % 3 == 0 ? CodePage::Utf8 : i % 3 == 1 ? CodePage::Windows1251 : CodePage::Koi8R;
         },
         {CodePage::Windows1251, CodePage::Windows1251}},
    };
    NamedListDetection result;
    double utf8OpenAndJudge = 0;
    for (const Shape& shape : shapes) {
        const std::string path =
            options.dir + "/velquor-bench-" + std::to_string(options.lines) + "-names-" + shape.slug + ".txt";
        if (!std::filesystem::exists(path)) {
            std::fprintf(stderr, "generating %s ...\n", path.c_str());
            bench::writeNamedList(path, options.lines, shape.pageOfName);
        }
        velquor::SourceText named;
        const Timing open = measure(options.repeat, [&] {
            named = {};
            named = velquor::SourceText::load(path);
        });
        velquor::CodePageJudgement judged;
        const Timing detect = measure(options.repeat, [&] { judged = velquor::judgeCodePage(named.text()); });
        row((std::string("open, ") + shape.name).c_str(), open);
        row((std::string("detect, ") + shape.name).c_str(), detect);
        std::printf("| %-34s | %9.1f MB, read %s%s |\n", shape.name, named.raw().size() / 1e6,
                    judged.byLine ? "line by line, " : "", velquor::codePageName(judged.byLine.value_or(judged.page)));
        result.ratios.emplace_back("detect/open_names_" + std::string(shape.slug), detect.median / open.median);
        if (utf8OpenAndJudge == 0)
            utf8OpenAndJudge = open.median + detect.median;
        else
            result.ratios.emplace_back("open_detect_names_" + std::string(shape.slug) + "/open_detect_names_utf8",
                                       (open.median + detect.median) / utf8OpenAndJudge);
        // Line by line, each line's page is its own: the list's only decides in doubt.
        const bool right = judged.byLine.has_value() == shape.expected.byLine.has_value()
                           && (judged.byLine || judged.page == shape.expected.page);
        result.allRight &= right;
    }
    return result;
}

bool reportNamedListDetection(const NamedListDetection& detection)
{
    for (const auto& [name, value] : detection.ratios)
        ratio(name.c_str(), value);
    std::printf("named_lists_detected_right %s\n", detection.allRight ? "yes" : "NO");
    return detection.allRight;
}

// The page the box shows each line of text in (LF ends a line), as a tab
// and the pages' names, comma-separated: read line by line, each line's own
// page with the list's as the prior; else the list's page for every line.
void printLinePages(std::string_view text, const velquor::CodePageJudgement& judged)
{
    std::printf("\t");
    const char* separator = "";
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        const velquor::CodePage page = judged.byLine ? velquor::linePage(line, *judged.byLine) : judged.page;
        std::printf("%s%s", separator, velquor::codePageName(page));
        separator = ",";
        at = end + 1;
    }
}

// Prints, for each list named in listing (one path a line), its path, the
// name of the code page an open reads it in and 1 when it reads it line by
// line, tab-separated, and with lineByLine the page of each of its lines
// (printLinePages): what scripts/judge-accuracy.py scores.
int judgeFiles(const std::string& listing, bool lineByLine)
{
    std::ifstream paths(listing);
    std::string path;
    while (std::getline(paths, path)) {
        if (path.empty())
            continue;
        const velquor::SourceText list = velquor::SourceText::load(path);
        const velquor::CodePageJudgement judged = velquor::judgeCodePage(list.text());
        std::printf("%s\t%s\t%d", path.c_str(), velquor::codePageName(judged.byLine.value_or(judged.page)),
                    judged.byLine ? 1 : 0);
        if (lineByLine)
            printLinePages(list.text(), judged);
        std::printf("\n");
    }
    return paths.eof() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--lines" && i + 1 < argc)
            options.lines = std::stoull(argv[++i]);
        else if (arg == "--repeat" && i + 1 < argc)
            options.repeat = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--dir" && i + 1 < argc)
            options.dir = argv[++i];
        else if (arg == "--no-reference-box")
            options.referenceBox = false;
        else if (arg == "--whole-pick-gb" && i + 1 < argc)
            options.wholePickGb = std::atof(argv[++i]);
        else if (arg == "--detection-only")
            options.detectionOnly = true;
        else if (arg == "--wrapped-keys")
            options.wrappedKeys = true;
        else if (arg == "--listened")
            options.wrappedKeys = options.listened = true;
        else if (arg == "--child-rss")
            options.childRss = true;
        else if (arg == "--judge-files" && i + 1 < argc)
            options.judgeFiles = argv[++i];
        else if (arg == "--judge-lines" && i + 1 < argc) {
            options.judgeFiles = argv[++i];
            options.judgeLines = true;
        } else {
            std::fprintf(
                stderr,
                "usage: %s [--lines N] [--repeat R] [--dir FOLDER] [--no-reference-box] [--whole-pick-gb GB] "
                "[--detection-only] [--wrapped-keys] [--listened] [--judge-files LISTING] [--judge-lines LISTING]\n",
                argv[0]);
            return 2;
        }
    }
    if (!options.judgeFiles.empty())
        return judgeFiles(options.judgeFiles, options.judgeLines);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const std::string list = options.dir + "/velquor-bench-" + std::to_string(options.lines) + ".txt";
    if (options.childRss)
        return childRss(list);
    if (options.wholePickGb > 0)
        return wholePick(options);
    if (options.wrappedKeys)
        return wrappedKeys(options);
    if (options.detectionOnly) {
        std::printf("%d runs a step (median, low, high in seconds)\n\n| %-34s | %9s | %9s | %9s |\n", options.repeat,
                    "step", "median", "low", "high");
        const NamedListDetection detection = measureNamedListDetection(options);
        std::printf("\n");
        return reportNamedListDetection(detection) ? 0 : 1;
    }
    if (!std::filesystem::exists(list)) {
        std::fprintf(stderr, "generating %s ...\n", list.c_str());
        bench::writeList(list, options.lines);
    }
    const double fileMb = std::filesystem::file_size(list) / 1e6;
    const std::string out = options.dir + "/velquor-bench-out.txt";
    const int r = options.repeat;

    std::printf("list: %s, %llu lines, %.1f MB; %d runs a step (median, low, high in seconds)\n\n", list.c_str(),
                static_cast<unsigned long long>(options.lines), fileMb, r);
    std::printf("| %-34s | %9s | %9s | %9s |\n|%s|%s|%s|%s|\n", "step", "median", "low", "high",
                std::string(36, '-').c_str(), std::string(11, '-').c_str(), std::string(11, '-').c_str(),
                std::string(11, '-').c_str());

    const Timing floor = measure(r, [&] { readIntoFreshBuffer(list); });
    row("floor: read() into a fresh buffer", floor);

    velquor::SourceText source;
    const Timing open = measure(r, [&] {
        source = {};
        source = velquor::SourceText::load(list);
    });
    row("open", open);

    velquor::CodePage detected = velquor::CodePage::Utf8;
    const Timing detect = measure(r, [&] { detected = velquor::detectCodePage(source.text()); });
    row("detect the code page", detect);
    const NamedListDetection namedListDetection = measureNamedListDetection(options);

    Picked picked;
    const Timing pickRu = measure(r, [&] { picked = pickAsTheWindowDoes(source.text(), ".ru"); });
    row("pick \".ru\"", pickRu);
    Picked rare;
    const Timing pickRare = measure(r, [&] { rare = pickAsTheWindowDoes(source.text(), bench::rareFragment); });
    row("pick rare fragment", pickRare);
    std::printf("| %-34s | %9.1f MB, %zu bytes rare |\n", "picked \".ru\"", picked.size() / 1e6, rare.size());

    TMemo box;
    box.resize(337, 129);
    box.show();
    QApplication::processEvents();  // exposed, so that the paint below is real
    const Timing show = measure(r, [&] {
        box.Clear();
        showInBox(box, picked);
    });
    row("show in the result box", show);
    bool mayExceed = false;
    const double scan = widthScan(box, picked, mayExceed);
    std::printf("| %-34s | %9.3f s (%s) |\n", "look for a line wider than the box", scan,
                mayExceed ? "some line may be" : "none is");
    const double stall = longestStallAfterPaint(2.0);
    std::printf("| %-34s | %9.3f |\n", "longest stall after first paint", stall);
    const Timing save = measure(r, [&] { saveBox(out, box); });
    row("save", save);
    box.Clear();
    const std::string pickedBytes = picked.joined();

    Timing plainBox;
    if (options.referenceBox) {
        QPlainTextEdit reference;
        reference.resize(337, 129);
        reference.show();
        QApplication::processEvents();
        plainBox = measure(1, [&] {
            reference.setPlainText(QString::fromUtf8(pickedBytes.data(), static_cast<qsizetype>(pickedBytes.size())));
            reference.repaint();
        });
        row("reference: QPlainTextEdit", plainBox);
    }

    const Timing write = measure(r, [&] { plainWrite(out, pickedBytes, false); });
    row("reference: plain write()", write);
    // The save makes the bytes durable before it replaces the old file.
    const Timing durableWrite = measure(r, [&] { plainWrite(out, pickedBytes, true); });
    row("reference: write() + fsync()", durableWrite);

    // The same Russian pick shown and saved from a UTF-8 list and from a
    // Windows-1251 one, where the box converts both ways.
    const std::uint64_t russianLines = std::min<std::uint64_t>(options.lines, 1'100'000);
    const std::string russianUtf8 = bench::russianNamesPick(russianLines);
    const std::string russian1251 = *velquor::encodeStrict(russianUtf8, velquor::CodePage::Windows1251);
    std::printf("| %-34s | %9.1f MB UTF-8, %.1f MB Windows-1251 |\n", "Russian pick", russianUtf8.size() / 1e6,
                russian1251.size() / 1e6);
    const Timing showUtf8 = measure(r, [&] {
        box.Clear();
        showInBox(box, russianUtf8);
    });
    row("show Russian pick, UTF-8", showUtf8);
    const Timing saveUtf8 = measure(r, [&] { saveBox(out, box); });
    row("save Russian pick, UTF-8", saveUtf8);
    const Timing show1251 = measure(r, [&] {
        box.Clear();
        showInBox(box, russian1251, velquor::CodePage::Windows1251);
    });
    row("show Russian pick, Windows-1251", show1251);
    const Timing save1251 = measure(r, [&] { saveBox(out, box); });
    row("save Russian pick, Windows-1251", save1251);
    const bool savedExactly = box.Bytes().view() == russian1251;
    // The same pick as a list merged from two sources gives it, read line by
    // line: its lines in turn UTF-8 and Windows-1251.
    const std::string russianMixed = linesInTurn({russianUtf8, russian1251});
    const Timing showMixed = measure(r, [&] { showByLineInBox(box, russianMixed); });
    row("show Russian pick, mixed by line", showMixed);
    const Timing saveMixed = measure(r, [&] { saveBox(out, box); });
    row("save Russian pick, mixed by line", saveMixed);
    bool mixedSavedExactly = box.Bytes().view() == russianMixed;
    // Three sources merged: UTF-8, Windows-1251 and KOI8-R lines in turn,
    // each legacy line judged on its own; and a Cyrillic name picked from
    // it, each line holding it in its own page, against the same pick of the
    // UTF-8 lines.
    const std::string russianKoi8r = *velquor::encodeStrict(russianUtf8, velquor::CodePage::Koi8R);
    const std::string russianThree = linesInTurn({russianUtf8, russian1251, russianKoi8r});
    const Timing showThree = measure(r, [&] { showByLineInBox(box, russianThree); });
    row("show Russian pick, three sources", showThree);
    const Timing saveThree = measure(r, [&] { saveBox(out, box); });
    row("save Russian pick, three sources", saveThree);
    mixedSavedExactly = mixedSavedExactly && box.Bytes().view() == russianThree;
    // The same with a surname of its own on every line: no line's letters
    // can be remembered from another's.
    const std::string distinctUtf8 = bench::russianDistinctNamesPick(russianLines);
    const Timing showDistinctUtf8 = measure(r, [&] {
        box.Clear();
        showInBox(box, distinctUtf8);
    });
    row("show names never repeated, UTF-8", showDistinctUtf8);
    const std::string distinctThree =
        linesInTurn({distinctUtf8, *velquor::encodeStrict(distinctUtf8, velquor::CodePage::Windows1251),
                     *velquor::encodeStrict(distinctUtf8, velquor::CodePage::Koi8R)});
    const Timing showDistinctThree = measure(r, [&] { showByLineInBox(box, distinctThree); });
    row("show names never repeated, three", showDistinctThree);
    mixedSavedExactly = mixedSavedExactly && box.Bytes().view() == distinctThree;
    box.Clear();
    std::string namePickedUtf8;
    std::string namePickedThree;
    const Timing pickNameUtf8 =
        measure(r, [&] { namePickedUtf8 = pickLineByLine(russianUtf8, "Иванов", velquor::CodePage::Windows1251); });
    row("pick \"Иванов\" of it, UTF-8", pickNameUtf8);
    const Timing pickNameThree =
        measure(r, [&] { namePickedThree = pickLineByLine(russianThree, "Иванов", velquor::CodePage::Windows1251); });
    row("pick \"Иванов\" of it, three sources", pickNameThree);
    const auto linesOf = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    const bool sameLinesPicked = linesOf(namePickedUtf8) == linesOf(namePickedThree);

    Timing rg, grep;
    const bool haveRg = haveTool("rg");
    if (haveRg) {
        rg = measure(r, [&] { std::system(("rg --no-config -F -e .ru '" + list + "' > '" + out + "'").c_str()); });
        row("reference: rg -F .ru", rg);
        const Timing rgRare = measure(r, [&] {
            std::system(
                ("rg --no-config -F -e '" + std::string(bench::rareFragment) + "' '" + list + "' > '" + out + "'")
                    .c_str());
        });
        row("reference: rg -F rare", rgRare);
    }
    grep = measure(r, [&] { std::system(("LC_ALL=C grep -F -e .ru '" + list + "' > '" + out + "'").c_str()); });
    row("reference: grep -F .ru", grep);
    std::filesystem::remove(out);

    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    long rssKb = 0;
    if (std::FILE* child = ::popen(
            ("'" + self + "' --child-rss --lines " + std::to_string(options.lines) + " --dir '" + options.dir + "'")
                .c_str(),
            "r")) {
        if (std::fscanf(child, "%ld", &rssKb) != 1)
            rssKb = 0;
        ::pclose(child);
    }
    const double rssMb = rssKb / 1024.0;
    const double rssBudgetMb = fileMb + 3 * picked.size() / 1e6 + 150;
    std::printf("| %-34s | %9.1f MB (budget %.1f MB) |\n\n", "peak RSS after open, pick, show", rssMb, rssBudgetMb);

    ratio("open/floor", open.median / floor.median);
    ratio("open_slowest/floor", open.high / floor.median);
    ratio("detect/open", detect.median / open.median);
    std::printf("detected %s\n", velquor::codePageName(detected));
    if (haveRg) {
        ratio("pick/rg", pickRu.median / rg.median);
        ratio("open_pick_show/rg", (open.median + pickRu.median + show.median) / rg.median);
        ratio("pick_rare/rg", pickRare.median / rg.median);
    }
    ratio("pick/grep", pickRu.median / grep.median);
    if (options.referenceBox)
        ratio("show/plaintextedit", show.median / plainBox.median);
    std::printf("stall_after_paint %.3f\n", stall);
    ratio("width_scan/show", scan / show.median);
    ratio("save/write", save.median / write.median);
    ratio("save/write_fsync", save.median / durableWrite.median);
    ratio("rss/budget", rssMb / rssBudgetMb);
    ratio("show_1251/show_utf8", show1251.median / showUtf8.median);
    ratio("save_1251/save_utf8", save1251.median / saveUtf8.median);
    std::printf("russian_1251_saved_exactly %s\n", savedExactly ? "yes" : "NO");
    ratio("show_mixed/show_utf8", showMixed.median / showUtf8.median);
    ratio("save_mixed/save_utf8", saveMixed.median / saveUtf8.median);
    ratio("show_three/show_utf8", showThree.median / showUtf8.median);
    ratio("save_three/save_utf8", saveThree.median / saveUtf8.median);
    ratio("show_three_never_repeated/show_utf8_never_repeated", showDistinctThree.median / showDistinctUtf8.median);
    ratio("pick_name_three/pick_name_utf8", pickNameThree.median / pickNameUtf8.median);
    std::printf("russian_mixed_saved_exactly %s\n", mixedSavedExactly ? "yes" : "NO");
    std::printf("three_sources_same_lines_picked %s (%td)\n", sameLinesPicked ? "yes" : "NO",
                std::count(namePickedUtf8.begin(), namePickedUtf8.end(), '\n'));
    const bool namedListsRight = reportNamedListDetection(namedListDetection);
    return savedExactly && mixedSavedExactly && sameLinesPicked && namedListsRight ? 0 : 1;
}
