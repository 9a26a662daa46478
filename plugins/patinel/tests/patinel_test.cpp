// The texture plug-in: loading from a module list, the system texture images,
// the textured entities and the commands that lay out the test scene.
#include "CGeDataTriMesh.h"
#include "DbHostApplicationServices.h"
#include "OrvTesting.h"
#include "PatinelEntities.h"
#include "PatinelModule.h"
#include "PatinelTestData.h"
#include "patinel_fixture.h"
#include "QnGsClient.h"
#include "VyApDocManager.h"
#include "VyGloPathManger.h"
#include "VyRxClient.h"
#include "VySpCurves.h"
#include "VySpTriMesh.h"
#include "vyplat/Folders.h"
#include "vyplat/Host.h"
#include "PluginTesting.h"
#include "QnDbTextureUnit.h"
#include "QnImage.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"
#include "VyDbOpen.h"
#include "VyDbTextureTable.h"
#include "VyEdCommand.h"
#include "VyRxClass.h"
#include "VyTextureLibrary.h"
#include "vyplat/Module.h"
#include "vyplat/Paths.h"
#include "vyplat/Text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <sys/stat.h>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using plugintest::linker;

// Checks the texture plug-in from the outside. The command tests run commands by name against the
// fixture's fresh database, list the resulting entities with modelIds, filter them by class with
// entitiesOf and follow each to its material record with materialOf. The world file and point file
// tests call the reading functions directly on files in a Scratch folder. PatinelDataTest joins
// the two: it points the test data path at a Scratch folder and lets PromptingApp answer file
// dialogs from a queue, so files and answers must be in place before a command runs.
VyEdCommandStack* commands()
{
    return VyEdCommandStack::cast(vyrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
}

// Several tests depend on the order of this list: a newly added entity is expected at the end,
// after the ids that were there before.
DbObjectIdArray modelIds()
{
    DbObjectIdArray ids;
    vyedDbGet(ids);
    return ids;
}

// Entities of other classes are dropped and the order of ids is kept, so out[1] is the second
// entity of class T to be added. The pointers belong to the database and must not be deleted.
template <class T> std::vector<T*> entitiesOf(const DbObjectIdArray& ids)
{
    std::vector<T*> out;
    for (int i = 0; i < ids.length(); ++i)
        if (T* e = T::cast(ids[i].objectPtr()))
            out.push_back(e);
    return out;
}

// An entity holds only the id of its record, so the record is looked up afresh on each call.
// Callers check for null before they read texture units.
VyDbMaterialTextureTableRecord* materialOf(const QnDbEntity* e)
{
    return VyDbMaterialTextureTableRecord::cast(e->MaterialTextureTableRecordId().objectPtr());
}

// Binary mode keeps line-end bytes as they are, which an exact comparison needs. A file that
// cannot be opened gives an empty string, so the comparison fails instead of the read.
std::string fileBytes(const std::wstring& path)
{
    std::ifstream in(vyplat::toFsPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(PatinelTest, ModuleRegistersClassesGroupAndServiceAndUnloadsClean)
{
    int count = 0;
    const patinel::CommandRow* rows = patinel::commandRows(count);
    // The count is fixed here, so adding or removing a command row means changing it here and in
    // the set size check below. The grid test also picks its rows by index.
    ASSERT_EQ(count, 62);
    std::set<std::wstring> globals;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(vyplat::wideToUtf8(rows[i].localName));
        EXPECT_LT(std::wcslen(rows[i].globalName), 32u);
        // The set drops duplicates, so its final size of 62 proves that no two rows share a global
        // name.
        globals.insert(rows[i].globalName);
        VyEdCommand* byGlobal = commands()->lookupGlobalCmd(rows[i].globalName);
        ASSERT_NE(byGlobal, nullptr);
        EXPECT_EQ(commands()->lookupLocalCmd(rows[i].localName), byGlobal);
    }
    EXPECT_EQ(globals.size(), 62u);
    // Global names are not simply the local name with a prefix. The primitiveSize commands shorten
    // cylinder to cyl and triangle to tri, while the holdScale command for triangles keeps the
    // full word.
    EXPECT_EQ(commands()->lookupGlobalCmd(L"ZOZAR_cyl_primitiveSize_CT"),
              commands()->lookupLocalCmd(L"cylinder_primitiveSize_CT"));
    EXPECT_EQ(commands()->lookupGlobalCmd(L"ZOZAR_tri_primitiveSize_LC"),
              commands()->lookupLocalCmd(L"triangle_primitiveSize_LC"));
    EXPECT_EQ(commands()->lookupGlobalCmd(L"ZOZAR_cylinder_primitiveSize_CT"), nullptr);
    EXPECT_NE(commands()->lookupGlobalCmd(L"ZOZAR_triangle_holdScale_CB"), nullptr);

    auto* classes = plugintest::registryEntry(L"ClassDictionary");
    // Each pair is a class and its direct parent, so putting another class between the two would
    // fail the check too.
    const std::pair<const wchar_t*, const wchar_t*> kinds[] = {{L"CRectTexture", L"QnDbEntity"},
                                                               {L"CBoxTexture", L"VySpBox"},
                                                               {L"CCircleTexture", L"VySpCircle"},
                                                               {L"CCylinder", L"VySpCylinder"},
                                                               {L"CTriangle", L"VySpTriangle"}};
    for (const auto& [name, parent] : kinds) {
        auto* cls = VyRxClass::cast(classes->at(name));
        ASSERT_NE(cls, nullptr) << vyplat::wideToUtf8(name);
        EXPECT_STREQ(cls->parent()->name(), parent);
        int32_t version = 0, maintenance = 0;
        cls->getClassVersion(version, maintenance);
        EXPECT_EQ(version, 29);
        EXPECT_EQ(maintenance, 6);
    }
    auto* services = plugintest::registryEntry(L"ServiceDictionary");
    EXPECT_NE(services->at(L"Patinol"), nullptr);

    // Run only so that the box image slot is filled before the unload; without it the slotFilled
    // check at the end would prove nothing.
    vyedCommand(L"box_bespread");
    ASSERT_TRUE(linker()->unloadModule(L"Patinel.dll", false));
    // Everything looked up at the start is looked up again: classes, commands and service must all
    // be gone. The fixture's TearDown calls unloadModule once more and ignores the result.
    for (const auto& kind : kinds)
        EXPECT_EQ(classes->at(kind.first), nullptr);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(commands()->lookupGlobalCmd(rows[i].globalName), nullptr);
    EXPECT_EQ(services->at(L"Patinol"), nullptr);
    EXPECT_FALSE(patinel::slotFilled(patinel::kBoxSlot));
    EXPECT_EQ(vyedCommand(L"rect_bespread"), kVyCmdNotFound);
}

TEST_F(PatinelTest, GeneratorWritesTheSystemTexturesTheLibraryFinds)
{
    // The test writes no images itself. They must already lie in the textures folder under the
    // module folder, which is the folder the shared library was built from.
    const std::wstring folder = vyplat::moduleFolder() + L"textures/";
    VyTextureLibrary* library = systemTextureLibraryServices(db)->library();
    std::set<std::string> distinct;
    for (int number : {13, 15, 16, 24, 26, 27}) {
        SCOPED_TRACE(number);
        const std::string bytes = patinel::systemTextureBytes(number);
        // Compares the stored file with freshly generated bytes, so a change to the generator
        // fails here until the files are written again.
        EXPECT_EQ(fileBytes(folder + patinel::systemTextureFileName(number)), bytes);
        // A 64 x 64, 24-bit bottom-up BMP whose stated size is its length.
        ASSERT_EQ(bytes.size(), 54u + 64 * 64 * 3);
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        uint32_t size = 0, width = 0, height = 0;
        uint16_t bits = 0;
        // Header fields are copied out with memcpy because their offsets need not suit an
        // integer's alignment. The values come out right on a little-endian host, since the file
        // stores the low byte first.
        std::memcpy(&size, bytes.data() + 2, 4);
        std::memcpy(&width, bytes.data() + 18, 4);
        std::memcpy(&height, bytes.data() + 22, 4);
        std::memcpy(&bits, bytes.data() + 28, 2);
        EXPECT_EQ(size, bytes.size());
        EXPECT_EQ(width, 64u);
        EXPECT_EQ(height, 64u);
        EXPECT_EQ(bits, 24u);
        distinct.insert(bytes);

        // Find takes a DbObjectId by reference and compares its integer value, so the texture
        // number is wrapped in a named id and not passed as a temporary.
        DbObjectId id(static_cast<long>(number));
        CPrimitiveTexture* texture = library->Find(id);
        ASSERT_NE(texture, nullptr);
        QnImage* image = texture->GetCompleteImage();
        EXPECT_EQ(vyplat::wideToUtf8(image->GetImagePath()),
                  vyplat::wideToUtf8(folder + patinel::systemTextureFileName(number)));
        // GetCompleteImage handed over a new image, so the test frees it on every round.
        delete image;
    }
    EXPECT_EQ(distinct.size(), 6u) << "each number has an image of its own";
    // Zero, numbers from the gaps in the list and one just past its end: Find must match exactly
    // and not return the nearest entry.
    for (long unknown : {0L, 14L, 25L, 28L}) {
        DbObjectId id(unknown);
        EXPECT_EQ(library->Find(id), nullptr) << unknown;
    }
}

TEST_F(PatinelTest, ConstructionMakesANamedMaterialRecord)
{
    // The record made by the constructor takes the next id, and its name starts with that id. If
    // the count is 10 beforehand, the name begins with 11_.
    const int before = db->incIdCount();
    auto* box = new CBoxTexture;
    VyDbMaterialTextureTableRecord* record = materialOf(box);
    ASSERT_NE(record, nullptr);
    const wchar_t* name = nullptr;
    record->getName(name);
    EXPECT_EQ(vyplat::wideToUtf8(name),
              std::to_string(before + 1) + "_VyDbMaterialTextureTableRecord");
    EXPECT_EQ(record->GetTextureUnitNumber(), 0);

    // A null image attaches nothing.
    box->AttachTexture(nullptr, kUseImageSize, kLocationLeft, kLocationYCentre);
    EXPECT_EQ(record->GetTextureUnitNumber(), 0);
    EXPECT_EQ(box->colorIndex(), VyDbCmColor::kByLayer) << "an untextured entity keeps its colour";
    // The box was never added to the database, so the test still owns it. Its record is a separate
    // object in the database's texture table.
    delete box;

    // Without a working database nothing is made and nothing can be attached.
    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    auto* rect = new CRectTexture;
    EXPECT_TRUE(rect->MaterialTextureTableRecordId().isNull());
    QnImage image;
    rect->AttachTexture(&image, kUseStretch, kLocationLeft, kLocationBottom);
    delete rect;
    // Put back because TearDown deletes the database while it is still the working one.
    dbHostApplicationServices()->setWorkingDatabase(db);
}

// Counts the records in the material texture table, or returns -1 if the table cannot be opened.
// No real count can equal -1, so a failed open shows up as a mismatch in the caller.
int materialRecordCount(VyDbDatabase* db)
{
    VyDbMaterialTextureTable* table = nullptr;
    if (db->getSymbolTable(table, WqDb::kForRead) != Ncad::eOk || !table)
        return -1;
    VyDbMaterialTextureTableIterator* it = nullptr;
    int count = 0;
    if (table->newIterator(it) == Ncad::eOk && it) {
        for (it->start(); !it->done(); it->step())
            ++count;
        // The iterator belongs to the caller. It is deleted before the table it walks is closed,
        // and the close ends the read access opened above.
        delete it;
    }
    table->close();
    return count;
}

TEST_F(PatinelTest, ReadEntitiesNameTheirStoredRecordAndLeaveNoOrphan)
{
    // One entity with a single image and one with several: each still has exactly one record,
    // hence the expected count of 2.
    vyedCommand(L"rect_holdScale");
    vyedCommand(L"cylinder_bespread");
    const DbObjectIdArray ids = modelIds();
    ASSERT_EQ(ids.length(), 2);
    const int records = materialRecordCount(db);
    ASSERT_EQ(records, 2);
    for (int i = 0; i < ids.length(); ++i) {
        auto* original = QnDbEntity::cast(ids[i].objectPtr());
        // A clone is made by class and read from the original's record, as
        // the database reader does.
        QnDbObject* copy = QnDbObject::cast(original->clone());
        ASSERT_NE(copy, nullptr);
        auto* entity = QnDbEntity::cast(copy);
        EXPECT_EQ(entity->MaterialTextureTableRecordId(), original->MaterialTextureTableRecordId());
        // Constructing an entity makes a record, so cloning makes a third for a moment. Once the
        // copy takes over the original's record id that extra one must be erased, or the count
        // would stay at 3.
        EXPECT_EQ(materialRecordCount(db), records) << "the record made for the copy is gone";
        if (auto* rect = CRectTexture::cast(copy)) {
            // The corners are not part of the record.
            EXPECT_EQ(rect->corner(2).x, 0);
            EXPECT_EQ(rect->corner(2).z, 0);
        }
        // The clone was never added to the database, so it has to be freed here.
        delete copy;
    }
}

TEST_F(PatinelTest, PlacementCommandsSetGeometryAndTextureUnits)
{
    // The use, x and y columns hold the raw integers stored in the texture unit, so a change to
    // the enum values fails here even if the names stay the same.
    struct Case {
        const wchar_t* command;
        int use, x, y;
        QnGePoint centre;
    };
    // The two suffix letters give the horizontal and then the vertical place. LC expects x 0 and y
    // 2, CB expects x 2 and y 0, CT expects x 2 and y 1, so centre is 2 on both axes. The last row
    // uses a global name to show that vyedCommand accepts either form.
    const Case boxes[] = {
        {L"box_primitiveSize_LC", 1, 0, 2, QnGePoint(950, 100, -1150)},
        {L"box_bespread", 0, 2, 2, QnGePoint(100, 100, -1150)},
        {L"box_holdScale_CB", 2, 2, 0, QnGePoint(2800, 100, -1150)},
        {L"ZOZAR_box_primitiveSize_CT", 1, 2, 1, QnGePoint(1450, 100, -1150)},
    };
    for (const Case& c : boxes) {
        SCOPED_TRACE(vyplat::wideToUtf8(c.command));
        const int before = modelIds().length();
        vyedCommand(c.command);
        const DbObjectIdArray ids = modelIds();
        ASSERT_EQ(ids.length(), before + 1);
        // The database is not cleared between rows, so the box just made is the last id and not
        // the first.
        auto* box = CBoxTexture::cast(ids[ids.length() - 1].objectPtr());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Center().x, c.centre.x);
        EXPECT_EQ(box->Center().y, c.centre.y);
        EXPECT_EQ(box->Center().z, c.centre.z);
        EXPECT_EQ(box->LengthX(), 200);
        EXPECT_EQ(box->LengthY(), 200);
        EXPECT_EQ(box->LengthZ(), 200);
        VyDbMaterialTextureTableRecord* record = materialOf(box);
        ASSERT_NE(record, nullptr);
        // One unit covers the whole box, unlike the cylinder below, which has one unit for each of
        // its three faces.
        ASSERT_EQ(record->GetTextureUnitNumber(), 1);
        QnDbTextureUnit* unit = record->getTextureUnit(0);
        EXPECT_EQ(unit->USE_MODE(), c.use);
        EXPECT_EQ(unit->LOCATION_X(), c.x);
        EXPECT_EQ(unit->LOCATION_Y(), c.y);
        EXPECT_EQ(unit->SerialNumber(), 0);
        EXPECT_FALSE(unit->GetTextureTdId().isNull());
        // Drawn modulated by the entity's colour, the image needs white.
        EXPECT_EQ(box->color(), VyDbCmColor(255, 255, 255));
    }

    vyedCommand(L"cylinder_holdScale_RC");
    const std::vector<CCylinder*> cylinders = entitiesOf<CCylinder>(modelIds());
    ASSERT_EQ(cylinders.size(), 1u);
    EXPECT_EQ(cylinders[0]->Center().x, 2300);
    EXPECT_EQ(cylinders[0]->Radius(), 100);
    EXPECT_EQ(cylinders[0]->Height(), 200);
    VyDbMaterialTextureTableRecord* record = materialOf(cylinders[0]);
    ASSERT_EQ(record->GetTextureUnitNumber(), 3);
    // The serial number ties a unit to its face, so it must equal the index, while all three faces
    // share the same use mode and horizontal place.
    for (int face = 0; face < 3; ++face) {
        EXPECT_EQ(record->getTextureUnit(face)->SerialNumber(), face);
        EXPECT_EQ(record->getTextureUnit(face)->USE_MODE(), kUseAspectRatio);
        EXPECT_EQ(record->getTextureUnit(face)->LOCATION_X(), kLocationRight);
    }
    // Faces 0 and 1 share one stored image and face 2 has another, so the id comparison tells a
    // shared texture from a second copy of it.
    EXPECT_EQ(record->getTextureUnit(0)->GetTextureTdId(),
              record->getTextureUnit(1)->GetTextureTdId());
    EXPECT_NE(record->getTextureUnit(0)->GetTextureTdId(),
              record->getTextureUnit(2)->GetTextureTdId())
        << "the end face has the end image";

    // These two commands are checked for geometry only, as they are not among the textured rows
    // that the grid test runs.
    vyedCommand(L"sphere");
    vyedCommand(L"cone");
    const DbObjectIdArray ids = modelIds();
    const std::vector<VySpSphere*> spheres = entitiesOf<VySpSphere>(ids);
    ASSERT_EQ(spheres.size(), 1u);
    EXPECT_EQ(spheres[0]->Center().z, 400);
    EXPECT_EQ(spheres[0]->Radius(), 100);
    const std::vector<VySpCone*> cones = entitiesOf<VySpCone>(ids);
    ASSERT_EQ(cones.size(), 1u);
    EXPECT_EQ(cones[0]->Center().z, 150);
}

TEST_F(PatinelTest, RectangleImageIsFetchedAnewAfterBespread)
{
    // The order of the three runs matters. The first leaves the slot empty, the second has to fill
    // it again, and the third shows that bespread empties a slot filled by another command.
    vyedCommand(L"rect_bespread");
    EXPECT_FALSE(patinel::slotFilled(patinel::kRectSlot));
    vyedCommand(L"rect_holdScale");
    EXPECT_TRUE(patinel::slotFilled(patinel::kRectSlot)) << "other placements keep the image";
    vyedCommand(L"rect_bespread");
    EXPECT_FALSE(patinel::slotFilled(patinel::kRectSlot));

    const std::vector<CRectTexture*> rects = entitiesOf<CRectTexture>(modelIds());
    // All three runs must have produced an entity with an image, including the one that started
    // from an emptied slot.
    ASSERT_EQ(rects.size(), 3u);
    for (CRectTexture* rect : rects) {
        VyDbMaterialTextureTableRecord* record = materialOf(rect);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetTextureUnitNumber(), 1) << "each run attaches the image";
    }
    // Entry 1 is the holdScale rectangle. Its corners span x 500 to 700 and z -250 to -50, a
    // square of 200 by 200.
    EXPECT_EQ(rects[1]->corner(0).x, 500);
    EXPECT_EQ(rects[1]->corner(1).z, -250);
    EXPECT_EQ(rects[1]->corner(2).x, 700);
    EXPECT_EQ(rects[1]->corner(3).z, -50);
}

TEST_F(PatinelTest, AllTexturedCommandsLayOutAGridWithoutOverlaps)
{
    int count = 0;
    const patinel::CommandRow* rows = patinel::commandRows(count);
    // Rows 2 to 56 are the 55 textured commands. The first two rows and the last five are left
    // out, so new rows must not shift this range.
    for (int i = 2; i < 57; ++i)
        vyedCommand(rows[i].localName);
    const DbObjectIdArray ids = modelIds();
    ASSERT_EQ(ids.length(), 55);
    // A position per entity: the first corner or the centre.
    std::set<std::tuple<double, double, double>> positions;
    std::set<double> columns, rowsZ;
    for (int i = 0; i < ids.length(); ++i) {
        QnGePoint p;
        VyRxObject* e = ids[i].objectPtr();
        if (auto* r = CRectTexture::cast(e))
            p = r->corner(0);
        else if (auto* c = CCircleTexture::cast(e))
            p = c->Center();
        else if (auto* t = CTriangle::cast(e))
            p = t->points(0);
        else if (auto* b = CBoxTexture::cast(e))
            p = b->Center();
        else if (auto* y = CCylinder::cast(e))
            p = y->Center();
        else
            ADD_FAILURE() << "an entity of another class";
        // Sets of exact coordinates do the counting: two entities at the same place would collapse
        // into one entry and make the size fall below 55.
        positions.insert({p.x, p.y, p.z});
        columns.insert(p.x);
        rowsZ.insert(p.z);
        auto* entity = QnDbEntity::cast(e);
        ASSERT_NE(materialOf(entity), nullptr);
        EXPECT_GE(materialOf(entity)->GetTextureUnitNumber(), 1);
    }
    EXPECT_EQ(positions.size(), 55u);
    // Five rows of eleven columns make the 55 entities. Since p is a corner for some classes and a
    // centre for others, one column can appear under two x values, which gives 22 and not 11.
    EXPECT_EQ(rowsZ.size(), 5u);
    EXPECT_EQ(columns.size(), 22u) << "two column sets of eleven";
}

// A folder of its own for a test's files, removed with the fixture.
class Scratch {
public:
    // The folder name is unique, so tests running at the same time do not see each other's files.
    Scratch() : m_folder(vyplat::makeUniqueFolder(vyplat::tempFolder() + L"patinel-")) {}
    ~Scratch() { vyplat::removeFolderTree(m_folder); }
    // Writes the text to the path under the folder (made as needed).
    std::wstring write(const std::wstring& relative, const std::string& text) const
    {
        const std::wstring path = m_folder + L"/" + relative;
        // The path contains at least the slash added above, so rfind finds one, and everything
        // before the last slash is the folder to make.
        vyplat::makeFolderPath(path.substr(0, path.rfind(L'/')));
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before its path is returned to the test.
        std::ofstream(vyplat::toFsPath(path), std::ios::binary) << text;
        return path;
    }
    const std::wstring& folder() const { return m_folder; }

private:
    std::wstring m_folder;
};

TEST(PatinelWorldFiles, PlacementFromTheWorldFileValues)
{
    // The first six values are the arguments in call order: pixel sizes a and e, corner c and f,
    // then the image's width and height in pixels. The last four are the expected lower-left
    // corner and size.
    struct Case {
        double a, e, c, f, w, h;
        double x, y, width, height;
    } const cases[] = {
        // Upper-left corner C, F; the image runs east and south from it.
        {0.5, -0.5, 1000, 2000, 200, 100, 1000, 1950, 100, 50},
        // Signs of the pixel sizes do not matter.
        {-0.5, 0.5, 1000, 2000, 200, 100, 1000, 1950, 100, 50},
        // Survey coordinates keep their fraction: 500123.456789 is no single.
        {0.1, -0.1, 500123.456789, 4300456.123456, 6586, 5906, 500123.456789,
         4300456.123456 - 590.6, 658.6, 590.6},
        {0.5, -0.5, 1000, 2000, 0, 0, 1000, 2000, 0, 0},
    };
    for (const Case& c : cases) {
        // First row: the width is 0.5 * 200 = 100, the height is 0.5 * 100 = 50, and y drops from
        // the upper edge at 2000 to 1950. With no pixels the size is 0 and y stays at 2000.
        const patinel::WorldPlacement p = patinel::placeByWorld(c.a, c.e, c.c, c.f, c.w, c.h);
        // x is passed through unchanged and compared exactly. The other three are products or
        // differences, so they get a small tolerance.
        EXPECT_EQ(p.x, c.x);
        EXPECT_NEAR(p.y, c.y, 1e-9);
        EXPECT_NEAR(p.width, c.width, 1e-9);
        EXPECT_NEAR(p.height, c.height, 1e-9);
    }
}

TEST(PatinelWorldFiles, WorldFileNamesAndReading)
{
    // The name is lowered as a whole, folders included, and the extension becomes its first and
    // last letters plus w: jpg gives jgw, tif gives tfw.
    EXPECT_EQ(patinel::worldFileName(L"/D/Maps/A.JPG"), L"/d/maps/a.jgw");
    EXPECT_EQ(patinel::worldFileName(L"/d/scan.tif"), L"/d/scan.tfw");

    Scratch scratch;
    const std::string survey = "0.1\n0\n0\n-0.1\n500123.456789\n4300456.123456\n";
    // Written with carriage returns, while the other world files use plain line feeds, so both
    // line endings are covered.
    scratch.write(L"maps/tile.jgw", "0.5\r\n0\r\n0\r\n-0.5\r\n1000\r\n2000\r\n");
    scratch.write(L"maps/scan.tfw", survey);
    scratch.write(L"Upper/Photo.jgw", survey);
    // Five values where a world file has six; the last coordinate is absent.
    scratch.write(L"maps/short.jgw", "0.5\n0\n0\n-0.5\n1000\n");
    QnImage image;
    struct Case {
        std::wstring image;
        bool placed;
        double x, y, width, height;
    } const cases[] = {
        {scratch.folder() + L"/maps/TILE.JPG", true, 1000, 2000 - 2953, 3293, 2953},
        {scratch.folder() + L"/maps/scan.tif", true, 500123.456789, 4300456.123456 - 590.6, 658.6,
         590.6},
        // A folder with capitals: the world file beside the image.
        {scratch.folder() + L"/Upper/Photo.jpg", true, 500123.456789, 4300456.123456 - 590.6, 658.6,
         590.6},
        {scratch.folder() + L"/maps/short.jpg", false, 0, 0, 0, 0},
        {scratch.folder() + L"/maps/none.jpg", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(vyplat::wideToUtf8(c.image));
        // The 7 is a marker: the call may set x and y but must leave z alone.
        QnGePoint corner(0, 0, 7);
        double width = 0, height = 0;
        // True is expected even for the short and the absent world file, whose rectangle is all
        // zeros. The return value therefore does not tell a caller that a placement was found.
        EXPECT_TRUE(patinel::ReadWorldFileFixedSize(c.image, &image, corner, width, height));
        EXPECT_EQ(corner.x, c.x);
        EXPECT_NEAR(corner.y, c.y, 1e-9);
        EXPECT_EQ(corner.z, 7) << "the height is not touched";
        EXPECT_NEAR(width, c.width, 1e-9);
        EXPECT_NEAR(height, c.height, 1e-9);
    }
    // Distinct starting values show that the refused call, here for a null image, leaves the
    // outputs as they were.
    QnGePoint corner(1, 2, 3);
    double width = 5, height = 6;
    EXPECT_FALSE(patinel::ReadWorldFile(scratch.folder() + L"/maps/tile.jpg", nullptr, corner,
                                        width, height));
    EXPECT_EQ(corner.x, 1);
    EXPECT_EQ(width, 5);
}

TEST(PatinelTinFiles, PointsTrianglesAndSurveyPoints)
{
    Scratch scratch;
    CGeDataTriMesh mesh;
    // The third record starts with a letter, so the valid fourth one is never reached. The call
    // still returns true, because the file could be opened.
    EXPECT_TRUE(patinel::readTinPoints(
        scratch.write(L"p.txt", "1.5\t2.5\t3.5\n4\t5\t6\nx\t1\t2\n7\t8\t9\n"), mesh));
    ASSERT_EQ(mesh.points.length(), 2) << "reading stops at the first bad record";
    EXPECT_EQ(mesh.points[0]->x, 1.5);
    EXPECT_EQ(mesh.points[0]->y, 2.5);
    EXPECT_EQ(mesh.points[0]->z, 3.5);
    // Separated by spaces instead of tabs, and added to the same mesh: the count goes from 2 to 3,
    // so reading appends and does not replace.
    EXPECT_TRUE(patinel::readTinPoints(scratch.write(L"q.txt", "0 0 0\n"), mesh));
    ASSERT_EQ(mesh.points.length(), 3);

    // With three points the valid vertex numbers are 0 to 2. The third line names vertex 3 and
    // ends the list, so the valid fourth line is not taken either.
    EXPECT_TRUE(patinel::readTinTriangles(
        scratch.write(L"t.txt", "0\t1\t2\n2 1 0\n0\t1\t3\n0 1 2\n"), mesh));
    ASSERT_EQ(mesh.indexes.length(), 2) << "a vertex the mesh does not have ends the list";
    EXPECT_EQ(mesh.indexes[1]->a, 2);
    // A negative vertex is refused in the same way, and the two triangles already read are kept.
    EXPECT_TRUE(patinel::readTinTriangles(scratch.write(L"n.txt", "-1 0 1\n"), mesh));
    EXPECT_EQ(mesh.indexes.length(), 2);

    EXPECT_FALSE(patinel::readTinPoints(scratch.folder() + L"/absent.txt", mesh));
    EXPECT_FALSE(patinel::readTinPoints(L"", mesh));
    const std::wstring longPath = scratch.folder() + L"/" + std::wstring(520, L'a');
    EXPECT_FALSE(patinel::readTinPoints(longPath, mesh)) << "paths over 499 characters";
    // None of the three failed calls removed or added a point.
    EXPECT_EQ(mesh.points.length(), 3);

    // Survey points: label, y, x, z; a read-only file is read.
    const std::wstring survey =
        scratch.write(L"s.dat", "7    1.5    2.5    3.5\n8    10    20    30\n9    1.0\n");
    ::chmod(vyplat::toFsPath(survey).c_str(), 0444);
    WqArray<QnGePoint> points;
    EXPECT_TRUE(patinel::readSurveyPoints(survey, points));
    ASSERT_EQ(points.length(), 2);
    // The first number after the label becomes y and the second x, so 1.5 2.5 3.5 is read as the
    // point (2.5, 1.5, 3.5).
    EXPECT_EQ(points[0].x, 2.5);
    EXPECT_EQ(points[0].y, 1.5);
    EXPECT_EQ(points[0].z, 3.5);
    EXPECT_EQ(points[1].x, 20);
}

// The program's side of the prompts: answers in turn, then cancels.
class PromptingApp : public CWinApp {
public:
    bool HasDocTemplate() const override { return false; }
    CDocument* OpenDocumentFile(const wchar_t*) override { return nullptr; }
    // Title and filter are recorded before the queue is checked, so a cancelled prompt leaves a
    // trace too. With no answers left it returns false, which stands for a cancel, and path is not
    // changed.
    bool PromptFileName(const VyFileDialogRequest& request, std::wstring& path) override
    {
        titles.push_back(request.title ? request.title : L"");
        filters.push_back(request.filter ? request.filter : L"");
        if (answers.empty())
            return false;
        path = answers.front();
        answers.pop_front();
        return true;
    }
    bool ConfirmOverwrite(const wchar_t*) override { return false; }
    // Collects the texts the commands report, so a test can compare both the wording and the
    // order.
    void ReportFailure(const wchar_t* text) override { messages.push_back(text); }
    uintptr_t SetTimer(uint32_t, TimerProc, void*) override { return 0; }
    void KillTimer(uintptr_t) override {}
    std::wstring ModuleFileName() const override { return std::wstring(); }

    std::deque<std::wstring> answers;
    std::vector<std::wstring> titles, filters, messages;
};

class PatinelDataTest : public PatinelTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since it loads the module and makes the working database
        // that the commands need.
        PatinelTest::SetUp();
        client = GetOrCreateVyRxClient()->gsClient();
        ASSERT_NE(client, nullptr);
        // The old manager is kept so that TearDown can put it back. The new one lives in the
        // fixture, and the client must not keep a pointer to it after the test.
        beforeManager = client->docManager();
        client->setDocManager(&manager);
        manager.setGsAppSystemID(&app);
        const wchar_t* data = vyGetDataForTestPath();
        // A null path is stored as an empty string, because a wstring cannot be built from a null
        // pointer.
        beforeData = data ? data : L"";
        vySetDataForTestPath(scratch.folder().c_str());
    }
    void TearDown() override
    {
        // The path and the manager are restored before the base TearDown, so the module unloads
        // and the database is deleted with the client in its earlier state. The Scratch folder is
        // removed only later, when the fixture itself is destroyed.
        vySetDataForTestPath(beforeData.c_str());
        client->setDocManager(beforeManager);
        PatinelTest::TearDown();
    }

    PromptingApp app;
    VyApDocImpManager manager;
    QnGsClient* client = nullptr;
    VyApDocImpManager* beforeManager = nullptr;
    std::wstring beforeData;
    Scratch scratch;
};

TEST_F(PatinelDataTest, TriMeshMapTestReadsTheChosenFilesAndGreets)
{
    // The queue is consumed in order, so the points file must come before the triangle file. There
    // are four points, so the third triangle, which names vertex 9, is refused and two faces
    // remain.
    app.answers = {scratch.write(L"p.txt", "0 0 0\n1 0 0\n0 1 0\n1 1 0\n"),
                   scratch.write(L"t.txt", "0 1 2\n1 3 2\n2 3 9\n")};
    vyedCommand(L"TriMeshMapTest");
    vyedCommand(L"HELLO_TextureTest");
    std::vector<VySpTriMesh*> meshes = entitiesOf<VySpTriMesh>(modelIds());
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0]->PointArray().length(), 4);
    EXPECT_EQ(meshes[0]->FaceIndexArray().length(), 2);
    // The titles prove the order of the two prompts. These lists are compared before the next run
    // of the command, which would add to them.
    EXPECT_EQ(app.titles, (std::vector<std::wstring>{L"打开离散点文件", L"打开三角面索引文件"}));
    EXPECT_EQ(app.filters[0], L"txt File(*.txt)");
    EXPECT_EQ(app.messages,
              (std::vector<std::wstring>{L"Test Mesh", L"开始读取三角网离散点！\n",
                                         L"读取离散点数据结束！", L"读取三角网三角面索引",
                                         L"读取索引结束", L"hello world!  by Patinel.dll"}));

    // Cancelled dialogs give an empty mesh.
    vyedCommand(L"TriMeshMapTest");
    meshes = entitiesOf<VySpTriMesh>(modelIds());
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[1]->PointArray().length(), 0);
}

TEST_F(PatinelDataTest, AppendedImageLiesWhereItsWorldFileSays)
{
    // Only the path and the world file next to it matter here, so the content need not be a real
    // image.
    const std::wstring image = scratch.write(L"site/ortho.jpg", "not decoded here");
    scratch.write(L"site/ortho.jgw", "0.5\n0\n0\n-0.5\n512345.25\n3312345.75\n");
    // No answer has been queued yet, so this run is the cancelled one. The second run is the one
    // that adds the image.
    vyedCommand(L"YXTU_Append");
    EXPECT_EQ(modelIds().length(), 0) << "a cancelled dialog adds nothing";
    app.answers = {image};
    vyedCommand(L"YXTU_Append");
    EXPECT_EQ(app.filters.back(), L"图片(*.jpg)|*.jpg|所有文件 (*.*)|*.*||");
    const DbObjectIdArray ids = modelIds();
    const std::vector<CRectTexture*> rects = entitiesOf<CRectTexture>(ids);
    ASSERT_EQ(rects.size(), 1u);
    // Without the graphics module the image has no pixels: the rectangle
    // shrinks to the upper-left corner, kept in full precision.
    for (int i = 0; i < 4; ++i) {
        // Unlike the fixed-size reading, this placement uses the image's own pixel count. With 0
        // pixels the width and height are 0, so all four corners fall on the world file's corner.
        EXPECT_EQ(rects[0]->corner(i).x, 512345.25);
        EXPECT_EQ(rects[0]->corner(i).y, 3312345.75);
    }
    VyDbMaterialTextureTableRecord* record = materialOf(rects[0]);
    ASSERT_EQ(record->GetTextureUnitNumber(), 1);
    EXPECT_EQ(record->getTextureUnit(0)->USE_MODE(), kUseStretch);
    EXPECT_EQ(record->getTextureUnit(0)->LOCATION_X(), kLocationLeft);
    EXPECT_EQ(record->getTextureUnit(0)->LOCATION_Y(), kLocationBottom);
    // A line of two points marks the image. Its second point stands above the upper-left corner at
    // height 3000.
    const std::vector<VySpPolyline*> markers = entitiesOf<VySpPolyline>(ids);
    ASSERT_EQ(markers.size(), 1u);
    ASSERT_EQ(markers[0]->PointArray()->length(), 2);
    EXPECT_EQ(markers[0]->PointByIndex(1)->x, 512345.25);
    EXPECT_EQ(markers[0]->PointByIndex(1)->z, 3000);
    EXPECT_EQ(markers[0]->color().red(), 1);
    EXPECT_EQ(markers[0]->color().blue(), 0);
}

TEST_F(PatinelDataTest, TestDataMeshAndProjectedImages)
{
    // No test data: an empty mesh and no images.
    vyedCommand(L"YXTU_TextureTest");
    ASSERT_EQ(modelIds().length(), 1);
    auto* empty = VySpTriMesh::cast(modelIds()[0].objectPtr());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->isA(), VySpTriMesh::desc()) << "saved and read as its base";

    // Written in reverse order of name, so the order of the points shows that files are sorted.
    // The .txt file holds a valid record but must be ignored, which the point count of 2 confirms.
    scratch.write(L"yxtu/lisandian/b.dat", "2    10    20    30\n");
    scratch.write(L"yxtu/lisandian/a.dat", "1    1.5    2.5    3.5\n");
    scratch.write(L"yxtu/lisandian/notes.txt", "3    7    7    7\n");
    for (int i = 0; i < 9; ++i) {
        const std::wstring name = L"yxtu/yxtu/jpg/img" + std::to_wstring(i);
        scratch.write(name + L".jpg", "image " + std::to_string(i));
        // Image i has its corner at x = 1000 * i, so every image has a place of its own and a
        // mixed-up order would show.
        scratch.write(name + L".jgw", "0.5\n0\n0\n-0.5\n" + std::to_string(1000 * i) + "\n2000\n");
    }
    vyedCommand(L"YXTU_TextureTest");
    const DbObjectIdArray ids = modelIds();
    EXPECT_EQ(entitiesOf<CRectTexture>(ids).size(), 9u);
    EXPECT_EQ(entitiesOf<VySpPolyline>(ids).size(), 9u);
    // The mesh comes last, after the rectangles and lines. Its class record names only the base
    // class, so the static_cast relies on this command having made a CDrawTriMesh.
    auto* mesh = static_cast<CDrawTriMesh*>(VySpTriMesh::cast(ids[ids.length() - 1].objectPtr()));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->points().length(), 2);
    // The first point comes from a.dat, where 1.5 is y and 2.5 is x; the second comes from b.dat.
    EXPECT_EQ(mesh->points()[0].x, 2.5) << "files by name, y before x";
    EXPECT_EQ(mesh->points()[1].z, 30);
    VyDbMaterialTextureTableRecord* record = materialOf(mesh);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->GetTextureUnitNumber(), 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        QnDbTextureUnit* unit = record->getTextureUnit(i);
        EXPECT_TRUE(unit->ProjectionTexture());
        // Units 0 to 7 carry their own index and the ninth, index 8, goes back to 0.
        EXPECT_EQ(unit->State_nId(), i <= 7 ? i : 0);
        EXPECT_EQ(unit->ProjectionBasePoint().x, 1000.0 * i);
        // The base point is the lower-left corner: the upper edge at 2000 less a height of 0.5 *
        // 5906 = 2953.
        EXPECT_EQ(unit->ProjectionBasePoint().y, 2000 - 2953);
        EXPECT_EQ(unit->ProjectionRealTexWith(), 3293);
        EXPECT_EQ(unit->ProjectionRealTexHeight(), 2953);
    }

    vyedCommand(L"YXTU_Data_Image");
    const DbObjectIdArray after = modelIds();
    // This run adds nine rectangles, nine lines and one mesh, 19 in all. The first new entity sits
    // at index ids.length(), and here that is the mesh.
    ASSERT_EQ(after.length(), ids.length() + 19);
    auto* plain = VySpTriMesh::cast(after[ids.length()].objectPtr());
    ASSERT_NE(plain, nullptr) << "the mesh comes first";
    // The record itself exists, since the constructor makes it, but it has no texture units.
    EXPECT_EQ(materialOf(plain)->GetTextureUnitNumber(), 0) << "no images projected";
}

} // namespace
