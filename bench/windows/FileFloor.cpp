// SPDX-License-Identifier: GPL-3.0-or-later
// What Windows itself (or wine) costs for the bytes an open and a save move,
// with nothing of ours around it: the list read into fresh memory with
// ReadFile, and a file as big as the saved one written with WriteFile and
// waited for with FlushFileBuffers. Prints "floor open SECONDS" and "floor
// save SECONDS", the figures the Windows build's steps are held against.
//
//   velquor_file_floor.exe LIST SAVED OUT
//
// SAVED is a file the Windows build saved from LIST; OUT is written over.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::wstring wide(const char* path)
{
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, path, -1, out.data(), n);
    out.resize(out.size() - 1);
    return out;
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "velquor_file_floor: %s failed: %lu\n", what, ::GetLastError());
    std::exit(1);
}

// Moves size bytes a gigabyte at a time at most, as ReadFile and WriteFile
// take them: move(offset, want, moved) is one call.
template <typename Move>
void inChunks(ULONGLONG size, const char* what, Move move)
{
    for (ULONGLONG done = 0; done < size;) {
        DWORD moved = 0;
        const DWORD want = static_cast<DWORD>(size - done < (ULONGLONG(1) << 30) ? size - done : ULONGLONG(1) << 30);
        if (!move(done, want, moved) || moved == 0)
            fail(what);
        done += moved;
    }
}

// Fresh memory, as the open reads into: its pages are faulted in by the reads.
char* readWhole(const char* path, ULONGLONG& size)
{
    const HANDLE file = ::CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    LARGE_INTEGER length{};
    if (file == INVALID_HANDLE_VALUE || !::GetFileSizeEx(file, &length))
        fail("opening the list");
    size = static_cast<ULONGLONG>(length.QuadPart);
    auto* bytes =
        static_cast<char*>(::VirtualAlloc(nullptr, size ? size : 1, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!bytes)
        fail("VirtualAlloc");
    inChunks(size, "ReadFile",
             [&](ULONGLONG at, DWORD want, DWORD& got) { return ::ReadFile(file, bytes + at, want, &got, nullptr); });
    ::CloseHandle(file);
    return bytes;
}

void writeWhole(const char* path, const char* bytes, ULONGLONG size)
{
    const HANDLE file =
        ::CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        fail("creating the output");
    inChunks(size, "WriteFile",
             [&](ULONGLONG at, DWORD want, DWORD& put) { return ::WriteFile(file, bytes + at, want, &put, nullptr); });
    if (!::FlushFileBuffers(file))
        fail("FlushFileBuffers");
    ::CloseHandle(file);
}

template <typename Work>
double seconds(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of runs runs of work, as the steps benchmark takes its figures.
template <typename Work>
double medianSeconds(int runs, Work work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(seconds(work));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: velquor_file_floor LIST SAVED OUT\n");
        return 2;
    }
    // The medians of three runs, as the steps benchmark's --repeat 3.
    constexpr int runs = 3;
    std::printf("floor open %.4f\n", medianSeconds(runs, [&] {
                    ULONGLONG listSize = 0;
                    ::VirtualFree(readWhole(argv[1], listSize), 0, MEM_RELEASE);
                }));
    ULONGLONG savedSize = 0;
    char* saved = readWhole(argv[2], savedSize);
    std::printf("floor save %.4f\n", medianSeconds(runs, [&] { writeWhole(argv[3], saved, savedSize); }));
    ::VirtualFree(saved, 0, MEM_RELEASE);
    return 0;
}
