// Writes the system texture images into the folder given as the argument.
#include "VyTextureLibrary.h"
#include "vyplat/Folders.h"
#include "vyplat/Text.h"

#include <cstdio>
#include <string>

// Writes one image per number the texture library lists and stops at the first failure; the exit
// code is 2 for a wrong argument count and 1 when the folder or an image fails.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: PatinelTextureGen <folder>\n");
        return 2;
    }
    std::wstring folder = vyplat::utf8ToWide(argv[1]);
    // File names are appended directly, so "out" has to become "out/".
    if (!folder.empty() && folder.back() != L'/')
        folder += L'/';
    if (!vyplat::makeFolderPath(folder)) {
        std::fprintf(stderr, "PatinelTextureGen: cannot make %s\n", argv[1]);
        return 1;
    }
    for (int number : patinel::systemTextureNumbers()) {
        if (!patinel::writeSystemTexture(number, folder + patinel::systemTextureFileName(number))) {
            std::fprintf(stderr, "PatinelTextureGen: cannot write texture %d\n", number);
            return 1;
        }
    }
    return 0;
}
