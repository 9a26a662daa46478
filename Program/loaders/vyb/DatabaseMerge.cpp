/*
 * Copies the entities of a model file into the open working database and hands back their object
 * ids with an item tree in XML. The target tables are opened for writing, the source entities are
 * walked and appended one by one, and the GUID of each copy is settled. Changed GUIDs are
 * collected on the way, because the tree texts read from the file afterwards still name the old
 * ones. The source database has to stay alive until both texts are read.
 */
#include "DatabaseMerge.h"

#include "orvista/ItemTreeXml.h"
#include "orvista/Utilities.h"

#include <VyDbAppend.h>
#include <VyDbBlockTable.h>
#include <VyDbDatabase.h>
#include <VyDbEntity.h>
#include <VyDbLayerTable.h>
#include <VyDbTextureTable.h>
#include <VyDbOpen.h>
#include <vyplat/Text.h>

#include <map>
#include <memory>

namespace orvista {

namespace {

// The working database's four tables, closed again when the merge ends.
struct TargetTables {
    VyDbBlockTable* blocks = nullptr;
    VyDbLayerTable* layers = nullptr;
    VyDbMaterialTextureTable* materials = nullptr;
    VyDbTextureTable* textures = nullptr;

    explicit TargetTables(VyDbDatabase* db)
    {
        db->getBlockTable(blocks, WqDb::kForWrite);
        db->getLayerTable(layers, WqDb::kForWrite);
        db->getSymbolTable(materials, WqDb::kForWrite);
        db->getSymbolTable(textures, WqDb::kForWrite);
    }
    // Materials and textures may be null, which close() checks; it dereferences blocks and layers
    // unchecked, so it may only be called after usable() was true.
    bool usable() const { return blocks && layers; }
    void close()
    {
        blocks->close();
        layers->close();
        if (materials)
            materials->close();
        if (textures)
            textures->close();
    }
};

} // namespace

bool MergeDatabaseFile(LoadHost host, const std::wstring& path, LoadResult& result)
{
    VyDbDatabase* target = host.sink.database();
    if (!target) {
        result.error = L"没有可用的模型数据库。";
        return false;
    }
    // The file is read whole into a database of its own (the path the
    // program keeps for its working database stays as it was).
    std::unique_ptr<VyDbDatabase> source(new VyDbDatabase(true, false));
    if (source->readFile(path.c_str(), WqDb::kForRead) != Ncad::eOk) {
        result.error = L"文件不是可读的模型数据库文件。";
        return false;
    }
    host.context.progress(0, source->approxNumObjects(), CString());

    TargetTables tables(target);
    if (!tables.usable()) {
        result.error = L"无法打开模型数据库的表。";
        return false;
    }
    // GUIDs the model already holds are replaced; the file's tree items
    // follow their entities through this table.
    std::map<std::wstring, std::wstring> replaced;
    VyDbBlockTableRecordIterator* raw = nullptr;
    if (source->newEntityIterator(raw, true, true) == Ncad::eOk && raw) {
        std::unique_ptr<VyDbBlockTableRecordIterator> it(raw);
        for (it->start(); !it->done(); it->step()) {
            QnDbEntity* original = nullptr;
            if (it->getEntity(original, WqDb::kForRead) != Ncad::eOk || !original)
                continue;
            const VyDbEntity* shape = VyDbEntity::cast(original);
            const CString sourceGuid = shape ? shape->GetEntGUID() : CString();
            QnDbEntity* entity = original;
            // entity goes in as the source object and may come back pointing at another one, so
            // original is kept to close the source object in either case.
            const bool copied = AppendEntSinglePtrToDb(entity, tables.blocks, tables.layers,
                                                       tables.materials, tables.textures, true);
            // The id is taken while the copy is still open; after the close it is the only way
            // back to the object.
            const DbObjectId id = copied ? entity->objectId() : DbObjectId();
            if (copied && entity != original)
                entity->close();
            original->close();
            if (!copied || id.isNull())
                continue;
            CString guid = sourceGuid.IsEmpty() ? host.sink.newGuid() : sourceGuid;
            host.sink.registerGuid(id, guid);
            // guid can differ from a non-empty sourceGuid only when registerGuid changed its
            // argument. If the file's A became B, replaced[A] is B and the tree item A is later
            // pointed at B.
            if (!sourceGuid.IsEmpty() && guid != sourceGuid)
                replaced[sourceGuid.GetString()] = guid.GetString();
            QnDbEntity* copy = nullptr;
            // True for a replaced GUID and also for a fresh one given to an entity that had none;
            // both must be written into the copy, which is closed by now and so reopened by id.
            if (guid != sourceGuid && vydbOpenQnDbEntity(copy, id, WqDb::kForWrite) == Ncad::eOk &&
                copy) {
                if (VyDbEntity* e = VyDbEntity::cast(copy))
                    e->SetEntGUID(guid);
                copy->close();
            }
            result.ids.push_back(id);
        }
    }
    tables.close();

    // The file's classification: its geology tree (JSON in the code page)
    // and its construction tree below a group named after the file.
    const CString geology = GetNamedObjectText(source.get(), L"QnTavrel", L"QnGeo");
    const CString construct = GetNamedObjectText(source.get(), L"QnTavrel", L"Construct");
    source.reset();
    if (result.ids.empty()) {
        result.error = L"文件中没有可显示的内容。";
        return false;
    }
    result.xml = ReplaceItemTreeIds(BuildDatabaseFileTree(GetFileTitle(path), construct.GetString(),
                                                          vyplat::wideToAnsi(geology.GetString())),
                                    replaced);
    return true;
}

} // namespace orvista
