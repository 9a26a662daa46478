// The shape tools module: loading from a module list, its commands on a
// working database, the octree over the model, the tile search and the light
// editor's values and frames.
#include "DbHostApplicationServices.h"
#include "FormwellUIModule.h"
#include "LightEditController.h"
#include "OrvTesting.h"
#include "PluginTesting.h"
#include "QnDbExtents.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"
#include "VyDbOpen.h"
#include "VyEdCommand.h"
#include "VyOctavel.h"
#include "VyOctreeIndex.h"
#include "VyRxDictionary.h"
#include "VyRxDynamicLinker.h"
#include "VySelectionSets.h"
#include "QnGsClient.h"
#include "VyApDocManager.h"
#include "VyRxClient.h"
#include "VySpLights.h"
#include "VySpModelFiles.h"
#include "VySpSolids.h"
#include "vyplat/Folders.h"
#include "vyplat/Host.h"
#include "vyplat/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <deque>
#include <cmath>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using plugintest::linker;

VyEdCommandStack* commands()
{
    return VyEdCommandStack::cast(vyrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
}

template <class T> std::vector<T*> entitiesOf(const DbObjectIdArray& ids)
{
    std::vector<T*> out;
    for (int i = 0; i < ids.length(); ++i)
        if (T* e = T::cast(ids[i].objectPtr()))
            out.push_back(e);
    return out;
}

DbObjectIdArray modelIds()
{
    DbObjectIdArray ids;
    vyedDbGet(ids);
    return ids;
}

class FormwellUITest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        plugintest::startRegistry();
        ASSERT_TRUE(plugintest::loadModuleList("Formwell.dll\nFormwellUI.dll\n"));
    }

    void SetUp() override
    {
        ASSERT_TRUE(linker()->loadModule(L"FormwellUI.dll", false, true));
        previous = vydbSetDocumentLink(&orvtest::sharedDocument());
        db = new VyDbDatabase(true);
        dbHostApplicationServices()->setWorkingDatabase(db);
    }
    void TearDown() override
    {
        linker()->unloadModule(L"FormwellUI.dll", false);
        EXPECT_EQ(formwellui::moduleRegistry(), nullptr);
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete db;
        vydbSetDocumentLink(previous);
    }

    TestEntity* addBox(const QnGePoint& lo, const QnGePoint& hi)
    {
        auto* e = new TestEntity;
        e->hasBox = true;
        e->box.set(lo, hi);
        EXPECT_EQ(db->addWqDbEntity(e), Ncad::eOk);
        e->close();
        return e;
    }

    VyDbDatabase* db = nullptr;
    VyDbDocumentLink* previous = nullptr;
};

TEST_F(FormwellUITest, ModuleRegistersItsGroupAndServiceAndUnloadsClean)
{
    int count = 0;
    const formwellui::CommandRow* rows = formwellui::commandRows(count);
    ASSERT_EQ(count, 22);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(vyplat::wideToUtf8(rows[i].localName));
        VyEdCommand* byGlobal = commands()->lookupGlobalCmd(rows[i].globalName);
        ASSERT_NE(byGlobal, nullptr);
        EXPECT_EQ(commands()->lookupLocalCmd(rows[i].localName), byGlobal);
    }
    auto* services = VyRxDictionary::cast(vyrxSysRegistry()->at(L"ServiceDictionary"));
    EXPECT_NE(services->at(L"FormwellUI"), nullptr);

    vyedCommand(L"createIndexManager");
    VyOctavel* registry = nullptr;
    db->getOctavel(registry, WqDb::kForRead);
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry, formwellui::moduleRegistry());

    ASSERT_TRUE(linker()->unloadModule(L"FormwellUI.dll", false));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(commands()->lookupGlobalCmd(rows[i].globalName), nullptr);
    EXPECT_EQ(services->at(L"FormwellUI"), nullptr);
    db->getOctavel(registry, WqDb::kForRead);
    EXPECT_EQ(registry, nullptr) << "the registry left with the module";
    EXPECT_EQ(vyedCommand(L"drawshape"), kVyCmdNotFound);
}

TEST_F(FormwellUITest, SampleShapesAndThreeLightsAroundTheModel)
{
    vyedCommand(L"ADDTHREELIGHT");
    EXPECT_EQ(modelIds().length(), 0) << "an empty model gets no lights";

    addBox(QnGePoint(0, 0, 0), QnGePoint(1, 1, 1));
    vyedCommand(L"ADDTHREELIGHT");
    struct Expect {
        DbObjectId id;
        QnGePoint position;
        double ambient;
        double specular;
    } const lights[] = {
        {db->getMainLight(), QnGePoint(0, 0, 2), 0.3, 0.1},
        {db->getBackLight(), QnGePoint(1.0 / 3, 2, 1.5), 0.0, 0.03},
        {db->getSuppLight(), QnGePoint(1, 0, 1.5), 0.0, 0.03},
    };
    for (const Expect& e : lights) {
        auto* light = VySpLight::cast(e.id.objectPtr());
        ASSERT_NE(light, nullptr);
        EXPECT_NEAR(light->GetPosition().x, e.position.x, 1e-12);
        EXPECT_NEAR(light->GetPosition().y, e.position.y, 1e-12);
        EXPECT_NEAR(light->GetPosition().z, e.position.z, 1e-12);
        EXPECT_EQ(light->GetLightType(), VySpLight::kPoint);
        EXPECT_DOUBLE_EQ(light->GetLightAmbint().x, e.ambient);
        EXPECT_DOUBLE_EQ(light->GetLightDiffuse().y, 0.3);
        EXPECT_DOUBLE_EQ(light->GetLightSpe().z, e.specular);
    }
    EXPECT_EQ(VySpLight::cast(db->getMainLight().objectPtr())->color().green(), 255);

    vyedCommand(L"drawshape");
    vyedCommand(L"drawFormwellAll");
    vyedCommand(L"randshapes");
    const DbObjectIdArray ids = modelIds();
    const std::vector<VySpCylinder*> cylinders = entitiesOf<VySpCylinder>(ids);
    ASSERT_EQ(cylinders.size(), 3u);
    EXPECT_DOUBLE_EQ(cylinders[0]->Radius(), 5000);
    EXPECT_DOUBLE_EQ(cylinders[0]->Height(), 2000);
    EXPECT_DOUBLE_EQ(cylinders[0]->GetVyDbShapeMartix().translation().x, 50000);
    EXPECT_EQ(cylinders[1]->colorIndex(), 2);
    const std::vector<VySpBox*> boxes = entitiesOf<VySpBox>(ids);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0]->colorIndex(), 3);
    const std::vector<VySpComboX*> combos = entitiesOf<VySpComboX>(ids);
    ASSERT_EQ(combos.size(), 1u);
    EXPECT_DOUBLE_EQ(combos[0]->Center().x, 600);
    EXPECT_DOUBLE_EQ(combos[0]->LengthZ(), 70);
    EXPECT_EQ(combos[0]->color().red(), 255);
}

TEST_F(FormwellUITest, SelectionHighlightTransparencyAndErasing)
{
    TestEntity* a = addBox(QnGePoint(0, 0, 0), QnGePoint(1, 1, 1));
    TestEntity* b = addBox(QnGePoint(2, 0, 0), QnGePoint(3, 1, 1));
    TestEntity* hidden = addBox(QnGePoint(4, 0, 0), QnGePoint(5, 1, 1));
    hidden->setVisibility(WqDb::kInvisible);
    a->highlight(0);

    vyedCommand(L"purlselect");
    EXPECT_FALSE(a->isHighlight());
    EXPECT_TRUE(b->isHighlight());
    EXPECT_FALSE(hidden->isHighlight()) << "hidden entities keep their state";
    vyedCommand(L"purlselect");
    EXPECT_TRUE(a->isHighlight());
    EXPECT_FALSE(b->isHighlight());

    vyedCommand(L"TransAll");
    EXPECT_EQ(a->transparency(), 0) << "no argument, no change";
    vyedCommand(L"TransAll 60");
    EXPECT_EQ(a->transparency(), 60);
    EXPECT_EQ(b->transparency(), 60);

    // Select all takes every visible entity, drawn or not; unselect all
    // releases them; delete with nothing selected erases nothing.
    vyedCommand(L"_HighlightAll ");
    EXPECT_TRUE(a->isHighlight());
    EXPECT_TRUE(b->isHighlight());
    EXPECT_FALSE(hidden->isHighlight());
    vyedCommand(L"UnHighlightAll");
    DbObjectIdArray selected;
    vyedSSGet(selected);
    EXPECT_EQ(selected.length(), 0);
    vyedCommand(L"deleteselected");
    EXPECT_EQ(modelIds().length(), 3);
    b->highlight(0);
    vyedCommand(L"deleteselected");
    EXPECT_TRUE(b->isErase());
    EXPECT_FALSE(a->isErase());
    vyedCommand(L"earseall");
    EXPECT_EQ(modelIds().length(), 0);
    EXPECT_TRUE(a->isErase());
}

TEST_F(FormwellUITest, OctreeOverTheModelIsFoundByName)
{
    addBox(QnGePoint(0, 0, 0), QnGePoint(10, 10, 10));
    TestEntity* far = addBox(QnGePoint(90, 90, 90), QnGePoint(100, 100, 100));
    vyedCommand(L"drawOctreeBox"); // no registry: built, registered nowhere
    vyedCommand(L"createIndexManager");
    vyedCommand(L"drawOctreeBox");
    vyedCommand(L"drawOctreeBox");
    VyOctavel* registry = formwellui::moduleRegistry();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->count(), 2);
    IndexBase* found = nullptr;
    ASSERT_TRUE(registry->FindIndex(found, L"octreeindextest"));
    auto* index = dynamic_cast<VyOctreeIndex*>(found);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->GetDeep(), 5);
    EXPECT_DOUBLE_EQ(index->GetOctreeRootBox()->maxPoint().x, 100);
    EXPECT_NE(index->FindModel(far), nullptr);
    WqArray<VyNodeData*> out;
    VyNodeData* picked =
        index->IntersectPick(QnGePoint(95, 95, 200), QnGePoint(95, 95, 0), false, out);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->model->entity, far);
    EXPECT_EQ(picked->model->id, far->objectId()) << "the index names its entities by id too";
}

TEST(FormwellUITiles, DataFilesAreFoundFolderByFolderWithTheOsgFallback)
{
    const std::wstring root = vyplat::makeUniqueFolder(L"/tmp/tiles-");
    ASSERT_FALSE(root.empty());
    const std::string r = vyplat::wideToUtf8(root);
    ASSERT_TRUE(vyplat::makeFolderPath(root + L"/A"));
    ASSERT_TRUE(vyplat::makeFolderPath(root + L"/osg/Tile_1"));
    for (const char* f :
         {"/Data.ive", "/A/A.ive", "/A/B.ive", "/A/data.ive", "/osg/Tile_1/Tile_1.osg"})
        std::ofstream(r + f) << "x";

    // A before Data.ive: the folder A is searched before the scan of the root
    // ends at Data.ive; in A the scan ends at A.ive.
    EXPECT_EQ(formwellui::findModelFiles(root, L"Data", L".ive"),
              (std::vector<std::wstring>{root + L"/A/A.ive", root + L"/Data.ive"}));
    EXPECT_TRUE(formwellui::findModelFiles(root + L"/osg", L"Data", L".ive").empty());
    EXPECT_EQ(formwellui::findModelFiles(root + L"/osg", L"Data", L".osg"),
              std::vector<std::wstring>{root + L"/osg/Tile_1/Tile_1.osg"});
    vyplat::removeFolderTree(root);
}

TEST(FormwellUILightFrame, TurnsByVThenHAndMovesToThePosition)
{
    struct Case {
        double v, h;
        QnGePoint local, expected;
    } const cases[] = {
        {0, 0, QnGePoint(1, 2, 3), QnGePoint(11, 22, 33)},
        {90, 0, QnGePoint(0, 1, 0), QnGePoint(10, 20, 31)},
        {0, 90, QnGePoint(1, 0, 0), QnGePoint(10, 21, 30)},
        {90, 90, QnGePoint(0, 1, 0), QnGePoint(10, 20, 31)},
        {90, 90, QnGePoint(0, 0, 1), QnGePoint(11, 20, 30)},
        {30, 45, QnGePoint(0, 1, 0),
         QnGePoint(10 - std::sqrt(0.5) * std::cos(3.14159265358979323846 / 6),
                   20 + std::sqrt(0.5) * std::cos(3.14159265358979323846 / 6), 30.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "V " << c.v << " H " << c.h);
        const QnGeMatrix m = formwellui::lightFrame(10, 20, 30, c.v, c.h);
        QnGePoint p = c.local;
        p.transformBy(m);
        EXPECT_NEAR(p.x, c.expected.x, 1e-12);
        EXPECT_NEAR(p.y, c.expected.y, 1e-12);
        EXPECT_NEAR(p.z, c.expected.z, 1e-12);
        EXPECT_NEAR(m.translation().y, 20, 1e-12);
    }
}

TEST_F(FormwellUITest, LightEditorStepsValuesAndRebuildsEachFrame)
{
    {
        formwellui::LightEditController none;
        none.stepField(formwellui::LightEditController::kMain, formwellui::LightEditController::kX,
                       -1);
        EXPECT_DOUBLE_EQ(none.values(formwellui::LightEditController::kMain).field[0], 100);
    }
    addBox(QnGePoint(0, 0, 0), QnGePoint(1, 1, 1));
    vyedCommand(L"ADDTHREELIGHT");
    using C = formwellui::LightEditController;
    C editor;
    EXPECT_DOUBLE_EQ(editor.values(C::kMain).field[C::kZ], 2);
    auto* main = VySpLight::cast(db->getMainLight().objectPtr());
    auto* supp = VySpLight::cast(db->getSuppLight().objectPtr());
    ASSERT_TRUE(main && supp);

    editor.stepField(C::kMain, C::kX, -1);
    EXPECT_DOUBLE_EQ(main->GetPosition().x, 100);
    editor.stepField(C::kMain, C::kX, 0);
    EXPECT_DOUBLE_EQ(main->GetPosition().x, 100) << "only -1 and +1 step";

    editor.setStep(0.05);
    editor.stepField(C::kSupplementary, C::kDiffuseR, 1);
    editor.stepField(C::kSupplementary, C::kDiffuseR, 1);
    EXPECT_NEAR(supp->GetLightDiffuse().x, 0.2, 1e-12);
    editor.setType(C::kSupplementary, 1);
    EXPECT_EQ(supp->GetLightType(), VySpLight::kSpot);

    // Turning and turning back gives the frame it started from: each frame is
    // built from the values, never stacked on the last one.
    editor.setStep(30);
    const QnGeMatrix before = main->GetVyDbShapeMartix();
    editor.stepField(C::kMain, C::kV, -1);
    editor.stepField(C::kMain, C::kH, -1);
    const QnGeMatrix turned = main->GetVyDbShapeMartix();
    editor.stepField(C::kMain, C::kV, -1);
    editor.stepField(C::kMain, C::kV, 1);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(static_cast<const double*>(main->GetVyDbShapeMartix())[k],
                    static_cast<const double*>(turned)[k], 1e-12);
    editor.stepField(C::kMain, C::kH, 1);
    editor.stepField(C::kMain, C::kV, 1);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(static_cast<const double*>(main->GetVyDbShapeMartix())[k],
                    static_cast<const double*>(before)[k], 1e-12);
    EXPECT_NEAR(main->GetVyDbShapeMartix().translation().x, 100, 1e-12);

    editor.resetMain(0, 0, 1);
    EXPECT_DOUBLE_EQ(main->GetPosition().z, -1);
}

// The program's side of the prompts: answers in turn, then cancels.
class PromptingApp : public CWinApp {
public:
    bool HasDocTemplate() const override { return false; }
    CDocument* OpenDocumentFile(const wchar_t*) override { return nullptr; }
    bool PromptFileName(const VyFileDialogRequest& request, std::wstring& path) override
    {
        filters.push_back(request.filter ? request.filter : L"");
        if (answers.empty())
            return false;
        path = answers.front();
        answers.pop_front();
        return true;
    }
    bool ConfirmOverwrite(const wchar_t*) override { return false; }
    void ReportFailure(const wchar_t* text) override { messages.push_back(text); }
    uintptr_t SetTimer(uint32_t, TimerProc, void*) override { return 0; }
    void KillTimer(uintptr_t) override {}
    std::wstring ModuleFileName() const override { return std::wstring(); }

    std::deque<std::wstring> answers;
    std::vector<std::wstring> filters, messages;
};

TEST_F(FormwellUITest, ModelFilesComeFromTheDialogAndACancelLoadsNothing)
{
    PromptingApp app;
    QnGsClient* client = GetOrCreateVyRxClient()->gsClient();
    ASSERT_NE(client, nullptr);
    VyApDocImpManager* before = client->docManager();
    VyApDocImpManager manager;
    client->setDocManager(&manager);
    manager.setGsAppSystemID(&app);

    vyedCommand(L"HELLO");
    vyedCommand(L"load3ds");
    vyedCommand(L"loaddxf");
    EXPECT_EQ(modelIds().length(), 0) << "cancelled dialogs add nothing";
    ASSERT_EQ(app.filters.size(), 2u);
    EXPECT_EQ(app.filters[0], L"Solution Files (*.3ds)|*.3ds||");

    app.answers = {L"/models/house.3ds", L"/models/plan.dxf"};
    vyedCommand(L"load3ds");
    vyedCommand(L"loaddxf");
    const DbObjectIdArray ids = modelIds();
    const std::vector<VySp3ds*> models = entitiesOf<VySp3ds>(ids);
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0]->model().modelPath, L"/models/house.3ds");
    EXPECT_EQ(models[0]->transparency(), 50);
    const std::vector<VySpDxf*> plans = entitiesOf<VySpDxf>(ids);
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0]->model().modelPath, L"/models/plan.dxf");

    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    vyedCommand(L"load3ds");
    dbHostApplicationServices()->setWorkingDatabase(db);
    EXPECT_EQ(app.messages,
              (std::vector<std::wstring>{L"Hello, Qn Orvandelix 1.0!", L"当前数据库出错!!"}));
    client->setDocManager(before);
}

} // namespace
