#pragma once
// File-system queries, folder creation, thread ids and loaded-module look-ups:
// the operating-system calls the other libraries need, in one place.
#include <cstdint>
#include <cstdio>
#include <string>

#include "vyplat/Export.h"

namespace vyplat {

// What a path names, symbolic links followed.
enum class PathKind { None, File, Folder, Other };
VYPLAT_API PathKind pathKind(const std::wstring& path);
// True when the path names anything (a file, a folder, ...).
VYPLAT_API bool pathExists(const std::wstring& path);
VYPLAT_API bool isFolder(const std::wstring& path);

// Creates one folder (its parent must exist) with the given rights, before
// the process's mask; true when it was created.
VYPLAT_API bool makeFolder(const std::wstring& path, unsigned mode = 0777);

// Size in bytes of an open file; -1 when it cannot be told.
VYPLAT_API int64_t openFileSize(FILE* file);

// The path with every backslash turned into '/'.
VYPLAT_API std::wstring forwardSlashes(const std::wstring& path);
// Index of the last '/' or '\' of the path; npos when it has none.
VYPLAT_API size_t lastSeparator(const std::wstring& path);
// The part of a path after its last '/' or '\' (the whole path without one).
VYPLAT_API std::wstring fileNamePart(const std::wstring& path);

// The kernel's id of the calling thread.
VYPLAT_API uint32_t currentThreadId();

// True when the address lies in an object the dynamic loader has mapped (the
// program or a loaded library).
VYPLAT_API bool isLoadedAddress(const void* address);

// Full path of the loaded file (the program or a library) that holds the
// address; empty when none does.
VYPLAT_API std::wstring loadedObjectPath(const void* address);

// Full path of the file a loader handle (from dlopen or LoadLibraryW) was
// loaded from; empty when unknown.
VYPLAT_API std::wstring loadedModulePath(void* handle);

} // namespace vyplat
