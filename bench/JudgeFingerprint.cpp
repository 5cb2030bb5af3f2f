// SPDX-License-Identifier: GPL-3.0-or-later
// Every judgement the code page judge makes of a set of lines, one text line
// for each, so that two builds of the judge can be compared with diff: a
// change meant to make the judge faster must not change one of them
// (scripts/judge-compare.sh builds this program against two versions).
//
//   velquor_judge_fingerprint LINES > judgements
//
// For each line of LINES (LF ends it): the page linePage gives it under every
// single-byte page as the list's, the page the box's conversion of all the
// lines at once reads it in under each (which remembers the judgements of
// lines it has seen; "-" for a line holding a CR, which the conversion reads
// as two), then whether it reads as a UTF-8 line. Then
// for runs of 1, 3, 10, 50 and 1,000 lines: the open's judgement (page and
// line-by-line page), and the legacy guess with KOI8-R and with no page
// preferred.

#include <velquor/CodePage.h>
#include <velquor/DetectCodePage.h>
#include <velquor/MixedLines.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using velquor::CodePage;

char letterOf(CodePage page) { return static_cast<char>('a' + static_cast<int>(page)); }

// The page of each line as the box shows the lines read line by line, with
// prior as the list's page: by the legacy stretches of the shown text.
std::string conversionPages(const std::vector<std::string_view>& lines, CodePage prior)
{
    std::string text;
    std::vector<std::size_t> converted;  // the lines converted, by their index
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find('\r') == std::string_view::npos) {
            (text += lines[i]) += '\n';
            converted.push_back(i);
        }
    const velquor::MixedDisplay shown = velquor::mixedToDisplay(text, prior);
    std::string pages(converted.size(), letterOf(CodePage::Utf8));
    const std::string_view display = shown.text.view();
    std::size_t line = 0;
    std::size_t at = 0;
    for (const velquor::PageStretch& stretch : shown.legacy) {
        line +=
            static_cast<std::size_t>(std::count(display.begin() + static_cast<std::ptrdiff_t>(at),
                                                display.begin() + static_cast<std::ptrdiff_t>(stretch.start), '\n'));
        at = stretch.start + stretch.length;
        for (std::size_t i = stretch.start; i < at; ++i)
            if (display[i] == '\n')
                pages[line++] = letterOf(stretch.page);
    }
    std::string byLine(lines.size(), '-');
    for (std::size_t i = 0; i < converted.size(); ++i)
        byLine[converted[i]] = pages[i];
    return byLine;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LINES\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string_view> lines;
    for (std::size_t at = 0, end = 0; (end = all.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(std::string_view(all).substr(at, end - at));

    std::vector<std::string> converted;
    for (const CodePage prior : velquor::allCodePages)
        if (prior != CodePage::Utf8)
            converted.push_back(conversionPages(lines, prior));
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (const CodePage prior : velquor::allCodePages)
            if (prior != CodePage::Utf8)
                out += letterOf(velquor::linePage(lines[i], prior));
        out += ' ';
        for (const std::string& pages : converted)
            out += pages[i];
        out += velquor::readsAsUtf8Line(lines[i]) ? " utf8\n" : " -\n";
    }
    for (const std::size_t run : {1, 3, 10, 50, 1000}) {
        // Runs spread over the lines, a few hundred of each length at most.
        const std::size_t step = std::max<std::size_t>(run, lines.size() / 400);
        for (std::size_t first = 0; first + run <= lines.size(); first += step) {
            std::string text;
            for (std::size_t i = first; i < first + run; ++i)
                (text += lines[i]) += '\n';
            const velquor::CodePageJudgement judged = velquor::judgeCodePage(text);
            out += "run ";
            out += std::to_string(run);
            out += " at ";
            out += std::to_string(first);
            out += ": ";
            out += letterOf(judged.page);
            out += judged.byLine ? letterOf(*judged.byLine) : '-';
            out += letterOf(velquor::guessLegacyCodePage(text, CodePage::Koi8R));
            out += letterOf(velquor::guessLegacyCodePage(text, std::nullopt));
            out += '\n';
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
