// The texture plug-in: loading from a module list, the system texture images,
// the textured entities and the commands that lay out the test scene.
#include "DbHostApplicationServices.h"
#include "OrvTesting.h"
#include "PatinelEntities.h"
#include "PatinelModule.h"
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
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using plugintest::linker;

VyEdCommandStack* commands()
{
    return VyEdCommandStack::cast(vyrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
}

DbObjectIdArray modelIds()
{
    DbObjectIdArray ids;
    vyedDbGet(ids);
    return ids;
}

template <class T> std::vector<T*> entitiesOf(const DbObjectIdArray& ids)
{
    std::vector<T*> out;
    for (int i = 0; i < ids.length(); ++i)
        if (T* e = T::cast(ids[i].objectPtr()))
            out.push_back(e);
    return out;
}

VyDbMaterialTextureTableRecord* materialOf(const QnDbEntity* e)
{
    return VyDbMaterialTextureTableRecord::cast(e->MaterialTextureTableRecordId().objectPtr());
}

std::string fileBytes(const std::wstring& path)
{
    std::ifstream in(vyplat::toFsPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PatinelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        plugintest::startRegistry();
        ASSERT_TRUE(plugintest::loadModuleList("Formwell.dll\nPatinel.dll\n"));
    }

    void SetUp() override
    {
        ASSERT_TRUE(linker()->loadModule(L"Patinel.dll", false, true));
        previous = vydbSetDocumentLink(&orvtest::sharedDocument());
        db = new VyDbDatabase(true);
        dbHostApplicationServices()->setWorkingDatabase(db);
    }
    void TearDown() override
    {
        // The images the commands took are freed with the module, the copies
        // the texture table holds with the database: each once.
        linker()->unloadModule(L"Patinel.dll", false);
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete db;
        vydbSetDocumentLink(previous);
    }

    VyDbDatabase* db = nullptr;
    VyDbDocumentLink* previous = nullptr;
};

TEST_F(PatinelTest, ModuleRegistersClassesGroupAndServiceAndUnloadsClean)
{
    int count = 0;
    const patinel::CommandRow* rows = patinel::commandRows(count);
    ASSERT_EQ(count, 58);
    std::set<std::wstring> globals;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(vyplat::wideToUtf8(rows[i].localName));
        EXPECT_LT(std::wcslen(rows[i].globalName), 32u);
        globals.insert(rows[i].globalName);
        VyEdCommand* byGlobal = commands()->lookupGlobalCmd(rows[i].globalName);
        ASSERT_NE(byGlobal, nullptr);
        EXPECT_EQ(commands()->lookupLocalCmd(rows[i].localName), byGlobal);
    }
    EXPECT_EQ(globals.size(), 58u);
    EXPECT_EQ(commands()->lookupGlobalCmd(L"ZOZAR_cyl_primitiveSize_CT"),
              commands()->lookupLocalCmd(L"cylinder_primitiveSize_CT"));
    EXPECT_EQ(commands()->lookupGlobalCmd(L"ZOZAR_tri_primitiveSize_LC"),
              commands()->lookupLocalCmd(L"triangle_primitiveSize_LC"));
    EXPECT_EQ(commands()->lookupGlobalCmd(L"ZOZAR_cylinder_primitiveSize_CT"), nullptr);
    EXPECT_NE(commands()->lookupGlobalCmd(L"ZOZAR_triangle_holdScale_CB"), nullptr);

    auto* classes = plugintest::registryEntry(L"ClassDictionary");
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

    vyedCommand(L"box_bespread");
    ASSERT_TRUE(linker()->unloadModule(L"Patinel.dll", false));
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
    const std::wstring folder = vyplat::moduleFolder() + L"textures/";
    VyTextureLibrary* library = systemTextureLibraryServices(db)->library();
    std::set<std::string> distinct;
    for (int number : {13, 15, 16, 24, 26, 27}) {
        SCOPED_TRACE(number);
        const std::string bytes = patinel::systemTextureBytes(number);
        EXPECT_EQ(fileBytes(folder + patinel::systemTextureFileName(number)), bytes);
        // A 64 x 64, 24-bit bottom-up BMP whose stated size is its length.
        ASSERT_EQ(bytes.size(), 54u + 64 * 64 * 3);
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        uint32_t size = 0, width = 0, height = 0;
        uint16_t bits = 0;
        std::memcpy(&size, bytes.data() + 2, 4);
        std::memcpy(&width, bytes.data() + 18, 4);
        std::memcpy(&height, bytes.data() + 22, 4);
        std::memcpy(&bits, bytes.data() + 28, 2);
        EXPECT_EQ(size, bytes.size());
        EXPECT_EQ(width, 64u);
        EXPECT_EQ(height, 64u);
        EXPECT_EQ(bits, 24u);
        distinct.insert(bytes);

        DbObjectId id(static_cast<long>(number));
        CPrimitiveTexture* texture = library->Find(id);
        ASSERT_NE(texture, nullptr);
        QnImage* image = texture->GetCompleteImage();
        EXPECT_EQ(vyplat::wideToUtf8(image->GetImagePath()),
                  vyplat::wideToUtf8(folder + patinel::systemTextureFileName(number)));
        delete image;
    }
    EXPECT_EQ(distinct.size(), 6u) << "each number has an image of its own";
    for (long unknown : {0L, 14L, 25L, 28L}) {
        DbObjectId id(unknown);
        EXPECT_EQ(library->Find(id), nullptr) << unknown;
    }
}

TEST_F(PatinelTest, ConstructionMakesANamedMaterialRecord)
{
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
    delete box;

    // Without a working database nothing is made and nothing can be attached.
    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    auto* rect = new CRectTexture;
    EXPECT_TRUE(rect->MaterialTextureTableRecordId().isNull());
    QnImage image;
    rect->AttachTexture(&image, kUseStretch, kLocationLeft, kLocationBottom);
    delete rect;
    dbHostApplicationServices()->setWorkingDatabase(db);
}

TEST_F(PatinelTest, PlacementCommandsSetGeometryAndTextureUnits)
{
    struct Case {
        const wchar_t* command;
        int use, x, y;
        QnGePoint centre;
    };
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
        ASSERT_EQ(record->GetTextureUnitNumber(), 1);
        QnDbTextureUnit* unit = record->getTextureUnit(0);
        EXPECT_EQ(unit->USE_MODE(), c.use);
        EXPECT_EQ(unit->LOCATION_X(), c.x);
        EXPECT_EQ(unit->LOCATION_Y(), c.y);
        EXPECT_EQ(unit->SerialNumber(), 0);
        EXPECT_FALSE(unit->GetTextureTdId().isNull());
    }

    vyedCommand(L"cylinder_holdScale_RC");
    const std::vector<CCylinder*> cylinders = entitiesOf<CCylinder>(modelIds());
    ASSERT_EQ(cylinders.size(), 1u);
    EXPECT_EQ(cylinders[0]->Center().x, 2300);
    EXPECT_EQ(cylinders[0]->Radius(), 100);
    EXPECT_EQ(cylinders[0]->Height(), 200);
    VyDbMaterialTextureTableRecord* record = materialOf(cylinders[0]);
    ASSERT_EQ(record->GetTextureUnitNumber(), 3);
    for (int face = 0; face < 3; ++face) {
        EXPECT_EQ(record->getTextureUnit(face)->SerialNumber(), face);
        EXPECT_EQ(record->getTextureUnit(face)->USE_MODE(), kUseAspectRatio);
        EXPECT_EQ(record->getTextureUnit(face)->LOCATION_X(), kLocationRight);
    }
    EXPECT_EQ(record->getTextureUnit(0)->GetTextureTdId(),
              record->getTextureUnit(1)->GetTextureTdId());
    EXPECT_NE(record->getTextureUnit(0)->GetTextureTdId(),
              record->getTextureUnit(2)->GetTextureTdId())
        << "the end face has the end image";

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
    vyedCommand(L"rect_bespread");
    EXPECT_FALSE(patinel::slotFilled(patinel::kRectSlot));
    vyedCommand(L"rect_holdScale");
    EXPECT_TRUE(patinel::slotFilled(patinel::kRectSlot)) << "other placements keep the image";
    vyedCommand(L"rect_bespread");
    EXPECT_FALSE(patinel::slotFilled(patinel::kRectSlot));

    const std::vector<CRectTexture*> rects = entitiesOf<CRectTexture>(modelIds());
    ASSERT_EQ(rects.size(), 3u);
    for (CRectTexture* rect : rects) {
        VyDbMaterialTextureTableRecord* record = materialOf(rect);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetTextureUnitNumber(), 1) << "each run attaches the image";
    }
    EXPECT_EQ(rects[1]->corner(0).x, 500);
    EXPECT_EQ(rects[1]->corner(1).z, -250);
    EXPECT_EQ(rects[1]->corner(2).x, 700);
    EXPECT_EQ(rects[1]->corner(3).z, -50);
}

TEST_F(PatinelTest, AllTexturedCommandsLayOutAGridWithoutOverlaps)
{
    int count = 0;
    const patinel::CommandRow* rows = patinel::commandRows(count);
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
        positions.insert({p.x, p.y, p.z});
        columns.insert(p.x);
        rowsZ.insert(p.z);
        auto* entity = QnDbEntity::cast(e);
        ASSERT_NE(materialOf(entity), nullptr);
        EXPECT_GE(materialOf(entity)->GetTextureUnitNumber(), 1);
    }
    EXPECT_EQ(positions.size(), 55u);
    EXPECT_EQ(rowsZ.size(), 5u);
    EXPECT_EQ(columns.size(), 22u) << "two column sets of eleven";
}

} // namespace
