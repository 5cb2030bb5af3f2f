// SPDX-License-Identifier: GPL-3.0-or-later
// The core's three long steps on one list (open with detection, the pick,
// the save), with nothing but the standard library around them, so that the
// same program built for Linux and for Windows (run under wine) measures the
// same work on the same file: the ratio of the two is what the other system
// costs. Prints "step NAME SECONDS" lines, the median of the runs.
//
//   velquor_steps_bench --make-list LINES LIST   (the main benchmark's list)
//   velquor_steps_bench LIST OUT [--repeat R] [--fragment F]

#include "ListGenerator.h"

#include <velquor/DetectCodePage.h>
#include <velquor/ListSession.h>
#include <velquor/SourceText.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace {

double medianSeconds(int repeat, const std::function<void()>& step)
{
    std::vector<double> runs;
    for (int i = 0; i < repeat; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step();
        runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

int usage(const char* self)
{
    std::fprintf(stderr, "usage: %s --make-list LINES LIST\n       %s LIST OUT [--repeat R] [--fragment F]\n", self,
                 self);
    return 2;
}

int measureSteps(const std::string& list, const std::string& out, int repeat, const std::string& fragment)
{
    velquor::ListSession session;
    std::printf("step open %.4f\n", medianSeconds(repeat, [&] { session.replace(velquor::ListSession::open(list)); }));
    // The open's two halves, to tell the system's part from the judge's.
    velquor::SourceText source;
    std::printf("step read %.4f\n", medianSeconds(repeat, [&] {
                    source = {};
                    source = velquor::SourceText::load(list);
                }));
    std::printf("step judge %.4f\n", medianSeconds(repeat, [&] { velquor::judgeCodePage(source.text()); }));
    source = {};
    velquor::PickedLines picked;
    std::printf("step pick %.4f\n", medianSeconds(repeat, [&] { picked = session.pick(fragment).run(); }));
    const std::vector<std::string_view> parts = picked.parts();
    std::size_t pickedBytes = 0;
    for (const std::string_view part : parts)
        pickedBytes += part.size();
    std::printf("step save %.4f\n", medianSeconds(repeat, [&] {
                    velquor::ListSession::save(out, [&](const velquor::TextPieceSink& sink) {
                        for (const std::string_view part : parts)
                            sink(part, part.size());
                    });
                }));
    std::printf("picked %zu bytes\n", pickedBytes);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 3 && args[0] == "--make-list") {
            bench::writeList(args[2], std::stoull(args[1]));
            return 0;
        }
        if (args.size() < 2 || args.size() % 2 != 0)
            return usage(argv[0]);
        int repeat = 3;
        std::string fragment = ".ru";
        for (std::size_t i = 2; i < args.size(); i += 2) {
            if (args[i] == "--repeat")
                repeat = std::max(1, std::atoi(args[i + 1].c_str()));
            else if (args[i] == "--fragment")
                fragment = args[i + 1];
            else
                return usage(argv[0]);
        }
        return measureSteps(args[0], args[1], repeat, fragment);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
}
