/*
 * Turns paths into entities that hold the path rather than the file's contents. The DXF and FBX
 * entries share one helper and differ by the kind they pass, while the tile entry walks a folder
 * tree and makes one entity per tile found. Each checks its input and the database before making
 * anything, then has the host's sink make and add the entity, and builds the item tree from the
 * GUID that the add settled. A false return leaves its reason in result.error.
 */
#include "ModelFileImport.h"

#include "../src/ReaderSupport.h"
#include "orvista/ItemTreeXml.h"
#include "orvista/Utilities.h"

#include <VyDbEntity.h>
#include <vyplat/Folders.h>
#include <vyplat/System.h>
#include <vyplat/Text.h>

namespace orvista {

namespace {

constexpr size_t kPathUnits = 255; // the entity's filed path, terminator left out
const wchar_t* const kTileLayer = L"倾斜影像";
constexpr unsigned long kDxfColour = 0xFFF8F8;

// Counts UTF-16 units, not characters: 254 ordinary characters plus one outside the basic plane
// make 256 units and do not fit.
bool fitsEntity(const std::wstring& path) { return vyplat::wideToUtf16(path).size() <= kPathUnits; }

bool importModelFile(LoadHost host, const std::wstring& path, ModelFileKind kind,
                     LoadResult& result)
{
    const vyplat::PathKind what = vyplat::pathKind(path);
    if (what != vyplat::PathKind::File) {
        result.error =
            what == vyplat::PathKind::None ? L"文件不存在。" : L"这不是一个普通文件，无法读取。";
        return false;
    }
    if (!fitsEntity(path)) {
        result.error = L"文件路径超过 255 个字符，模型实体无法保存这样的路径。";
        return false;
    }
    if (!host.sink.database()) {
        result.error = L"没有可用的模型数据库。";
        return false;
    }
    VyDbEntity* entity = host.sink.make(ModelFileRecord{kind, path});
    if (!entity) {
        result.error = L"无法创建模型文件实体（缺少形体模块）。";
        return false;
    }
    if (kind == ModelFileKind::Dxf)
        entity->SetEntColor(kDxfColour);
    const std::wstring title = GetFileTitle(path);
    std::wstring guid;
    // The GUID goes in empty and is read back after the add, so the tree below can only be built
    // once the add has succeeded.
    if (host.sink.add(entity, DbObjectId(), title, title, guid, result.ids).isNull()) {
        result.error = L"无法把实体写入模型数据库。";
        return false;
    }
    result.xml = BuildSingleEntityTree(guid, title, L"");
    return true;
}

} // namespace

bool ImportDxf(LoadHost host, const std::wstring& path, LoadResult& result)
{
    return importModelFile(host, path, ModelFileKind::Dxf, result);
}

bool ImportFbx(LoadHost host, const std::wstring& path, LoadResult& result)
{
    return importModelFile(host, path, ModelFileKind::Fbx, result);
}

bool ImportTiles(LoadHost host, const std::wstring& folder, LoadResult& result)
{
    if (!vyplat::isFolder(folder)) {
        result.error = L"这不是一个文件夹。";
        return false;
    }
    if (!host.sink.database()) {
        result.error = L"没有可用的模型数据库。";
        return false;
    }
    // "D:/T/" becomes "D:/T": with the slash left on, the last name could come out empty and a
    // tile D:/T/T.osgb be passed over. A lone "/" is kept.
    std::wstring top = vyplat::forwardSlashes(folder);
    while (top.size() > 1 && top.back() == L'/')
        top.pop_back();
    std::vector<std::wstring> folders{top};
    vyplat::collectFolders(folders, top);
    const DbObjectId layer = FindLayer(host.sink.database(), kTileLayer);
    ItemTreeBuilder tree(host.sink.newGuid().GetString(), kTileLayer, L"");
    int64_t tooLong = 0;
    for (const std::wstring& f : folders) {
        const std::wstring name = GetFileName(f);
        const std::wstring tile = f + L"/" + name + L".osgb";
        if (name.empty() || vyplat::pathKind(tile) != vyplat::PathKind::File)
            continue;
        if (!fitsEntity(tile)) {
            ++tooLong;
            continue;
        }
        // The tile's GUID lives in the index and in its extended data; the
        // entity's own GUID property stays empty.
        EntityExtras extras;
        extras.properties = EntityProperties::kNone;
        // Holds name by reference, so it may run only during this pass of the loop, while the
        // entity is being added.
        extras.beforeClose = [&name](VyDbEntity& entity, const std::wstring& guid) {
            SetEntityXDataText(entity, L"ID", guid);
            SetEntityXDataText(entity, L"名称", name);
        };
        std::wstring guid;
        VyDbEntity* entity = host.sink.make(ModelFileRecord{ModelFileKind::Dxf, tile});
        if (!entity) {
            result.error = L"无法创建模型文件实体（缺少形体模块）。";
            // Ends the loop but keeps the tiles already added; with at least one of them the load
            // still succeeds and this error is cleared below.
            break;
        }
        if (!host.sink.add(entity, layer, name, name, guid, result.ids, extras).isNull())
            tree.addEntity(0, guid, name, L"");
    }
    LogLeftOut(host, L"倾斜影像文件夹", tooLong, L"个瓦片文件的路径超过 255 个字符，已略去");
    if (result.ids.empty()) {
        // An error from the loop takes precedence; otherwise paths that were too long are reported
        // before an absence of tiles.
        if (result.error.empty())
            result.error = tooLong ? L"瓦片文件的路径超过 255 个字符，模型实体无法保存这样的路径。"
                                   : L"文件夹中没有倾斜影像瓦片（文件夹 T 中的 T.osgb）。";
        return false;
    }
    result.error.clear();
    result.xml = tree.text();
    return true;
}

} // namespace orvista
