#pragma once
// The system texture library: a handful of numbered images that the texture
// plug-in places on its sample shapes. The images are files in the folder
// "textures" beside the modules, written at build time by the generator
// PatinelTextureGen; writeSystemTexture is what it runs.
#include "PatinelExport.h"

#include <string>
#include <vector>

class DbObjectId;
class QnImage;
class VyDbDatabase;

// One system texture: its number and the file of its image.
class PATINEL_API CPrimitiveTexture {
public:
    CPrimitiveTexture(int number, std::wstring path);
    int number() const { return m_number; }
    const std::wstring& path() const { return m_path; }
    // A new image of the texture's file; the caller owns it.
    QnImage* GetCompleteImage() const;

private:
    int m_number;
    std::wstring m_path;
};

class PATINEL_API VyTextureLibrary {
public:
    // The textures whose files exist in the folder.
    explicit VyTextureLibrary(const std::wstring& folder);
    ~VyTextureLibrary();
    VyTextureLibrary(const VyTextureLibrary&) = delete;
    VyTextureLibrary& operator=(const VyTextureLibrary&) = delete;
    // The texture whose number is the id's handle, or null; the library keeps
    // it.
    CPrimitiveTexture* Find(DbObjectId& id);

private:
    std::vector<CPrimitiveTexture*> m_textures;
};

class PATINEL_API VyTextureLibraryServices {
public:
    explicit VyTextureLibraryServices(const std::wstring& folder) : m_library(folder) {}
    VyTextureLibrary* library() { return &m_library; }

private:
    VyTextureLibrary m_library;
};

// The services of the system textures in the module folder's "textures"
// folder; one object for the process, whatever the database.
PATINEL_API VyTextureLibraryServices* systemTextureLibraryServices(VyDbDatabase* db);

namespace patinel {

// The numbers of the system textures: 13, 15, 16, 24, 26 and 27.
PATINEL_API const std::vector<int>& systemTextureNumbers();
// The file name of a system texture in its folder ("texture13.bmp").
PATINEL_API std::wstring systemTextureFileName(int number);
// The image of a system texture as the bytes of a 64 by 64, 24-bit BMP file:
// a checker of two colours and a stripe pattern, both chosen by the number.
PATINEL_API std::string systemTextureBytes(int number);
// Writes the image of a system texture to the path (temp file, then rename).
PATINEL_API bool writeSystemTexture(int number, const std::wstring& path);

} // namespace patinel
