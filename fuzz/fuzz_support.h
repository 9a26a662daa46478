#pragma once
// What the fuzz entry points share: a failed check, and a private folder for
// the files an entry point reads, removed with them when the program ends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace vyfuzz {

// A broken invariant ends the run, so that the fuzzer keeps the input.
inline void check(bool ok)
{
    if (!ok)
        std::abort();
}

// The whole content of a file ("" when it cannot be read).
inline std::string readFile(const std::string& path)
{
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

class Scratch {
public:
    explicit Scratch(const std::string& program)
    {
        // TMPDIR lets a long run keep its files on a memory file system.
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base && *base ? base : "/tmp") + "/" + program + "_XXXXXX";
        if (const char* made = ::mkdtemp(&pattern[0]))
            m_folder = made;
    }
    ~Scratch()
    {
        for (const std::string& f : m_files)
            std::remove(f.c_str());
        for (auto f = m_folders.rbegin(); f != m_folders.rend(); ++f)
            ::rmdir(f->c_str());
        if (!m_folder.empty())
            ::rmdir(m_folder.c_str());
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    bool ready() const { return !m_folder.empty(); }
    const std::string& folder() const { return m_folder; }

    // The path of a file of the folder (removed at the end).
    std::string file(const std::string& name)
    {
        const std::string path = m_folder + "/" + name;
        if (std::find(m_files.begin(), m_files.end(), path) == m_files.end())
            m_files.push_back(path);
        return path;
    }

    // The path of a folder of the folder, made when missing (removed at the
    // end, once its files are); empty when it cannot be made.
    std::string subfolder(const std::string& name)
    {
        const std::string path = m_folder + "/" + name;
        if (std::find(m_folders.begin(), m_folders.end(), path) == m_folders.end()) {
            if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
                return std::string();
            m_folders.push_back(path);
        }
        return path;
    }

    // Writes the bytes to the named file: its path, or empty on failure.
    std::string write(const std::string& name, const uint8_t* data, size_t size)
    {
        const std::string path = file(name);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return std::string();
        // An empty input arrives as a null pointer; fwrite must not see it.
        const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
        return std::fclose(f) == 0 && ok ? path : std::string();
    }

private:
    std::string m_folder;
    std::vector<std::string> m_files;
    std::vector<std::string> m_folders;
};

} // namespace vyfuzz
