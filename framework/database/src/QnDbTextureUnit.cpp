// Texture units: one texture layer of a material.
#include "QnDbTextureUnit.h"

#include "DbHostApplicationServices.h"
#include "QnDbFiler.h"
#include "filer_internal.h"
#include "QnDbImpObject.h"
#include "QnImage.h"
#include "VyDbDatabase.h"
#include "VyDbImpDatabase.h"
#include "VyDbTextureTable.h"
#include "VyRxClass.h"

// Start-up does not call rxInit for this class (see the header).
VYRX_DEFINE_FULL_MEMBERS(QnDbTextureUnit, QnDbObject, 1u);

namespace {
constexpr int32_t kUnitStreamMarker = 1;

// Deletes what the list points to and then empties the list, so that a second call finds nothing
// to delete again. Null entries are harmless, because deleting a null pointer does nothing.
template <class T> void deleteAll(WqArray<T*>& list)
{
    for (int i = 0; i < list.length(); ++i)
        delete list[i];
    list.setLogicalLength(0);
}
} // namespace

// Each unit creates its own m_rwTool and deletes it in the destructor. The unit starts bound to
// the working database; when there is none, SetCurDatabase returns without touching the binding.
QnDbTextureUnit::QnDbTextureUnit() : m_rwTool(new TextureRWTool())
{
    m_texCoordArray.setGrowLength(8);
    m_extendsRectDetail.setGrowLength(8);
    SetCurDatabase(dbHostApplicationServices()->workingDatabase());
}

// The base part is default-constructed rather than copied, so only the fields listed in copyFields
// come from other. The tool is created anew, since sharing the pointer would make both destructors
// delete it.
QnDbTextureUnit::QnDbTextureUnit(const QnDbTextureUnit& other)
    : QnDbObject(),
      m_rwTool(new TextureRWTool())
{
    copyFields(other);
}

QnDbTextureUnit& QnDbTextureUnit::operator=(const QnDbTextureUnit& other)
{
    // The test is needed because copyFields empties the arrays of this unit before it reads those
    // of the source; on self-assignment the coordinates would be lost.
    if (this != &other)
        copyFields(other);
    return *this;
}

QnDbTextureUnit::~QnDbTextureUnit()
{
    delete m_rwTool;
    m_rwTool = nullptr;
    clearCoords();
    clearDetail();
    // The database pointer is dropped without a delete, as the unit only refers to the database.
    m_database = nullptr;
}

void QnDbTextureUnit::clearCoords() { deleteAll(m_texCoordArray); }

void QnDbTextureUnit::clearDetail() { deleteAll(m_extendsRectDetail); }

// Shared by the copy constructor, the assignment and fileInFields, so a new field has to be added
// here or all three lose it. The two pointer arrays are copied in depth, because each unit deletes
// its own elements; the database and table pointers are shared. m_rwTool is left out on purpose:
// each unit keeps its own. The source must be a different unit.
void QnDbTextureUnit::copyFields(const QnDbTextureUnit& o)
{
    m_textureRecordId = o.m_textureRecordId;
    m_flagA = o.m_flagA;
    m_imagesExtendsOrigin = o.m_imagesExtendsOrigin;
    m_imagesExtendsPixelX = o.m_imagesExtendsPixelX;
    m_imagesExtendsPixelY = o.m_imagesExtendsPixelY;
    m_flagB = o.m_flagB;
    m_originImageS = o.m_originImageS;
    m_originImageT = o.m_originImageT;
    m_stateId = o.m_stateId;
    m_texCoordsToUpdate = o.m_texCoordsToUpdate;
    m_useRepeatStruct = o.m_useRepeatStruct;
    m_repeatStruct = o.m_repeatStruct;
    m_useMove = o.m_useMove;
    m_moveVec = o.m_moveVec;
    m_useRotate = o.m_useRotate;
    m_rotateAngle = o.m_rotateAngle;
    m_rotateBasePoint = o.m_rotateBasePoint;
    m_useZoom = o.m_useZoom;
    m_zoomVec = o.m_zoomVec;
    m_textureWeight = o.m_textureWeight;
    m_saveTexCoordArray = o.m_saveTexCoordArray;
    clearCoords();
    // A null entry stays null here, so positions in the copy match those in the source.
    for (int i = 0; i < o.m_texCoordArray.length(); ++i)
        m_texCoordArray.append(o.m_texCoordArray[i] ? new vec2d(*o.m_texCoordArray[i]) : nullptr);
    m_serialNumber = o.m_serialNumber;
    m_useMode = o.m_useMode;
    m_locationX = o.m_locationX;
    m_locationY = o.m_locationY;
    m_projectionTexture = o.m_projectionTexture;
    m_projectionBasePoint = o.m_projectionBasePoint;
    m_projectionRealTexWidth = o.m_projectionRealTexWidth;
    m_projectionRealTexHeight = o.m_projectionRealTexHeight;
    m_database = o.m_database;
    m_textureTable = o.m_textureTable;
    m_imageValveX = o.m_imageValveX;
    m_imageValveY = o.m_imageValveY;
    for (int i = 0; i < 4; ++i)
        m_extendsRect[i] = o.m_extendsRect[i];
    clearDetail();
    for (int i = 0; i < o.m_extendsRectDetail.length(); ++i) {
        const QnGePoint* p = o.m_extendsRectDetail[i];
        m_extendsRectDetail.append(p ? new QnGePoint(*p) : nullptr);
    }
}

// ---- settings -------------------------------------------------------------------

void QnDbTextureUnit::State_nId(int stage)
{
    // A stage outside 0 to 7 is ignored: State_nId(8) leaves the earlier stage in place.
    if (stage >= 0 && stage <= 7)
        m_stateId = stage;
}

void QnDbTextureUnit::SetRepeatStruct(RepeatStruct& value)
{
    m_repeatStruct = value;
    m_useRepeatStruct = true;
    m_texCoordsToUpdate = true;
}

void QnDbTextureUnit::SetMoveVec2(vec2d value)
{
    m_moveVec = value;
    m_useMove = true;
}

void QnDbTextureUnit::Rotate(vec2d basePoint, double angle)
{
    m_rotateBasePoint = basePoint;
    m_rotateAngle = angle;
    m_useRotate = true;
}

void QnDbTextureUnit::Zoom(vec2d value)
{
    m_zoomVec = value;
    m_useZoom = true;
}

// Replaces the coordinates with copies, so the caller keeps ownership of what source points to. An
// empty source changes nothing. Source must not be the unit's own array, which is emptied before
// source is read. Whether the coordinates are later filed depends on m_saveTexCoordArray, which is
// not set here.
void QnDbTextureUnit::TextureCoordArray(WqArray<vec2d*>& source)
{
    if (source.isEmpty())
        return;
    clearCoords();
    m_texCoordArray.setLogicalLength(source.length());
    // A null entry becomes a default vec2d, unlike in copyFields, where it stays null.
    for (int i = 0; i < source.length(); ++i)
        m_texCoordArray[i] = source[i] ? new vec2d(*source[i]) : new vec2d();
}

void QnDbTextureUnit::GetImagesExtendsPro(QnGePoint2d& origin, double& pixelX, double& pixelY) const
{
    origin = m_imagesExtendsOrigin;
    pixelX = m_imagesExtendsPixelX;
    pixelY = m_imagesExtendsPixelY;
}

void QnDbTextureUnit::SetImagesExtendsPro(QnGePoint2d* origin, double pixelX, double pixelY)
{
    // A null origin keeps the earlier one, while both pixel values are still replaced.
    if (origin)
        m_imagesExtendsOrigin = *origin;
    m_imagesExtendsPixelX = pixelX;
    m_imagesExtendsPixelY = pixelY;
    m_texCoordsToUpdate = true;
}

bool QnDbTextureUnit::SetExtendsRectData(QnGePoint& p1, QnGePoint& p2, QnGePoint& p3, QnGePoint& p4)
{
    m_extendsRect[0] = p1;
    m_extendsRect[1] = p2;
    m_extendsRect[2] = p3;
    m_extendsRect[3] = p4;
    return true;
}

// Hands out the corners only when all four differ. The loops compare each of the six pairs once;
// if the second and fourth corners are equal, the pair i = 1, j = 3 ends the search with false and
// the arguments stay as they were.
bool QnDbTextureUnit::GetExtendsRectData(QnGePoint& p1, QnGePoint& p2, QnGePoint& p3,
                                         QnGePoint& p4) const
{
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (m_extendsRect[i] == m_extendsRect[j])
                return false;
    p1 = m_extendsRect[0];
    p2 = m_extendsRect[1];
    p3 = m_extendsRect[2];
    p4 = m_extendsRect[3];
    return true;
}

// Copies the points into new ones owned by the unit; a null entry becomes a default point. An
// empty source answers false and keeps the old detail.
bool QnDbTextureUnit::SetExtendsRectDetialData(WqArray<QnGePoint*>& source)
{
    if (source.isEmpty())
        return false;
    clearDetail();
    m_extendsRectDetail.setLogicalLength(source.length());
    for (int i = 0; i < source.length(); ++i) {
        const QnGePoint* p = source[i];
        m_extendsRectDetail[i] = p ? new QnGePoint(p->x, p->y, p->z) : new QnGePoint();
    }
    return true;
}

// Switches the repeat, move, rotate and zoom settings off but leaves their stored values, apart
// from the angle. The texture record, the coordinates and the database binding also stay.
void QnDbTextureUnit::ReSet()
{
    m_stateId = 0;
    m_useRepeatStruct = false;
    m_useMove = false;
    m_useRotate = false;
    m_useZoom = false;
    m_rotateAngle = 0.0;
    m_textureWeight = 1.0;
}

// ---- binding and textures -----------------------------------------------------------

void QnDbTextureUnit::SetCurDatabase(VyDbDatabase* db)
{
    // A null database keeps the current binding. Otherwise database and table are replaced
    // together, and the table may then be null, which is why the methods that use it test it
    // first.
    if (!db)
        return;
    m_database = db;
    m_textureTable = db->ImpDb()->textureTable();
    if (m_textureTable)
        m_textureTable->setOpenMode(WqDb::kForRead);
}

Ncad::ErrorStatus QnDbTextureUnit::relevance()
{
    if (!m_textureTable)
        return Ncad::eWasAlreadyBound;
    return m_textureTable->relevance(m_textureRecordId);
}

bool QnDbTextureUnit::LoadTexture(DbObjectId id)
{
    m_textureRecordId = id;
    m_texCoordsToUpdate = true;
    return true;
}

bool QnDbTextureUnit::LoadTexture(const wchar_t*) { return m_textureTable != nullptr; }

// Adds a new record for the image to the texture table and points the unit at it. On failure the
// unit is unchanged: its fields are set only after the table has taken the record.
bool QnDbTextureUnit::LoadTexture(const wchar_t*, QnImage* image)
{
    if (!image || !m_textureTable)
        return false;
    VyDbTextureTableRecord* record = new VyDbTextureTableRecord();
    record->setImage(image->CopyImage());
    record->setName(image->FileName());
    // IsCheckSame runs first, so a record it matches is not added. Until add succeeds the record
    // belongs to this method, hence the delete on both failures; afterwards it must not be deleted
    // here.
    if (m_textureTable->IsCheckSame(record) ||
        m_textureTable->VyDbSymbolTable::add(record) != Ncad::eOk) {
        delete record;
        return false;
    }
    // The id is read only now, after add has put the record into the table.
    m_textureRecordId = record->objectId();
    m_originImageS = image->S();
    m_originImageT = image->T();
    m_texCoordsToUpdate = true;
    return true;
}

// ---- filing ---------------------------------------------------------------------------

Ncad::ErrorStatus QnDbTextureUnit::fileOutFields(QnDbFiler* filer) const
{
    // The version goes out ahead of the base class part because fileInFields reads it there. From
    // here on the order and types of the writes must match the reads one for one.
    filer->writeInt16(kStreamVersion);
    Ncad::ErrorStatus es = QnDbObject::fileOutFields(filer);
    if (es != Ncad::eOk)
        return es;
    filer->writeObjectId(m_textureRecordId);
    filer->writeBool(m_flagA);
    filer->writeInt16(static_cast<int16_t>(m_stateId));
    filer->writeBool(m_useRepeatStruct);
    m_rwTool->writeRepeatStruct(m_repeatStruct, filer);
    filer->writeBool(m_useMove);
    m_rwTool->writeVec2d(m_moveVec, filer);
    filer->writeBool(m_useRotate);
    filer->writeDouble(m_rotateAngle);
    m_rwTool->writeVec2d(m_rotateBasePoint, filer);
    filer->writeBool(m_useZoom);
    m_rwTool->writeVec2d(m_zoomVec, filer);
    filer->writeDouble(m_textureWeight);
    filer->writeBool(m_projectionTexture);
    filer->writePoint3d(m_projectionBasePoint);
    filer->writeDouble(m_projectionRealTexWidth);
    filer->writeDouble(m_projectionRealTexHeight);
    filer->writeBool(m_saveTexCoordArray);
    if (m_saveTexCoordArray) {
        filer->writeInt32(m_texCoordArray.length());
        // A null entry is written as a default pair, so the number of pairs always equals the
        // count before them: three entries with an empty middle one still give three pairs.
        for (int i = 0; i < m_texCoordArray.length(); ++i)
            m_rwTool->writeVec2d(m_texCoordArray[i] ? *m_texCoordArray[i] : vec2d(), filer);
    }
    filer->writeBool(m_flagB);
    filer->writeDouble(m_imagesExtendsPixelX);
    filer->writeDouble(m_imagesExtendsPixelY);
    filer->writeDouble(m_imagesExtendsOrigin.x);
    filer->writeDouble(m_imagesExtendsOrigin.y);
    filer->writeInt32(kUnitStreamMarker);
    filer->writeBool(m_saveTexCoordArray ? m_texCoordsToUpdate : !m_texCoordsToUpdate);
    return filer->filerStatus();
}

Ncad::ErrorStatus QnDbTextureUnit::fileInFields(QnDbFiler* filer)
{
    // These two calls come before any read, so they take place even when the reading then fails.
    ImpObject()->markChanged();
    ImpObject()->passChangeToNodes();
    int16_t version = 0;
    Ncad::ErrorStatus es =
        vyfiler::readStreamVersion(filer, version, kStreamVersion, Ncad::eBadTextureVersion);
    if (es != Ncad::eOk)
        return es;
    es = QnDbObject::fileInFields(filer);
    if (es != Ncad::eOk)
        return es;
    // With a negative version only the base class part is read and the fields of this unit stay as
    // they are.
    if (version < 0)
        return filer->filerStatus();

    // Read aside; stored only when the whole stream was there.
    QnDbTextureUnit in(*this);
    DbObjectId recordId;
    int16_t stage = 0;
    filer->readObjectId(&recordId);
    filer->readBool(&in.m_flagA);
    filer->readInt16(&stage);
    filer->readBool(&in.m_useRepeatStruct);
    m_rwTool->readRepeatStruct(in.m_repeatStruct, filer);
    filer->readBool(&in.m_useMove);
    m_rwTool->readVec2d(in.m_moveVec, filer);
    filer->readBool(&in.m_useRotate);
    filer->readDouble(&in.m_rotateAngle);
    m_rwTool->readVec2d(in.m_rotateBasePoint, filer);
    filer->readBool(&in.m_useZoom);
    m_rwTool->readVec2d(in.m_zoomVec, filer);
    filer->readDouble(&in.m_textureWeight);
    filer->readBool(&in.m_projectionTexture);
    filer->readPoint3d(&in.m_projectionBasePoint);
    filer->readDouble(&in.m_projectionRealTexWidth);
    filer->readDouble(&in.m_projectionRealTexHeight);
    if (version >= 2) {
        filer->readBool(&in.m_saveTexCoordArray);
        if (in.m_saveTexCoordArray) {
            int32_t n = 0;
            filer->readInt32(&n);
            // The count comes from the stream, so it is checked against the size of a pair and
            // kMaxStreamPairs before the array is sized by it.
            if (n > 0 &&
                filer->checkCount(uint64_t(n), 2 * sizeof(double), uint64_t(kMaxStreamPairs))) {
                in.clearCoords();
                in.m_texCoordArray.setLogicalLength(n);
                // Every slot is null before the first allocation. If one throws, the destructor of
                // the scratch unit deletes only finished pairs and nulls, not unset pointers.
                for (int i = 0; i < n; ++i)
                    in.m_texCoordArray[i] = nullptr;
                for (int i = 0; i < n; ++i) {
                    vec2d v;
                    m_rwTool->readVec2d(v, filer);
                    in.m_texCoordArray[i] = new vec2d(v);
                }
            }
        }
    }
    if (version >= 3) {
        int32_t marker = 0;
        filer->readBool(&in.m_flagB);
        filer->readDouble(&in.m_imagesExtendsPixelX);
        filer->readDouble(&in.m_imagesExtendsPixelY);
        filer->readDouble(&in.m_imagesExtendsOrigin.x);
        filer->readDouble(&in.m_imagesExtendsOrigin.y);
        filer->readInt32(&marker);
        // The last flag is taken only when the marker matches; otherwise the value copied from
        // this unit stands.
        if (filer->filerStatus() == Ncad::eOk && marker == kUnitStreamMarker)
            filer->readBool(&in.m_texCoordsToUpdate);
    }
    es = filer->filerStatus();
    // Returning here discards the scratch unit, so a stream that ends early leaves this unit's own
    // fields untouched.
    if (es != Ncad::eOk)
        return es;
    in.m_textureRecordId.setFromIntId(recordId.asIntId());
    in.m_stateId = stage;
    copyFields(in);
    return Ncad::eOk;
}
