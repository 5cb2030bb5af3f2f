// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds every file named on the command line (or found in a folder named
// there) to the fuzz target once: the seed corpus as a plain test, for
// compilers without libFuzzer.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

int runOne(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    int ran = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path where = argv[i];
        if (std::filesystem::is_directory(where)) {
            for (const auto& entry : std::filesystem::directory_iterator(where))
                ran += runOne(entry.path());
        } else {
            ran += runOne(where);
        }
    }
    std::printf("%d inputs, no mismatch\n", ran);
    return ran > 0 ? 0 : 1;
}
