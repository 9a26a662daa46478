// The database configuration file and the entity cache (index, slices):
// bytes, round trips through readFile, and refusals of damaged or crafted
// files.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

#include "QnDbImpObject.h"
#include "QnDbVybFiler.h"
#include "VyDbDatahttp.h"
#include "VyDbOpen.h"
#include "orv_support.h"
#include "vyplat/Paths.h"
#include "vyplat/Text.h"

// Checks the on-disk form of a database: one configuration file with the tables and header
// variables, plus an entity cache made of an index and slice files. The fixture gives each test a
// temporary folder, fills a database with layers and entities, and can save it as a cache. Tests
// then compare raw bytes, read the files into a second database and compare snapshots, or damage
// the files and expect an error status. A cache save runs in a fixed order: open the index, save
// the configuration, save the entities, release the index. Reading goes either through readFile on
// the index, or by hand through ReadConFigFile, ReadEntity and relevance.
class CacheFileTest : public OrvDbTest {
protected:
    void SetUp() override
    {
        // The process id in the folder name keeps test processes that run side by side out of each
        // other's files.
        OrvDbTest::SetUp();
        folder = vyplat::toFsPath(vyplat::tempFolder()) + "cachetest-" +
                 std::to_string(::getpid()) + "/";
        ::mkdir(folder.c_str(), 0700);
    }
    void TearDown() override
    {
        // files() returns a copy of the names, so deleting does not disturb the loop. The folder
        // must be empty before rmdir, which refuses a folder that still has entries.
        for (const std::string& name : files())
            std::remove((folder + name).c_str());
        ::rmdir(folder.c_str());
        OrvDbTest::TearDown();
    }
    // Names starting with a dot are left out, which also drops "." and "..". A folder that cannot
    // be opened gives an empty set, the same answer as an empty folder.
    std::set<std::string> files() const
    {
        std::set<std::string> names;
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (dirent* entry = ::readdir(dir))
                if (entry->d_name[0] != '.')
                    names.insert(entry->d_name);
            ::closedir(dir);
        }
        return names;
    }
    std::wstring wide(const std::string& name) const { return vyplat::utf8ToWide(folder + name); }

    // A layer, entities on it and in model space, the lights.
    void fill(int entities)
    {
        // Entities alternate between two layers: index 0, 2, 4 go on layer zero and 1, 3, 5 on
        // "walls". Colours run from 1 upwards, so no two entities of a small fill look alike in a
        // snapshot.
        VyDbLayerTableRecord* walls = addLayer(L"walls");
        for (int i = 0; i < entities; ++i) {
            TestEntity* e = addEntity();
            e->setOpenMode(WqDb::kForWrite);
            e->setLayer(i % 2 ? walls->objectId() : layerZero()->objectId());
            e->setColorIndex(int16_t(i + 1));
            e->close();
            ids.append(e->objectId());
        }
        // The first entity serves as the main light, so fill needs a count of at least 1; with 0
        // there would be no ids[0].
        DbObjectId main = ids[0];
        db->SetMainLight(main);
    }

    // Saves the configuration and the entities with the given slice limit.
    void saveCache(int32_t limit)
    {
        // The calls depend on each other: the index must be open before the configuration and the
        // slices are saved, because their names are listed in it, and it appears under its final
        // name only on release. A failed ASSERT here leaves only this helper; the calling test
        // carries on.
        VyDbDatahttp cache;
        cache.SetOperDatabase(db);
        cache.SetSavePath(vyplat::utf8ToWide(folder).c_str());
        ASSERT_EQ(cache.initIndexFile(), Ncad::eOk);
        cache.SetCliceFileMax(limit);
        ASSERT_EQ(cache.SaveConFigFile(), Ncad::eOk);
        ASSERT_EQ(cache.SaveEntity(ids), Ncad::eOk);
        ASSERT_EQ(cache.releaseIndexFile(), Ncad::eOk);
    }

    // Ends with a slash, so a file name can be appended directly.
    std::string folder;
    // Ids in creation order. Tests rely on this to know which slice holds which entity.
    DbObjectIdArray ids;
};

TEST_F(CacheFileTest, ConfigurationHeaderBytes)
{
    fill(1);
    const std::string path = folder + "main.vybx";
    ASSERT_EQ(db->SaveConFigFile(vyplat::utf8ToWide(path).c_str()), Ncad::eOk);
    const ByteVector file = readAll(path);
    // A stored string takes 10 bytes plus 2 for each character: the 23 characters here give 10 +
    // 46 = 56.
    EXPECT_EQ(HandBytes().str(L"RADUDAVERIZU_MAIN VER01").b.size(), 56u);
    // The sizes add up as 56 for the signature, 2 + 2 for the two words, 44 for the 17-character
    // flag string, 6 for three zero words and 2 for the section word: 112 in all.
    const ByteVector head = HandBytes()
                                .str(L"RADUDAVERIZU_MAIN VER01")
                                .i16(1)
                                .i16(1)
                                .str(L"CompressFlags:YES")
                                .zeros16(3)
                                .i16(0) // the tables section word
                                .b;
    ASSERT_EQ(head.size(), 112u);
    ASSERT_GT(file.size(), head.size());
    EXPECT_EQ(ByteVector(file.begin(), file.begin() + 112), head);
    // No entity record: the class name appears nowhere.
    const ByteVector name = HandBytes().str(L"TestEntity").b;
    EXPECT_EQ(std::search(file.begin(), file.end(), name.begin(), name.end()), file.end());
    // The header variables close the file: version 3 without view points,
    // the lights and the id counter.
    EXPECT_EQ(ByteVector(file.end() - 18, file.end()),
              HandBytes().i16(3).i32(ids[0].asIntId()).i32(0).i32(0).i32(imp()->idCounter()).b);
    // Saving leaves the stored database file name alone.
    EXPECT_STREQ(db->originalFileName(), L"");
}

// Only tables, id counter and main light travel in the configuration. The main light comes back as
// an id although the entity it names is not in the file.
TEST_F(CacheFileTest, ConfigurationReadsBackWithoutEntities)
{
    fill(2);
    const std::string path = folder + "main.vybx";
    ASSERT_EQ(db->SaveConFigFile(vyplat::utf8ToWide(path).c_str()), Ncad::eOk);
    const DbSnapshot saved = dbSnapshot(db);

    VyDbDatabase other(true);
    // Gives the target an entity of its own, so that the empty entity list after reading shows a
    // replacement and not a merge.
    other.addWqDbEntity(new TestEntity);
    ASSERT_EQ(other.ReadConFigFile(vyplat::utf8ToWide(path).c_str()), Ncad::eOk);
    const DbSnapshot got = dbSnapshot(&other);
    EXPECT_EQ(got.tables, saved.tables);
    EXPECT_TRUE(got.entities.empty()); // the old content was replaced
    EXPECT_EQ(got.counter, saved.counter);
    EXPECT_EQ(got.mainLight, saved.mainLight);
    EXPECT_TRUE(other.getFileFlags());

    // Not a configuration file, or none at all: 3, nothing changed.
    const DbSnapshot kept = dbSnapshot(&other);
    // A well-formed string with a different signature, so the refusal comes from the signature
    // check and not from a short read.
    writeAll(folder + "other.vybx", HandBytes().str(L"RURORUZOZOZI VIR02").b);
    EXPECT_EQ(other.ReadConFigFile(wide("other.vybx").c_str()), Ncad::eInvalidInput);
    EXPECT_EQ(other.ReadConFigFile(wide("missing.vybx").c_str()), Ncad::eInvalidInput);
    EXPECT_TRUE(dbSnapshot(&other) == kept);
}

// Tries each prefix, from the empty file up to one byte short of the whole. The snapshot after
// each attempt shows that a read failing late, with tables already parsed, still leaves the target
// as it was.
TEST_F(CacheFileTest, EveryTruncatedConfigurationIsRefusedAndTheDatabaseKept)
{
    fill(1);
    const std::string path = folder + "main.vybx";
    ASSERT_EQ(db->SaveConFigFile(vyplat::utf8ToWide(path).c_str()), Ncad::eOk);
    const ByteVector file = readAll(path);

    VyDbDatabase other(true);
    other.addWqDbEntity(new TestEntity);
    const DbSnapshot kept = dbSnapshot(&other);
    for (size_t n = 0; n < file.size(); ++n) {
        SCOPED_TRACE(n);
        writeAll(path, ByteVector(file.begin(), file.begin() + n));
        EXPECT_NE(other.ReadConFigFile(vyplat::utf8ToWide(path).c_str()), Ncad::eOk);
        ASSERT_TRUE(dbSnapshot(&other) == kept);
    }
    // The same target accepts the complete file, so the refusals above were due to the missing
    // bytes alone.
    writeAll(path, file);
    EXPECT_EQ(other.ReadConFigFile(vyplat::utf8ToWide(path).c_str()), Ncad::eOk);
}

TEST_F(CacheFileTest, SlicesAreNamedAndListedInOrder)
{
    fill(3);
    VyDbDatahttp cache;
    cache.SetOperDatabase(db);
    cache.SetSavePath(vyplat::utf8ToWide(folder).c_str());
    ASSERT_EQ(cache.initIndexFile(), Ncad::eOk);
    EXPECT_EQ(std::wstring(cache.indexFileName()), wide("QnHc_Index_.vyb"));
    // Every record is larger than the limit: one slice each.
    cache.SetCliceFileMax(1);
    ASSERT_EQ(cache.SaveConFigFile(), Ncad::eOk);
    EXPECT_EQ(std::wstring(cache.configFileName()), wide("QnHc_MAIN_.vybx"));

    DbObjectIdArray none;
    // An empty list succeeds without using up a save number, so the next save still starts with
    // slice 0.
    EXPECT_EQ(cache.SaveEntity(none), Ncad::eOk);
    EXPECT_EQ(cache.saveNumber(), 0);
    ASSERT_EQ(cache.SaveEntity(ids), Ncad::eOk);
    EXPECT_EQ(cache.saveNumber(), 1);
    EXPECT_EQ(cache.continuationNumber(), 0);
    // A second save starts its own slices; with the default limit the one
    // entity fits in its first slice.
    DbObjectIdArray one;
    one.append(ids[0]);
    cache.SetCliceFileMax(VyDbDatahttp::kDefaultSliceLimit);
    ASSERT_EQ(cache.SaveEntity(one), Ncad::eOk);
    // The index is put in place when released.
    EXPECT_EQ(files().count("QnHc_Index_.vyb"), 0u);
    ASSERT_EQ(cache.releaseIndexFile(), Ncad::eOk);

    // The first save wrote three records under number 0: the first slice is "0", its continuations
    // are "0-0" and "0-1". The second save took number 1 and needed no continuation.
    const std::set<std::string> expected = {"QnHc_Index_.vyb",   "QnHc_MAIN_.vybx",
                                            "QnHc_vyb_0.vybx",   "QnHc_vyb_0-0.vybx",
                                            "QnHc_vyb_0-1.vybx", "QnHc_vyb_1.vybx"};
    EXPECT_EQ(files(), expected);
    // The set above sorts its names and cannot show order. These bytes do: the configuration comes
    // first, then the slices as they were written, which is the order a reader follows.
    EXPECT_EQ(readAll(folder + "QnHc_Index_.vyb"), HandBytes()
                                                       .str(L"RADUDAVERIZU_INDEX VER01")
                                                       .str(L"QnHc_MAIN_.vybx")
                                                       .str(L"QnHc_vyb_0.vybx")
                                                       .str(L"QnHc_vyb_0-0.vybx")
                                                       .str(L"QnHc_vyb_0-1.vybx")
                                                       .str(L"QnHc_vyb_1.vybx")
                                                       .b);
    EXPECT_EQ(HandBytes().str(L"RADUDAVERIZU_INDEX VER01").b.size(), 58u);

    // A slice holds bare records: class name, n, kind 2, compressed body.
    QnDbVybFiler probe;
    // Continuation "0-0" is the second slice of the first save and therefore holds the second
    // entity, ids[1].
    const ByteVector slice = readAll(folder + "QnHc_vyb_0-0.vybx");
    const ByteVector head =
        HandBytes()
            .str(L"TestEntity")
            .i32(probe.GetObjectDataLength(QnDbObject::cast(ids[1].objectPtr())))
            .i16(2)
            .b;
    ASSERT_GT(slice.size(), head.size() + 4);
    EXPECT_EQ(ByteVector(slice.begin(), slice.begin() + head.size()), head);
    // Four bytes after the head give the length of the compressed body, low byte first. The low
    // two are enough for a body under 65536 bytes, as here. The slice must end exactly where that
    // body ends, so nothing follows the single record.
    const size_t m = slice[head.size()] | slice[head.size() + 1] << 8;
    EXPECT_EQ(slice.size(), head.size() + 4 + m);
}

// Saves the same twelve entities with three slice limits and expects an identical database each
// time, however the records are divided among files.
TEST_F(CacheFileTest, IndexFileReadsTheWholeSetThroughReadFile)
{
    fill(12);
    for (int32_t limit : {1, 300, VyDbDatahttp::kDefaultSliceLimit}) {
        SCOPED_TRACE(limit);
        saveCache(limit);
        // Two of the files are the index and the configuration; the rest are slices.
        const size_t slices = files().size() - 2;
        if (limit == 300) {
            // More than one slice but fewer than twelve means that some slice holds several
            // records and the set still continues into another file, a mix that a limit of 1
            // cannot give.
            EXPECT_GT(slices, 1u);
            EXPECT_LT(slices, 12u);
        }
        const DbSnapshot saved = dbSnapshot(db);
        ASSERT_EQ(saved.entities.size(), 12u);

        VyDbDatabase other(true);
        std::vector<std::string> log;
        other.addReactor(new LogDbReactor(&log));
        ASSERT_EQ(other.readFile(wide("QnHc_Index_.vyb").c_str()), Ncad::eOk);
        EXPECT_TRUE(dbSnapshot(&other) == saved);
        // The light is stored as an id in the configuration, so it resolves to an object only if
        // the entity from the slices was registered under its old id.
        EXPECT_TRUE(other.getMainLight().objectPtr() != nullptr);
        for (int k = 0; k < other.ImpDb()->modelEntities().length(); ++k)
            EXPECT_EQ(other.ImpDb()->modelEntities()[k]->database(), &other);
        // One reactor entry for each entity read.
        EXPECT_EQ(log.size(), 12u);
        // Empties the folder, since the slice count of the next round is taken from the number of
        // files.
        for (const std::string& name : files())
            std::remove((folder + name).c_str());
    }
}

TEST_F(CacheFileTest, SlicesReadIntoTheEntityListAndPassOverUnknownClasses)
{
    fill(2);
    saveCache(VyDbDatahttp::kDefaultSliceLimit);
    ByteVector slice = readAll(folder + "QnHc_vyb_0.vybx");
    const ByteVector name = HandBytes().str(L"TestEntity").b;
    auto at = std::search(slice.begin(), slice.end(), name.begin(), name.end());
    ASSERT_EQ(at, slice.begin());
    // The first character follows eight leading bytes of the string, so this turns 'T' into 'X'
    // and leaves all lengths intact. The reader can then still step over the record to the next
    // one.
    at[8] = 'X'; // "XestEntity" is registered by nobody
    writeAll(folder + "QnHc_vyb_0.vybx", slice);

    VyDbDatahttp cache;
    cache.SetOperDatabase(db);
    EXPECT_EQ(cache.ReadEntity(wide("QnHc_vyb_0.vybx").c_str()), Ncad::eOk);
    ASSERT_EQ(cache.entities().length(), 1);
    EXPECT_EQ(cache.entities()[0]->objectId().asIntId(), ids[1].asIntId());
    // Entities that were read but not handed over with relevance() are still the caller's to
    // delete.
    delete cache.entities()[0];
    EXPECT_EQ(cache.ReadEntity(wide("missing.vybx").c_str()), Ncad::eCantOpenFile);
    VyDbDatahttp lone;
    // With no database set, both calls answer a status instead of working on nothing.
    EXPECT_EQ(lone.relevance(), Ncad::eInvalidInput);
    EXPECT_EQ(lone.ReadConFigFile(wide("QnHc_MAIN_.vybx").c_str()), Ncad::eInvalidInput);
}

TEST_F(CacheFileTest, AdoptedEntitiesOwnedByNoBlockRecordGoToModelSpace)
{
    fill(2);
    // As after moving entities between blocks: the first entity's owner id
    // names the layer "0", no block record.
    QnDbEntity* moved = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(moved, ids[0], WqDb::kForRead), Ncad::eOk);
    moved->ImpObject()->ownerId() = layerZero()->objectId();
    moved->close();
    saveCache(VyDbDatahttp::kDefaultSliceLimit);

    VyDbDatabase other(true);
    VyDbDatahttp cache;
    cache.SetOperDatabase(&other);
    // The configuration goes first because it replaces the content of the database; ReadEntity
    // then only collects the entities in the cache, and relevance() hands them to the database.
    ASSERT_EQ(cache.ReadConFigFile(wide("QnHc_MAIN_.vybx").c_str()), Ncad::eOk);
    ASSERT_EQ(cache.ReadEntity(wide("QnHc_vyb_0.vybx").c_str()), Ncad::eOk);
    ASSERT_EQ(cache.entities().length(), 2);
    ASSERT_EQ(cache.relevance(), Ncad::eOk);
    // Both are listed (and owned) by the database now: none is lost or leaked.
    other.ImpDb()->collectEntities();
    ASSERT_EQ(other.ImpDb()->modelEntities().length(), 2);
    // Comparing as a set ignores the order in which the entities were adopted, while a duplicate
    // or a lost id would still show.
    std::set<long> listed;
    for (int i = 0; i < 2; ++i)
        listed.insert(other.ImpDb()->modelEntities()[i]->objectId().asIntId());
    EXPECT_EQ(listed, (std::set<long>{ids[0].asIntId(), ids[1].asIntId()}));
}

TEST_F(CacheFileTest, DamagedOrCraftedSetsAreRefusedAndTheDatabaseKept)
{
    fill(3);
    saveCache(1);
    const std::string index = folder + "QnHc_Index_.vyb";
    const ByteVector goodIndex = readAll(index);
    const ByteVector goodSlice = readAll(folder + "QnHc_vyb_0-0.vybx");
    // A copy of a good slice under a plain name. The cases below list it as "x", so a refusal is
    // due to the rest of the index and not to this slice.
    writeAll(folder + "x", readAll(folder + "QnHc_vyb_0.vybx"));

    VyDbDatabase other(true);
    // An entity of its own makes the snapshot differ from an empty database, so a target wiped by
    // a failed read would be noticed.
    other.addWqDbEntity(new TestEntity);
    const DbSnapshot kept = dbSnapshot(&other);
    struct Case {
        const char* what;
        ByteVector index;
        Ncad::ErrorStatus expected;
    };
    // Builds an index with a valid signature and the given entries, so each case is judged by its
    // entries alone.
    auto indexOf = [](std::initializer_list<const wchar_t*> names) {
        HandBytes h;
        h.str(L"RADUDAVERIZU_INDEX VER01");
        for (const wchar_t* n : names)
            h.str(n);
        return h.b;
    };
    // The statuses tell the stages apart. Names that lead out of the folder give eInvalidInput,
    // not the eCantOpenFile of a plain name with no file behind it, so they are turned down as
    // names.
    const std::vector<Case> cases = {
        {"a parent folder", indexOf({L"QnHc_MAIN_.vybx", L"../x"}), Ncad::eInvalidInput},
        {"an absolute path", indexOf({L"/etc/passwd"}), Ncad::eInvalidInput},
        {"a sub-folder", indexOf({L"sub/x"}), Ncad::eInvalidInput},
        {"a backslash folder", indexOf({L"..\\x"}), Ncad::eInvalidInput},
        {"the parent itself", indexOf({L".."}), Ncad::eInvalidInput},
        {"a missing slice", indexOf({L"QnHc_MAIN_.vybx", L"gone.vybx"}), Ncad::eCantOpenFile},
        {"an entry cut short", ByteVector(goodIndex.begin(), goodIndex.end() - 3),
         Ncad::eStreamTooLarge},
        // Its tables would take the places of the records already read.
        {"the configuration twice", indexOf({L"QnHc_MAIN_.vybx", L"QnHc_MAIN_.vybx", L"x"}),
         Ncad::eAlreadyInDb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(index, c.index);
        EXPECT_EQ(other.readFile(vyplat::utf8ToWide(index).c_str()), c.expected);
        EXPECT_TRUE(dbSnapshot(&other) == kept);
    }
    // A plain name of the folder is read.
    writeAll(index, indexOf({L"QnHc_MAIN_.vybx", L"x"}));
    EXPECT_EQ(other.readFile(vyplat::utf8ToWide(index).c_str()), Ncad::eOk);
    // The single entity is the one from "x"; the entity the target held before has been replaced.
    EXPECT_EQ(dbSnapshot(&other).entities.size(), 1u);

    // A slice cut inside its record refuses the whole set.
    VyDbDatabase third(true);
    const DbSnapshot thirdKept = dbSnapshot(&third);
    writeAll(index, goodIndex);
    // Lengths 1 and 20 end inside the class name, which takes 30 bytes as a string; the last one
    // lacks only the final byte of the body. The configuration and the first slice precede this
    // file in the index, so what was already read from them must be dropped too.
    for (size_t n : {size_t(1), size_t(20), goodSlice.size() - 1}) {
        SCOPED_TRACE(n);
        writeAll(folder + "QnHc_vyb_0-0.vybx",
                 ByteVector(goodSlice.begin(), goodSlice.begin() + n));
        EXPECT_NE(third.readFile(vyplat::utf8ToWide(index).c_str()), Ncad::eOk);
        EXPECT_TRUE(dbSnapshot(&third) == thirdKept);
    }
}

TEST_F(CacheFileTest, FailedSavesAnswerAStatusAndKeepGoodFiles)
{
    fill(1);
    // A folder that does not exist: nothing can be created.
    VyDbDatahttp cache;
    cache.SetOperDatabase(db);
    cache.SetSavePath(vyplat::utf8ToWide(folder + "no/such/").c_str());
    // Each step reports its own failure, and releasing an index that was never created is no
    // error.
    EXPECT_EQ(cache.initIndexFile(), Ncad::eFileWriteFailed);
    EXPECT_EQ(cache.SaveConFigFile(), Ncad::eFileWriteFailed);
    EXPECT_EQ(cache.SaveEntity(ids), Ncad::eFileWriteFailed);
    EXPECT_EQ(cache.saveNumber(), 0); // the first slice failed: no change
    EXPECT_EQ(cache.releaseIndexFile(), Ncad::eOk);

    // A folder too long for the cache is refused, never cut.
    VyDbDatahttp longFolder;
    longFolder.SetOperDatabase(db);
    longFolder.SetSavePath((vyplat::utf8ToWide(folder) + std::wstring(130, L'f') + L"/").c_str());
    EXPECT_EQ(longFolder.initIndexFile(), Ncad::eInvalidInput);
    EXPECT_EQ(longFolder.SaveEntity(ids), Ncad::eInvalidInput);
    EXPECT_EQ(longFolder.initIndexFile(std::wstring(300, L'n').c_str()), Ncad::eInvalidInput);
    // Shows that no shortened path led to a file in the real folder.
    EXPECT_TRUE(files().empty());

    // Without a database nothing is saved.
    VyDbDatahttp lone;
    EXPECT_EQ(lone.SaveConFigFile(), Ncad::eInvalidInput);
    EXPECT_EQ(db->SaveConFigFile(nullptr), Ncad::eInvalidInput);

    // A configuration file that cannot be replaced stays as it was.
    const std::string path = folder + "main.vybx";
    ASSERT_EQ(db->SaveConFigFile(vyplat::utf8ToWide(path).c_str()), Ncad::eOk);
    const ByteVector good = readAll(path);
    // The limit is half of what the file needs, so the save must fail partway through writing. The
    // old file has to survive that with its bytes unchanged.
    EXPECT_EQ(
        underFileSizeLimit(good.size() / 2,
                           [&] { return db->SaveConFigFile(vyplat::utf8ToWide(path).c_str()); }),
        Ncad::eFileWriteFailed);
    EXPECT_EQ(readAll(path), good);
}
