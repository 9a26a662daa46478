#pragma once
// Run-time loading of the framework's modules.
//
// Modules are named by plain file names ("Foo.dll", "Foo"); a name is mapped
// to the shared object "libFoo.so" in the module folder, which is the folder of
// the running executable. Names with a folder part, "..", or characters
// outside a plain file name are refused: list files cannot point the loader at
// arbitrary paths.
#include "vyplat/Export.h"
#include <string>

#include "vyplat/WinTypes.h"

namespace vyplat {

// The module folder (the running executable's folder), trailing '/'.
VYPLAT_API std::wstring moduleFolder();

// Maps a plain module name to the absolute path of its shared object in the
// module folder. Answers false for names that are not plain file names.
VYPLAT_API bool resolveModulePath(const std::wstring& name, std::wstring& absPath);

// The file name a module name maps to ("Foo.dll" -> "libFoo.so"); empty when
// the name is not a plain module name.
VYPLAT_API std::wstring moduleFileName(const std::wstring& name);

// Text of the last loader failure of the calling thread.
VYPLAT_API std::wstring lastModuleError();

// Loads the shared object at an absolute path for the rest of the process so
// that its own references find the symbols it defines before those of the
// process: a plug-in that carries its own copy of a library the process also
// links keeps calling its copy when it is later loaded again by its usual
// loader (which then gets this object). Answers false, with the reason in
// lastModuleError(), when the object cannot be loaded, and in builds with a
// sanitizer runtime, which does not allow such loading (nothing is loaded
// there).
VYPLAT_API bool loadKeepingOwnSymbols(const std::wstring& absPath);

// The folder (trailing '/') of the shared library, or the executable, that
// holds `address` (a function or object of it); empty when none does.
// A library that ships its helpers beside itself finds them there, wherever
// the program that loaded it runs from.
VYPLAT_API std::wstring folderOfLoadedObject(const void* address);

// Maps a plain module name to the absolute path of its shared object in
// `folder` (trailing '/'), as resolveModulePath does in the module folder.
VYPLAT_API bool resolveModulePathIn(const std::wstring& folder, const std::wstring& name,
                                    std::wstring& absPath);

// Loads a plain module name from `folder` only, as LoadLibraryW does from
// the module folder (refused names, missing files and loader failures
// answered with null and written to the debug sink).
VYPLAT_API HMODULE loadModuleFrom(const std::wstring& folder, const wchar_t* name);

} // namespace vyplat

// Loads a module by plain name (see above). Failures are written to the debug
// sink with the loader's message and answered with null.
VYPLAT_API HMODULE LoadLibraryW(const wchar_t* name);
// Looks an exported, undecorated symbol up; null when absent.
VYPLAT_API FARPROC GetProcAddress(HMODULE module, const char* symbol);
VYPLAT_API BOOL FreeLibrary(HMODULE module);
