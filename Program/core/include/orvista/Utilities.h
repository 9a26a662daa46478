#pragma once
// Path texts, text and number helpers shared by the program's loaders,
// document, panes and start-up. Paths use '/' as separator. Folders, files
// and new GUIDs come from vyplat/Folders.h and vyplat/System.h.
#include <cstdint>
#include <string>
#include <vector>

namespace orvista {

// Folder part of a path with its trailing '/' ("" when the path has none).
std::wstring GetFolderOfPath(const std::wstring& path);
// File name part (after the last '/').
std::wstring GetFileName(const std::wstring& path);
// File name without its extension.
std::wstring GetFileTitle(const std::wstring& path);
// Text after the last '.' of the file name, in its own case; "" when there is
// none or when it is longer than 8 characters.
std::wstring GetFileExtension(const std::wstring& path);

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
