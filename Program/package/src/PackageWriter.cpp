/*
 * Builds a package in a private, locked work folder and turns that folder into one archive. Meshes
 * are checked and copied as they arrive, compressed in batches over several threads and appended
 * to their geometry files in order of arrival; materials and JSON texts stay in memory until
 * PublishVNP writes them out, just before the archive is made. The m_ok flag, set once the
 * constructor has its folders, gates both mesh writing and publishing. The first geometry failure
 * stays in m_geometryStatus and stops later meshes and the publish itself. The destructor deletes
 * the work folder before it releases the lock.
 */
#include "PackageWriter.h"

#include <json/json.h>
#include <openctm.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

#include "PackageThreads.h"
#include "vyplat/Folders.h"
#include "vyplat/JsonText.h"
#include "vyplat/Locale.h"
#include "vyplat/Paths.h"
#include "vyplat/Processors.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

namespace {

std::string narrowPath(const std::wstring& path) { return vyplat::wideToUtf8(path); }

// JSON texts are kept as UTF-8; on disk they are GBK (characters GBK lacks
// escaped) with CR LF line ends.
PackageStatus writeJsonMember(const std::wstring& path, const std::string& utf8Json)
{
    std::string gbk;
    if (!vyplat::utf8JsonToGbk(utf8Json, gbk))
        gbk = utf8Json; // already narrow ANSI text: written as it stands
    // Room for the added CRs: 1600 bytes reserve 1700. A text with more line ends than that only
    // makes the string grow again.
    std::string bytes;
    bytes.reserve(gbk.size() + gbk.size() / 16);
    // Working byte by byte is sound for GBK, whose second bytes start at 0x40 and so are never
    // taken for a line feed. The text should come with bare LF ends: "a\nb" becomes "a\r\nb",
    // while a CR already present is copied as it is.
    for (char c : gbk) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    return vyplat::writeFileAtomically(path, bytes) ? PackageStatus::eOk
                                                    : PackageStatus::eWriteFailed;
}

std::string styledJson(const Json::Value& root)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, root) + "\n";
}

// Write callback for ctmSaveCustom: user is the string that collects the mesh, which must outlive
// the save. The full count is returned because append either takes all the bytes or throws.
CTMuint CTMCALL appendToString(const void* buffer, CTMuint count, void* user)
{
    static_cast<std::string*>(user)->append(static_cast<const char*>(buffer), count);
    return count;
}

bool allFinite(const float* values, size_t count)
{
    // Normals and texture coordinates are optional, so a missing array counts as finite.
    if (!values)
        return true;
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

} // namespace

std::string PackageMaterialId(const std::string& key)
{
    // Multiplies by 131 for each byte, wrapping modulo 2^32: "AB" gives 65 * 131 + 66 = 8581,
    // which is "2185". Bytes from 0x80 up are taken as negative on every platform, whether its
    // char is signed or not; changing that would change the ids of materials with such bytes in
    // their key.
    uint32_t h = 0;
    for (char c : key)
        h = h * 131u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    // The top bit is dropped, so there are at most eight digits and the buffer suffices. There are
    // no leading zeros, and an empty key gives "0".
    char text[16];
    std::snprintf(text, sizeof text, "%X", h & 0x7FFFFFFFu);
    return text;
}

std::string AnsiToUtf8(const std::string& text)
{
    return vyplat::wideToUtf8(vyplat::ansiToWide(text));
}

namespace {

const wchar_t kWorkPrefix[] = L".vnp-work-";
// Appended to the root folder as it stands; the sweep skips the slash with + 1 to get the bare
// file name.
const wchar_t kWorkLock[] = L"/.lock";

} // namespace

// Deletes leftover work folders directly under the given base, where an empty base means the
// current folder, and answers how many went. The constructor runs it before making its own folder.
int CqnPublishVNP::RemoveStaleWorkFolders(const std::wstring& baseIn)
{
    std::wstring base = baseIn.empty() ? std::wstring(L".") : baseIn;
    // A lone "/" keeps its slash, as it would otherwise become an empty path.
    while (base.size() > 1 && base.back() == L'/')
        base.pop_back();
    // The array size counts the terminating null, hence the - 1: the prefix has 10 characters, and
    // a matching name has exactly 16.
    const size_t prefix = sizeof kWorkPrefix / sizeof *kWorkPrefix - 1;
    int removed = 0;
    for (const auto& entry : vyplat::listFolder(base)) {
        const std::wstring name = vyplat::fileNamePart(entry.first);
        if (!entry.second || name.size() != prefix + 6 ||
            name.compare(0, prefix, kWorkPrefix) != 0 || !vyplat::ownedByCurrentUser(entry.first))
            continue;
        // A folder whose lock nobody holds, or that has none, belongs to no
        // live object.
        if (vyplat::removeUnlockedFolder(entry.first, kWorkLock + 1))
            ++removed;
    }
    return removed;
}

CqnPublishVNP::CqnPublishVNP(const std::wstring& path, int modeArg, const std::wstring& workBase)
    : mode(modeArg),
      packagePath(path)
{
    // The separator stays on the folder: "out/a.vnp" gives "out/". A path without one gives an
    // empty folder, and the work folder is then made relative to the current one.
    const size_t sep = vyplat::lastSeparator(path);
    packageFolder = sep == std::wstring::npos ? std::wstring() : path.substr(0, sep + 1);
    // Mode 0 works beside the package; other modes use workBase, or the temporary folder when that
    // is empty.
    std::wstring base = mode == 0 ? packageFolder : workBase;
    if (mode != 0 && base.empty())
        base = vyplat::tempFolder();
    if (mode != 0 && base.empty())
        return;
    if (!base.empty() && base.back() != L'/')
        base += L'/';
    RemoveStaleWorkFolders(base);
    // A private folder (only this user may enter it) with a name nobody else
    // can have taken, locked before anything goes into it. Another
    // publish's sweep may take it in the moment before the lock: then
    // another one is made.
    for (int attempt = 0; attempt < 4 && m_root.empty(); ++attempt) {
        const std::wstring root = vyplat::makeUniqueFolder(base + kWorkPrefix);
        if (root.empty())
            return;
        // m_root is set only once the lock is held, so the destructor never deletes a folder this
        // object did not lock. If all four attempts lose the lock, m_root stays empty and the
        // constructor gives up.
        if (m_lock.create(root + kWorkLock))
            m_root = root;
    }
    if (m_root.empty())
        return;
    // The content lives one level below the root, so the lock file beside it does not end up in
    // the archive, which is made from workFolder.
    workFolder = m_root + L"/package/";
    if (!vyplat::makeFolder(m_root + L"/package", 0700))
        return;
    baseInfoPath = workFolder + L"BaseInfo.json";
    geometryFolder = workFolder + L"Geometry/";
    propertyDbPath = workFolder + L"Data/ElementProperty.db";
    elementsTreePath = workFolder + L"ElementsTree/ElementsTree.json";
    materialsPath = workFolder + L"Elements/Materials.json";
    geometryMetadataPath = workFolder + L"Elements/GeometryMetadata.json";
    cameraFolder = workFolder + L"Camera/";
    imagesFolder = workFolder + L"Images/";
    m_ok = true;
    // makeFolder stands before m_ok in the condition, so the remaining folders are still tried
    // after one fails, and a single failure leaves m_ok false. In other modes only the package
    // folder itself is made here.
    if (mode == 0)
        for (const wchar_t* sub :
             {L"Geometry", L"Data", L"ElementsTree", L"Elements", L"Camera", L"Images"})
            m_ok = vyplat::makeFolder(workFolder + sub, 0700) && m_ok;
}

// An accepted mesh waiting for its compression: the context refers to the
// copies of the arrays kept here.
struct CqnPublishVNP::PendingMesh {
    std::string fileName;
    std::vector<float> vertices, normals, texCoords;
    std::vector<uint32_t> indices;
    std::string textureFile;
    // Owned by this object and freed in the destructor body, which runs before the arrays are
    // destroyed, so the context never outlives the data it refers to.
    CTMcontext context = nullptr;
    std::string bytes; // the compressed mesh
    bool saved = false;
    ~PendingMesh()
    {
        if (context)
            ctmFreeContext(context);
    }
};

namespace {

// Meshes compressed together: OpenCTM starts its compressor anew for every
// mesh, which costs more than compressing a mesh of a few thousand
// triangles, so a batch goes to as many threads as the machine has.
constexpr size_t kBatchMeshes = 64;

} // namespace

CqnPublishVNP::~CqnPublishVNP()
{
    for (auto& file : ctmContexts)
        for (void* context : file.second)
            ctmFreeContext(static_cast<CTMcontext>(context));
    // The tree goes while the lock is still held; released first, the folder could be taken by
    // another publish's sweep during the deletion.
    if (!m_root.empty())
        vyplat::removeFolderTree(m_root);
    m_lock.release();
}

void CqnPublishVNP::AddElementProperty(const std::string& id, const std::string& group,
                                       const std::string& name, const std::string& value)
{
    elementProperties.push_back({id, group, name, value});
}

void CqnPublishVNP::AddStdProperty(const std::string& id, const std::string& group,
                                   const std::string& name, const std::string& value)
{
    stdProperties.push_back({id, group, name, value});
}

void CqnPublishVNP::AddViewPoint(const std::string& id, const std::string& name,
                                 const std::string& jsonFileName, const std::string& parentId,
                                 bool isFolder, const std::string& snapImage, bool isDefault,
                                 const std::string& overrideText, const std::string& creator,
                                 const std::string& createTime, const std::string& markUp,
                                 const std::string& markUpBy, const std::string& markUpTime)
{
    // The two flags are stored as the texts "1" and "0"; the seventh value is "1" for every view
    // point added here.
    viewPoints.push_back({id, name, jsonFileName, parentId, isFolder ? "1" : "0", snapImage, "1",
                          isDefault ? "1" : "0", overrideText, creator, createTime, markUp,
                          markUpBy, markUpTime});
}

void CqnPublishVNP::AddCameraFile(const std::string& name, const std::string& jsonText)
{
    cameraFiles.emplace_back(name, jsonText);
}

// Checks one mesh and queues a copy of it, so the caller may free its arrays on return. eOk means
// accepted, not yet stored: a failure in compressing or writing shows up in the call that
// completes the batch, or in FinishGeometry.
PackageStatus CqnPublishVNP::WriteCtmMesh(const std::string& fileName, uint32_t vertexCount,
                                          const float* vertices, const uint32_t* indices,
                                          uint32_t triangleCount, const float* normals,
                                          const float* texCoords, const std::string& textureFile)
{
    if (!m_ok)
        return PackageStatus::eWriteFailed;
    if (vertexCount == 0 || triangleCount == 0 || !vertices || !indices)
        return PackageStatus::eBadMesh;
    // Counted in 64 bits because three indices per triangle can pass 2^32: 2,000,000,000 triangles
    // have 6,000,000,000 indices. With 4 vertices the valid indices are 0 to 3.
    for (uint64_t i = 0; i < uint64_t(triangleCount) * 3; ++i)
        if (indices[i] >= vertexCount)
            return PackageStatus::eBadMesh;
    const size_t n3 = size_t(vertexCount) * 3;
    if (!allFinite(vertices, n3) || !allFinite(normals, n3) ||
        !allFinite(texCoords, size_t(vertexCount) * 2))
        return PackageStatus::eBadMesh;
    // Geometry files are named by the publish commands; a name that is not a
    // bare file name would leave the folder.
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName == "." ||
        fileName == "..")
        return PackageStatus::eWriteFailed;

    // After a failed batch no more meshes are queued, since the package can no longer be complete.
    if (m_geometryStatus != PackageStatus::eOk)
        return m_geometryStatus;

    // The mesh is defined now, on copies of its arrays, so that OpenCTM
    // refuses it here if at all; only its compression waits.
    auto mesh = std::make_unique<PendingMesh>();
    mesh->fileName = fileName;
    mesh->vertices.assign(vertices, vertices + n3);
    mesh->indices.assign(indices, indices + size_t(triangleCount) * 3);
    if (normals)
        mesh->normals.assign(normals, normals + n3);
    if (texCoords)
        mesh->texCoords.assign(texCoords, texCoords + size_t(vertexCount) * 2);
    mesh->textureFile = textureFile;
    mesh->context = ctmNewContext(CTM_EXPORT);
    if (!mesh->context)
        return PackageStatus::eWriteFailed;
    ctmDefineMesh(mesh->context, mesh->vertices.data(), vertexCount, mesh->indices.data(),
                  triangleCount, normals ? mesh->normals.data() : nullptr);
    if (texCoords)
        ctmAddUVMap(mesh->context, mesh->texCoords.data(), "UVMap1",
                    mesh->textureFile.empty() ? nullptr : mesh->textureFile.c_str());
    // One check covers both calls above. Reading the error also resets it, so FinishGeometry later
    // sees only what the save reports. On this return the unique_ptr frees the context.
    if (ctmGetError(mesh->context) != CTM_NONE)
        return PackageStatus::eBadMesh;
    m_pending.push_back(std::move(mesh));
    // The call that brings the 64th mesh does the work for the whole batch and returns its status.
    // With 130 meshes, batches run at the 64th and the 128th, and the last 2 wait for
    // FinishGeometry.
    if (m_pending.size() >= kBatchMeshes)
        return FinishGeometry();
    return PackageStatus::eOk;
}

// Compresses the queued meshes in parallel, then writes them from the calling thread alone. The
// queue is empty afterwards whatever the result, and calling it with nothing queued just returns
// the status so far.
PackageStatus CqnPublishVNP::FinishGeometry()
{
    if (m_pending.empty() || m_geometryStatus != PackageStatus::eOk) {
        m_pending.clear();
        return m_geometryStatus;
    }
    // Each mesh is formed in memory, on whichever thread takes it next.
    m_workers = RunPackageWork(m_pending.size(), [this](size_t i) {
        // No lock is needed: each index goes to one thread, which touches only that mesh's
        // context, bytes and flag, and m_pending itself does not change until all threads have
        // joined.
        PendingMesh& m = *m_pending[i];
        ctmSaveCustom(m.context, appendToString, &m.bytes);
        m.saved = ctmGetError(m.context) == CTM_NONE;
    });

    // Appended whole and in order: every mesh takes the position its index
    // names. A mesh that could not be stored fails the package.
    FILE* file = nullptr;
    std::string open;
    for (const auto& m : m_pending) {
        if (!m->saved) {
            m_geometryStatus = PackageStatus::eWriteFailed;
            break;
        }
        // Neighbouring meshes of the same file share one open handle. For files A, A, B, A the
        // file A is opened twice, and append mode makes the last mesh follow the first two.
        if (!file || m->fileName != open) {
            if (file && std::fclose(file) != 0)
                m_geometryStatus = PackageStatus::eWriteFailed;
            open = m->fileName;
            file = std::fopen((narrowPath(geometryFolder) + open).c_str(), "ab");
        }
        if (!file || std::fwrite(m->bytes.data(), 1, m->bytes.size(), file) != m->bytes.size()) {
            m_geometryStatus = PackageStatus::eWriteFailed;
            break;
        }
    }
    // Closes the last file, also after a break out of the loop. Buffered data may reach the disk
    // only here, so a failing close counts as a failed write.
    if (file && std::fclose(file) != 0)
        m_geometryStatus = PackageStatus::eWriteFailed;
    m_pending.clear();
    return m_geometryStatus;
}

std::string CqnPublishVNP::RegisterMaterial(const std::string& colour, const std::string& image,
                                            int32_t shininess, float tra, float uf, float us,
                                            float vf, float vs, double ang)
{
    // The key has no length limit: a long image name is hashed whole. Its
    // numbers are written in the C locale, so that a material's id does not
    // depend on the locale of the program that wrote or reads it.
    const std::string key =
        vyplat::c_format("%s%s%d%f%f%f%f%f%f", colour.c_str(), image.c_str(), shininess,
                         double(tra), double(uf), double(us), double(vf), double(vs), ang);
    // Equal values give the same id, and the first material registered under an id stays. Since %f
    // prints six decimals, values such as 0.1234561 and 0.1234564 give the same key.
    std::string id = PackageMaterialId(key);
    if (!materials.count(id))
        materials[id] = PackageMaterial{
            colour, image, static_cast<uint32_t>(shininess), tra, uf, us, vf, vs, ang};
    return id;
}

PackageStatus CqnPublishVNP::PublishVNP()
{
    // Only mode 0 has the member folders that the writes below need.
    if (!m_ok || mode != 0)
        return PackageStatus::eWriteFailed;
    // The last, partly filled batch must be on disk before the folder is compressed.
    if (FinishGeometry() != PackageStatus::eOk)
        return m_geometryStatus;
    {
        Json::Value root;
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        // Only a text that parses to a JSON object gets the folder names; anything else is written
        // further down as it was given. The names must match the subfolders made in the
        // constructor.
        if (reader->parse(baseInfoText.data(), baseInfoText.data() + baseInfoText.size(), &root,
                          nullptr) &&
            root.isObject()) {
            root["Dbpath"] = "Data";
            root["Etpath"] = "ElementsTree";
            root["Gpath"] = "Geometry";
            root["Ipath"] = "Images";
            root["Epath"] = "Elements";
            root["Cpath"] = "Camera";
            Json::StreamWriterBuilder compact;
            compact["indentation"] = "";
            compact["emitUTF8"] = true;
            baseInfoText = Json::writeString(compact, root) + "\n";
        }
    }
    Json::Value materialsRoot; // null without materials
    for (const auto& entry : materials) {
        const PackageMaterial& m = entry.second;
        Json::Value& item = materialsRoot[entry.first];
        item["Col"] = m.colour;
        // The image name is held as ANSI text and converted here because the JSON text is built as
        // UTF-8; the colour is put in unchanged.
        item["Imp"] = vyplat::wideToUtf8(vyplat::ansiToWide(m.image));
        item["Shi"] = Json::UInt(m.shininess);
        item["Tra"] = double(m.transparency);
        item["Uf"] = double(m.uOffset);
        item["Us"] = double(m.uScale);
        item["Vf"] = double(m.vOffset);
        item["Vs"] = double(m.vScale);
        item["Ang"] = m.angle;
    }
    materialsText = styledJson(materialsRoot);

    const std::pair<const std::wstring*, const std::string*> members[] = {
        {&baseInfoPath, &baseInfoText},
        {&elementsTreePath, &elementsTreeText},
        {&materialsPath, &materialsText},
        {&geometryMetadataPath, &geometryMetadataText},
    };
    for (const auto& member : members)
        if (writeJsonMember(*member.first, *member.second) != PackageStatus::eOk)
            return PackageStatus::eWriteFailed;
    for (const auto& camera : cameraFiles) {
        // The name is checked after its conversion, as that form becomes part of the path; one
        // with a slash could leave the camera folder.
        const std::wstring name = vyplat::ansiToWide(camera.first);
        if (name.empty() || name.find(L'/') != std::wstring::npos || name == L"." || name == L"..")
            return PackageStatus::eWriteFailed;
        if (writeJsonMember(cameraFolder + name + L".json", camera.second) != PackageStatus::eOk)
            return PackageStatus::eWriteFailed;
    }
    PackageStatus status = WritePropertyDb();
    if (status != PackageStatus::eOk)
        return status;
    // Every member has to be in place by now, as the archive takes what the folder holds. The
    // content is then removed whether or not compression succeeded, and the status returned is
    // that of the compression; the root and its lock stay until the destructor.
    status = package_zip::CompressFolder(packagePath, workFolder);
    vyplat::removeFolderTree(workFolder);
    return status;
}
