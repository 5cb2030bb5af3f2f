// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fresh folder under the system's temporary folder, removed with its
// contents when the test ends. Names and paths go in and come out as UTF-8,
// the form the core takes them in on every system (on Linux, the system's
// bytes are UTF-8 already).

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

// path from UTF-8, whatever the system's narrow code page is.
inline std::filesystem::path pathFromUtf8(std::string_view utf8) { return {std::u8string(utf8.begin(), utf8.end())}; }

inline std::string utf8Of(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

class TempDir {
public:
    TempDir()
    {
        std::random_device seed;
        std::mt19937_64 names(static_cast<std::uint64_t>(seed()) << 32 ^ seed());
        const std::filesystem::path temporary = std::filesystem::temp_directory_path();
        do
            path_ = temporary / ("velquor-test-" + std::to_string(names() % 1000000000000ull));
        while (!std::filesystem::create_directory(path_));
    }
    ~TempDir()
    {
        // A file or folder a test left read-only (by its mode, or Windows' attribute)
        // would otherwise stay behind.
        namespace fs = std::filesystem;
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (auto entry = fs::recursive_directory_iterator(path_, ignored); entry != fs::recursive_directory_iterator();
             entry.increment(ignored)) {
            if (!entry->is_symlink(ignored))
                fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(std::string_view name) const { return utf8Of(path_ / pathFromUtf8(name)); }

    std::string write(std::string_view name, std::string_view bytes) const { return writeTo(file(name), bytes); }

    static std::string writeTo(const std::string& where, std::string_view bytes)
    {
        std::ofstream(pathFromUtf8(where), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return where;
    }

    static std::string read(const std::string& where)
    {
        std::ifstream in(pathFromUtf8(where), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path path_;
};
