#pragma once
// File names for the camera files of saved viewpoints, which carry the
// viewpoints' names: each name becomes one file-name component that stays
// inside its folder, and two viewpoints of one name never share a file.
#include <set>
#include <string>

class CameraFileNames {
public:
    // The name as one component: separators, the characters file systems
    // refuse (: * ? " < > |) and control characters become '_'; leading and
    // trailing blanks and dots go; an empty result, "." or ".." becomes
    // "视点"; at most 80 characters. A component already handed out (case
    // ignored) gets " (2)", " (3)", ... appended.
    std::wstring take(const std::wstring& name);

private:
    std::set<std::wstring> m_taken; // folded case
};
