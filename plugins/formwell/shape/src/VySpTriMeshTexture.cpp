// The triangle-mesh entity's texture: its image and coordinates kept in
// texture unit 0 of its material-texture record.
#include "VySpTriMesh.h"

#include "QnDbTextureUnit.h"
#include "VyDbEntityTexture.h"
#include "VyDbOpen.h"
#include "VyDbTextureTable.h"

#include <vector>

// The record's unit 0 takes the image's size when it is made; an image the
// texture table refuses leaves the unit alone.
void VySpTriMesh::ResetImagePath(CString& path, double scale)
{
    assertWriteEnabled();
    assertReadEnabled();
    VyDbTextureImageRules rules;
    rules.newUnitTakesImageSize = true;
    rules.nullTextureLeavesUnit = true;
    // The scale changes only together with an accepted image, so the two stay matched after a
    // refusal.
    if (vydbSetEntityTextureImage(this, path.GetString(), rules))
        m_textureScale = scale;
}

bool VySpTriMesh::SetCoords(WqArray<QnGePoint2d>& coords)
{
    assertWriteEnabled();
    assertReadEnabled();
    // Once opened, the record must reach the close at the end, so the branch below must not return
    // early.
    VyDbMaterialTextureTableRecord* record =
        vydbOpenMaterialTextureRecord(MaterialTextureTableRecordId());
    if (!record)
        return false;
    QnDbTextureUnit* unit = record->getTextureUnit(0);
    // Coordinates are stored only in a unit that already has a texture.
    if (unit && !unit->GetTextureTdId().isNull()) {
        if (coords.isEmpty())
            record->TriMeshTyp(TriMeshType(4));
        // Sized once before any address is taken. Growing the vector inside the loop could move
        // its elements and leave the earlier pointers dangling.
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
    // Cleared first, so the caller finds an empty array, not old coordinates, whenever a later
    // step gives up.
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
            // Null entries are skipped, so the result can be shorter than the stored array: a,
            // null, b yields two coordinates, with b at position 1.
            for (int i = 0; i < stored.length(); ++i)
                if (stored[i])
                    coords.append(QnGePoint2d(stored[i]->x, stored[i]->y));
        }
    }
    // Closed through the object pointer, not the record, so that an object of another class is
    // closed as well.
    object->close();
    return false;
}
