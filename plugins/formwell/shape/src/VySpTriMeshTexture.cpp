// The triangle-mesh entity's texture: its image and coordinates kept in
// texture unit 0 of its material-texture record.
#include "VySpTriMesh.h"

#include "DbHostApplicationServices.h"
#include "QnDbTextureUnit.h"
#include "QnImage.h"
#include "VyDbDatabase.h"
#include "VyDbOpen.h"
#include "VyDbTextureTable.h"

#include <string>
#include <vector>

namespace {

// The entity's record opened for write, or null (nothing left open).
VyDbMaterialTextureTableRecord* openRecord(const DbObjectId& id)
{
    if (id.isNull())
        return nullptr;
    QnDbObject* object = nullptr;
    if (vydbOpenQnDbObject(object, id, WqDb::kForWrite) != Ncad::eOk || !object)
        return nullptr;
    if (auto* record = VyDbMaterialTextureTableRecord::cast(object))
        return record;
    object->close();
    return nullptr;
}

} // namespace

void VySpTriMesh::ResetImagePath(CString& path, double scale)
{
    assertWriteEnabled();
    assertReadEnabled();
    DbHostApplicationServices* host = dbHostApplicationServices();
    VyDbDatabase* db = host ? host->workingDatabase() : nullptr;
    if (!db)
        return;
    VyDbMaterialTextureTable* materials = nullptr;
    VyDbTextureTable* textures = nullptr;
    if (db->getSymbolTable(materials, WqDb::kForWrite) != Ncad::eOk || !materials)
        return;
    if (db->getSymbolTable(textures, WqDb::kForWrite) != Ncad::eOk || !textures) {
        materials->close();
        return;
    }
    VyDbMaterialTextureTableRecord* record = openRecord(MaterialTextureTableRecordId());
    if (!record) {
        record = new VyDbMaterialTextureTableRecord;
        const std::wstring name =
            std::to_wstring(db->incIdCount()) + L"_VyDbMaterialTextureTableRecord";
        record->setName(name.c_str());
        if (materials->add(record) != Ncad::eOk) {
            delete record;
            textures->close();
            materials->close();
            return;
        }
        MaterialTextureTableRecordId(record->objectId());
    }
    QnImage* image = new QnImage;
    image->SetImagePath(path.GetString());
    DbObjectId textureId;
    const Ncad::ErrorStatus added = textures->add(image, textureId);
    if (added != Ncad::eOk && added != Ncad::eDuplicateImage) {
        delete image; // the table did not take it
        image = nullptr;
    }
    if (!textureId.isNull()) {
        if (QnDbTextureUnit* unit = record->getTextureUnit(0)) {
            unit->LoadTexture(textureId);
        } else {
            unit = new QnDbTextureUnit;
            unit->LoadTexture(textureId);
            if (image)
                unit->SetOrginImageST(image->S(), image->T());
            DbObjectId unitId;
            if (record->appendDbTextureUnit(unitId, unit) != Ncad::eOk)
                delete unit;
        }
    }
    record->close();
    textures->close();
    materials->close();
    m_textureScale = scale;
}

bool VySpTriMesh::SetCoords(WqArray<QnGePoint2d>& coords)
{
    assertWriteEnabled();
    assertReadEnabled();
    VyDbMaterialTextureTableRecord* record = openRecord(MaterialTextureTableRecordId());
    if (!record)
        return false;
    QnDbTextureUnit* unit = record->getTextureUnit(0);
    if (unit && !unit->GetTextureTdId().isNull()) {
        if (coords.isEmpty())
            record->TriMeshTyp(TriMeshType(4));
        std::vector<vec2d> values(static_cast<size_t>(coords.length()));
        WqArray<vec2d*> pointers;
        for (int i = 0; i < coords.length(); ++i) {
            values[static_cast<size_t>(i)] = vec2d{coords[i].x, coords[i].y};
            pointers.append(&values[static_cast<size_t>(i)]);
        }
        unit->TextureCoordArray(pointers);
        unit->IsSaveTextureCoordArray(true);
        unit->updateTexCoords(false);
    }
    record->close();
    return false;
}

bool VySpTriMesh::GetCoords(WqArray<QnGePoint2d>& coords)
{
    coords.setLogicalLength(0);
    const DbObjectId id = MaterialTextureTableRecordId();
    if (id.isNull())
        return false;
    QnDbObject* object = nullptr;
    if (vydbOpenQnDbObject(object, id, WqDb::kForRead) != Ncad::eOk || !object)
        return false;
    if (auto* record = VyDbMaterialTextureTableRecord::cast(object)) {
        QnDbTextureUnit* unit = record->getTextureUnit(0);
        if (unit && !unit->GetTextureTdId().isNull()) {
            const WqArray<vec2d*>& stored = *unit->TextureCoordArray();
            for (int i = 0; i < stored.length(); ++i)
                if (stored[i])
                    coords.append(QnGePoint2d(stored[i]->x, stored[i]->y));
        }
    }
    object->close();
    return false;
}
