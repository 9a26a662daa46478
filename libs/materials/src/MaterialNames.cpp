// Names of materials and their pictures.
#include "MaterialCatalogue.h"

#include <cwctype>

#include "vyplat/System.h"

namespace Matterel {
namespace {

// Text made only of white space comes back empty, as both ends meet.
std::wstring trim(const std::wstring& s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::iswspace(s[a]))
        ++a;
    while (b > a && std::iswspace(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

void replaceAll(std::wstring& text, const std::wstring& what)
{
    // An empty pattern is found at each position and erases nothing, so the loop below would never
    // end.
    if (what.empty())
        return;
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at))
        text.erase(at, what.size());
}

} // namespace

std::wstring GetFileName(const std::wstring& path) { return vyplat::fileNamePart(path); }

std::wstring GetFileExtension(const std::wstring& path)
{
    const std::wstring name = GetFileName(path);
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos)
        return std::wstring();
    std::wstring ext = name.substr(dot + 1);
    // More than eight characters after the last full stop count as part of the name, not as an
    // extension.
    return ext.size() >= 9 ? std::wstring() : ext;
}

std::wstring GetFileStem(const std::wstring& path)
{
    const std::wstring ext = GetFileExtension(path);
    // Without an extension the path comes back whole, folders included; otherwise only the file
    // name is used. "/d/b.png" gives 5 - 3 - 1 = 1 character, "b".
    if (ext.empty())
        return path;
    const std::wstring name = GetFileName(path);
    return name.substr(0, name.size() - ext.size() - 1);
}

std::wstring TextureName(const std::wstring& picture)
{
    return GetFileStem(picture) + L"-T." + GetFileExtension(picture);
}

// Needs at least three pieces and leaves parts untouched when there are fewer.
bool SplitMaterialName(const std::wstring& name, MaterialNameParts& parts)
{
    std::vector<std::wstring> pieces;
    size_t at = 0;
    while (at <= name.size()) {
        const size_t dot = name.find(L'.', at);
        const size_t end = dot == std::wstring::npos ? name.size() : dot;
        // Runs of full stops give no empty pieces, as the tokenizer does.
        if (end > at)
            pieces.push_back(trim(name.substr(at, end - at)));
        if (dot == std::wstring::npos)
            break;
        at = dot + 1;
    }
    if (pieces.size() <= 2)
        return false;
    parts.category = pieces[0];
    parts.subcategory = pieces[1];
    parts.display = name;
    // The trimmed pieces are looked for in the untrimmed name, so " a . b .c" holds no "a.b." and
    // is displayed whole.
    replaceAll(parts.display, pieces[0] + L"." + pieces[1] + L".");
    return true;
}

bool IsPlainFileName(const std::wstring& name)
{
    // An embedded null would cut the path short in a C call, so a different file would be named.
    return !name.empty() && name != L"." && name != L".." &&
           vyplat::lastSeparator(name) == std::wstring::npos &&
           name.find(L'\0') == std::wstring::npos;
}

} // namespace Matterel
