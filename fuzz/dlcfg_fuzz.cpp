// Fuzz entry point of the module-list reader. The input is written to a file
// and read as a list; no line reaches the handler cut at a NUL or as a
// comment, and a line the loader would take maps to a plain file name.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "VyRxDynamicLinker.h"
#include "vyplat/Module.h"
#include "vyplat/Paths.h"
#include "fuzz_support.h"
#include "vyplat/Text.h"

namespace {

vyfuzz::Scratch& scratch()
{
    static vyfuzz::Scratch folder("dlcfg_fuzz");
    return folder;
}

class Lines : public QnCfgReader {
public:
    bool onLine(const wchar_t* line) override
    {
        const std::wstring text(line);
        if (text.compare(0, 2, L"//") == 0)
            vyfuzz::check(false);
        const std::wstring file = vyplat::moduleFileName(text);
        if (!file.empty() && (file.find(L'/') != std::wstring::npos || file == L".." ||
                              file.find(L'\0') != std::wstring::npos))
            vyfuzz::check(false);
        ++count;
        return true;
    }
    size_t count = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = scratch().write("list.dlcfg", data, size);
    if (path.empty())
        return 0;
    Lines lines;
    if (!lines.readFile(vyplat::utf8ToWide(path).c_str()))
        vyfuzz::check(false);
    // Every line holding a NUL is refused, never cut.
    size_t nulLines = 0;
    bool inLine = false, hasNul = false;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            nulLines += inLine && hasNul;
            inLine = hasNul = false;
        } else {
            inLine = true;
            hasNul |= data[i] == 0;
        }
    }
    if (size_t(lines.refusedLines()) != nulLines)
        vyfuzz::check(false);
    return 0;
}
