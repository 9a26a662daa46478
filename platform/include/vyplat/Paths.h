#pragma once
// Folders of the running program and safe file creation.
#include "vyplat/Export.h"
#include <cstdio>
#include <string>

#include "vyplat/WinTypes.h"

namespace vyplat {

// Absolute path of the running executable (from /proc/self/exe).
VYPLAT_API std::wstring executablePath();
// Folder of the running executable, with a trailing '/'.
VYPLAT_API std::wstring executableFolder();

// The user's private temporary folder, with a trailing '/': $TMPDIR (or /tmp)
// plus "vy-<uid>", created with mode 0700 and refused when it is a link or
// owned by another user (then the result is empty).
VYPLAT_API std::wstring tempFolder();

// The user's state folder (logs and other data worth keeping between runs),
// with a trailing '/': $XDG_STATE_HOME when it is an absolute path, else
// $HOME/.local/state; created with mode 0700 when missing. Empty when there
// is no home or the folder cannot be made.
VYPLAT_API std::wstring userStateFolder();

// The user's data folder (files the user's work adds to the program), with a
// trailing '/': $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share; missing levels are created with mode 0700. Empty when
// there is no home or the folder cannot be made.
VYPLAT_API std::wstring userDataFolder();

// Opens a file like fopen but never follows a symbolic link at the last path
// component; "w"/"a" modes create the file with mode 0600.
VYPLAT_API FILE* openFileNoFollow(const std::wstring& path, const char* mode);

// Reads the whole file into bytes (replacing them); a link at the last path
// component is followed unless `followLink` is false. False, with bytes
// empty and errno telling why, when the file cannot be opened or read.
VYPLAT_API bool readFileBytes(const std::wstring& path, std::string& bytes, bool followLink = true);

// Writes bytes to a temporary file beside `path`, syncs it and renames it over
// `path`, so a failure never leaves a half-written file in its place. On
// failure errno tells why.
VYPLAT_API bool writeFileAtomically(const std::wstring& path, const std::string& bytes);

// A file written under a temporary name beside its target and put in the
// target's place only by commit(), which flushes, syncs, closes and renames
// it. Dropped without a successful commit, the temporary file is removed and
// the target is left as it was. The new file takes the rights (and owner,
// where allowed) of the file it replaces, or the process's usual rights for
// a new file; a target that is a symbolic link is followed, so the file it
// points to is replaced (or created, when the link dangles) and the link
// stays. A commit syncs the folder after the rename and removes the temporary
// files that killed saves of the same target left behind (also the
// temporary files of saves into those), never one that a save under way in
// any process still holds: the temporary file is locked while it is
// written.
class VYPLAT_API ReplacingFile {
public:
    explicit ReplacingFile(const std::wstring& target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The open temporary file, or null when it could not be created.
    FILE* file() const { return m_file; }
    // False, with the temporary file removed, when anything written could not
    // be flushed or synced or the rename failed (or there was no file).
    bool commit();
    // Closes and removes the temporary file.
    void discard();

private:
    std::string m_target;
    std::string m_temp;
    FILE* m_file = nullptr;
};

// A new empty file of this user beside `target`, named by the system as
// ReplacingFile names its temporary file (the target's name, cut to keep
// the name within 255 bytes, then ".tmp" and six characters), so it never
// takes the name of a file already there and a later successful save of
// the target removes one a killed save left behind. A save writes what it
// gathers for the target there; the destructor removes the file. The file
// stays locked for the life of the object, so no other save's sweep takes
// it (a file renamed over it is not held).
class VYPLAT_API SideFile {
public:
    explicit SideFile(const std::wstring& target);
    ~SideFile();
    SideFile(const SideFile&) = delete;
    SideFile& operator=(const SideFile&) = delete;

    // The file's path; empty when it could not be created (errno tells why).
    std::wstring path() const;

private:
    std::string m_path;
    int m_fd = -1;
};

// Narrow file-system form of a wide path (UTF-8).
VYPLAT_API std::string toFsPath(const std::wstring& path);

} // namespace vyplat

// Copies the temporary folder into buf (with terminator) and answers its
// length; answers the needed size (with terminator) when buf is too small,
// and 0 on failure.
VYPLAT_API DWORD GetTempPathW(DWORD bufferLength, wchar_t* buffer);
