// SPDX-License-Identifier: GPL-3.0-or-later
// Every judgement the code page judge makes of a set of lines, one text line
// for each, so that two builds of the judge can be compared with diff: a
// change meant to make the judge faster must not change one of them
// (scripts/judge-compare.sh builds this program against two versions).
//
//   velquor_judge_fingerprint LINES > judgements
//
// For each line of LINES (LF ends it): the page linePage gives it under every
// single-byte page as the list's, then whether it reads as a UTF-8 line. Then
// for runs of 1, 3, 10, 50 and 1,000 lines: the open's judgement (page and
// line-by-line page), and the legacy guess with KOI8-R and with no page
// preferred.

#include <velquor/CodePage.h>
#include <velquor/DetectCodePage.h>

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

    std::string out;
    for (const std::string_view line : lines) {
        for (const CodePage prior : velquor::allCodePages)
            if (prior != CodePage::Utf8)
                out += letterOf(velquor::linePage(line, prior));
        out += velquor::readsAsUtf8Line(line) ? " utf8\n" : " -\n";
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
