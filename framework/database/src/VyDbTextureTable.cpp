// Texture and material-texture tables, their records and iterators.
#include "VyDbTextureTable.h"

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>

#include "QnDbFiler.h"
#include "filer_internal.h"
#include "QnDbImpObject.h"
#include "QnDbTextureUnit.h"
#include "QnImage.h"
#include "VyDbDatabase.h"
#include "VyDbImpDatabase.h"
#include "VyDbOpen.h"
#include "VyRxClass.h"

VYRX_DEFINE_FULL_MEMBERS(VyDbTextureTable, VyDbSymbolTable, 3071u);
VYRX_DEFINE_FULL_MEMBERS(VyDbMaterialTextureTable, VyDbSymbolTable, 3071u);
VYRX_DEFINE_FULL_MEMBERS(VyDbTextureTableRecord, VyDbSymbolTableRecord, 3071u);
VYRX_DEFINE_FULL_MEMBERS(VyDbMaterialTextureTableRecord, VyDbSymbolTableRecord, 3071u);

namespace {

// A record of a typed table by name, as its own class (null when the record
// found is of another class).
template <class Record>
Ncad::ErrorStatus typedGetAt(VyDbSymbolTable& table, const wchar_t* name, Record*& record,
                             WqDb::OpenMode mode, bool openErased)
{
    VyDbSymbolTableRecord* found = nullptr;
    // The qualified name fixes the call to the base lookup. The typed tables have a getAt of their
    // own that calls this template, so the base one is named outright.
    const Ncad::ErrorStatus es = table.VyDbSymbolTable::getAt(name, found, mode, openErased);
    // A record of another class therefore gives eOk with a null pointer, and callers must test
    // both.
    record = es == Ncad::eOk ? Record::cast(found) : nullptr;
    return es;
}
// The smallest unit stream: its own version and that of the object fields
// (a unit of a negative version carries nothing more).
constexpr uint64_t kMinUnitBytes = 4;

// The unit square, counter-clockwise from the origin: (0,0), (1,0), (1,1), (0,1).
textureCoord defaultCorners()
{
    textureCoord c;
    c.st[0] = {0.0, 0.0};
    c.st[1] = {1.0, 0.0};
    c.st[2] = {1.0, 1.0};
    c.st[3] = {0.0, 1.0};
    return c;
}

// Same image: the record holds this image object or one of the same file name.
bool holdsSameImage(const VyDbTextureTableRecord* record, QnImage* image)
{
    return record && image && record->IsCheckSame(image);
}
} // namespace

// ---- texture records ------------------------------------------------------------

VyDbTextureTableRecord::VyDbTextureTableRecord() { InitData(0); }

VyDbTextureTableRecord::VyDbTextureTableRecord(int number) { InitData(number); }

VyDbTextureTableRecord::~VyDbTextureTableRecord() { ReleaseData(); }

// Overwrites the tool and image pointers without freeing them, so it suits a new record or one
// that has just been through ReleaseData. The number passed in is not used.
void VyDbTextureTableRecord::InitData(int)
{
    m_texCoord = defaultCorners();
    m_auxNumber = 0;
    m_rwTool = new TextureRWTool();
    m_image = nullptr;
    m_hasImage = false;
}

// The record owns both its stream tool and its image. Afterwards m_rwTool is null, and since
// fileOutFields and fileInFields use it without a test, InitData must run before the record is
// streamed again.
void VyDbTextureTableRecord::ReleaseData()
{
    delete m_rwTool;
    m_rwTool = nullptr;
    delete m_image;
    m_image = nullptr;
    m_hasImage = false;
}

// Takes ownership of the image and deletes the previous one. Setting the image already held is
// allowed: the comparison keeps it from being deleted and then stored. Null removes the image.
int VyDbTextureTableRecord::setImage(QnImage* image)
{
    if (image != m_image)
        delete m_image;
    m_image = image;
    m_hasImage = image != nullptr;
    return 1;
}

// Gives ownership back to the caller, so that deleting the record no longer deletes the image.
QnImage* VyDbTextureTableRecord::detachImage()
{
    QnImage* image = m_image;
    m_image = nullptr;
    m_hasImage = false;
    return image;
}

// Stores a copy, and the caller keeps its own image. The copy is made before the old image is
// deleted, so the record's own image can be passed in. A null image returns 0 and changes nothing.
int VyDbTextureTableRecord::CopyImage(QnImage* image)
{
    if (!image)
        return 0;
    QnImage* copy = image->CopyImage();
    delete m_image;
    m_image = copy;
    m_hasImage = true;
    return 1;
}

const wchar_t* VyDbTextureTableRecord::LoadImageCatalog() const
{
    return m_image ? m_image->GetImagePath() : nullptr;
}

// Despite its name this overload sets the image's path. Without an image the path is not kept
// anywhere.
void VyDbTextureTableRecord::LoadImageCatalog(const wchar_t* path)
{
    if (m_image)
        m_image->SetImagePath(path);
}

// The same object matches at once; otherwise the image's own comparison decides. A missing image
// on either side never matches, so two records without images are not duplicates of each other.
bool VyDbTextureTableRecord::IsCheckSame(QnImage* image) const
{
    if (!m_image || !image)
        return false;
    return m_image == image || m_image->IsCheckSame(*image);
}

// Writes this class's version, then the base part with its own version, then corners, image flag,
// image and the two auxiliary values. fileInFields must follow the same order.
Ncad::ErrorStatus VyDbTextureTableRecord::fileOutFields(QnDbFiler* filer) const
{
    filer->writeInt16(kStreamVersion);
    Ncad::ErrorStatus es = writeRecordFields(filer);
    if (es != Ncad::eOk)
        return es;
    m_rwTool->writeTextureCoord(m_texCoord, filer);
    // The flag tells the reader whether image fields follow, so it is written from the same
    // condition that decides whether they are written.
    const bool withImage = m_hasImage && m_image;
    filer->writeBool(withImage);
    if (withImage)
        m_image->fileOutFields(filer);
    filer->writeBool(m_auxFlag);
    filer->writeInt32(m_auxNumber);
    return filer->filerStatus();
}

Ncad::ErrorStatus VyDbTextureTableRecord::fileInFields(QnDbFiler* filer)
{
    ImpObject()->markChanged();
    int16_t version = 0;
    Ncad::ErrorStatus es =
        vyfiler::readStreamVersion(filer, version, kStreamVersion, Ncad::eBadVersion);
    if (es != Ncad::eOk)
        return es;
    // The base part goes straight into the record, so the name may already be new when a later
    // field fails.
    es = readRecordFields(filer);
    if (es != Ncad::eOk)
        return es;
    // With any other version that got this far, only the base part is read, and corners, image and
    // auxiliary values keep what they had.
    if (version != kStreamVersion)
        return filer->filerStatus();

    // Everything from here on is read into locals and reaches the record only after the filer's
    // last status is good. The unique_ptr frees a half-read image on the early returns.
    textureCoord corners = m_texCoord;
    bool withImage = false;
    bool auxFlag = false;
    int32_t auxNumber = 0;
    std::unique_ptr<QnImage> image;
    m_rwTool->readTextureCoord(corners, filer);
    filer->readBool(&withImage);
    // The flag counts only while the filer is still good; after a failed read no image is
    // attempted.
    if (withImage && filer->filerStatus() == Ncad::eOk) {
        image.reset(new QnImage());
        es = image->fileInFields(filer);
        if (es != Ncad::eOk)
            return es;
    }
    filer->readBool(&auxFlag);
    filer->readInt32(&auxNumber);
    es = filer->filerStatus();
    if (es != Ncad::eOk)
        return es;
    m_texCoord = corners;
    // Deletes the image held before and takes over the new one. With no image in the stream this
    // passes null, so an old image is removed as well.
    setImage(image.release());
    m_auxFlag = auxFlag;
    m_auxNumber = auxNumber;
    if (m_image)
        m_image->GetStreamImage();
    return Ncad::eOk;
}

// ---- material-texture records ----------------------------------------------------------

VyDbMaterialTextureTableRecord::VyDbMaterialTextureTableRecord()
{
    m_units.setGrowLength(8);
    InitData();
}

VyDbMaterialTextureTableRecord::~VyDbMaterialTextureTableRecord() { ReleaseData(); }

// Empties the list without deleting the units, so on a filled record ReleaseData must come first.
void VyDbMaterialTextureTableRecord::InitData()
{
    m_units.setLogicalLength(0);
    m_unitNumber = 0;
}

// The record owns its units and deletes them here. fileInFields also relies on this before it
// takes over a newly read list.
void VyDbMaterialTextureTableRecord::ReleaseData()
{
    for (int i = 0; i < m_units.length(); ++i)
        delete m_units[i];
    m_units.setLogicalLength(0);
    m_unitNumber = 0;
}

// The unit count is kept apart from the list's length, so an index has to pass both. Anything
// outside, negative values included, gives null.
QnDbTextureUnit* VyDbMaterialTextureTableRecord::getTextureUnit(int index) const
{
    if (index < 0 || index >= m_unitNumber || index >= m_units.length())
        return nullptr;
    return m_units[index];
}

// Gives the unit its database, layer, owner and id, then takes ownership of it. The record must
// have been added to its table first, since that supplies the database tested here and the id
// stored as the owner. On an error the unit is untouched and stays the caller's.
Ncad::ErrorStatus VyDbMaterialTextureTableRecord::appendDbTextureUnit(QnDbTextureUnit* unit)
{
    VyDbDatabase* db = database();
    if (!db)
        return Ncad::eNoDatabase;
    if (!unit)
        return Ncad::eInvalidInput;
    unit->SetCurDatabase(db);
    QnDbImpObject* imp = unit->ImpObject();
    imp->setDatabase(db);
    // A layer the unit already has is kept; the database's current layer only fills an empty one.
    if (imp->layerId().isNull() && !db->clayer().isNull())
        imp->layerId() = db->clayer();
    imp->ownerId() = objectId();
    // Each unit takes the next number from the database's counter, and its id is bound to its
    // address.
    unit->objectId().bind(db->incIdCount(), unit);
    m_units.append(unit);
    GetDataLength();
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbMaterialTextureTableRecord::appendDbTextureUnit(DbObjectId& id,
                                                                      QnDbTextureUnit* unit)
{
    Ncad::ErrorStatus es = appendDbTextureUnit(unit);
    if (unit)
        id = unit->objectId();
    return es;
}

// Units are appended in argument order, so on an empty record with six valid units u1 has index 0
// and u6 index 5. The record needs its database beforehand, as for a single append.
bool VyDbMaterialTextureTableRecord::addTextureUnit_Box(QnDbTextureUnit* u1, QnDbTextureUnit* u2,
                                                        QnDbTextureUnit* u3, QnDbTextureUnit* u4,
                                                        QnDbTextureUnit* u5, QnDbTextureUnit* u6)
{
    SetProceduralModel(kProceduralBox);
    for (QnDbTextureUnit* u : {u1, u2, u3, u4, u5, u6})
        appendDbTextureUnit(u);
    return true;
}

// Takes the first match out of the list without deleting it, so the unit belongs to the caller
// afterwards.
bool VyDbMaterialTextureTableRecord::removeTextureUnit(QnDbTextureUnit* unit)
{
    for (int i = 0; i < m_unitNumber && i < m_units.length(); ++i) {
        if (m_units[i] == unit) {
            m_units.removeAt(i);
            // Called after each change to the list, as in appendDbTextureUnit and fileInFields.
            GetDataLength();
            return true;
        }
    }
    return false;
}

// The iterator gets its own copy of the pointer list, and the caller deletes it.
Ncad::ErrorStatus
VyDbMaterialTextureTableRecord::newIterator(VyDbMaterialTextureTableRecordIterator*& it, bool,
                                            bool) const
{
    it = new VyDbMaterialTextureTableRecordIterator();
    it->init(m_units);
    return Ncad::eOk;
}

// Each unit is given the record's database before its own relevance runs. Without a database the
// units keep the one they have, and their results do not affect the eOk returned.
Ncad::ErrorStatus VyDbMaterialTextureTableRecord::relevance()
{
    VyDbDatabase* db = database();
    for (int i = 0; i < m_units.length(); ++i) {
        QnDbTextureUnit* unit = m_units[i];
        if (!unit)
            continue;
        if (db)
            unit->SetCurDatabase(db);
        unit->relevance();
    }
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbMaterialTextureTableRecord::fileOutFields(QnDbFiler* filer) const
{
    filer->writeInt16(kStreamVersion);
    Ncad::ErrorStatus es = writeRecordFields(filer);
    if (es != Ncad::eOk)
        return es;
    // The count includes null entries, so each of them must also put a unit into the stream.
    filer->writeInt32(m_units.length());
    for (int i = 0; i < m_units.length(); ++i) {
        if (m_units[i]) {
            m_units[i]->fileOutFields(filer);
        } else {
            // A default unit stands in for a null entry. Leaving it out would make the reader take
            // the next fields for a unit.
            QnDbTextureUnit blank;
            blank.fileOutFields(filer);
        }
    }
    filer->writeInt32(m_textureFace);
    filer->writeInt32(m_triMeshType);
    // fills the place that fileInFields reads as reserved from version 2 on.
    filer->writeInt32(0);
    return filer->filerStatus();
}

Ncad::ErrorStatus VyDbMaterialTextureTableRecord::fileInFields(QnDbFiler* filer)
{
    ImpObject()->markChanged();
    int16_t version = 0;
    Ncad::ErrorStatus es =
        vyfiler::readStreamVersion(filer, version, kStreamVersion, Ncad::eBadTextureVersion);
    if (es != Ncad::eOk)
        return es;
    es = readRecordFields(filer);
    if (es != Ncad::eOk)
        return es;

    // The units are read into a list of their own and take the record's
    // place only when every one of them was read whole.
    WqArray<QnDbTextureUnit*> read;
    auto dropRead = [&read]() {
        for (int i = 0; i < read.length(); ++i)
            delete read[i];
        read.setLogicalLength(0);
    };
    int32_t n = 0;
    filer->readInt32(&n);
    // A count of 0 reads no units, and the record then ends with an empty list, not with its old
    // one.
    if (n > 0 && filer->checkCount(uint64_t(n), kMinUnitBytes, uint64_t(kMaxStreamUnits))) {
        for (int32_t i = 0; i < n; ++i) {
            QnDbTextureUnit* unit = new QnDbTextureUnit();
            // Listed before it is read, so that dropRead also frees the unit whose read fails.
            read.append(unit);
            es = unit->fileInFields(filer);
            if (es != Ncad::eOk) {
                dropRead();
                // The filer's own error is preferred; the unit's status is used only when the
                // filer itself is still good.
                return filer->filerStatus() != Ncad::eOk ? filer->filerStatus() : es;
            }
        }
    }
    // Start from the record's present values, because a version 1 stream holds neither of them and
    // they must then stay as they are.
    int32_t face = m_textureFace;
    int32_t triMesh = m_triMeshType;
    if (version >= 2) {
        int32_t reserved = 0;
        filer->readInt32(&face);
        filer->readInt32(&triMesh);
        filer->readInt32(&reserved);
    }
    es = filer->filerStatus();
    if (es != Ncad::eOk) {
        dropRead();
        return es;
    }
    // The old units are deleted only now, when nothing can fail any more. Had this run earlier, an
    // unreadable stream would have cost the record its units.
    ReleaseData();
    // Copies the pointers, so from here on the units belong to the record and dropRead must not be
    // called.
    m_units = read;
    GetDataLength();
    m_textureFace = TextureFaceType(face);
    m_triMeshType = TriMeshType(triMesh);
    return Ncad::eOk;
}

// ---- iterators --------------------------------------------------------------------------

VyDbTextureTableIterator::~VyDbTextureTableIterator() = default;

// A position outside the table gives eBadVersion here, where the base iterator says eOutOfRange. A
// record of another class gives eOk with a null pointer.
Ncad::ErrorStatus VyDbTextureTableIterator::getRecord(VyDbTextureTableRecord*& record,
                                                      WqDb::OpenMode mode, bool)
{
    VyDbSymbolTableRecord* entry = nullptr;
    if (m_it.getRecord(entry, mode, false) != Ncad::eOk)
        return Ncad::eBadVersion;
    record = VyDbTextureTableRecord::cast(entry);
    return Ncad::eOk;
}

// Searches from the first entry whatever the current position, and stops on the match. The id is
// written only when one is found. Passing kForRead also sets the open mode of the records it
// visits.
bool VyDbTextureTableIterator::IsCheckSame(QnImage* image, DbObjectId& id)
{
    if (!image)
        return false;
    for (start(true, true); !done(); step(true, true)) {
        VyDbSymbolTableRecord* entry = nullptr;
        if (m_it.getRecord(entry, WqDb::kForRead, false) != Ncad::eOk)
            continue;
        if (holdsSameImage(VyDbTextureTableRecord::cast(entry), image)) {
            id = entry->objectId();
            return true;
        }
    }
    return false;
}

VyDbMaterialTextureTableIterator::~VyDbMaterialTextureTableIterator() = default;

// Same results as the texture iterator: eBadVersion outside the table, and a null record with eOk
// when the class differs.
Ncad::ErrorStatus
VyDbMaterialTextureTableIterator::getRecord(VyDbMaterialTextureTableRecord*& record,
                                            WqDb::OpenMode mode, bool)
{
    VyDbSymbolTableRecord* entry = nullptr;
    if (m_it.getRecord(entry, mode, false) != Ncad::eOk)
        return Ncad::eBadVersion;
    record = VyDbMaterialTextureTableRecord::cast(entry);
    return Ncad::eOk;
}

VyDbMaterialTextureTableRecordIterator::~VyDbMaterialTextureTableRecordIterator() = default;

// Copies the list and stands on the first unit, so it can be read without a call to start. The
// units stay owned by the record and must outlive the iterator.
void VyDbMaterialTextureTableRecordIterator::init(const WqArray<QnDbTextureUnit*>& units)
{
    m_snapshot = units;
    m_length = m_snapshot.length();
    m_index = 0;
}

// A null entry gives eOk with a null unit, so the pointer needs its own test.
Ncad::ErrorStatus VyDbMaterialTextureTableRecordIterator::getTextureUnit(QnDbTextureUnit*& unit,
                                                                         WqDb::OpenMode mode, bool)
{
    if (m_index < 0 || m_index >= m_snapshot.length())
        return Ncad::eOutOfRange;
    unit = m_snapshot[m_index];
    if (unit)
        unit->setOpenMode(mode);
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbMaterialTextureTableRecordIterator::getTextureUnitId(DbObjectId& id) const
{
    if (m_index < 0 || m_index >= m_snapshot.length())
        return Ncad::eOutOfRange;
    QnDbTextureUnit* unit = m_snapshot[m_index];
    if (unit)
        id = unit->objectId();
    else
        id.setNull();
    return Ncad::eOk;
}

// When nothing matches the position is -1, and getTextureUnit then gives eOutOfRange until the
// iterator is moved. A null argument finds the first null entry.
Ncad::ErrorStatus VyDbMaterialTextureTableRecordIterator::seek(const QnDbTextureUnit* unit)
{
    m_index = -1;
    for (int i = 0; i < m_snapshot.length(); ++i) {
        if (m_snapshot[i] == unit) {
            m_index = i;
            return Ncad::eOk;
        }
    }
    return Ncad::eSeekNotFound;
}

// Null entries are skipped before the ids are compared by their integer values.
Ncad::ErrorStatus VyDbMaterialTextureTableRecordIterator::seek(const DbObjectId& id)
{
    m_index = -1;
    for (int i = 0; i < m_snapshot.length(); ++i) {
        if (m_snapshot[i] && m_snapshot[i]->objectId().asIntId() == id.asIntId()) {
            m_index = i;
            return Ncad::eOk;
        }
    }
    return Ncad::eSeekNotFound;
}

// ---- texture table ------------------------------------------------------------------------

VyDbTextureTable::VyDbTextureTable() = default;
VyDbTextureTable::~VyDbTextureTable() = default;

Ncad::ErrorStatus VyDbTextureTable::relevance() { return Ncad::eOk; }

bool VyDbTextureTable::IsCheckSame(VyDbTextureTableRecord* record)
{
    DbObjectId id;
    return IsCheckSame(record, id);
}

// Compares images, not names, and only with records that are not erased. A record without an image
// never matches. The id is that of the record already in the table and is left alone when there is
// none.
bool VyDbTextureTable::IsCheckSame(VyDbTextureTableRecord* record, DbObjectId& id)
{
    if (!record)
        return false;
    VyDbTextureTableIterator* it = nullptr;
    newIterator(it, true, true);
    const bool same = it->IsCheckSame(record->getImage(), id);
    delete it;
    return same;
}

// Deletes the record, and its image with it, but does not take it out of the table. It is
// therefore meant for records that were never listed.
bool VyDbTextureTable::release(VyDbTextureTableRecord* record)
{
    delete record;
    return true;
}

// The image is compared first, and the base class then checks the name. With eDuplicateImage the
// record has not been listed and stays the caller's.
Ncad::ErrorStatus VyDbTextureTable::add(VyDbTextureTableRecord* record)
{
    if (IsCheckSame(record))
        return Ncad::eDuplicateImage;
    return VyDbSymbolTable::add(record);
}

// With eDuplicateImage the id names the record that already holds the image, which the image
// overload below uses to find it.
Ncad::ErrorStatus VyDbTextureTable::add(DbObjectId& id, VyDbTextureTableRecord* record)
{
    if (IsCheckSame(record, id))
        return Ncad::eDuplicateImage;
    return VyDbSymbolTable::add(id, record);
}

// Wraps an image in a new record. On eOk the table's record owns the image. On eDuplicateImage the
// passed image is deleted and the pointer moves to the one already held, or becomes null if that
// record cannot be opened. On any other error, such as eNoDatabase, the record is dropped and the
// image remains the caller's.
Ncad::ErrorStatus VyDbTextureTable::add(QnImage*& image, DbObjectId& id)
{
    if (!image)
        return Ncad::eNullImage;
    VyDbTextureTableRecord* record = new VyDbTextureTableRecord();
    // An image file "brick.png" gives the record name "brick.png_TextureTableRecord". setName cuts
    // longer results to its buffer.
    std::wstring name = std::wstring(image->FileName()) + L"_TextureTableRecord";
    record->setName(name.c_str());
    record->setImage(image);
    Ncad::ErrorStatus es = add(id, record);
    if (es == Ncad::eDuplicateImage) {
        release(record); // deletes the caller's image with it
        // The object is gone, so the caller's pointer is cleared before the lookup that may
        // replace it.
        image = nullptr;
        QnDbObject* held = nullptr;
        if (vydbOpenQnDbObject(held, id, WqDb::kForWrite, false) == Ncad::eOk)
            if (VyDbTextureTableRecord* existing = VyDbTextureTableRecord::cast(held))
                image = existing->getImage();
        return es;
    }
    if (es != Ncad::eOk) {
        record->detachImage(); // the image stays the caller's
        release(record);
        return es;
    }
    image->InitData();
    return Ncad::eOk;
}

// Fills the inner base iterator directly from the table's list. The caller deletes the result.
Ncad::ErrorStatus VyDbTextureTable::newIterator(VyDbTextureTableIterator*& it, bool,
                                                bool skipErased) const
{
    it = new VyDbTextureTableIterator();
    it->m_it.init(m_records, true, skipErased);
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbTextureTable::getAt(const wchar_t* name, VyDbTextureTableRecord*& record,
                                          WqDb::OpenMode mode, bool openErased)
{
    return typedGetAt(*this, name, record, mode, openErased);
}

// This version comes before the one writeTableFields writes, so the stream starts with two version
// numbers, and fileInFields reads both in turn.
Ncad::ErrorStatus VyDbTextureTable::fileOutFields(QnDbFiler* filer) const
{
    filer->writeInt16(kStreamVersion);
    return writeTableFields(filer);
}

Ncad::ErrorStatus VyDbTextureTable::fileInFields(QnDbFiler* filer)
{
    ImpObject()->markChanged();
    int16_t version = 0;
    const Ncad::ErrorStatus es =
        vyfiler::readStreamVersion(filer, version, kStreamVersion, Ncad::eBadVersion);
    // Versions below 0 are refused as newer ones are: only 1 is known.
    if (es == Ncad::eOk && version < 0)
        return Ncad::eMakeMeProxy;
    return es != Ncad::eOk ? es : readTableFields(filer);
}

// ---- material-texture table -------------------------------------------------------------------

VyDbMaterialTextureTable::VyDbMaterialTextureTable() = default;
VyDbMaterialTextureTable::~VyDbMaterialTextureTable() = default;

// Passes the call on to each material-texture record, which in turn hands the database to its
// units.
Ncad::ErrorStatus VyDbMaterialTextureTable::relevance()
{
    for (int i = 0; i < m_records.length(); ++i)
        if (VyDbMaterialTextureTableRecord* r = VyDbMaterialTextureTableRecord::cast(m_records[i]))
            r->relevance();
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbMaterialTextureTable::relevance(DbObjectId& id)
{
    return VyDbSymbolTable::relevance(id);
}

// Images are not compared here as they are in the texture table; only the base checks on database
// and name apply.
Ncad::ErrorStatus VyDbMaterialTextureTable::add(DbObjectId& id,
                                                VyDbMaterialTextureTableRecord* record)
{
    return VyDbSymbolTable::add(id, record);
}

Ncad::ErrorStatus VyDbMaterialTextureTable::newIterator(VyDbMaterialTextureTableIterator*& it, bool,
                                                        bool skipErased) const
{
    it = new VyDbMaterialTextureTableIterator();
    it->m_it.init(m_records, true, skipErased);
    return Ncad::eOk;
}

// A record of another class gives eOk with a null pointer.
Ncad::ErrorStatus VyDbMaterialTextureTable::getAt(const wchar_t* name,
                                                  VyDbMaterialTextureTableRecord*& record,
                                                  WqDb::OpenMode mode, bool openErased)
{
    return typedGetAt(*this, name, record, mode, openErased);
}

Ncad::ErrorStatus VyDbMaterialTextureTable::fileOutFields(QnDbFiler* filer) const
{
    filer->writeInt16(kStreamVersion);
    return writeTableFields(filer);
}

Ncad::ErrorStatus VyDbMaterialTextureTable::fileInFields(QnDbFiler* filer)
{
    ImpObject()->markChanged();
    int16_t version = 0;
    // With INT16_MAX as the limit no stored version can lie above it, whereas the texture table
    // passes its own stream version.
    const Ncad::ErrorStatus es =
        vyfiler::readStreamVersion(filer, version, INT16_MAX, Ncad::eBadVersion);
    // The shared table part, with its own version, follows and is read only if this version was
    // accepted.
    return es != Ncad::eOk ? es : readTableFields(filer);
}
