/*
 * Keeps an ordered list of named colour schemes in memory and moves it to and from an XML file. A
 * store starts with the built-in defaults; LoadFile replaces them only after a successful parse,
 * and SaveFile writes the list to m_path. The Open methods differ when the file is absent:
 * OpenExisting fails, while OpenOrCreate and OpenInstalled can write the defaults out. The methods
 * that set, rename or remove a scheme touch only memory, so a save must follow.
 */
#include "ColorSchemeStore.h"

#include <pugixml.hpp>

#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <sstream>

#include "vyplat/Folders.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

namespace Chromaven {
namespace {

#include "DefaultSchemes.h"

const char kRootTag[] = "root";
const char kSchemeTag[] = "colorccheme";
const char kItemTag[] = "item";
const char kNameAttr[] = "name";

// Every text below the node, in document order (what a DOM's text gives).
// The walk goes down and back up through the tree without recursion, so no
// depth of nesting a file may hold can exhaust the stack.
void gatherText(const pugi::xml_node& node, std::string& out)
{
    pugi::xml_node child = node.first_child();
    while (child) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            out += child.value();
        else if (child.type() == pugi::node_element && child.first_child()) {
            // Only elements with children are entered; an empty one is stepped over. An item
            // holding 1, then a nested element with 2, then 3 gathers "123".
            child = child.first_child();
            continue;
        }
        // The next node: a sibling, or the sibling of the nearest ancestor
        // below `node` that has one.
        while (!child.next_sibling() && child.parent() != node)
            child = child.parent();
        child = child.next_sibling();
    }
}

} // namespace

// Reads a leading decimal integer: blanks are skipped, one sign is taken and the first non-digit
// ends it, so " -12abc" gives -12. Null or text without digits gives 0.
long ParseItemValue(const wchar_t* text)
{
    if (!text)
        return 0;
    while (*text == L' ' || (*text >= L'\t' && *text <= L'\r'))
        ++text;
    bool negative = false;
    if (*text == L'+' || *text == L'-')
        negative = *text++ == L'-';
    long long value = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        value = value * 10 + (*text - L'0');
        // Capping after each digit keeps the next product far from overflow, yet leaves room for
        // -2147483648, whose magnitude is one above INT_MAX. The positive "4294967295" is capped
        // here and ends as 2147483647.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1; // saturates like the run time's
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<long>(value);
}

CColorSchemeStore::CColorSchemeStore()
{
    // The names keep the order of kDefaultSchemes, since ResetDefaults pairs the two by index.
    for (const DefaultScheme& d : kDefaultSchemes)
        m_defaultNames.emplace_back(d.name);
    ResetDefaults();
}

CColorSchemeStore& CColorSchemeStore::Instance()
{
    static CColorSchemeStore store;
    return store;
}

void CColorSchemeStore::ResetDefaults()
{
    m_schemes.clear();
    for (size_t i = 0; i < m_defaultNames.size(); ++i) {
        const DefaultScheme& d = kDefaultSchemes[i];
        m_schemes.push_back(
            {m_defaultNames[i], ColourList(std::begin(d.colours), std::end(d.colours))});
    }
}

// Reads m_path into the list. On a failure the previous schemes stay and m_status tells the
// reason.
bool CColorSchemeStore::LoadFile()
{
    if (m_path.IsEmpty()) {
        m_status = SchemeFileStatus::eNoPath;
        return false;
    }
    if (vyplat::pathKind(m_path.GetString()) != vyplat::PathKind::File) {
        m_status = SchemeFileStatus::eMissing;
        return false;
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_file(vyplat::toFsPath(m_path.GetString()).c_str());
    if (!parsed || !doc.document_element()) {
        m_status = parsed.status == pugi::status_file_not_found ? SchemeFileStatus::eMissing
                   : parsed.status == pugi::status_io_error     ? SchemeFileStatus::eUnreadable
                                                                : SchemeFileStatus::eMalformed;
        return false;
    }
    std::vector<ColorSchemeEntry> loaded;
    const pugi::xml_node root = doc.child(kRootTag);
    for (pugi::xml_node scheme = root.child(kSchemeTag); scheme;
         scheme = scheme.next_sibling(kSchemeTag)) {
        ColorSchemeEntry entry;
        entry.name = CString(vyplat::utf8ToWide(scheme.attribute(kNameAttr).value()));
        // Any element child counts as an item, whatever its tag.
        for (pugi::xml_node item = scheme.first_child(); item; item = item.next_sibling()) {
            if (item.type() != pugi::node_element)
                continue;
            std::string text;
            gatherText(item, text);
            const long v = ParseItemValue(vyplat::utf8ToWide(text).c_str());
            // Going through 32 bits turns -1 into 0xFFFFFFFF even where unsigned long has 64 bits;
            // SaveFile does the reverse and writes -1 again.
            entry.colours.push_back(static_cast<uint32_t>(static_cast<int32_t>(v)));
        }
        // Schemes without a name or without items are dropped. A file with none left still loads
        // and gives an empty list.
        if (!entry.name.IsEmpty() && !entry.colours.empty())
            loaded.push_back(std::move(entry));
    }
    m_schemes.swap(loaded);
    m_status = SchemeFileStatus::eOk;
    return true;
}

// Writes to the given path, or to m_path when that is empty, asking through m_askPath if there is
// neither. A given or chosen path becomes the store's own before the write and stays so even if
// the write fails.
bool CColorSchemeStore::SaveFile(const CString& path)
{
    if (!path.IsEmpty())
        m_path = path;
    if (m_path.IsEmpty()) {
        CString chosen = m_askPath ? m_askPath() : CString();
        if (chosen.IsEmpty()) {
            m_status = SchemeFileStatus::eNoPath;
            return false;
        }
        m_path = chosen;
    }
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child(kRootTag);
    for (const ColorSchemeEntry& s : m_schemes) {
        pugi::xml_node scheme = root.append_child(kSchemeTag);
        scheme.append_attribute(kNameAttr).set_value(
            vyplat::wideToUtf8(s.name.GetString()).c_str());
        for (unsigned long c : s.colours) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(static_cast<uint32_t>(c)));
            scheme.append_child(kItemTag).text().set(text);
        }
    }
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    // The declaration was already put into the stream by hand, so the library must not add its
    // own.
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    out << "\n";
    if (!vyplat::writeFileAtomically(m_path.GetString(), out.str())) {
        m_status = SchemeFileStatus::eWriteFailed;
        return false;
    }
    m_status = SchemeFileStatus::eOk;
    return true;
}

// An empty path succeeds and changes nothing. Whatever already exists at the path, even a folder,
// goes to LoadFile, so the defaults are written only where nothing exists.
bool CColorSchemeStore::OpenOrCreate(const CString& path)
{
    if (path.IsEmpty())
        return true;
    m_path = path;
    if (vyplat::pathKind(path.GetString()) != vyplat::PathKind::None)
        return LoadFile();
    ResetDefaults();
    return SaveFile(CString());
}

// Joins the user's configuration folder and the installed file's name. With HOME at /home/me and
// XDG_CONFIG_HOME unset or empty, the result lies under /home/me/.config; with neither variable
// set it is empty.
CString UserSchemeFile(const CString& installed)
{
    std::wstring folder;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        folder = vyplat::utf8ToWide(config);
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = vyplat::utf8ToWide(home) + L"/.config";
    if (folder.empty())
        return CString();
    std::wstring name = vyplat::fileNamePart(installed.GetString());
    if (name.empty())
        name = L"ColorSchemeFile.xml";
    return CString((folder + L"/Orvista/" + name).c_str());
}

// An existing user file wins over the installed one. Without a user folder the installed file is
// opened directly and stays the save target.
bool CColorSchemeStore::OpenInstalled(const CString& installed)
{
    const CString user = UserSchemeFile(installed);
    if (user.IsEmpty())
        return OpenExisting(installed);
    if (vyplat::pathKind(user.GetString()) != vyplat::PathKind::None)
        return OpenExisting(user);
    const std::wstring userPath = user.GetString();
    vyplat::makeFolderPath(userPath.substr(0, vyplat::lastSeparator(userPath)));
    if (!installed.IsEmpty() && vyplat::pathKind(installed.GetString()) == vyplat::PathKind::File) {
        // The installed schemes are read; the user's copy is made by the first save.
        const bool loaded = OpenExisting(installed);
        // OpenExisting has set m_path to the installed file, so this must come after it; otherwise
        // the next save would go there.
        m_path = user;
        return loaded;
    }
    m_path = user;
    ResetDefaults();
    return SaveFile(CString());
}

bool CColorSchemeStore::OpenExisting(const CString& path)
{
    m_path = path;
    return LoadFile();
}

bool CColorSchemeStore::SetScheme(const CString& name, const ColourList& colours)
{
    for (ColorSchemeEntry& s : m_schemes)
        if (s.name == name) {
            s.colours = colours;
            return true;
        }
    // A new scheme goes to the front, which the editor's Add and Import rely on. Inserting also
    // invalidates pointers obtained from Find.
    m_schemes.insert(m_schemes.begin(), ColorSchemeEntry{name, colours});
    return true;
}

void CColorSchemeStore::RemoveScheme(const CString& name)
{
    for (auto it = m_schemes.begin(); it != m_schemes.end(); ++it)
        if (it->name == name) {
            m_schemes.erase(it);
            return;
        }
}

// Renames each match in place, so positions stay. A clash with an existing name is not checked
// here; SchemeEditor does that beforehand.
void CColorSchemeStore::RenameSchemes(const CString& from, const CString& to)
{
    for (ColorSchemeEntry& s : m_schemes)
        if (s.name == from)
            s.name = to;
}

// The pointer leads into m_schemes and must not be kept across a change to the list.
const ColorSchemeEntry* CColorSchemeStore::Find(const CString& name) const
{
    for (const ColorSchemeEntry& s : m_schemes)
        if (s.name == name)
            return &s;
    return nullptr;
}

} // namespace Chromaven
