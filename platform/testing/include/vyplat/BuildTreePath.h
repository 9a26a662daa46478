#pragma once
// Test support: a path inside the build tree (or, through "..", the source
// tree beside it), named relative to the tree's root and found at run time
// from the running program, which lives in the tree's bin folder. Tests get
// the programs and folders they use this way (vy_build_tree_paths in
// cmake/VyTesting.cmake) instead of as absolute paths compiled in: compiled
// in, the clone's folder would be part of every object that names one, and a
// second clone of the same commit could not take them from the compiler cache.
#include <limits.h>
#include <string>
#include <unistd.h>

namespace vyplat_testing {

inline const std::string& buildTreeRoot()
{
    static const std::string root = [] {
        char self[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
        std::string path = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
        // <root>/bin/<program> -> <root>
        for (int up = 0; up < 2; ++up) {
            const size_t slash = path.find_last_of('/');
            path = slash == std::string::npos ? std::string() : path.substr(0, slash);
        }
        return path.empty() ? std::string(".") : path;
    }();
    return root;
}

inline std::string inBuildTree(const char* relative)
{
    const std::string rel(relative);
    return rel.empty() || rel == "." ? buildTreeRoot() : buildTreeRoot() + "/" + rel;
}

} // namespace vyplat_testing
