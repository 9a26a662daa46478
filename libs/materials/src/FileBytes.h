#pragma once
// The library's one way to read a whole file.
#include <string>

namespace Matterel {

// Appends the file's bytes; false when it cannot be opened or read. A link
// at the last component is not followed.
bool ReadFileBytes(const std::wstring& path, std::string& bytes);

} // namespace Matterel
