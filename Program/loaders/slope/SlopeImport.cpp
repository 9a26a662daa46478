/*
 * Turns a slope file into database entities. The bytes are read whole and parsed by ReadSlope,
 * then the host's sink makes one slope entity and, when the file marks sliding triangles, a second
 * mesh taken from the same surface. Offset and colours are applied before an entity is added, and
 * each non-null id that comes back gets an item in the tree that becomes the result's XML. Entries
 * the parser had to leave out are reported through the host and do not stop the import.
 */
#include "SlopeImport.h"

#include "../src/ReaderSupport.h"
#include "orvista/ItemTreeXml.h"
#include "orvista/SlopeReader.h"
#include "orvista/Utilities.h"

#include <ColorScheme.h>
#include <QnGeMatrix.h>
#include <VyDbEntity.h>
#include <vyplat/Paths.h>
#include <vyplat/System.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vyplat/Text.h>

namespace orvista {

namespace {

const wchar_t* const kLayer = L"边皮-滑坡";
constexpr unsigned long kSlidingColour = 0x00FFFF; // yellow
// The built-in ramp the slope colours its strips with.
constexpr int kSlopeRamp = 17;

// Either fills `bytes` or sets `error` and returns false. The path kind is tested first so that a
// missing path and a folder each get their own message; errno is consulted only when the read
// itself fails.
bool readWhole(const std::wstring& path, std::string& bytes, std::wstring& error)
{
    const vyplat::PathKind kind = vyplat::pathKind(path);
    if (kind != vyplat::PathKind::File) {
        error =
            kind == vyplat::PathKind::None ? L"文件不存在。" : L"这不是一个普通文件，无法读取。";
        return false;
    }
    if (!vyplat::readFileBytes(path, bytes)) {
        error = L"无法打开文件：" + vyplat::utf8ToWide(std::strerror(errno));
        return false;
    }
    return true;
}

// A null entity or a file without an offset is left alone, so the result of make() can be passed
// in unchecked.
void moveBy(VyDbEntity* entity, const slope::SlopeFile& file)
{
    if (entity && file.hasOffset)
        entity->transformBy(
            QnGeMatrix::translation(QnGeVector(file.offset[0], file.offset[1], file.offset[2])));
}

} // namespace

bool ImportSlope(LoadHost host, const std::wstring& path, LoadResult& result)
{
    const std::wstring title = GetFileTitle(path);
    std::string bytes;
    if (!readWhole(path, bytes, result.error))
        return false;
    slope::SlopeFile file;
    if (!slope::ReadSlope(bytes, file, result.error))
        return false;
    // The parsed file holds its own copies, so the raw text can be dropped before the entities are
    // built.
    bytes = std::string();
    if (!host.sink.database()) {
        result.error = L"没有可用的模型数据库。";
        return false;
    }
    LogLeftOut(host, L"边坡文件", file.badVertexLines, L"个顶点行不是三个数，这些顶点取 (0, 0, 0)");
    LogLeftOut(host, L"边坡文件", file.skippedTriangles,
               L"个三角形不是三个顶点序号或序号超出顶点个数，已略去");
    LogLeftOut(host, L"边坡文件", file.skippedSlidingRefs,
               L"个滑床面三角形序号不在其土条之内，已略去");
    if (!file.stoppedAt.empty())
        host.context.log(CString(L"边坡文件读取提前结束：") + CString(file.stoppedAt));

    const DbObjectId layer = host.sink.layer(CString(kLayer));
    ItemTreeBuilder tree(host.sink.newGuid().GetString(), title, kLayer);

    // The ramp has to be in the model before make() is given it.
    file.model.colours = Chromaven::GetColourbarByIndex(kSlopeRamp);
    VyDbEntity* slopeEntity = host.sink.make(file.model);
    if (!slopeEntity)
        result.error = L"无法创建边坡实体（缺少形体模块）。";
    moveBy(slopeEntity, file);
    std::wstring slopeGuid;
    const DbObjectId slopeId =
        host.sink.add(slopeEntity, layer, title, title, slopeGuid, result.ids);
    if (!slopeId.isNull())
        tree.addEntity(0, slopeGuid, title, kLayer);

    DbObjectId slidingId;
    if (!file.sliding.empty()) {
        // The sliding surface keeps its own copy of every vertex.
        LoadMeshData sliding;
        sliding.points = file.model.surface.points;
        sliding.triangles.reserve(file.sliding.size());
        // The entries are already indices into the surface's triangles, range-checked by the
        // reader. Because all points were copied in order, a triangle (5, 6, 9) needs no
        // renumbering here.
        for (int32_t t : file.sliding)
            sliding.triangles.push_back(file.model.surface.triangles[size_t(t)]);
        VyDbEntity* mesh = host.sink.make(sliding);
        if (mesh)
            mesh->SetEntColor(kSlidingColour);
        moveBy(mesh, file);
        const std::wstring name = title + L"(滑床面)";
        std::wstring guid;
        slidingId = host.sink.add(mesh, layer, name, name, guid, result.ids);
        if (!slidingId.isNull())
            tree.addEntity(0, guid, name, kLayer);
    }
    for (const DbObjectId& id : {slopeId, slidingId})
        if (!id.isNull())
            host.sink.refineEntity(id);
    if (result.ids.empty()) {
        if (result.error.empty())
            result.error = L"无法把实体写入模型数据库。";
        return false;
    }
    // One stored entity is enough for success, so an error noted earlier for the slope entity is
    // dropped if the sliding mesh was added.
    result.error.clear();
    result.xml = tree.text();
    return true;
}

} // namespace orvista
