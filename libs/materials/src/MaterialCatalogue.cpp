/*
 * Keeps a library of materials as one Json object keyed by ID, reads it from a GBK file under a
 * root folder and writes it back there. Load and Save share three pieces of state: the root, a
 * mark for unsaved changes and a mark for a file that was refused; Save checks them before it
 * touches the disk. The free functions at the end pass requests to one process-wide catalogue,
 * built and loaded on first use. Text is UTF-8 inside the Json and wide in paths, so lookups and
 * path building convert between the two.
 */
#include "MaterialCatalogue.h"

#include <cstdlib>
#include <memory>
#include <sstream>

#include "vyplat/Folders.h"
#include "vyplat/JsonRead.h"
#include "vyplat/JsonText.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

namespace Matterel {
namespace {

// Matched byte for byte against keys held as UTF-8, so the compiler must emit these literals as
// UTF-8.
const char kName[] = "名称";
const char kPicture[] = "贴图";

std::string utf8(const std::wstring& w) { return vyplat::wideToUtf8(w); }
std::wstring wide(const std::string& s) { return vyplat::utf8ToWide(s); }

// A member's text; objects and arrays have none.
std::string textOf(const Json::Value& material, const char* key)
{
    if (!material.isObject())
        return std::string();
    // The const operator[] gives a null value for an absent key and inserts nothing, so an absent
    // member ends up as the empty string below.
    const Json::Value& v = material[key];
    if (v.isString())
        return v.asString();
    if (v.isNumeric() || v.isBool())
        return v.asString();
    return std::string();
}

std::wstring withSlash(std::wstring folder)
{
    if (!folder.empty() && folder.back() != L'/')
        folder += L'/';
    return folder;
}

std::wstring rstrip(std::wstring s)
{
    while (!s.empty() && std::iswspace(s.back()))
        s.pop_back();
    return s;
}

} // namespace

MaterialCatalogue::MaterialCatalogue(const std::wstring& root)
{
    // m_root is set only once the folder exists, so an empty m_root marks a catalogue without a
    // place on disk, and the methods below test for that.
    if (!root.empty() && vyplat::makeFolderPath(root))
        m_root = withSlash(root);
    else
        m_status = CatalogueStatus::eNoRoot;
}

std::wstring MaterialCatalogue::DefaultRoot()
{
    const std::wstring sub = L"Ostrel Shared/QnTavrel/Materials/";
    // A variable that is set but empty counts as unset and falls through to the user's data
    // folder.
    if (const char* common = std::getenv("CommonProgramFiles"))
        if (*common)
            return withSlash(wide(common)) + sub;
    // No slash is added to this folder, so it has to come back ending in one.
    const std::wstring data = vyplat::userDataFolder();
    return data.empty() ? std::wstring() : data + sub;
}

MaterialCatalogue& MaterialCatalogue::Instance()
{
    // Built and loaded once, at the first call; a later change to the environment does not move
    // it. It is never deleted, so it can still be used while other statics are destroyed at exit.
    static MaterialCatalogue* catalogue = [] {
        auto* c = new MaterialCatalogue(DefaultRoot());
        c->Load();
        return c;
    }();
    return *catalogue;
}

std::wstring MaterialCatalogue::CataloguePath() const
{
    // Without the check, an empty root would give the relative path "2.0/QnPhysicalMaterial.json",
    // resolved against the working folder. The four methods after this one guard in the same way.
    return m_root.empty() ? std::wstring() : m_root + L"2.0/QnPhysicalMaterial.json";
}
std::wstring MaterialCatalogue::SettingsPath() const
{
    return m_root.empty() ? std::wstring() : m_root + L"2.0/QnMaterialUI.ini";
}
std::wstring MaterialCatalogue::PhotoFolder() const
{
    return m_root.empty() ? std::wstring() : m_root + L"Photo/1/Mats/";
}
std::wstring MaterialCatalogue::TextureFolder() const
{
    return m_root.empty() ? std::wstring() : m_root + L"Textures/1/Mats/";
}
std::wstring MaterialCatalogue::DefaultPicture() const
{
    return m_root.empty() ? std::wstring() : m_root + L"default.jpg";
}

// Starts from an empty object, so after a failure no earlier or half-read materials remain. A
// missing or blank file leaves m_fileRefused false and may be written later; a file that exists
// but can't be read, decoded or parsed sets it, which bars Save until another Load.
CatalogueStatus MaterialCatalogue::Load()
{
    m_materials = Json::Value(Json::objectValue);
    m_modified = false;
    m_fileRefused = false;
    if (m_root.empty())
        return m_status = CatalogueStatus::eNoRoot;
    const std::wstring path = CataloguePath();
    const vyplat::PathKind kind = vyplat::pathKind(path);
    if (kind == vyplat::PathKind::None)
        return m_status = CatalogueStatus::eMissing;
    std::string bytes, text;
    if (kind != vyplat::PathKind::File || !vyplat::readFileBytes(path, bytes, false)) {
        m_fileRefused = true;
        return m_status = CatalogueStatus::eUnreadable;
    }
    if (!vyplat::decodeJsonText(bytes, text)) {
        m_fileRefused = true;
        return m_status = CatalogueStatus::eBadEncoding;
    }
    Json::Value root;
    // An empty file is an empty catalogue, as a missing one is.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        return m_status = CatalogueStatus::eOk;
    vyplat::JsonReadOptions options;
    // Comments are collected here so that the "All" comment style in Save can write them back.
    options.collectComments = true;
    if (!vyplat::parseJsonText(text, root, options) || !root.isObject()) {
        m_fileRefused = true;
        return m_status = CatalogueStatus::eMalformed;
    }
    m_materials.swap(root);
    return m_status = CatalogueStatus::eOk;
}

// The order of checks decides the answer: an unchanged catalogue gives eOk even without a root. A
// refused file gives eMalformed whatever Load's reason was. Each failure leaves m_modified set, so
// a later Save tries again.
CatalogueStatus MaterialCatalogue::Save()
{
    if (!m_modified)
        return m_status = CatalogueStatus::eOk;
    if (m_root.empty())
        return m_status = CatalogueStatus::eNoRoot;
    if (m_fileRefused)
        return m_status = CatalogueStatus::eMalformed;
    if (vyplat::pathKind(m_root + L"2.0") != vyplat::PathKind::Folder)
        return m_status = CatalogueStatus::eNoFolder;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["emitUTF8"] = true;
    builder["commentStyle"] = "All";
    std::ostringstream out;
    const std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
    writer->write(m_materials, &out);
    out << '\n';
    // Lines end in carriage return and line feed, as the file always had.
    std::string crlf;
    const std::string lf = out.str();
    crlf.reserve(lf.size() + lf.size() / 16);
    for (char c : lf) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    std::string gbk;
    // Conversion comes first, so text that fails to convert never reaches the file.
    if (!vyplat::utf8JsonToGbk(crlf, gbk) || !vyplat::writeFileAtomically(CataloguePath(), gbk))
        return m_status = CatalogueStatus::eWriteFailed;
    m_modified = false;
    return m_status = CatalogueStatus::eOk;
}

bool MaterialCatalogue::FindById(const std::string& id, Json::Value& out) const
{
    // Searching by pointer range takes the ID at its full length and, unlike operator[] on a
    // non-const value, adds no member on a miss.
    const Json::Value* found = m_materials.find(id.data(), id.data() + id.size());
    if (!found)
        return false;
    out = *found;
    return true;
}

bool MaterialCatalogue::FindByName(const std::string& name, Json::Value& out) const
{
    // Json objects iterate in key order, so among equal names the one whose ID sorts first wins,
    // wherever it stands in the file.
    for (const Json::Value& m : m_materials)
        if (textOf(m, kName) == name) {
            out = m;
            return true;
        }
    return false;
}

bool MaterialCatalogue::FindByPicture(const std::string& picture, Json::Value& out) const
{
    for (const Json::Value& m : m_materials)
        if (textOf(m, kPicture) == picture) {
            out = m;
            return true;
        }
    return false;
}

std::wstring MaterialCatalogue::PictureFolder(int imageType) const
{
    return ResolveImageType(imageType) == 1 ? TextureFolder() : PhotoFolder();
}

std::wstring MaterialCatalogue::PicturePath(const Json::Value& material, int imageType) const
{
    // Trailing blanks must go before the name is split: "a.jpg  " would otherwise have the
    // extension "jpg  ". For type 1 the result here is "a-T.jpg" in the texture folder.
    const std::wstring picture = rstrip(wide(textOf(material, kPicture)));
    if (ResolveImageType(imageType) == 1)
        return TextureFolder() + TextureName(picture);
    return PhotoFolder() + picture;
}

// Changes memory only; the caller has to Save. For "a.b.c.jpg" the name becomes "a.b.c" and the
// picture "a.b.c.jpg".
std::string MaterialCatalogue::AddMaterial(const std::wstring& pictureName)
{
    std::string id;
    do
        id = utf8(vyplat::newGuidText());
    while (m_materials.isMember(id));
    Json::Value material(Json::objectValue);
    material["ID"] = id;
    material[kName] = utf8(GetFileStem(pictureName));
    material[kPicture] = utf8(GetFileName(pictureName));
    m_materials[id] = material;
    m_modified = true;
    return id;
}

bool MaterialCatalogue::IsPictureShared(const std::string& id, const std::string& picture) const
{
    for (const std::string& key : m_materials.getMemberNames())
        if (key != id && textOf(m_materials[key], kPicture) == picture)
            return true;
    return false;
}

// The picture is deleted only if no other material names it and the name has no folder part, since
// a stored "../x.jpg" would lead out of the photo folder. The material goes whether or not a file
// was deleted, and the catalogue file changes only at the next Save.
bool MaterialCatalogue::RemoveMaterial(const std::string& id)
{
    if (!m_materials.isMember(id))
        return false;
    const std::string picture = textOf(m_materials[id], kPicture);
    const std::wstring name = wide(picture);
    if (!picture.empty() && !IsPictureShared(id, picture) && IsPlainFileName(name)) {
        const std::wstring file = PhotoFolder() + name;
        if (vyplat::pathKind(file) == vyplat::PathKind::File)
            vyplat::removeFile(file);
    }
    m_materials.removeMember(id);
    m_modified = true;
    return true;
}

} // namespace Matterel

using Matterel::MaterialCatalogue;

// A miss is not reported: material keeps what it held before the call. The next two functions
// behave alike.
void FindMaterialByID(std::string id, Json::Value& material)
{
    MaterialCatalogue::Instance().FindById(id, material);
}

void FindMaterialByName(std::string name, Json::Value& material)
{
    MaterialCatalogue::Instance().FindByName(name, material);
}

void FindMaterialByFileName(std::string picture, Json::Value& material)
{
    MaterialCatalogue::Instance().FindByPicture(picture, material);
}

void GetMaterialsFilePath(CString& folder, int imageType)
{
    folder = CString(MaterialCatalogue::Instance().PictureFolder(imageType));
}

// Searches by ID for kind 0 and by name for kind 1. With another kind, or on a miss, path stays as
// the caller passed it.
void GetMaterialsFile(CString& path, int imageType, CString key, int searchKind)
{
    MaterialCatalogue& catalogue = MaterialCatalogue::Instance();
    const int type = catalogue.ResolveImageType(imageType);
    const std::string text = vyplat::wideToUtf8(key.GetString());
    Json::Value material;
    const bool found = searchKind == 0   ? catalogue.FindById(text, material)
                       : searchKind == 1 ? catalogue.FindByName(text, material)
                                         : false;
    if (found)
        path = CString(catalogue.PicturePath(material, type));
}
