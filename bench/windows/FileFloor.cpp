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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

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
    for (ULONGLONG done = 0; done < size;) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(size - done < (ULONGLONG(1) << 30) ? size - done : ULONGLONG(1) << 30);
        if (!::ReadFile(file, bytes + done, want, &got, nullptr) || got == 0)
            fail("ReadFile");
        done += got;
    }
    ::CloseHandle(file);
    return bytes;
}

void writeWhole(const char* path, const char* bytes, ULONGLONG size)
{
    const HANDLE file =
        ::CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        fail("creating the output");
    for (ULONGLONG done = 0; done < size;) {
        DWORD put = 0;
        const DWORD want = static_cast<DWORD>(size - done < (ULONGLONG(1) << 30) ? size - done : ULONGLONG(1) << 30);
        if (!::WriteFile(file, bytes + done, want, &put, nullptr) || put == 0)
            fail("WriteFile");
        done += put;
    }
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: velquor_file_floor LIST SAVED OUT\n");
        return 2;
    }
    ULONGLONG listSize = 0;
    char* list = nullptr;
    std::printf("floor open %.4f\n", seconds([&] { list = readWhole(argv[1], listSize); }));
    ::VirtualFree(list, 0, MEM_RELEASE);
    ULONGLONG savedSize = 0;
    char* saved = readWhole(argv[2], savedSize);
    std::printf("floor save %.4f\n", seconds([&] { writeWhole(argv[3], saved, savedSize); }));
    ::VirtualFree(saved, 0, MEM_RELEASE);
    return 0;
}
