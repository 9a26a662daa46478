// The entity cache: a database stored as a configuration file, slice files
// of entity records and an index file listing them.
#include "VyDbDatahttp.h"

#include <cwchar>
#include <vector>

#include "QnDbEntity.h"
#include "QnDbVybFiler.h"
#include "VyDbDatabase.h"
#include "VyDbImpDatabase.h"
#include "VyDbOpen.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

namespace {

// Written first by initIndexFilePath() and compared exactly by ReadIndexFile(), so changing it
// makes existing index files unreadable.
const wchar_t* const kMagicIndex = L"RADUDAVERIZU_INDEX VER01";
const wchar_t* const kDefaultIndexName = L"QnHc_Index_";
const wchar_t* const kDefaultConfigName = L"QnHc_MAIN_";
const wchar_t* const kSlicePrefix = L"QnHc_vyb_";
const wchar_t* const kSliceExtension = L".vybx";
// The magic string takes 24 characters, 25 with its terminator, and so fits. A longer one would
// have to stay within 31.
constexpr size_t kMagicUnits = 32; // terminator included

// The filer writes to (or reads from) the file while this lives.
class Bound {
public:
    // Clears any earlier error, so the status read afterwards belongs to this binding alone. The
    // file is borrowed: closing it stays with the caller.
    Bound(QnDbVybFiler& filer, FILE* file) : m_filer(filer)
    {
        m_filer.resetFilerStatus();
        m_filer.controller()->file = file;
    }
    // Detaches the file so the filer is not left with a pointer to one that is later closed. The
    // filer's status is not reset here.
    ~Bound() { m_filer.controller()->file = nullptr; }

private:
    QnDbVybFiler& m_filer;
};

using FilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;

// A name an index may list: a file of the index's own folder.
bool isPlainFileName(const std::wstring& name)
{
    return !name.empty() && name != L"." && name != L".." &&
           name.find_first_of(L"/\\") == std::wstring::npos;
}

} // namespace

// Two filers keep the index and the current slice apart, each with its own file and status, so
// both can be in progress at once.
VyDbDatahttp::VyDbDatahttp() : m_indexFiler(new QnDbVybFiler), m_sliceFiler(new QnDbVybFiler) {}

VyDbDatahttp::~VyDbDatahttp()
{
    // An index still open is put in place here if its writes succeeded, whereas an unfinished
    // slice is dropped.
    releaseIndexFile();
    m_slice.reset();
    delete m_indexFiler;
    delete m_sliceFiler;
    m_entities.setPhysicalLength(0);
}

void VyDbDatahttp::SetSavePath(const wchar_t* folder)
{
    const std::wstring given = folder ? folder : L"";
    // A folder that is too long is refused, not cut, and the refusal is remembered. Otherwise the
    // emptied folder would look like no folder at all and files would land in the current
    // directory.
    m_folderRefused = given.size() >= kFolderUnits;
    m_folder = m_folderRefused ? std::wstring() : given;
}

bool VyDbDatahttp::buildName(std::wstring& out, const std::wstring& rest) const
{
    if (m_folderRefused)
        return false;
    // The folder is joined as it stands with no separator added, so it has to end with one.
    std::wstring name = m_folder + rest;
    // The limit includes the terminator, so the longest name is kNameUnits - 1 characters. On
    // failure out keeps its old value.
    if (name.size() >= kNameUnits)
        return false;
    out = std::move(name);
    return true;
}

// ---- index file -------------------------------------------------------------------------

Ncad::ErrorStatus VyDbDatahttp::initIndexFile(const wchar_t* name)
{
    std::wstring path;
    if (!buildName(path, std::wstring(name ? name : kDefaultIndexName) + L".vyb"))
        return Ncad::eInvalidInput;
    m_indexName = path;
    return initIndexFilePath(path.c_str());
}

Ncad::ErrorStatus VyDbDatahttp::initIndexFilePath(const wchar_t* path)
{
    // An index from an earlier call is finished first, even if the new path turns out to be empty.
    // Its result is discarded, so call releaseIndexFile() directly to learn it.
    releaseIndexFile();
    if (!path || !*path || !m_indexFiler)
        return Ncad::eInvalidInput;
    m_index.reset(new vyplat::ReplacingFile(path));
    if (!m_index->file()) {
        m_index.reset();
        return Ncad::eFileWriteFailed;
    }
    m_indexStatus = Ncad::eOk;
    Bound bind(*m_indexFiler, m_index->file());
    m_indexFiler->writeString(kMagicIndex);
    m_indexStatus = m_indexFiler->filerStatus();
    return m_indexStatus;
}

Ncad::ErrorStatus VyDbDatahttp::releaseIndexFile()
{
    if (!m_index)
        return Ncad::eOk;
    // Moved into a local so the member is empty on each return, and an index that is not committed
    // is dropped on leaving.
    std::unique_ptr<vyplat::ReplacingFile> index = std::move(m_index);
    if (m_indexStatus != Ncad::eOk)
        return m_indexStatus; // dropped: the file it would replace stays
    return index->commit() ? Ncad::eOk : Ncad::eFileWriteFailed;
}

void VyDbDatahttp::InsertThingsTIndexFile(const wchar_t* path)
{
    // With no index open this does nothing, so slices and configuration files can be saved without
    // one.
    if (!m_indexFiler || !m_index || !path)
        return;
    Bound bind(*m_indexFiler, m_index->file());
    // Only the name is stored, "out/a.vybx" as "a.vybx", because ReadIndexFile() adds the index's
    // own folder and refuses separators. Listed files therefore have to lie beside the index.
    m_indexFiler->writeString(vyplat::fileNamePart(path).c_str());
    // Keeps the first error: the next Bound resets the filer's status, and a later good write must
    // not hide a failed one.
    if (m_indexStatus == Ncad::eOk)
        m_indexStatus = m_indexFiler->filerStatus();
}

// ---- configuration file -----------------------------------------------------------------

Ncad::ErrorStatus VyDbDatahttp::SaveConFigFile(const wchar_t* name)
{
    if (!m_db)
        return Ncad::eInvalidInput;
    std::wstring path;
    if (!buildName(path, std::wstring(name ? name : kDefaultConfigName) + kSliceExtension))
        return Ncad::eInvalidInput;
    m_configName = path;
    return SaveConFigFilePath(path.c_str());
}

Ncad::ErrorStatus VyDbDatahttp::SaveConFigFilePath(const wchar_t* path)
{
    if (!path || !m_db)
        return Ncad::eInvalidInput;
    Ncad::ErrorStatus es = m_db->SaveConFigFile(path);
    // Listed only after a successful write, so the index does not name a configuration file that
    // failed.
    if (es == Ncad::eOk)
        InsertThingsTIndexFile(path);
    return es;
}

Ncad::ErrorStatus VyDbDatahttp::ReadConFigFile(const wchar_t* path)
{
    if (!m_db)
        return Ncad::eInvalidInput;
    // Success replaces the database's whole record, while ReadIndexFile() reads a listed
    // configuration into the current one.
    return m_db->ReadConFigFile(path);
}

// ---- saving entities --------------------------------------------------------------------

bool VyDbDatahttp::openSlice(const std::wstring& path)
{
    m_slice.reset(new vyplat::ReplacingFile(path));
    if (!m_slice->file()) {
        m_slice.reset();
        return false;
    }
    m_sliceName = path;
    m_sliceFiler->resetFilerStatus();
    // Bound by hand and not through Bound, as the file has to stay attached across many records
    // until finishSlice().
    m_sliceFiler->controller()->file = m_slice->file();
    return true;
}

Ncad::ErrorStatus VyDbDatahttp::finishSlice()
{
    std::unique_ptr<vyplat::ReplacingFile> slice = std::move(m_slice);
    // Detached ahead of the returns below, so none of them leaves the filer with a file.
    m_sliceFiler->controller()->file = nullptr;
    if (!slice)
        return Ncad::eOk;
    if (m_sliceFiler->filerStatus() != Ncad::eOk)
        return m_sliceFiler->filerStatus();
    if (!slice->commit())
        return Ncad::eFileWriteFailed;
    // Comes after the commit, so the index lists only slices that are in place.
    InsertThingsTIndexFile(m_sliceName.c_str());
    return Ncad::eOk;
}

bool VyDbDatahttp::openNextContinuation()
{
    std::wstring path;
    // With save number 3 and the counter at 0, the slices are QnHc_vyb_3.vybx, QnHc_vyb_3-0.vybx,
    // QnHc_vyb_3-1.vybx and so on.
    if (!buildName(path, kSlicePrefix + std::to_wstring(m_saveNumber) + L"-" +
                             std::to_wstring(m_continuation) + kSliceExtension))
        return false;
    ++m_continuation;
    return openSlice(path);
}

Ncad::ErrorStatus VyDbDatahttp::writeRecord(QnDbEntity* entity)
{
    // The field stream stays in the filer's memory filer from
    // GetObjectDataLength until it is compressed.
    QnDbVybFiler& filer = *m_sliceFiler;
    // The length is written ahead of the data, so the entity has to be measured before anything is
    // put in the file.
    const int32_t length = filer.GetObjectDataLength(entity);
    filer.writeString(entity->isA()->name());
    filer.writeInt32(length);
    filer.writeInt16(2);
    filer.writeCompressDataNoobligate(entity);
    return filer.filerStatus();
}

Ncad::ErrorStatus VyDbDatahttp::SaveEntity(const DbObjectIdArray& ids)
{
    if (!m_sliceFiler)
        return Ncad::eInvalidInput;
    const int n = ids.length();
    // Nothing to save creates no file and does not use up a save number.
    if (n <= 0)
        return Ncad::eOk;
    std::wstring first;
    if (!buildName(first, kSlicePrefix + std::to_wstring(m_saveNumber) + kSliceExtension))
        return Ncad::eInvalidInput;
    if (!openSlice(first))
        return Ncad::eFileWriteFailed;

    Ncad::ErrorStatus result = Ncad::eOk;
    // Holds on to the first error; later ones and eOk leave it unchanged.
    auto fail = [&](Ncad::ErrorStatus es) {
        if (result == Ncad::eOk)
            result = es;
    };
    for (int i = 0; i < n && m_slice && result == Ncad::eOk; ++i) {
        const DbObjectId& id = ids[i];
        // Ids without an object, or whose entity cannot be opened, are skipped without an error.
        if (!id.objectPtr())
            continue;
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, id, WqDb::kForRead) != Ncad::eOk || !entity)
            continue;
        const bool last = i == n - 1;
        // The stream length decides; the record itself is a little longer
        // (class name, lengths) or, compressed, mostly shorter.
        const int64_t length = m_sliceFiler->GetObjectDataLength(entity);
        const int64_t at = m_sliceFiler->tell();
        // With a limit of 1000, an entity of 200 at position 900 would reach 1100, so the slice is
        // finished and the entity starts the next one. One of 1500 at position 0 is written
        // anyway, since no slice could hold it, and the slice is closed right after.
        if (at + length > m_sliceLimit) {
            if (at > 0) {
                fail(finishSlice());
                if (result == Ncad::eOk && !openNextContinuation())
                    fail(Ncad::eFileWriteFailed);
            }
            if (result == Ncad::eOk)
                fail(writeRecord(entity));
            if (result == Ncad::eOk && m_sliceFiler->tell() >= m_sliceLimit) {
                fail(finishSlice());
                // No continuation is opened after the last id, as it would stay empty.
                if (result == Ncad::eOk && !last && !openNextContinuation())
                    fail(Ncad::eFileWriteFailed);
            }
        } else {
            fail(writeRecord(entity));
        }
        entity->close();
        if (result == Ncad::eOk && last && m_slice)
            fail(finishSlice());
    }
    // Catches what the loop left open: an error partway, or a final id that was skipped so that
    // the last-entity branch never ran.
    if (m_slice) {
        if (result == Ncad::eOk)
            fail(finishSlice());
        m_slice.reset(); // a failed slice is not put in place
        m_sliceFiler->controller()->file = nullptr;
    }
    // Done after failures too, so the next save starts under a new number and does not reuse these
    // names.
    m_continuation = 0;
    ++m_saveNumber;
    return result;
}

// ---- reading ----------------------------------------------------------------------------

Ncad::ErrorStatus VyDbDatahttp::ReadIndexFile(const wchar_t* path)
{
    if (!m_indexFiler || !path || !*path)
        return Ncad::eInvalidInput;
    const std::wstring index = path;
    // Keeps the trailing separator: "data/idx.vyb" gives "data/", ready to be joined with each
    // name.
    const std::wstring folder = index.substr(0, index.size() - vyplat::fileNamePart(index).size());
    FilePtr file(std::fopen(vyplat::wideToUtf8(index).c_str(), "rbe"), &std::fclose);
    if (!file)
        return Ncad::eCantOpenFile;
    // The names are taken first: the files they name are read through other
    // filers (the database's one for configuration files).
    std::vector<std::wstring> listed;
    {
        Bound bind(*m_indexFiler, file.get());
        wchar_t magic[kMagicUnits] = {};
        if (m_indexFiler->readString(magic, kMagicUnits) != Ncad::eOk ||
            std::wcscmp(magic, kMagicIndex) != 0)
            return Ncad::eBadFileHeader;
        // The file holds no count; names run to its end. One bad name rejects the whole index
        // before any listed file is opened.
        while (m_indexFiler->bytesRemaining() > 0) {
            wchar_t entry[kNameUnits] = {};
            Ncad::ErrorStatus es = m_indexFiler->readString(entry, kNameUnits);
            if (es != Ncad::eOk)
                return es;
            // A crafted index must not make the reader open files elsewhere.
            if (!isPlainFileName(entry))
                return Ncad::eInvalidInput;
            listed.emplace_back(entry);
        }
    }
    file.reset();

    for (const std::wstring& name : listed) {
        const std::wstring full = folder + name;
        // A listed file that is a link could lead anywhere: not followed.
        FilePtr part(vyplat::openFileNoFollow(full, "rb"), &std::fclose);
        if (!part)
            return Ncad::eCantOpenFile;
        // Each file is tried as a configuration first. eInvalidInput is taken to mean it is not
        // one, and the file is rewound because the attempt may have moved the read position.
        // Without a database, each file is read as a slice.
        if (m_db) {
            Ncad::ErrorStatus es = m_db->ImpDb()->readConfigFrom(part.get());
            if (es == Ncad::eOk)
                continue;
            if (es != Ncad::eInvalidInput)
                return es; // a damaged configuration file
            std::rewind(part.get());
        }
        Ncad::ErrorStatus es = readSliceFrom(part.get());
        if (es != Ncad::eOk)
            return es;
    }
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbDatahttp::ReadEntity(const wchar_t* path)
{
    if (!m_sliceFiler)
        return Ncad::eInvalidInput;
    if (!path || !*path)
        return Ncad::eCantOpenFile;
    FilePtr file(std::fopen(vyplat::wideToUtf8(path).c_str(), "rbe"), &std::fclose);
    if (!file)
        return Ncad::eCantOpenFile;
    return readSliceFrom(file.get());
}

Ncad::ErrorStatus VyDbDatahttp::readSliceFrom(FILE* file)
{
    if (!m_sliceFiler)
        return Ncad::eInvalidInput;
    VyRxDictionary* registry = vyrxSysRegistry();
    // Checked before the first record, so a missing class registry is reported under its own
    // status and not as a damaged slice.
    if (!registry || !VyRxDictionary::cast(registry->at(L"ClassDictionary")))
        return Ncad::eNoClassDictionary;
    // Without a database to tell, records are taken as compressed: every
    // slice this system writes is.
    const bool compressed = m_db ? m_db->getFileFlags() : true;
    Bound bind(*m_sliceFiler, file);
    while (m_sliceFiler->bytesRemaining() > 0) {
        QnDbEntity* entity = nullptr;
        Ncad::ErrorStatus es =
            VyDbImpDatabase::readEntityRecord(*m_sliceFiler, compressed, m_db, entity);
        if (es != Ncad::eOk)
            return es;
        // Entities gather across calls, so several slices can be read before relevance() places
        // them. Those read before an error stay in the list.
        if (entity)
            m_entities.append(entity);
    }
    return m_sliceFiler->filerStatus();
}

Ncad::ErrorStatus VyDbDatahttp::relevance()
{
    if (!m_db)
        return Ncad::eInvalidInput;
    // Entries that could not be placed come back as null in m_entities. With nothing read, the
    // empty list makes this return eInvalidInput.
    return m_db->relevance(m_entities);
}
