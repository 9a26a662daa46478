// The object-database file (.vyb): writing, and reading the current and the
// older layout.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <thread>
#include <vector>

#include "QnDbDictionary.h"
#include "QnDbEntity.h"
#include "QnDbImpObject.h"
#include "QnDbVybFiler.h"
#include "QnGsManager.h"
#include "QnGsUtils.h"
#include "QnGsView.h"
#include "VyDbBlockTable.h"
#include "VyDbDatabase.h"
#include "VyDbDatabaseReactor.h"
#include "VyDbDatahttp.h"
#include "VyDbImpDatabase.h"
#include "VyDbLayerTable.h"
#include "VyDbOpen.h"
#include "VyDbTextureTable.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "WqLogger.h"
#include "EntityOfClass.h"
#include "GsUtilsLookup.h"
#include "vyplat/Paths.h"
#include "vyplat/Text.h"
#include "vyplat/Processors.h"
#include "vyplat/System.h"

namespace {

const wchar_t* const kMagicVer02 = L"RURORUZOZOZI VIR02";
const wchar_t* const kMagicVer01 = L"RADUDAVERIZU VER01";
const wchar_t* const kMagicIndex = L"RADUDAVERIZU_INDEX VER01";
const wchar_t* const kMagicConfig = L"RADUDAVERIZU_MAIN VER01";
const wchar_t* const kCompressYes = L"CompressFlags:YES";
const wchar_t* const kCompressNo = L"CompressFlags:NO";
const wchar_t* const kNameFailedMessage = L"出错啦!序列化实体 读取类名失败\n";
const wchar_t* const kRecordFailedMessage = L"出错啦!序列化实体未成功 跳过\n";
const char* const kSourceFile = "src/imp/vydbimpdatabase";
const char* const kReadEntity = "VyDbImpDatabase::readEntity";

constexpr size_t kMagicUnits = 32; // terminator included
constexpr size_t kClassNameUnits = 128;
constexpr size_t kFlagUnits = 32;
constexpr int16_t kViewRecordVersion = 3;
// Smallest object record: class name of one unit (8 + 4 bytes), Int32 n, and
// Int16 kind with Int32 m (compressed) or nothing more (raw).
constexpr uint64_t kMinCompressedRecord = 12 + 4 + 2 + 4;
constexpr uint64_t kMinRawRecord = 12 + 4;
// Smallest VER01 entity: a class name and an Int16 version.
constexpr uint64_t kMinVer01Entity = 12 + 2;
constexpr uint64_t kPointBytes = 24;

void logError(int line, const wchar_t* message)
{
    WqLogger* logger = WqLogger::getSysLogger();
    if (logger && logger->isEnabledFor(WqLogger::kError))
        logger->log(WqLogger::kError, kSourceFile, line, kReadEntity, L"%ls", message);
}

// The file handle of the filer for one save or load; cleared again on leaving.
class FileBinding {
public:
    FileBinding(QnDbVybFiler& filer, FILE* file) : m_filer(filer)
    {
        m_filer.resetFilerStatus();
        m_filer.bindFile(file);
    }
    ~FileBinding() { m_filer.unbindFile(); }

private:
    QnDbVybFiler& m_filer;
};

bool hasClassDictionary()
{
    VyRxDictionary* registry = vyrxSysRegistry();
    return registry && VyRxDictionary::cast(registry->at(L"ClassDictionary"));
}

// Writes a file's magic and the start of its header that readHeaderStart()
// reads back: header words follow, with the compress flag text.
void writeHeaderStart(QnDbVybFiler& filer, const wchar_t* magic, bool compress)
{
    filer.writeString(magic);
    filer.writeInt16(1);
    filer.writeInt16(1);
    filer.writeString(compress ? kCompressYes : kCompressNo);
}

// The words that open a file's header: Int16 1 when header words follow,
// then Int16 1 when the compress flag text follows, then that text. Answers
// in `more` whether header words follow (false also when the first word could
// not be read: the filer's status tells); sets `compress` only when the flag
// text was read.
Ncad::ErrorStatus readHeaderStart(QnDbVybFiler& filer, bool& more, bool& compress)
{
    int16_t a = 0;
    filer.readInt16(&a);
    more = a == 1;
    if (!more)
        return Ncad::eOk;
    int16_t b = 0;
    filer.readInt16(&b);
    if (b != 1)
        return Ncad::eOk;
    wchar_t flag[kFlagUnits] = {};
    const Ncad::ErrorStatus es = filer.readString(flag, kFlagUnits);
    if (es != Ncad::eOk)
        return es == Ncad::eInvalidInput ? Ncad::eBadFileHeader : es;
    compress = std::wcscmp(flag, kCompressYes) == 0;
    return Ncad::eOk;
}

} // namespace

QnDbVybFiler* VyDbImpDatabase::fileFiler()
{
    if (!m_filer)
        m_filer = new QnDbVybFiler;
    return m_filer;
}

void VyDbImpDatabase::copyBindingFrom(const VyDbImpDatabase& other)
{
    m_viewModels = other.m_viewModels;
    m_curViewName = other.m_curViewName;
    m_gsUtils = other.m_gsUtils;
    m_cachedModel = other.m_cachedModel;
}

void VyDbImpDatabase::takeReactorsFrom(VyDbImpDatabase& other)
{
    m_reactors.append(other.m_reactors);
    other.m_reactors.setPhysicalLength(0);
}

Ncad::ErrorStatus VyDbImpDatabase::recomputeExtents()
{
    return m_owner ? m_owner->updateExt() : Ncad::eOk;
}

// ---- writing --------------------------------------------------------------------------

Ncad::ErrorStatus VyDbImpDatabase::writeVybFile()
{
    m_compress = true;
    if (m_fileName.empty())
        return Ncad::eInvalidInput;
    vyplat::ReplacingFile out(m_fileName);
    if (!out.file())
        return Ncad::eFileWriteFailed;
    QnDbVybFiler& filer = *fileFiler();
    FileBinding bind(filer, out.file());

    writeHeaderStart(filer, kMagicVer02, m_compress);
    for (int16_t word : {0, 1, 1, 0})
        filer.writeInt16(word);

    Ncad::ErrorStatus es = writeTables(&filer);
    if (es == Ncad::eOk) {
        collectEntities();
        es = writeEntities(&filer);
    }
    if (es == Ncad::eOk)
        es = writeHeaderVars(&filer);
    if (es == Ncad::eOk)
        es = filer.filerStatus();
    if (es != Ncad::eOk)
        return es; // the temporary file goes, the target stays
    return out.commit() ? Ncad::eOk : Ncad::eFileWriteFailed;
}

Ncad::ErrorStatus VyDbImpDatabase::writeTables(QnDbFiler* filer)
{
    if (!m_blockTable || !m_layerTable || !m_textureTable || !m_materialTable || !m_dictionary)
        return Ncad::eInvalidInput;
    filer->writeInt16(0);
    // A file holds every record of each table.
    for (VyDbSymbolTable* table :
         {static_cast<VyDbSymbolTable*>(m_blockTable), static_cast<VyDbSymbolTable*>(m_layerTable),
          static_cast<VyDbSymbolTable*>(m_textureTable),
          static_cast<VyDbSymbolTable*>(m_materialTable)}) {
        table->SavedAll(true);
        Ncad::ErrorStatus es = table->fileOutFields(filer);
        if (es != Ncad::eOk)
            return es;
    }
    filer->writeInt16(1);
    Ncad::ErrorStatus es = m_dictionary->fileOutFields(filer);
    if (es != Ncad::eOk)
        return es;
    for (int i = 0; i < 6; ++i)
        filer->writeInt16(0);
    return filer->filerStatus();
}

Ncad::ErrorStatus VyDbImpDatabase::writeEntities(QnDbFiler* filer)
{
    QnDbVybFiler* file = QnDbVybFiler::cast(filer);
    if (!file)
        return Ncad::eInvalidInput;
    // The entities to write are fixed before the first one is written, so
    // the count always matches the records even when a reactor told of a
    // saved entity erases another one.
    std::vector<QnDbEntity*> live;
    live.reserve(static_cast<size_t>(m_entities.length()));
    for (int i = 0; i < m_entities.length(); ++i)
        if (m_entities[i] && m_entities[i]->isErased() == 0)
            live.push_back(m_entities[i]);
    file->writeInt16(0);
    file->writeUInt64(live.size());
    // Each record is compressed on its own: worker threads compress them
    // while the next ones are filed, and the file keeps the order and bytes.
    struct Packing {
        QnDbVybFiler& filer;
        ~Packing() { filer.endPacking(); }
    } packing{*file};
    if (live.size() > 1) {
        const unsigned cores = vyplat::usableProcessors();
        file->beginPacking(cores > 1 ? std::min(cores - 1, 3u) : 0u);
    }
    for (QnDbEntity* e : live) {
        file->writeString(e->isA()->name());
        file->writeInt32(file->GetObjectDataLength(e));
        file->writeInt16(2);
        file->writeCompressDataNoobligate(e);
        if (file->filerStatus() != Ncad::eOk)
            return file->filerStatus();
        for (int r = 0; r < m_reactors.length(); ++r)
            if (VyDbDatabaseReactor* reactor = m_reactors[r])
                reactor->objectSaved(m_owner, e);
    }
    return file->endPacking();
}

Ncad::ErrorStatus VyDbImpDatabase::writeHeaderVars(QnDbFiler* filer)
{
    recomputeExtents();
    filer->writePoint3d(m_extents.minPoint());
    filer->writePoint3d(m_extents.maxPoint());
    // The camera of the current document's first view, when there is one;
    // the reader tells its presence by the bytes left.
    filer->writeInt16(kViewRecordVersion);
    if (QnGsView* view = vygsGetGsView(0)) {
        const QnGeVector up = view->upVector();
        filer->writePoint3d(view->position());
        filer->writePoint3d(view->target());
        filer->writePoint3d(QnGePoint(up.x, up.y, up.z));
        filer->writePoint3d(view->pivotPoint());
    }
    filer->writeObjectId(m_mainLight);
    filer->writeObjectId(m_suppLight);
    filer->writeObjectId(m_backLight);
    filer->writeInt32(m_idCounter);
    return filer->filerStatus();
}

// ---- reading --------------------------------------------------------------------------

Ncad::ErrorStatus VyDbImpDatabase::readVybFile(const wchar_t* name, bool insert)
{
    if (insert)
        return Ncad::eNotImplemented;
    if (name && *name && !setFileName(name))
        return Ncad::eInvalidInput;
    if (m_fileName.empty())
        return Ncad::eCantOpenFile;
    bool isIndex = false;
    {
        // The file the user names is read wherever a link leads.
        std::unique_ptr<FILE, int (*)(FILE*)> file(
            std::fopen(vyplat::wideToUtf8(m_fileName).c_str(), "rbe"), &std::fclose);
        if (!file)
            return Ncad::eCantOpenFile;
        QnDbVybFiler& filer = *fileFiler();
        FileBinding bind(filer, file.get());

        wchar_t magic[kMagicUnits] = {};
        // A file too short to hold a header has no header this reader knows.
        Ncad::ErrorStatus es = filer.readString(magic, kMagicUnits);
        if (es != Ncad::eOk)
            return Ncad::eBadFileHeader;
        if (std::wcscmp(magic, kMagicVer02) == 0)
            es = readVer02(filer);
        else if (std::wcscmp(magic, kMagicVer01) == 0)
            es = readVer01(filer);
        else if (std::wcscmp(magic, kMagicIndex) == 0)
            isIndex = true;
        else
            return Ncad::eBadFileHeader;
        if (es != Ncad::eOk)
            return es;
    }
    if (isIndex) {
        // The files the index lists open the database's filer themselves.
        const std::wstring indexName = m_fileName;
        Ncad::ErrorStatus es = readIndexSet(indexName.c_str());
        if (es != Ncad::eOk)
            return es;
    }
    relinkAfterRead();
    return Ncad::eOk;
}

void VyDbImpDatabase::relinkAfterRead()
{
    // Bind the ids read to the objects read.
    m_blockTable->relevance();
    m_layerTable->relevance();
    m_materialTable->relevance();
    m_textureTable->relevance();
    m_dictionary->relevance();
    m_blockTable->relevanceEntity(m_backLight);
    m_blockTable->relevanceEntity(m_suppLight);
    m_blockTable->relevanceEntity(m_mainLight);
}

Ncad::ErrorStatus VyDbImpDatabase::readIndexSet(const wchar_t* name)
{
    VyDbDatahttp cache;
    cache.SetOperDatabase(m_owner);
    Ncad::ErrorStatus es = cache.ReadIndexFile(name);
    WqArray<QnDbEntity*>& read = cache.entities();
    for (int i = 0; i < read.length(); ++i) {
        QnDbEntity* entity = read[i];
        read[i] = nullptr;
        if (es != Ncad::eOk) {
            delete entity; // the whole set is refused
            continue;
        }
        Ncad::ErrorStatus adopted = adoptReadEntity(entity);
        if (adopted != Ncad::eOk)
            es = adopted;
    }
    read.setLogicalLength(0);
    return es;
}

// ---- configuration file ---------------------------------------------------------------

Ncad::ErrorStatus VyDbImpDatabase::writeConfigFile(const wchar_t* path)
{
    m_compress = true;
    if (!path || !*path)
        return Ncad::eInvalidInput;
    vyplat::ReplacingFile out(path);
    if (!out.file())
        return Ncad::eFileWriteFailed;
    QnDbVybFiler& filer = *fileFiler();
    FileBinding bind(filer, out.file());

    writeHeaderStart(filer, kMagicConfig, m_compress);
    for (int i = 0; i < 3; ++i)
        filer.writeInt16(0);
    Ncad::ErrorStatus es = writeTables(&filer);
    if (es == Ncad::eOk) {
        filer.writeInt16(0);
        es = writeHeaderVars(&filer);
    }
    if (es == Ncad::eOk)
        es = filer.filerStatus();
    if (es != Ncad::eOk)
        return es; // the temporary file goes, the target stays
    return out.commit() ? Ncad::eOk : Ncad::eFileWriteFailed;
}

Ncad::ErrorStatus VyDbImpDatabase::readConfigFile(const wchar_t* path)
{
    if (!path || !*path)
        return Ncad::eInvalidInput;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(vyplat::wideToUtf8(path).c_str(), "rbe"),
                                               &std::fclose);
    if (!file)
        return Ncad::eInvalidInput;
    return readConfigFrom(file.get());
}

Ncad::ErrorStatus VyDbImpDatabase::readConfigFrom(FILE* file)
{
    if (!file)
        return Ncad::eInvalidInput;
    QnDbVybFiler& filer = *fileFiler();
    FileBinding bind(filer, file);
    wchar_t magic[kMagicUnits] = {};
    // Anything that does not start with the magic is no configuration file.
    if (filer.readString(magic, kMagicUnits) != Ncad::eOk || std::wcscmp(magic, kMagicConfig) != 0)
        return Ncad::eInvalidInput;
    bool more = false;
    const Ncad::ErrorStatus start = readHeaderStart(filer, more, m_compress);
    if (start != Ncad::eOk)
        return start;
    if (more) {
        int16_t word = 0;
        for (int i = 0; i < 3; ++i)
            filer.readInt16(&word);
    }
    if (filer.filerStatus() != Ncad::eOk)
        return filer.filerStatus();
    Ncad::ErrorStatus es = readTables(&filer);
    if (es == Ncad::eOk) {
        int16_t word = 0;
        filer.readInt16(&word);
        es = filer.filerStatus();
    }
    if (es == Ncad::eOk)
        es = readHeaderVars(&filer);
    return es;
}

Ncad::ErrorStatus VyDbImpDatabase::readVer02(QnDbVybFiler& filer)
{
    bool more = false;
    const Ncad::ErrorStatus start = readHeaderStart(filer, more, m_compress);
    if (start != Ncad::eOk)
        return start;
    // The header's file version also travels with this read (the utilities
    // may be missing, or shared with another document).
    int fileVersion = -1;
    if (more) {
        int16_t word = 0;
        filer.readInt16(&word);
        int16_t d = 0;
        filer.readInt16(&d);
        QnGsUtils* utils = orv::currentGsUtils();
        fileVersion = d == 1 ? 1 : 0;
        if (d == 1)
            filer.readInt16(&word);
        if (utils)
            utils->SetFileVersion(fileVersion);
        filer.readInt16(&word);
    }
    if (filer.filerStatus() != Ncad::eOk)
        return filer.filerStatus();
    orv::ScopedFileVersion reading(fileVersion);
    Ncad::ErrorStatus es = readTables(&filer);
    if (es == Ncad::eOk)
        es = readEntity(&filer);
    if (es == Ncad::eOk)
        es = readHeaderVars(&filer);
    return es;
}

Ncad::ErrorStatus VyDbImpDatabase::readTables(QnDbFiler* filer)
{
    if (!m_blockTable || !m_layerTable || !m_textureTable || !m_materialTable || !m_dictionary)
        return Ncad::eInvalidInput;
    int16_t word = 0;
    filer->readInt16(&word);
    for (QnDbObject* object :
         {static_cast<QnDbObject*>(m_blockTable), static_cast<QnDbObject*>(m_layerTable),
          static_cast<QnDbObject*>(m_textureTable), static_cast<QnDbObject*>(m_materialTable)}) {
        Ncad::ErrorStatus es = object->fileInFields(filer);
        if (es == Ncad::eOk)
            es = filer->filerStatus();
        if (es != Ncad::eOk)
            return es;
    }
    int16_t c = 0;
    filer->readInt16(&c);
    if (c == 1) {
        Ncad::ErrorStatus es = m_dictionary->fileInFields(filer);
        if (es != Ncad::eOk)
            return es;
    }
    for (int i = 0; i < 6; ++i)
        filer->readInt16(&word);
    return filer->filerStatus();
}

Ncad::ErrorStatus VyDbImpDatabase::readEntityRecord(QnDbVybFiler& filer, bool compressed,
                                                    VyDbDatabase* owner, QnDbEntity*& entity,
                                                    Ncad::ErrorStatus* refused)
{
    entity = nullptr;
    wchar_t className[kClassNameUnits] = {};
    Ncad::ErrorStatus es = filer.readString(className, kClassNameUnits);
    if (es != Ncad::eOk)
        return es; // no writer leaves a class name out: the records are out of step
    int32_t length = 0;
    filer.readInt32(&length);
    if (filer.filerStatus() != Ncad::eOk)
        return filer.filerStatus();
    QnDbEntity* made = orv::newEntityOf(className);
    if (!made) {
        // An entity of a class no loaded module registers (or no entity at
        // all): its record is passed over and the rest of the model read.
        if (compressed) {
            int16_t kind = 0;
            filer.readInt16(&kind);
            if (filer.filerStatus() != Ncad::eOk)
                return filer.filerStatus();
            return filer.skipObjectData(kind);
        }
        if (length < 0 || uint64_t(length) > uint64_t(filer.bytesRemaining()))
            return Ncad::eStreamTooLarge;
        std::vector<uint8_t> body(static_cast<size_t>(length));
        filer.readBytes(body.data(), static_cast<uint32_t>(body.size()));
        return filer.filerStatus();
    }
    made->ImpObject()->setDatabase(owner);
    es = compressed ? filer.readNewObjectDataByVersion(made, length)
                    : filer.readObjectData(made, length);
    if (es != Ncad::eOk) {
        delete made;
        if (refused)
            *refused = es;
        // A record the file filer could not take apart (or of a newer kind)
        // leaves the file out of step; one the object refused was consumed
        // whole, and the next record can be read.
        // (Ncad::eMakeMeProxy from a newer module's entity, for one): it is
        // dropped, and the rest of the model read.
        if (filer.filerStatus() != Ncad::eOk)
            return filer.filerStatus();
        return Ncad::eOk;
    }
    entity = made;
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbImpDatabase::readOneRecord(QnDbVybFiler& filer)
{
    QnDbEntity* entity = nullptr;
    Ncad::ErrorStatus refused = Ncad::eOk;
    Ncad::ErrorStatus es = readEntityRecord(filer, m_compress, m_owner, entity, &refused);
    if (es == Ncad::eInvalidInput && m_compress)
        logError(__LINE__, kNameFailedMessage);
    else if (refused != Ncad::eOk)
        logError(__LINE__, kRecordFailedMessage);
    if (es != Ncad::eOk || !entity)
        return es;
    return adoptReadEntity(entity);
}

Ncad::ErrorStatus VyDbImpDatabase::adoptReadEntity(QnDbEntity* entity)
{
    entity->ImpObject()->setDatabase(m_owner);
    addPendingAddedEntity(entity);
    entity->relevance(m_owner);
    // An entity whose owner is no block record of the file would belong to
    // nothing: the file is damaged.
    // The owner is taken from the id's own pointer, so this needs no current
    // document: binding joins the entity to its block record only through
    // opening it, which a database read outside any document cannot do.
    bool listed = false;
    if (VyDbBlockTableRecord* record =
            VyDbBlockTableRecord::cast(entity->ImpObject()->ownerId().objectPtr())) {
        if (record->database() == m_owner) {
            auto isLast = [&] {
                return record->entities().length() > 0 && record->entities().last() == entity;
            };
            if (!isLast())
                record->appendDbEntity(entity);
            listed = isLast();
        }
    }
    if (!listed) {
        // Moving entities between blocks can leave an owner id that names no
        // block record of the file: such an entity is kept in model space.
        VyDbBlockTableRecord* model = nullptr;
        for (int i = 0; m_blockTable && i < m_blockTable->records().length() && !model; ++i) {
            VyDbSymbolTableRecord* r = m_blockTable->records()[i];
            if (r && _wcsicmp(r->name(), L"*Model3D") == 0)
                model = VyDbBlockTableRecord::cast(r);
        }
        if (model) {
            entity->ImpObject()->ownerId() = model->objectId();
            model->appendDbEntity(entity);
            listed = model->entities().length() > 0 && model->entities().last() == entity;
        }
    }
    if (!listed) {
        m_addedEntities.erase(entity->objectId());
        m_modifiedEntities.erase(entity->objectId());
        delete entity;
        return Ncad::eKeyNotFound;
    }
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbImpDatabase::readEntity(QnDbFiler* filer)
{
    int16_t word = 0;
    filer->readInt16(&word);
    if (!hasClassDictionary())
        return Ncad::eNoClassDictionary;
    QnDbVybFiler* file = QnDbVybFiler::cast(filer);
    if (!file)
        return Ncad::eInvalidInput;
    uint64_t count = 0;
    file->readUInt64(&count);
    if (!file->checkCount(count, m_compress ? kMinCompressedRecord : kMinRawRecord, UINT32_MAX))
        return file->filerStatus();
    m_objectCount = count;
    for (uint64_t i = 0; i < count; ++i) {
        Ncad::ErrorStatus es = readOneRecord(*file);
        if (es != Ncad::eOk)
            return es;
    }
    return file->filerStatus();
}

Ncad::ErrorStatus VyDbImpDatabase::readHeaderVars(QnDbFiler* filer)
{
    QnGePoint lo, hi;
    filer->readPoint3d(&lo);
    filer->readPoint3d(&hi);
    int16_t version = 0;
    filer->readInt16(&version);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    // The view points are present only when the writer had a graphics view;
    // what follows them is fixed, so the bytes left tell. They are kept for
    // the view of the document that shows this database.
    const uint64_t tail = (version == 3 ? 3 * 4 : 0) + 4;
    const uint64_t points = version == 1 ? 3 : (version == 2 || version == 3) ? 4 : 0;
    const int64_t left = filer->bytesRemaining();
    QnGePoint camera[4];
    bool hasCamera = false;
    if (points > 0 && left >= 0 && uint64_t(left) >= tail + points * kPointBytes) {
        for (uint64_t i = 0; i < points; ++i)
            filer->readPoint3d(&camera[i]);
        hasCamera = true;
    }
    DbObjectId mainLight, suppLight, backLight;
    if (version == 3) {
        filer->readObjectId(&mainLight);
        filer->readObjectId(&suppLight);
        filer->readObjectId(&backLight);
    }
    int32_t counter = 0;
    filer->readInt32(&counter);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    m_extents.set(lo, hi);
    m_hasCamera = hasCamera;
    for (int i = 0; i < 4; ++i)
        m_camera[i] = camera[i];
    if (hasCamera && points == 3)
        m_camera[3] = QnGePoint(); // version 1 holds no pivot point
    m_mainLight.setFromIntId(mainLight.asIntId());
    m_suppLight.setFromIntId(suppLight.asIntId());
    m_backLight.setFromIntId(backLight.asIntId());
    if (counter > m_idCounter)
        m_idCounter = counter;
    return Ncad::eOk;
}

bool VyDbImpDatabase::storedCamera(QnGePoint camera[4]) const
{
    if (!m_hasCamera)
        return false;
    for (int i = 0; i < 4; ++i)
        camera[i] = m_camera[i];
    return true;
}

bool VyDbImpDatabase::applyStoredCamera() const
{
    QnGsView* view = vygsGetGsView(0);
    if (!m_hasCamera || !view)
        return false;
    view->setPivotPoint(m_camera[3]);
    view->setView(m_camera[0], m_camera[1], QnGeVector(m_camera[2].x, m_camera[2].y, m_camera[2].z),
                  0.0, 0.0);
    return true;
}

Ncad::ErrorStatus VyDbImpDatabase::readVer01(QnDbVybFiler& filer)
{
    if (!hasClassDictionary())
        return Ncad::eNoClassDictionary;
    int32_t counter = 0;
    uint16_t count = 0;
    filer.readInt32(&counter);
    filer.readUInt16(&count);
    if (!filer.checkCount(count, kMinVer01Entity, 0xFFFF))
        return filer.filerStatus();
    // The old layout has no tables: its entities go to a model space of
    // their own.
    createDefaultRecords();
    if (counter > m_idCounter)
        m_idCounter = counter;
    VyDbBlockTableRecord* model = nullptr;
    for (int i = 0; i < m_blockTable->records().length() && !model; ++i)
        model = VyDbBlockTableRecord::cast(m_blockTable->records()[i]);
    if (!model)
        return Ncad::eKeyNotFound;
    for (uint16_t i = 0; i < count; ++i) {
        wchar_t className[kClassNameUnits] = {};
        Ncad::ErrorStatus es = filer.readString(className, kClassNameUnits);
        if (es != Ncad::eOk)
            return es;
        QnDbEntity* entity = orv::newEntityOf(className);
        if (!entity)
            return Ncad::eUnknownClass;
        entity->ImpObject()->setDatabase(m_owner);
        es = entity->fileInFields(&filer);
        if (es == Ncad::eOk)
            es = filer.filerStatus();
        if (es != Ncad::eOk) {
            delete entity;
            return es;
        }
        entity->ImpObject()->ownerId() = model->objectId();
        model->appendDbEntity(entity);
        if (addPendingAddedEntity(entity) != Ncad::eOk)
            return Ncad::eAlreadyInDb; // two entities of one id: listed, so owned
    }
    return Ncad::eOk;
}
