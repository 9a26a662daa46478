#pragma once
// Files the library's tests write and read back.
#include <fstream>
#include <sstream>
#include <string>

#include "vyplat/Paths.h"

namespace testfiles {

inline void write(const std::wstring& p, const std::string& bytes)
{
    std::ofstream(vyplat::toFsPath(p), std::ios::binary) << bytes;
}

inline std::string read(const std::wstring& p)
{
    std::ifstream in(vyplat::toFsPath(p), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace testfiles
