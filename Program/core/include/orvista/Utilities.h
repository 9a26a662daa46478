#pragma once
// Small file, path, text and GUID helpers shared by the program's loaders,
// document, panes and start-up. Paths use '/' as separator.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvista {

// Creates the folder and every missing parent; true when it exists afterwards.
bool CreateFolderPath(const std::wstring& folder);
// Creates the folder that holds the file.
bool CreateFolderForFile(const std::wstring& file);
// Deletes every file below the folder whose extension matches (without dot;
// "*" matches every file), descending into subfolders; folders stay.
bool DeleteFilesByExtension(const std::wstring& folder, const std::wstring& extension);
// Removes the folder with everything in it; true when the folder is gone.
bool DeleteFolderTree(const std::wstring& folder);
// The entries of a folder, full paths with true for a subfolder, in the
// file system's order ("." and ".." left out; empty when it cannot be read).
std::vector<std::pair<std::wstring, bool>> ListFolder(const std::wstring& folder);
// Appends the full paths of every file below the folder; answers the total count.
size_t CollectFilesRecursive(std::vector<std::wstring>& files, const std::wstring& folder);
// Appends the full path of every folder below the folder, each before the
// folders inside it (symbolic links are not followed); answers the total count.
size_t CollectSubfoldersRecursive(std::vector<std::wstring>& folders, const std::wstring& folder);

// Folder of the running executable with a trailing '/'.
std::wstring GetModuleFolder();
// Folder part of a path with its trailing '/' ("" when the path has none).
std::wstring GetFolderOfPath(const std::wstring& path);
// File name part (after the last '/').
std::wstring GetFileName(const std::wstring& path);
// File name without its extension.
std::wstring GetFileTitle(const std::wstring& path);
// Text after the last '.' of the file name, in its own case; "" when there is
// none or when it is longer than 8 characters.
std::wstring GetFileExtension(const std::wstring& path);

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", upper-case hexadecimal, no braces.
std::wstring NewGuidString();

// Splits at any of the delimiter characters; no empty pieces. Appends to
// pieces and answers its total count.
size_t SplitString(std::vector<std::wstring>& pieces, const std::wstring& text,
                   const std::wstring& delimiters);
std::wstring TrimString(const std::wstring& text);
std::wstring ToUpper(const std::wstring& text);
std::wstring ToLower(const std::wstring& text);

// Limits the text to 50 bytes in the ANSI code page (GBK) without splitting
// a double-byte character: a text of up to 24 bytes stays as it is; longer
// ones go through the code page (unmapped characters become '?') and are
// cut after byte 50, or after byte 49 when byte 50 would begin a character.
void TruncateToAnsiBytes(std::wstring& text);

// Strict decimal number: [-]digits[.digits][(e|E)[+|-]digits], nothing else.
// The out value is written only on success.
bool ParseDecimalNumber(const char* text, double& value);

// Per-vertex unit normals: each triangle adds its unit normal to its three
// vertices, then every sum is normalised (single precision).
void ComputeVertexNormals(uint32_t vertexCount, uint32_t triangleCount, const float* positions,
                          const uint32_t* indices, float* normals);

} // namespace orvista
