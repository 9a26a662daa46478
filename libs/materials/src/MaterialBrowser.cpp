/*
 * Keeps the state behind the material window, without widgets: chosen category and subcategory,
 * search text, view style and current row, on top of a catalogue it refers to but does not own.
 * Names of the form category.subcategory.display are split to build the menus, and Rows applies
 * the same choices as a filter. Changes to materials go straight into the catalogue's JSON and
 * mark it modified; adding and deleting also save it, while the other edits leave saving to the
 * caller. LoadSettings and SaveSettings carry the choices between runs in a small text file, and
 * loading needs the catalogue filled first because saved ids are checked against its menus.
 */
#include "MaterialBrowser.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <map>

#include "vyplat/Paths.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

namespace Matterel {

// Serves as menu text and also as the mark for no filter: Rows compares the chosen texts with it.
const wchar_t* const kAllItems = L"<所有>";

namespace {

const char kName[] = "名称";

// A name that is missing or not a string becomes empty text, since asString would throw on an
// array or object.
std::wstring nameOf(const Json::Value& material)
{
    const Json::Value& v = material[kName];
    return v.isString() ? vyplat::utf8ToWide(v.asString()) : std::wstring();
}

// An empty prefix matches everything, and a text shorter than the prefix does not match.
bool startsWith(const std::wstring& text, const std::wstring& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

MaterialBrowser::MaterialBrowser(MaterialCatalogue& catalogue) : m_catalogue(catalogue) {}

// Starts with three fixed entries and adds other categories in the order the catalogue yields
// them, with ids counting down from kCategoryFirstOther. The ids therefore stay the same only
// while the set and order of categories do. Names that do not split are left out.
std::vector<MaterialMenuItem> MaterialBrowser::CategoryMenu() const
{
    std::vector<MaterialMenuItem> menu = {
        {kCategoryAll, kAllItems}, {kCategoryGeneral, L"通用"}, {kCategoryGeology, L"地质"}};
    int next = kCategoryFirstOther;
    for (const Json::Value& m : m_catalogue.Materials()) {
        MaterialNameParts parts;
        if (!SplitMaterialName(nameOf(m), parts))
            continue;
        const bool known = std::any_of(menu.begin(), menu.end(), [&](const MaterialMenuItem& i) {
            return i.text == parts.category;
        });
        if (!known)
            menu.push_back({next--, parts.category});
    }
    return menu;
}

// Lists subcategories of the chosen category, so its ids have a meaning only together with that
// category.
std::vector<MaterialMenuItem> MaterialBrowser::SubcategoryMenu() const
{
    std::vector<MaterialMenuItem> menu = {{kSubcategoryAll, kAllItems}};
    int next = kSubcategoryFirst;
    for (const Json::Value& m : m_catalogue.Materials()) {
        MaterialNameParts parts;
        if (!SplitMaterialName(nameOf(m), parts) || parts.category != m_category)
            continue;
        // The search starts after the first entry, so a subcategory that happened to carry the
        // text for all items would still get its own id.
        const bool known =
            std::any_of(menu.begin() + 1, menu.end(),
                        [&](const MaterialMenuItem& i) { return i.text == parts.subcategory; });
        if (!known)
            menu.push_back({next--, parts.subcategory});
    }
    return menu;
}

// Accepts just ids that the current menu holds and changes nothing otherwise. The subcategory goes
// back to all, because the old one may not exist in the new category.
bool MaterialBrowser::ChooseCategory(int id)
{
    for (const MaterialMenuItem& item : CategoryMenu())
        if (item.id == id) {
            m_categoryId = id;
            m_category = item.text;
            m_subcategoryId = kSubcategoryAll;
            m_subcategory = kAllItems;
            return true;
        }
    return false;
}

bool MaterialBrowser::ChooseSubcategory(int id)
{
    for (const MaterialMenuItem& item : SubcategoryMenu())
        if (item.id == id) {
            m_subcategoryId = id;
            m_subcategory = item.text;
            return true;
        }
    return false;
}

// Joins the filters: the search text may stand anywhere in the full name, and the name must begin
// with the chosen parts. 通用 with 石材 gives the prefix 通用.石材. and its closing dot keeps out
// categories that merely start with the same characters.
std::vector<MaterialRow> MaterialBrowser::Rows() const
{
    std::wstring prefix;
    if (m_category != kAllItems) {
        prefix = m_category + L".";
        if (m_subcategory != kAllItems)
            prefix += m_subcategory + L".";
    }
    std::vector<MaterialRow> rows;
    const Json::Value& materials = m_catalogue.Materials();
    for (auto it = materials.begin(); it != materials.end(); ++it) {
        const std::wstring name = nameOf(*it);
        if (!m_search.empty() && name.find(m_search) == std::wstring::npos)
            continue;
        if (!startsWith(name, prefix))
            continue;
        MaterialNameParts parts;
        if (!SplitMaterialName(name, parts))
            continue;
        rows.push_back({it.name(), name, parts.category, parts.subcategory, parts.display});
    }
    return rows;
}

// Works in two passes: new files are copied and added at once, while those whose destination
// exists are collected and asked about in one question. The result lists destinations, not
// sources.
std::vector<std::wstring> MaterialBrowser::AddPictures(const std::vector<std::wstring>& sources,
                                                       const Question& ask,
                                                       const PictureCopier& copy)
{
    std::vector<std::wstring> added;
    std::vector<std::pair<std::wstring, std::wstring>> duplicates;
    const std::wstring folder = m_catalogue.PictureFolder(-1);
    if (folder.empty())
        return added;
    for (const std::wstring& source : sources) {
        if (vyplat::pathKind(source) != vyplat::PathKind::File)
            continue;
        std::wstring file = GetFileName(source);
        MaterialNameParts parts;
        // A stem that already has its parts keeps its name. Otherwise the chosen category and
        // subcategory are put in front, or the defaults: with 地质 chosen and no subcategory,
        // plain.jpg becomes 地质.自定义.plain.jpg.
        if (!SplitMaterialName(GetFileStem(source), parts)) {
            const std::wstring category =
                m_categoryId != kCategoryAll && !m_category.empty() ? m_category : L"通用";
            const std::wstring subcategory =
                m_subcategoryId != kSubcategoryAll && !m_subcategory.empty() ? m_subcategory
                                                                             : L"自定义";
            file = category + L"." + subcategory + L"." + file;
        }
        const std::wstring destination = folder + file;
        // A picture picked from the library's own folder is already in place and would otherwise
        // be reported as its own duplicate.
        if (destination == source)
            continue;
        // Checked after earlier copies of the same call, so two sources with the same file name
        // also end up here: the second finds the file of the first.
        if (vyplat::pathKind(destination) != vyplat::PathKind::None) {
            duplicates.emplace_back(source, destination);
            continue;
        }
        // The material stands even when its picture could not be written.
        copy(source, destination);
        m_catalogue.AddMaterial(destination);
        added.push_back(destination);
    }
    if (!duplicates.empty()) {
        wchar_t text[256];
        std::swprintf(text, 256,
                      L"发现%d个重名文件，点击‘是’降覆盖这些文件，点击‘否’忽略这些文件。",
                      static_cast<int>(duplicates.size()));
        // Without a question function the duplicates are skipped. Overwriting replaces the picture
        // file and adds no material.
        if (ask && ask(text, L"提示"))
            for (const auto& d : duplicates)
                if (copy(d.first, d.second))
                    added.push_back(d.second);
    }
    m_catalogue.SetModified();
    m_catalogue.Save();
    return added;
}

// Changes the catalogue in memory and leaves saving to the caller. The membership test matters in
// the setters here, because operator[] on a JSON object would create an entry for an unknown id.
bool MaterialBrowser::Rename(const std::string& id, const std::wstring& name)
{
    Json::Value& materials = m_catalogue.Materials();
    if (!materials.isMember(id))
        return false;
    materials[id][kName] = vyplat::wideToUtf8(name);
    m_catalogue.SetModified();
    return true;
}

bool MaterialBrowser::SetColour(const std::string& id, unsigned long colour)
{
    Json::Value& materials = m_catalogue.Materials();
    if (!materials.isMember(id))
        return false;
    char text[40];
    // Red is the lowest byte: 0x2878C8 is written as 200,120,40.
    std::snprintf(text, sizeof text, "%lu,%lu,%lu", colour & 0xFF, (colour >> 8) & 0xFF,
                  (colour >> 16) & 0xFF);
    materials[id]["颜色"] = text;
    m_catalogue.SetModified();
    return true;
}

// Returns true only when a value was stored. Trailing white space does not count as a change, and
// the comparison uses the name as passed in, before the default or the texture name is put in its
// place.
bool MaterialBrowser::SetPicture(const std::string& id, const std::wstring& picture)
{
    Json::Value& materials = m_catalogue.Materials();
    if (!materials.isMember(id))
        return false;
    auto rstrip = [](std::wstring s) {
        while (!s.empty() && std::iswspace(s.back()))
            s.pop_back();
        return s;
    };
    const Json::Value& old = materials[id]["贴图"];
    std::wstring value = rstrip(picture);
    if (old.isString() && value == rstrip(vyplat::utf8ToWide(old.asString())))
        return false;
    if (value.empty())
        value = L"默认贴图.jpg";
    if (m_catalogue.ImageType() == 1)
        value = TextureName(value);
    materials[id]["贴图"] = vyplat::wideToUtf8(value);
    m_catalogue.SetModified();
    return true;
}

// Unlike the setters, this writes the catalogue right away.
bool MaterialBrowser::Delete(const std::string& id)
{
    if (!m_catalogue.RemoveMaterial(id))
        return false;
    m_catalogue.Save();
    return true;
}

// An index outside the list falls back to the first row, not the last: 7 with three rows gives 0,
// while 2 stays 2. With no rows the result is -1.
int MaterialBrowser::ClampedIndex(int rowCount) const
{
    if (rowCount <= 0)
        return -1;
    return m_currentIndex < 0 || m_currentIndex >= rowCount ? 0 : m_currentIndex;
}

// Reads key=value lines from the [PARA] section and ignores others. Keys that are absent, as with
// an empty or unreadable file, take the defaults given below.
void MaterialBrowser::LoadSettings()
{
    std::map<std::wstring, std::wstring> values;
    std::string bytes;
    vyplat::readFileBytes(m_catalogue.SettingsPath(), bytes, false);
    const std::wstring text = vyplat::ansiToWide(bytes);
    bool inSection = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(L'\n', at);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == L'\r' || line.back() == L' '))
            line.pop_back();
        if (!line.empty() && line[0] == L'[') {
            inSection = line == L"[PARA]";
            continue;
        }
        // The split is at the first equals sign, so a search for a=b comes back whole. If a key
        // appears twice, emplace keeps the first.
        const size_t eq = line.find(L'=');
        if (inSection && eq != std::wstring::npos)
            values.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    auto number = [&](const wchar_t* key, int fallback) {
        const auto it = values.find(key);
        if (it == values.end())
            return fallback;
        wchar_t* end = nullptr;
        const long v = std::wcstol(it->second.c_str(), &end, 10);
        // When no digits were read, wcstol leaves end at the start and the fallback is used; 12abc
        // still gives 12.
        return end == it->second.c_str() ? fallback : static_cast<int>(v);
    };
    const int category = number(L"Class", kCategoryAll);
    const int subcategory = number(L"SubClass", kSubcategoryAll);
    const auto search = values.find(L"SearchString");
    m_search = search == values.end() ? std::wstring() : search->second.substr(0, 259);
    SetViewStyle(number(L"ViewStyle", 0));
    m_catalogue.SetImageType(number(L"ImgType", 0));
    m_currentIndex = number(L"CurSelItem", 0);
    // Ids the menus no longer hold choose nothing.
    if (ChooseCategory(category))
        ChooseSubcategory(subcategory);
}

// Writes nothing and returns false when the library's 2.0 folder is not there.
bool MaterialBrowser::SaveSettings() const
{
    const std::wstring path = m_catalogue.SettingsPath();
    if (path.empty() || vyplat::pathKind(m_catalogue.Root() + L"2.0") != vyplat::PathKind::Folder)
        return false;
    std::wstring search = m_search.substr(0, 259);
    // A line break inside the search text would end its line early and turn the rest into a line
    // of its own when loaded.
    std::replace(search.begin(), search.end(), L'\r', L' ');
    std::replace(search.begin(), search.end(), L'\n', L' ');
    // The fixed text takes 77 characters, the search at most 259 and the five numbers at most 11
    // each, 391 together, so the buffer holds it. A longer search limit or new keys must be
    // counted against this size.
    wchar_t text[512];
    std::swprintf(
        text, 512,
        L"[PARA]\r\nClass=%d\r\nSubClass=%d\r\nSearchString=%ls\r\nViewStyle=%d\r\nImgType=%d\r\n"
        L"CurSelItem=%d\r\n",
        m_categoryId, m_subcategoryId, search.c_str(), m_viewStyle, m_catalogue.ImageType(),
        m_currentIndex);
    return vyplat::writeFileAtomically(path, vyplat::wideToAnsi(text));
}

} // namespace Matterel
