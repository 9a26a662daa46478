// The object-database file: a whole database saved and read back, the bytes
// of its header and records, and refusals of damaged files.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <dirent.h>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <zlib.h>

#include "QnDbDictionary.h"
#include "QnDbVybFiler.h"
#include "QnDbXrecord.h"
#include "VyDbEntity.h"
#include "VyDbTextureTable.h"
#include "VyRxClass.h"
#include "VyGloPathManger.h"
#include "QnDbImpObject.h"
#include "orv_support.h"
#include "resbuf.h"
#include "vyplat/Paths.h"
#include "vyplat/Text.h"

namespace {

// A mesh entity of a test class.
class VybTestMesh : public VyDbEntity {
public:
    VYRX_DECLARE_MEMBERS(VybTestMesh);
    VybTestMesh() = default;
};

// An entity whose own fields refuse to be read, as one of a newer module.
class VybNewerEntity : public QnDbEntity {
public:
    VYRX_DECLARE_MEMBERS(VybNewerEntity);
    VybNewerEntity() = default;
    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override
    {
        const Ncad::ErrorStatus es = QnDbEntity::fileInFields(filer);
        return es != Ncad::eOk ? es : refusal;
    }
    static Ncad::ErrorStatus refusal;
};
Ncad::ErrorStatus VybNewerEntity::refusal = Ncad::eOk;

// A mesh entity as files of version 0 hold it: its stream stops after the
// base entity's fields.
class VybOldMesh : public VyDbEntity {
public:
    VYRX_DECLARE_MEMBERS(VybOldMesh);
    VybOldMesh() = default;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override
    {
        return QnDbEntity::fileOutFields(filer);
    }
};

} // namespace

VYRX_DEFINE_FULL_MEMBERS(VybTestMesh, VyDbEntity, 1u);
VYRX_DEFINE_FULL_MEMBERS(VybNewerEntity, QnDbEntity, 1u);
VYRX_DEFINE_FULL_MEMBERS(VybOldMesh, VyDbEntity, 1u);

class VybFileTest : public OrvDbTest {
protected:
    void SetUp() override
    {
        OrvDbTest::SetUp();
        VybTestMesh::rxInit();
        VybNewerEntity::rxInit();
        VybOldMesh::rxInit();
        folder =
            vyplat::toFsPath(vyplat::tempFolder()) + "vybtest-" + std::to_string(::getpid()) + "/";
        ::mkdir(folder.c_str(), 0700);
        path = folder + "model.vyb";
    }
    void TearDown() override
    {
        ::chmod(folder.c_str(), 0700);
        std::remove(path.c_str());
        std::remove((folder + "other.vyb").c_str());
        ::rmdir(folder.c_str());
        OrvDbTest::TearDown();
    }
    std::wstring wpath() const { return vyplat::utf8ToWide(path); }

    std::string folder;
    std::string path;

    // Layers, a second block with an entity, plain and mesh entities in
    // model space, an erased entity, a dictionary with xrecords, material
    // records and the lights.
    void fill()
    {
        VyDbLayerTableRecord* walls = addLayer(L"walls");
        TestEntity* plain = addEntity();
        plain->setOpenMode(WqDb::kForWrite);
        plain->setLayer(walls->objectId());
        plain->setColorIndex(3);
        plain->close();
        auto* mesh = new VybTestMesh;
        mesh->SetEntName(CString(L"管道 one"));
        mesh->SetEntColor(0x123456ul);
        // Reading binds each entity's layer and fills in its layer name; an
        // entity given its layer by id alone would differ by that name.
        mesh->setLayer(layerZero()->objectId());
        DbObjectId meshId;
        ASSERT_EQ(db->addWqDbEntity(meshId, mesh), Ncad::eOk);
        TestEntity* gone = addEntity();
        gone->setOpenMode(WqDb::kForWrite);
        gone->erase(true);
        gone->close();

        VyDbBlockTable* blocks = nullptr;
        db->getBlockTable(blocks, WqDb::kForWrite);
        auto* block = new VyDbBlockTableRecord;
        block->setName(L"door");
        ASSERT_EQ(blocks->add(block), Ncad::eOk);
        block->setOpenMode(WqDb::kForWrite);
        auto* inBlock = new TestEntity;
        inBlock->setLayer(walls->objectId());
        ASSERT_EQ(block->appendDbEntity(inBlock), Ncad::eOk);
        inBlock->close();
        block->close();
        blocks->close();

        VyDbDictionary* dict = nullptr;
        db->getNamedObjectsDictionary(dict, WqDb::kForWrite);
        auto* xr = new VyDbXrecord;
        resbuf* chain = acutBuildList(5005, heapText(L"值"), 5010, 42, 5009, 1.0, 2.0, 3.0, 0);
        ASSERT_EQ(xr->setFromRbChain(*chain), Ncad::eOk);
        acutRelRb(chain);
        DbObjectId xrId;
        ASSERT_EQ(dict->setAt(L"settings", xr, xrId), Ncad::eOk);
        dict->close();

        VyDbMaterialTextureTable* materials = nullptr;
        db->getSymbolTable(materials, WqDb::kForWrite);
        auto* material = new VyDbMaterialTextureTableRecord;
        material->setName(L"brick");
        ASSERT_EQ(materials->add(material), Ncad::eOk);
        materials->close();

        DbObjectId light = mesh->objectId();
        db->SetMainLight(light);
        DbObjectId back = plain->objectId();
        db->SetBackLight(back);
    }

    using Snapshot = DbSnapshot;
    static Snapshot snapshot(VyDbDatabase* d) { return dbSnapshot(d); }
};

TEST_F(VybFileTest, OpenModeFormReadsTheWholeModelAndLeavesTheStoredPath)
{
    fill();
    ASSERT_EQ(db->saveAs(wpath().c_str()), Ncad::eOk);
    const Snapshot before = snapshot(db);
    const std::wstring kept = L"/elsewhere/kept.vyb";
    vySetSysVybPath(kept.c_str());

    VyDbDatabase other(false);
    ASSERT_EQ(other.readFile(wpath().c_str(), WqDb::kForRead), Ncad::eOk);
    EXPECT_EQ(snapshot(&other).entities.size(), before.entities.size());
    EXPECT_EQ(std::wstring(vyGetSysVybPath()), kept);

    // A damaged file leaves the model read before in place.
    const std::string bad = folder + "bad.vyb";
    {
        std::ofstream out(bad, std::ios::binary);
        out << "not a database file";
    }
    EXPECT_NE(other.readFile(vyplat::utf8ToWide(bad).c_str(), WqDb::kForWrite), Ncad::eOk);
    EXPECT_EQ(snapshot(&other).entities.size(), before.entities.size());
    std::remove(bad.c_str());
}

TEST_F(VybFileTest, WholeDatabaseReadsBackWithTheSameIdsAndFields)
{
    fill();
    ASSERT_EQ(db->saveAs(wpath().c_str()), Ncad::eOk);
    EXPECT_TRUE(db->getFileFlags());
    const Snapshot before = snapshot(db);
    ASSERT_EQ(before.entities.size(), 3u); // the erased one is not saved

    VyDbDatabase other(false);
    std::vector<std::string> log;
    other.addReactor(new LogDbReactor(&log));
    ASSERT_EQ(other.readFile(wpath().c_str()), Ncad::eOk);
    const Snapshot after = snapshot(&other);
    EXPECT_EQ(after.tables, before.tables);
    ASSERT_EQ(after.entities.size(), before.entities.size());
    for (size_t k = 0; k < after.entities.size(); ++k) {
        SCOPED_TRACE(k);
        const ByteVector& a = after.entities[k].second;
        const ByteVector& b = before.entities[k].second;
        size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at])
            ++at;
        EXPECT_EQ(at, b.size()) << "differs at byte " << at << " of " << a.size();
    }
    EXPECT_EQ(after.counter, before.counter);
    EXPECT_EQ(after.mainLight, before.mainLight);
    EXPECT_EQ(after.backLight, before.backLight);
    EXPECT_EQ(other.approxNumObjects(), 3);
    EXPECT_EQ(std::wstring(other.originalFileName()), wpath());
    // The light ids refer to their entities, the entities to this database.
    EXPECT_NE(other.getMainLight().objectPtr(), nullptr);
    EXPECT_TRUE(VybTestMesh::cast(other.getMainLight().objectPtr()));
    for (int k = 0; k < other.ImpDb()->modelEntities().length(); ++k)
        EXPECT_EQ(other.ImpDb()->modelEntities()[k]->database(), &other);
    // The reactors hear of every entity read, after the read.
    EXPECT_EQ(log.size(), 3u);

    // Saved again, the file is the same byte for byte.
    const ByteVector first = readAll(path);
    ASSERT_EQ(other.saveAs(vyplat::utf8ToWide(folder + "other.vyb").c_str()), Ncad::eOk);
    EXPECT_EQ(readAll(folder + "other.vyb"), first);
}

TEST_F(VybFileTest, HeaderAndFirstRecordBytes)
{
    TestEntity* e = addEntity();
    ASSERT_EQ(db->saveAs(wpath().c_str()), Ncad::eOk);
    const ByteVector file = readAll(path);
    const ByteVector head = HandBytes()
                                .str(L"RURORUZOZOZI VIR02")
                                .i16(1)
                                .i16(1)
                                .str(L"CompressFlags:YES")
                                .i16(0)
                                .i16(1)
                                .i16(1)
                                .i16(0)
                                .i16(0)
                                .b;
    ASSERT_GT(file.size(), head.size());
    EXPECT_EQ(ByteVector(file.begin(), file.begin() + 46),
              HandBytes().str(L"RURORUZOZOZI VIR02").b);
    EXPECT_EQ(ByteVector(file.begin(), file.begin() + 104), head);

    // Find the objects section: Int16 0, UInt64 1, then the record.
    const ByteVector stream = streamOf(*e);
    const ByteVector recordHead =
        HandBytes().i16(0).le(1, 8).str(L"TestEntity").i32(int32_t(stream.size())).i16(2).b;
    auto at = std::search(file.begin(), file.end(), recordHead.begin(), recordHead.end());
    ASSERT_NE(at, file.end());
    size_t pos = size_t(at - file.begin()) + recordHead.size();
    const uint32_t m = uint32_t(file[pos]) | uint32_t(file[pos + 1]) << 8 |
                       uint32_t(file[pos + 2]) << 16 | uint32_t(file[pos + 3]) << 24;
    ASSERT_LE(pos + 4 + m, file.size());
    ByteVector plain(stream.size());
    uLongf length = plain.size();
    ASSERT_EQ(uncompress(plain.data(), &length, file.data() + pos + 4, m), Z_OK);
    EXPECT_EQ(length, stream.size());
    EXPECT_EQ(plain, stream);

    // The header variables close the file: extents, version 3, three lights,
    // the id counter.
    const size_t tail = 48 + 2 + 12 + 4;
    ASSERT_EQ(file.size(), pos + 4 + m + tail);
    EXPECT_EQ(ByteVector(file.end() - 18, file.end()),
              HandBytes().i16(3).i32(0).i32(0).i32(0).i32(imp()->idCounter()).b);
}

TEST_F(VybFileTest, EmptyDatabaseWritesAnEmptyObjectsSection)
{
    ASSERT_EQ(db->saveAs(wpath().c_str()), Ncad::eOk);
    const ByteVector file = readAll(path);
    const ByteVector section = HandBytes().i16(0).le(0, 8).b;
    ASSERT_GE(file.size(), 66u + section.size());
    // Objects section just before the header variables.
    EXPECT_EQ(ByteVector(file.end() - 66 - section.size(), file.end() - 66), section);
    VyDbDatabase other(false);
    EXPECT_EQ(other.readFile(wpath().c_str()), Ncad::eOk);
    EXPECT_EQ(snapshot(&other).tables, snapshot(db).tables);
}

TEST_F(VybFileTest, EveryTruncatedPrefixIsRefusedAndTheDatabaseKept)
{
    addEntity();
    ASSERT_EQ(db->saveAs(wpath().c_str()), Ncad::eOk);
    const ByteVector file = readAll(path);

    VyDbDatabase other(true);
    TestEntity* mine = new TestEntity;
    other.addWqDbEntity(mine);
    const Snapshot kept = snapshot(&other);
    for (size_t n = 0; n < file.size(); ++n) {
        SCOPED_TRACE(n);
        writeAll(path, ByteVector(file.begin(), file.begin() + n));
        EXPECT_NE(other.readFile(wpath().c_str()), Ncad::eOk);
        ASSERT_TRUE(snapshot(&other) == kept);
    }
    writeAll(path, file);
    EXPECT_EQ(other.readFile(wpath().c_str()), Ncad::eOk);
}

TEST_F(VybFileTest, DamagedFilesAnswerAClearStatus)
{
    TestEntity* e = addEntity();
    ASSERT_EQ(db->saveAs(wpath().c_str()), Ncad::eOk);
    const ByteVector file = readAll(path);
    const ByteVector name = HandBytes().str(L"TestEntity").b;
    const size_t at =
        size_t(std::search(file.begin(), file.end(), name.begin(), name.end()) - file.begin());
    ASSERT_LT(at, file.size());
    const size_t nAt = at + name.size(); // Int32 n
    const size_t mAt = nAt + 4 + 2;      // Int32 m
    (void)e;

    struct Case {
        const char* what;
        ByteVector bytes;
        Ncad::ErrorStatus expected;
    };
    std::vector<Case> cases;
    cases.push_back({"an empty file", ByteVector(), Ncad::eBadFileHeader});
    {
        ByteVector b = HandBytes().str(L"SOMETHING ELSE").b;
        cases.push_back({"another header", b, Ncad::eBadFileHeader});
    }
    {
        ByteVector b = HandBytes().str(std::wstring(40, L'R')).b;
        cases.push_back({"a header longer than its buffer", b, Ncad::eBadFileHeader});
    }
    {
        ByteVector b = file;
        b[mAt + 4 + 5] ^= 0x77; // inside the compressed bytes
        cases.push_back({"damaged compressed bytes", b, Ncad::eBadCompressedData});
    }
    {
        ByteVector b = file;
        b[nAt] = 0xFF;
        b[nAt + 1] = 0xFF;
        b[nAt + 2] = 0xFF;
        b[nAt + 3] = 0x7F;
        cases.push_back({"an oversized stream length", b, Ncad::eBadCompressedData});
    }
    {
        ByteVector b = file;
        b[mAt + 3] = 0x7F;
        cases.push_back({"an oversized packed length", b, Ncad::eStreamTooLarge});
    }
    {
        ByteVector b = file;
        b[nAt + 4] = 3;
        cases.push_back({"a newer record kind", b, Ncad::eMakeMeProxy});
    }
    {
        ByteVector b = file;
        // The record count, just before the class name.
        b[at - 1] = 0x40;
        cases.push_back({"a record count past the file", b, Ncad::eStreamTooLarge});
    }
    VyDbDatabase other(true);
    const Snapshot kept = snapshot(&other);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(path, c.bytes);
        EXPECT_EQ(other.readFile(wpath().c_str()), c.expected);
        EXPECT_TRUE(snapshot(&other) == kept);
    }
    EXPECT_EQ(other.readFile(vyplat::utf8ToWide(folder + "missing.vyb").c_str()),
              Ncad::eCantOpenFile);
}

// A mesh whose record (over 4 MiB of fields) is taken apart while it is
// still being inflated: it reads back whole and saves to the same bytes, and
// a record damaged anywhere, also in its last block or its checksum, is
// refused with the database kept.
TEST_F(VybFileTest, LargeMeshRecordReadsBackOrIsRefusedWithTheDatabaseKept)
{
    auto* mesh = new VybTestMesh;
    mesh->setLayer(layerZero()->objectId());
    const int n = 260;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            mesh->Get3dPtrArrayOriginal()->append(
                new QnGePoint(5e5 + i * 2.0, 3.2e6 + j * 2.0, 100.0 + 0.01 * (i ^ j)));
            mesh->GetGeNormal3dPtrArray()->append(new QnGePoint(0.0, 0.0, 1.0));
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
            for (VyDbIndexPtrArray* triangles :
                 {mesh->GetGeFaceIndexArrayOriginal(), mesh->GetGeFaceIndexArray(),
                  mesh->GetGeNormaIndexArray()}) {
                triangles->append(new tagGeIndex3{a, b, d});
                triangles->append(new tagGeIndex3{a, d, c});
            }
        }
    ASSERT_EQ(db->addWqDbEntity(mesh), Ncad::eOk);
    ASSERT_EQ(db->saveAs(wpath().c_str()), Ncad::eOk);
    const Snapshot before = snapshot(db);
    const ByteVector file = readAll(path);

    const ByteVector name = HandBytes().str(L"VybTestMesh").b;
    const size_t at =
        size_t(std::search(file.begin(), file.end(), name.begin(), name.end()) - file.begin());
    ASSERT_LT(at, file.size());
    auto le32 = [&](size_t i) {
        return uint32_t(file[i]) | uint32_t(file[i + 1]) << 8 | uint32_t(file[i + 2]) << 16 |
               uint32_t(file[i + 3]) << 24;
    };
    const size_t nAt = at + name.size();
    ASSERT_GE(le32(nAt), uint32_t(4) << 20);
    const size_t body = nAt + 4 + 2 + 4; // Int32 n, Int16 kind, Int32 m
    const size_t m = le32(body - 4);
    ASSERT_LE(body + m, file.size());

    // Another mesh saved in between: storage the read takes again holds other
    // bytes than the ones it waits for.
    for (int i = 0; i < mesh->Get3dPtrArrayOriginal()->length(); ++i)
        (*mesh->Get3dPtrArrayOriginal())[i]->z += 1.0;
    ASSERT_EQ(db->saveAs(vyplat::utf8ToWide(folder + "other.vyb").c_str()), Ncad::eOk);

    VyDbDatabase other(true);
    ASSERT_EQ(other.readFile(wpath().c_str()), Ncad::eOk);
    const Snapshot after = snapshot(&other);
    EXPECT_TRUE(after.entities == before.entities);
    ASSERT_EQ(other.saveAs(vyplat::utf8ToWide(folder + "other.vyb").c_str()), Ncad::eOk);
    EXPECT_TRUE(readAll(folder + "other.vyb") == file);

    struct Case {
        const char* what;
        size_t offset; // of the byte flipped
    };
    const std::vector<Case> cases = {
        {"a byte near the start", body + 40},
        {"a byte in the middle", body + m / 2},
        {"a byte in the last block", body + m - 12},
        {"the checksum", body + m - 1},
    };
    VyDbDatabase kept(true);
    TestEntity* mine = new TestEntity;
    kept.addWqDbEntity(mine);
    const Snapshot keptBefore = snapshot(&kept);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteVector b = file;
        b[c.offset] ^= 0x24;
        writeAll(path, b);
        EXPECT_EQ(kept.readFile(wpath().c_str()), Ncad::eBadCompressedData);
        EXPECT_TRUE(snapshot(&kept) == keptBefore);
    }
}

TEST_F(VybFileTest, FilesAreReadWithoutADocumentThroughLinksAndByTheirWholeName)
{
    addEntity();
    addEntity();
    ASSERT_EQ(db->saveAs(wpath().c_str()), Ncad::eOk);
    const Snapshot saved = snapshot(db);

    // No current document: the entities still join their block record. The
    // path manager remembers the file last read.
    VyDbDocumentLink* link = vydbSetDocumentLink(nullptr);
    {
        VyDbDatabase other(true);
        EXPECT_EQ(other.readFile(wpath().c_str()), Ncad::eOk);
        ASSERT_NE(vyGetSysVybPath(), nullptr);
        EXPECT_EQ(std::wstring(vyGetSysVybPath()), wpath());
        vydbSetDocumentLink(link);
        EXPECT_TRUE(snapshot(&other) == saved);
    }
    vydbSetDocumentLink(link);

    // A file reached through a symbolic link is read, and saving through the
    // link replaces the file it points to.
    const std::string linked = folder + "/linked.vyb";
    ASSERT_EQ(::symlink(path.c_str(), linked.c_str()), 0);
    {
        VyDbDatabase other(true);
        EXPECT_EQ(other.readFile(vyplat::utf8ToWide(linked).c_str()), Ncad::eOk);
        EXPECT_EQ(other.saveAs(vyplat::utf8ToWide(linked).c_str()), Ncad::eOk);
        struct stat st;
        ASSERT_EQ(::lstat(linked.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
    }
    ::unlink(linked.c_str());

    // A name longer than the database keeps is refused, never cut (a cut
    // name would be another file).
    const std::wstring longName = vyplat::utf8ToWide(folder) + L"/" + std::wstring(600, L'm');
    EXPECT_EQ(db->saveAs(longName.c_str()), Ncad::eInvalidInput);
    VyDbDatabase other(true);
    EXPECT_EQ(other.readFile(longName.c_str()), Ncad::eInvalidInput);
    EXPECT_EQ(db->save(), Ncad::eOk); // the name it had is kept
    EXPECT_EQ(readAll(path).empty(), false);
}

TEST_F(VybFileTest, RecordsOfUnknownClassesArePassedOver)
{
    // An entity of a class whose module is not loaded: its record is skipped
    // and the entities after it are read.
    TestEntity* first = addEntity();
    TestEntity* second = addEntity();
    ASSERT_EQ(db->saveAs(wpath().c_str()), Ncad::eOk);
    ByteVector file = readAll(path);
    const ByteVector name = HandBytes().str(L"TestEntity").b;
    const auto at = std::search(file.begin(), file.end(), name.begin(), name.end());
    ASSERT_NE(at, file.end());
    at[8] = 'X'; // "XestEntity" is registered by nobody
    writeAll(path, file);

    VyDbDatabase other(true);
    ASSERT_EQ(other.readFile(wpath().c_str()), Ncad::eOk);
    const Snapshot got = snapshot(&other);
    ASSERT_EQ(got.entities.size(), 1u);
    EXPECT_NE(got.entities[0].first, first->objectId().asIntId());
    EXPECT_EQ(got.entities[0].first, second->objectId().asIntId());
}

TEST_F(VybFileTest, AnEntityThatRefusesItsFieldsIsDroppedAndTheRestRead)
{
    TestEntity* first = addEntity();
    auto* newer = new VybNewerEntity;
    ASSERT_EQ(db->addWqDbEntity(newer), Ncad::eOk);
    TestEntity* last = addEntity();
    ASSERT_EQ(db->saveAs(wpath().c_str()), Ncad::eOk);
    for (Ncad::ErrorStatus refusal : {Ncad::eMakeMeProxy, Ncad::eBadVersion}) {
        VybNewerEntity::refusal = refusal;
        VyDbDatabase other(true);
        EXPECT_EQ(other.readFile(wpath().c_str()), Ncad::eOk) << refusal;
        const Snapshot got = snapshot(&other);
        ASSERT_EQ(got.entities.size(), 2u) << refusal;
        EXPECT_EQ(got.entities[0].first, first->objectId().asIntId());
        EXPECT_EQ(got.entities[1].first, last->objectId().asIntId());
    }
    VybNewerEntity::refusal = Ncad::eOk;
}

TEST_F(VybFileTest, AnEntityOwnedByNoBlockRecordIsKeptInModelSpace)
{
    TestEntity* moved = addEntity();
    TestEntity* plain = addEntity();
    // As after moving entities between blocks: the owner id names a record
    // that is no block record (here the layer "0").
    moved->ImpObject()->ownerId() = layerZero()->objectId();
    ASSERT_EQ(db->saveAs(wpath().c_str()), Ncad::eOk);

    VyDbDatabase other(true);
    ASSERT_EQ(other.readFile(wpath().c_str()), Ncad::eOk);
    const Snapshot got = snapshot(&other);
    ASSERT_EQ(got.entities.size(), 2u);
    EXPECT_EQ(got.entities[0].first, moved->objectId().asIntId());
    EXPECT_EQ(got.entities[1].first, plain->objectId().asIntId());
}

TEST_F(VybFileTest, FileVersionZeroIsReadAsSuchWithoutGraphicsUtilities)
{
    // A file whose header says version 0 holds mesh entity streams without
    // their own fields. Read with no graphics utilities anywhere, the header's
    // word alone must decide how the streams are taken apart.
    auto* mesh = new VybOldMesh;
    mesh->setLayer(layerZero()->objectId());
    DbObjectId meshId;
    ASSERT_EQ(db->addWqDbEntity(meshId, mesh), Ncad::eOk);
    TestEntity* plain = addEntity();
    ASSERT_EQ(db->saveAs(wpath().c_str()), Ncad::eOk);

    ByteVector file = readAll(path);
    const ByteVector words = HandBytes().str(L"CompressFlags:YES").i16(0).i16(1).i16(1).i16(0).b;
    const auto at = std::search(file.begin(), file.end(), words.begin(), words.end());
    ASSERT_NE(at, file.end());
    // Version 0: the word after the version is not there.
    const ByteVector older = HandBytes().str(L"CompressFlags:YES").i16(0).i16(0).i16(0).b;
    const size_t pos = size_t(at - file.begin());
    file.erase(file.begin() + pos, file.begin() + pos + words.size());
    file.insert(file.begin() + pos, older.begin(), older.end());
    writeAll(path, file);

    VyDbDatabase other(true);
    ASSERT_EQ(other.gsUtil(), nullptr);
    ASSERT_EQ(other.readFile(wpath().c_str()), Ncad::eOk);
    const Snapshot got = snapshot(&other);
    ASSERT_EQ(got.entities.size(), 2u);
    EXPECT_EQ(got.entities[0].first, meshId.asIntId());
    EXPECT_EQ(got.entities[1].first, plain->objectId().asIntId());
}

TEST_F(VybFileTest, VersionTwoBlockRecordsCarryTheirSizedEntities)
{
    // An older block record: the version-3 fields without the reserved words,
    // then its entities as sized records, then the reserved words.
    VyDbBlockTableRecord source;
    source.setName(L"door");
    source.setOrigin(QnGePoint(5e5, 3.2e6, 12.5));
    ByteVector record = streamOf(source);
    ASSERT_GT(record.size(), 10u);
    record[0] = 2;
    record.resize(record.size() - 8);

    TestEntity* first = addEntity();
    TestEntity* last = addEntity();
    auto* refused = new VybNewerEntity;
    ASSERT_EQ(db->addWqDbEntity(refused), Ncad::eOk);
    const auto sized = [](const wchar_t* cls, const ByteVector& body) {
        return HandBytes().str(cls).i32(int32_t(body.size())).b;
    };
    HandBytes bytes;
    bytes.b = record;
    bytes.le(4, 2);
    const ByteVector firstBody = streamOf(*first);
    const ByteVector lastBody = streamOf(*last);
    const ByteVector stranger = {1, 2, 3, 4, 5, 6, 7};
    for (const auto& part :
         {sized(L"TestEntity", firstBody), firstBody, sized(L"XestEntity", stranger), stranger,
          sized(L"VybNewerEntity", streamOf(*refused)), streamOf(*refused),
          sized(L"TestEntity", lastBody), lastBody})
        bytes.b.insert(bytes.b.end(), part.begin(), part.end());
    bytes.i16(0).i16(0).i16(0).i16(0).i16(77); // reserved, then the next item
    writeAll(path, bytes.b);

    VybNewerEntity::refusal = Ncad::eMakeMeProxy;
    VyDbDatabase other(true);
    VyDbBlockTableRecord* read = new VyDbBlockTableRecord;
    {
        VyDbBlockTable* blocks = nullptr;
        ASSERT_EQ(other.getBlockTable(blocks, WqDb::kForWrite), Ncad::eOk);
        read->setName(L"placeholder");
        ASSERT_EQ(blocks->add(read), Ncad::eOk);
        blocks->close();
    }
    QnDbVybFiler filer;
    FILE* f = vyplat::openFileNoFollow(wpath(), "rb");
    ASSERT_NE(f, nullptr);
    filer.bindFile(f);
    EXPECT_EQ(read->fileInFields(&filer), Ncad::eOk);
    int16_t next = 0;
    filer.readInt16(&next);
    filer.unbindFile();
    std::fclose(f);
    VybNewerEntity::refusal = Ncad::eOk;

    EXPECT_EQ(next, 77);
    EXPECT_EQ(read->origin(), source.origin());
    WqArray<QnDbEntity*> listed;
    read->GetEntArr(listed);
    ASSERT_EQ(listed.length(), 2);
    EXPECT_EQ(listed[0]->objectId().asIntId(), first->objectId().asIntId());
    EXPECT_EQ(listed[1]->objectId().asIntId(), last->objectId().asIntId());
    EXPECT_EQ(streamOf(*listed[0]), firstBody);
    EXPECT_EQ(listed[1]->database(), &other);

    // A length past the end of the file refuses the record.
    ByteVector cut = bytes.b;
    cut.resize(record.size() + 2 + sized(L"TestEntity", firstBody).size() + 4);
    writeAll(path, cut);
    VyDbBlockTableRecord lone;
    f = vyplat::openFileNoFollow(wpath(), "rb");
    ASSERT_NE(f, nullptr);
    filer.bindFile(f);
    EXPECT_NE(lone.fileInFields(&filer), Ncad::eOk);
    filer.unbindFile();
    std::fclose(f);
}

TEST_F(VybFileTest, FailedSaveLeavesTheOldFileAlone)
{
    addEntity();
    ASSERT_EQ(db->saveAs(wpath().c_str()), Ncad::eOk);
    const ByteVector good = readAll(path);
    for (int i = 0; i < 50; ++i)
        addEntity();

    // The larger file cannot be written under the old one's size.
    const Ncad::ErrorStatus es = underFileSizeLimit(good.size(), [&] { return db->save(); });

    EXPECT_EQ(es, Ncad::eFileWriteFailed);
    EXPECT_EQ(readAll(path), good);
    // No temporary file is left beside it.
    int files = 0;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                ++files;
        ::closedir(dir);
    }
    EXPECT_EQ(files, 1);

    VyDbDatabase nameless(true);
    EXPECT_EQ(nameless.save(), Ncad::eInvalidInput);
}

TEST_F(VybFileTest, OlderLayoutIsRead)
{
    // "RADUDAVERIZU VER01": id counter, UInt16 count, then class names and
    // the entities' own fields straight from the file.
    TestEntity* e = addEntity();
    QnDbVybFiler filer;
    FILE* f = vyplat::openFileNoFollow(wpath(), "wb");
    ASSERT_NE(f, nullptr);
    filer.controller()->file = f;
    filer.writeString(L"RADUDAVERIZU VER01");
    filer.writeInt32(500);
    filer.writeUInt16(1);
    filer.writeString(L"TestEntity");
    e->fileOutFields(&filer);
    std::fclose(f);
    filer.controller()->file = nullptr;

    VyDbDatabase other(false);
    ASSERT_EQ(other.readFile(wpath().c_str()), Ncad::eOk);
    VyDbImpDatabase* i = other.ImpDb();
    i->collectEntities();
    ASSERT_EQ(i->modelEntities().length(), 1);
    EXPECT_EQ(i->modelEntities()[0]->objectId().asIntId(), e->objectId().asIntId());
    EXPECT_EQ(i->idCounter(), 500);
}
