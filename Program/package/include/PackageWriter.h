#pragma once
// The lightweight package (".vnp"): a ZIP archive of JSON members, OpenCTM
// geometry files, texture images and an SQLite property database. CqnPublishVNP
// collects a package in a private work folder beside the target and zips it
// (write mode), or extracts one and opens its meshes (read mode). Narrow texts
// of the rows and JSON members are in the ANSI code page (GBK); paths are wide.
#include <cstdint>
#include <map>
#include <memory>

#include <json/value.h>
#include <string>
#include <utility>
#include <vector>

// One row of table ElementProperty or stdProperty.
struct ModelPropertyData {
    std::string ElementID;
    std::string PropertyGroup;
    std::string PropertyName;
    std::string PropertyValue;
};

// One row of table ViewPoint, the fourteen texts in column order.
struct ViewPortData {
    std::string ID, Name, JsonfileName, ParentId, IsFolder, SnapImage, IsOriginExport, IsDefault,
        Override, Creator, CreateTime, MarkUp, MarkUpBy, MarkUpTime;
};

struct PackageMaterial {
    std::string colour; // "Col"
    std::string image;  // "Imp"
    uint32_t shininess = 0;
    float transparency = 1.0f;
    float uOffset = 0, uScale = 0, vOffset = 0, vScale = 0;
    double angle = 0;
};

// Material id: upper-case hex of the 31-bit hash h = h * 131 + signed byte of
// the key text.
std::string PackageMaterialId(const std::string& key);

// Multi-byte (ANSI, GBK) text to UTF-8; empty when the text is not GBK.
std::string AnsiToUtf8(const std::string& text);

// How a package operation ended.
enum class PackageStatus {
    eOk,
    eBadMesh,     // empty, out of range or non-finite mesh data: nothing written
    eWriteFailed, // a member, geometry file, database or the archive could not be written
    eBadArchive,  // an archive entry was refused or the archive cannot be read
    eBadMember,   // a member is missing or malformed
};

class CqnPublishVNP {
public:
    // mode 0 writes a package, 1 reads one. The work folder is created beside
    // the package path; ok() tells whether that worked.
    CqnPublishVNP(const std::wstring& packagePath, int mode);
    virtual ~CqnPublishVNP();
    CqnPublishVNP(const CqnPublishVNP&) = delete;
    CqnPublishVNP& operator=(const CqnPublishVNP&) = delete;

    bool ok() const { return m_ok; }

    void AddElementProperty(const std::string& id, const std::string& group,
                            const std::string& name, const std::string& value);
    void AddStdProperty(const std::string& id, const std::string& group, const std::string& name,
                        const std::string& value);
    void AddViewPoint(const std::string& id, const std::string& name,
                      const std::string& jsonFileName, const std::string& parentId, bool isFolder,
                      const std::string& snapImage, bool isDefault, const std::string& overrideText,
                      const std::string& creator, const std::string& createTime,
                      const std::string& markUp, const std::string& markUpBy,
                      const std::string& markUpTime);
    // The name must already be a safe file-name component (CameraFileNames).
    void AddCameraFile(const std::string& name, const std::string& jsonText);

    // Appends one complete OpenCTM mesh to geometry file `fileName`. A mesh
    // with no vertices or triangles, an index out of range or a non-finite
    // value is refused (eBadMesh) before OpenCTM sees it; nothing is written
    // then and the caller must not give it an index. An accepted mesh is
    // compressed with others of its batch on several threads and appended in
    // the order the meshes came; FinishGeometry (and PublishVNP) waits for
    // the last batch.
    PackageStatus WriteCtmMesh(const std::string& fileName, uint32_t vertexCount,
                               const float* vertices, const uint32_t* indices,
                               uint32_t triangleCount, const float* normals, const float* texCoords,
                               const std::string& textureFile);

    std::string RegisterMaterial(const std::string& colour, const std::string& image,
                                 int32_t shininess, float tra, float uf, float us, float vf,
                                 float vs, double ang);

    // Compresses and appends the meshes still waiting; the first failure of
    // any batch (a mesh that was accepted but could not be stored, a file
    // that could not be written) stays and is answered from then on.
    PackageStatus FinishGeometry();

    // Writes the members and the property database and zips the work folder
    // into the package (through a temporary file, so a failure leaves no
    // package and keeps an older one). Answers the first failure.
    PackageStatus PublishVNP();

    // Read mode: extracts the package into the work folder (every entry
    // confined to it, entry count and sizes capped), opens the meshes of the
    // geometry file of every group and rebuilds the materials. eOk when the
    // geometry metadata parsed, at least one mesh loaded and the materials
    // parsed.
    PackageStatus ReadPackage();
    // Rebuilds the materials of a parsed "Materials.json"; members of the
    // wrong kind count as absent.
    void ReadMaterials(const Json::Value& root);
    // Maps each group's "Gfn" (digits only) to the meshes of its file; a
    // file's reading stops at its first mesh that does not load.
    void LoadGeometryFiles(const Json::Value& geometryMetadata, int& meshCount);
    // The k-th mesh of a geometry file, or null.
    void* FindCtmContext(const std::string& fileName, uint32_t index) const;
    // Reads a sub-element id "<file>-<k>-<kind>"; false when it is malformed.
    static bool ParseSubElementId(const std::string& id, std::string& fileName, uint32_t& index,
                                  int& kind);

    // Fields the publish commands and the loader use.
    int mode = 0;
    std::map<std::string, std::vector<void*>> ctmContexts;
    std::vector<ModelPropertyData> stdProperties;
    std::vector<ModelPropertyData> elementProperties;
    std::vector<ViewPortData> viewPoints;
    std::map<std::string, PackageMaterial> materials;
    std::vector<std::pair<std::string, std::string>> cameraFiles;
    std::string baseInfoText;
    std::string elementsTreeText;
    std::string materialsText;
    std::string geometryMetadataText;
    // Read mode: "GeometryMetadata.json" as ReadPackage parsed it.
    Json::Value geometryMetadata;
    std::wstring packageFolder;
    std::wstring workFolder; // ends with '/'
    std::wstring baseInfoPath, geometryFolder, propertyDbPath, elementsTreePath, materialsPath,
        geometryMetadataPath, cameraFolder, imagesFolder;
    std::wstring packagePath;

private:
    PackageStatus WritePropertyDb();

    struct PendingMesh;
    std::vector<std::unique_ptr<PendingMesh>> m_pending;
    PackageStatus m_geometryStatus = PackageStatus::eOk;

    bool m_ok = false;
};

// A JSON member's bytes (GBK or UTF-8) parsed without comments; false when
// they are no JSON. ReadPackageJson reads the member's file first.
bool ParsePackageJson(const std::string& bytes, Json::Value& root);
bool ReadPackageJson(const std::wstring& path, Json::Value& root);

// Archive helpers. Entry names use '/'; folder entries end with '/'.
namespace package_zip {
// Limits on what extraction accepts.
struct Limits {
    uint64_t maxEntries = 100000;
    uint64_t maxEntryBytes = 2ull << 30;
    uint64_t maxTotalBytes = 8ull << 30;
};
// Zips every file below `folder` into `archive` (written whole under a
// temporary name, then renamed). Each folder entry is added once.
PackageStatus CompressFolder(const std::wstring& archive, const std::wstring& folder);
// True when the entry name is a safe relative path: no absolute or drive
// path, no backslash, no "." or ".." component, no empty component.
bool IsSafeEntryName(const std::string& name);
// Extracts every entry below `folder`; refuses the whole archive (removing
// what was extracted) when one entry is unsafe, a link, or over the limits.
PackageStatus ExtractAll(const std::wstring& archive, const std::wstring& folder,
                         const Limits& limits = Limits());
} // namespace package_zip
