#pragma once
// The material catalogue: named pictures (a photo, optionally a texture made
// from it) with a category, a subcategory and a display name packed into
// the name "category.subcategory.display". The catalogue is one JSON file,
// "2.0/QnPhysicalMaterial.json" below the materials root, written in GBK;
// in memory every text is UTF-8.
#include <json/json.h>

#include <functional>
#include <string>
#include <vector>

#include "MatterelExport.h"
#include "vyplat/CString.h"

namespace Matterel {

// What became of the last load or save of the catalogue file.
enum class CatalogueStatus {
    eOk,
    eNoRoot,      // the materials root could not be made: nothing is read or written
    eMissing,     // no file: an empty catalogue, which a save may create
    eUnreadable,  // the file could not be read
    eBadEncoding, // bytes that are no text of any encoding the reader takes
    eMalformed,   // no JSON object: nothing taken in, and never saved over
    eNoFolder,    // the "2.0" folder is missing
    eWriteFailed, // the file could not be written; the old one stays
};

// Text after the last full stop of the name after the last separator
// ('/' or '\\'); empty when there is none or when it is 9 characters or
// longer.
MATTEREL_API std::wstring GetFileExtension(const std::wstring& path);
// The name after the last separator without its extension and dot; the
// input unchanged when the extension is empty.
MATTEREL_API std::wstring GetFileStem(const std::wstring& path);
// The name after the last separator.
MATTEREL_API std::wstring GetFileName(const std::wstring& path);
// The texture's name of a picture: "stem-T.ext" ("abc" gives "abc-T.").
MATTEREL_API std::wstring TextureName(const std::wstring& picture);

// Category, subcategory and display name of a material name: pieces split
// at full stops (runs of them give no empty pieces), trimmed; with three or
// more pieces the display name is the name with every "category.subcategory."
// removed. Fewer pieces: false and no parts.
struct MaterialNameParts {
    std::wstring category, subcategory, display;
};
MATTEREL_API bool SplitMaterialName(const std::wstring& name, MaterialNameParts& parts);

// A bare picture name that stays inside its folder: not empty, no
// separator, not "." or "..".
MATTEREL_API bool IsPlainFileName(const std::wstring& name);

class MATTEREL_API MaterialCatalogue {
public:
    // Bound to a materials root (with or without trailing '/'); the root
    // itself is created. An empty root, or one that cannot be created,
    // leaves the catalogue without files (eNoRoot).
    explicit MaterialCatalogue(const std::wstring& root);

    // The one catalogue of the process, at DefaultRoot().
    static MaterialCatalogue& Instance();
    // "$CommonProgramFiles/Ostrel Shared/QnTavrel/Materials/", or below the
    // user's data folder (vyplat::userDataFolder) when the variable is not
    // set; empty when neither is there.
    static std::wstring DefaultRoot();

    const std::wstring& Root() const { return m_root; } // ends in '/', or empty
    std::wstring CataloguePath() const;
    std::wstring SettingsPath() const;
    std::wstring PhotoFolder() const;   // ends in '/'
    std::wstring TextureFolder() const; // ends in '/'
    std::wstring DefaultPicture() const;

    // Reads the file afresh; on failure the catalogue is empty and a file
    // that did not parse is never saved over.
    CatalogueStatus Load();
    // Writes the catalogue when it is marked modified; the mark is cleared
    // only when the file was written.
    CatalogueStatus Save();
    CatalogueStatus LastStatus() const { return m_status; }
    bool Modified() const { return m_modified; }
    void SetModified() { m_modified = true; }

    // The materials, member key = material ID, visited in byte order of the
    // keys.
    const Json::Value& Materials() const { return m_materials; }
    Json::Value& Materials() { return m_materials; }

    // Lookups: true and a copy of the material when found; `out` untouched
    // otherwise. By name and picture the first in key order wins; the
    // comparison is exact.
    bool FindById(const std::string& id, Json::Value& out) const;
    bool FindByName(const std::string& name, Json::Value& out) const;
    bool FindByPicture(const std::string& picture, Json::Value& out) const;

    // 0 photo, 1 texture; -1 given to the functions means this one.
    int ImageType() const { return m_imageType; }
    void SetImageType(int type) { m_imageType = type == 1 ? 1 : 0; }
    int ResolveImageType(int type) const { return type == -1 ? m_imageType : type; }
    std::wstring PictureFolder(int imageType) const;
    // Where a material's picture lies for the image type: the photo, or
    // the texture made from it.
    std::wstring PicturePath(const Json::Value& material, int imageType) const;

    // A new member for a picture copied into the photo folder: a new ID,
    // the name `GetFileStem` of the picture, the picture's file name.
    // Answers the new ID.
    std::string AddMaterial(const std::wstring& pictureName);
    // Removes the material (by ID); its picture file in the photo folder
    // goes too unless another material uses it or its name would lead out
    // of the folder. False when no such material exists.
    bool RemoveMaterial(const std::string& id);
    // True when a material other than `id` uses the picture.
    bool IsPictureShared(const std::string& id, const std::string& picture) const;

private:
    std::wstring m_root;
    Json::Value m_materials{Json::objectValue};
    bool m_modified = false;
    bool m_fileRefused = false; // the file did not parse: never overwrite it
    int m_imageType = 0;
    CatalogueStatus m_status = CatalogueStatus::eOk;
};

} // namespace Matterel

// The library's exports over the process-wide catalogue. Texts are UTF-8.
MATTEREL_API void FindMaterialByID(std::string id, Json::Value& material);
MATTEREL_API void FindMaterialByName(std::string name, Json::Value& material);
MATTEREL_API void FindMaterialByFileName(std::string picture, Json::Value& material);
// The photo folder, or the texture folder for image type 1 (-1: the current
// type); ends in a separator.
MATTEREL_API void GetMaterialsFilePath(CString& folder, int imageType);
// The picture (or texture) path of the material found by ID (search kind
// 0) or by name (1); any other kind, or nothing found, leaves `path`.
MATTEREL_API void GetMaterialsFile(CString& path, int imageType, CString key, int searchKind);
