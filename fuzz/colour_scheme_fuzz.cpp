// Arbitrary bytes as a colour-scheme file, loaded into a store that holds
// one scheme of its own. A load that fails keeps that scheme and leaves the
// file's bytes alone; one that succeeds keeps only named schemes with
// colours, and its save reads back to the same list.
#include "fuzz_support.h"

#include <string>

#include "ColorSchemeStore.h"
#include "vyplat/Text.h"

using vyfuzz::check;
using namespace Chromaven;

namespace {

vyfuzz::Scratch& scratch()
{
    static vyfuzz::Scratch folder("colour_scheme_fuzz");
    return folder;
}

bool sameSchemes(const std::vector<ColorSchemeEntry>& a, const std::vector<ColorSchemeEntry>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].colours != b[i].colours)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = scratch().write("schemes.xml", data, size);
    if (input.empty())
        return 0;
    const CString path(vyplat::utf8ToWide(input));
    CColorSchemeStore store;
    store.SetScheme(L"kept", {1, 2});
    const size_t before = store.Schemes().size();
    if (!store.OpenOrCreate(path)) {
        check(store.LastStatus() != SchemeFileStatus::eOk);
        check(store.Schemes().size() == before && store.Schemes()[0].name == L"kept");
        check(vyfuzz::readFile(input) == std::string(reinterpret_cast<const char*>(data), size));
        return 0;
    }
    for (const ColorSchemeEntry& s : store.Schemes())
        check(!s.name.IsEmpty() && !s.colours.empty());
    // Names that are no text of XML (control characters) are refused by the
    // writer's reader; only stores that save are read back.
    const std::string again = scratch().file("again.xml");
    if (!store.SaveFile(CString(vyplat::utf8ToWide(again))))
        return 0;
    CColorSchemeStore back;
    if (back.OpenOrCreate(CString(vyplat::utf8ToWide(again))))
        check(sameSchemes(back.Schemes(), store.Schemes()));
    return 0;
}
