#pragma once
// The lightweight package (".vnp"): a ZIP archive of JSON members, OpenCTM
// geometry files, texture images and an SQLite property database. CqnPublishVNP
// collects a package in a private work folder beside the target and zips it
// (write mode), or extracts one into a private work folder of the program's
// own and opens its meshes (read mode). Narrow texts
// of the rows and JSON members are in the ANSI code page (GBK); paths are wide.
#include <cstdint>
#include <map>
#include <memory>

#include <json/value.h>
#include <string>

#include "vyplat/Folders.h"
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
    eTooLarge,    // a geometry member asks for more memory than a model can need or the
                  // machine has: nothing was decoded (CqnPublishVNP::refusedMesh says which)
};

// The meshes' arrays of a package may take this share of the machine's
// memory: the open of a package takes about twelve times its arrays (the
// entities made of them with their normals, the arrays themselves), so the
// whole open stays within about half the memory.
constexpr uint64_t kMeshBudgetShare = 24;
// A model's arrays pack to no less than about a hundredth of their size
// (the writer's boxes on a whole-metre grid, with normals and texture
// coordinates, the best case found); a mesh whose counts ask for more than
// ten times that, this many times the bytes of its arrays' data, is no
// model's.
constexpr uint64_t kMaxMeshExpansion = 1024;
// What a mesh may always ask for, whatever its bytes.
constexpr uint64_t kMeshAllowance = 1ull << 20;

// The counts an OpenCTM header gives, and the bytes of the arrays' data
// that follow it (raw, or packed without their coder settings).
struct CtmMeshCounts {
    uint32_t vertices = 0, triangles = 0, uvMaps = 0, attribMaps = 0;
    bool normals = false;
    uint64_t dataBytes = 0;
};
// The bytes the library allocates for the arrays of a mesh of these counts.
uint64_t CtmMeshArrayBytes(const CtmMeshCounts& counts);
// What the meshes of one package may take: a share of the machine's memory.
uint64_t PackageMeshBudget();

class CqnPublishVNP {
public:
    // mode 0 writes a package, 1 reads one. The work folder is made in a
    // hidden folder ".vnp-work-XXXXXX" that the object holds locked for its
    // life: beside the package when writing, and in `workBase` when reading
    // (the program's instance folder; without one the user's temporary
    // folder). Such folders that no live object holds (left by a killed
    // publish or load) are removed first. ok() tells whether that worked.
    CqnPublishVNP(const std::wstring& packagePath, int mode,
                  const std::wstring& workBase = std::wstring());
    virtual ~CqnPublishVNP();
    CqnPublishVNP(const CqnPublishVNP&) = delete;
    CqnPublishVNP& operator=(const CqnPublishVNP&) = delete;

    // Removes every ".vnp-work-XXXXXX" folder of this user under `base`
    // whose lock nobody holds; answers how many.
    static int RemoveStaleWorkFolders(const std::wstring& base);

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
    // confined to it, entry count and sizes within the budget of
    // package_zip::ExtractAll), opens the meshes of the
    // geometry file of every group and rebuilds the materials. eOk when the
    // geometry metadata parsed, at least one mesh loaded and the materials
    // parsed; eTooLarge when the meshes were refused (refusedMesh).
    PackageStatus ReadPackage();
    // Rebuilds the materials of a parsed "Materials.json"; members of the
    // wrong kind count as absent.
    void ReadMaterials(const Json::Value& root);
    // Maps each group's "Gfn" (digits only) to the meshes of its file; a
    // file's reading stops at its first mesh that does not load whole from
    // its own bytes (CtmMeshExtent). The headers are walked first: a mesh
    // whose counts ask for more than kMaxMeshExpansion times its data, or
    // meshes asking together for more than the budget, leave every file
    // undecoded and are named in refusedMesh.
    void LoadGeometryFiles(const Json::Value& geometryMetadata, int& meshCount);
    // The k-th mesh of a geometry file, or null.
    void* FindCtmContext(const std::string& fileName, uint32_t index) const;
    // Reads a sub-element id "<file>-<k>-<kind>"; false when it is malformed.
    static bool ParseSubElementId(const std::string& id, std::string& fileName, uint32_t& index,
                                  int& kind);

    // The threads the last batch of meshes was compressed on (write mode) or
    // the geometry files were read on (read mode): no more than the
    // processors the calling thread may run on, nor than the batch's meshes
    // or the files; 0 before any.
    unsigned workerThreads() const { return m_workers; }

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
    // Read mode: the bytes the meshes' arrays may take together; 0 takes
    // PackageMeshBudget().
    uint64_t meshBudget = 0;
    // Read mode: the mesh that made LoadGeometryFiles refuse the package:
    // its member ("Geometry/<n>"), its index there, and the bytes asked for
    // and allowed (of that mesh alone, or of all meshes up to it when the
    // budget was passed). An empty member when none was refused.
    struct RefusedMesh {
        std::string member;
        uint32_t index = 0;
        uint64_t asked = 0, allowed = 0;
        bool overBudget = false;
    };
    RefusedMesh refusedMesh;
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
    unsigned m_workers = 0;

    std::wstring m_root; // the locked folder that holds workFolder
    vyplat::FileLock m_lock;
    bool m_ok = false;
};

// The length of the OpenCTM mesh at the start of `data`, walked section by
// section: 0 when it is no mesh of format version 5, or when a count asks
// for more than the bytes left can hold (raw arrays whole, compressed ones
// at LZMA's greatest expansion), so no count reaches the library unchecked.
// With counts, also the header's counts and the bytes of the arrays' data.
size_t CtmMeshExtent(const char* data, size_t size, CtmMeshCounts* counts = nullptr);

// A JSON member's bytes (GBK or UTF-8) parsed without comments; false when
// they are no JSON. ReadPackageJson reads the member's file first.
bool ParsePackageJson(const std::string& bytes, Json::Value& root);
bool ReadPackageJson(const std::wstring& path, Json::Value& root);

// Archive helpers. Entry names use '/'; folder entries end with '/'.
namespace package_zip {
// Limits on what extraction accepts. The bytes an archive may unpack to
// (its budget) are the least of maxTotalBytes, maxExpansion times the
// archive's size plus allowance, and the free space of the folder's file
// system less keepFree.
struct Limits {
    uint64_t maxEntries = 100000;
    uint64_t maxEntryBytes = 2ull << 30;
    uint64_t maxTotalBytes = 8ull << 30;
    // A package holds meshes and pictures that are compressed already, and
    // JSON and database members that deflate to a tenth or so: no package
    // comes near a hundred times its size.
    uint64_t maxExpansion = 100;
    uint64_t allowance = 64ull << 20;
    uint64_t keepFree = 256ull << 20;
    // Free bytes of the folder's file system; -1 asks the file system.
    int64_t freeBytes = -1;
};
uint64_t ExtractionBudget(uint64_t archiveBytes, int64_t freeBytes, const Limits& limits);
// Zips every file below `folder` into `archive`, written whole under a
// temporary name, synced and then renamed (vyplat::ReplacingFile). Each
// folder entry is added once.
PackageStatus CompressFolder(const std::wstring& archive, const std::wstring& folder);
// True when the entry name is a safe relative path: no absolute or drive
// path, no backslash, no "." or ".." component, no empty component.
bool IsSafeEntryName(const std::string& name);
// Extracts every entry below `folder`; refuses the whole archive when one
// entry is unsafe or a link, or when the declared sizes exceed the limits or
// the budget, before anything is written; an entry that inflates to more or
// less than it declared, or past the budget, is refused as it is written
// (and what was extracted is removed).
PackageStatus ExtractAll(const std::wstring& archive, const std::wstring& folder,
                         const Limits& limits = Limits());
} // namespace package_zip
