// The shape tools module: loading from a module list, its commands on a
// working database, the octree over the model, the tile search and the light
// editor's values and frames.
#include "DbHostApplicationServices.h"
#include "FormwellUIModule.h"
#include "LightEditController.h"
#include "OrvTesting.h"
#include "PluginTesting.h"
#include "QnDbExtents.h"
#include "QnEntityGraphInfo.h"
#include "QnGsNode.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"
#include "VyDbOpen.h"
#include "VyEdCommand.h"
#include "VyOctavel.h"
#include "VyOctreeIndex.h"
#include "VyRxDictionary.h"
#include "VyRxDynamicLinker.h"
#include "VyMulSpTriMesh.h"
#include "VySelectionSets.h"
#include "QnGsClient.h"
#include "VyApDocManager.h"
#include "VyRxClient.h"
#include "VySpLights.h"
#include "VySpModelFiles.h"
#include "VySpSolids.h"
#include "VySpTriMesh.h"
#include "vyplat/Folders.h"
#include "vyplat/Host.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"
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

// Drives the module from outside, mainly by running its commands by name and then looking at the
// database, the registry, the lights or the recorded prompts. A fixture gives each of its tests a
// loaded module and a new working database, and unloads the module again while that database is
// still in place. Prompts are answered by a scripted application installed through the document
// manager, and drawing is played by a node that returns fixed geometry. Two tests need no database
// and call the tile search and the light frame directly.
VyEdCommandStack* commands()
{
    return VyEdCommandStack::cast(vyrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
}

// Keeps the order of the ids and drops the entities that are not a T, so out[0] is the first T in
// the list. Objects are read through objectPtr() without being opened.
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
    // Runs once for the fixture and loads the module from a list, with Formwell.dll named before
    // FormwellUI.dll. Later tests rely on SetUp() to load it again.
    static void SetUpTestSuite()
    {
        plugintest::startRegistry();
        ASSERT_TRUE(plugintest::loadModuleList("Formwell.dll\nFormwellUI.dll\n"));
    }

    void SetUp() override
    {
        // Needed for each test because TearDown() unloads the module.
        ASSERT_TRUE(linker()->loadModule(L"FormwellUI.dll", false, true));
        // The former link is kept so that TearDown() can put it back once the database is gone.
        previous = vydbSetDocumentLink(&orvtest::sharedDocument());
        db = new VyDbDatabase(true);
        dbHostApplicationServices()->setWorkingDatabase(db);
    }
    void TearDown() override
    {
        // The module has to go while db is still the working database, since its release asks that
        // database whether it holds one of the module's registries. Only after that may db be
        // deleted. The result is not checked because a test may already have unloaded the module
        // itself.
        linker()->unloadModule(L"FormwellUI.dll", false);
        EXPECT_EQ(formwellui::moduleRegistry(), nullptr);
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete db;
        vydbSetDocumentLink(previous);
    }

    // Adds an entity with a fixed box, which is what extents and octree work from. The returned
    // pointer is still read by the tests after close(), and must not be used once the database is
    // deleted.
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
    // Equal to the number of handlers declared in ShapeCommands.h; a new command has to raise it.
    ASSERT_EQ(count, 22);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(vyplat::wideToUtf8(rows[i].localName));
        VyEdCommand* byGlobal = commands()->lookupGlobalCmd(rows[i].globalName);
        ASSERT_NE(byGlobal, nullptr);
        // Both names have to lead to the same command object, not merely to two that exist.
        EXPECT_EQ(commands()->lookupLocalCmd(rows[i].localName), byGlobal);
    }
    auto* services = VyRxDictionary::cast(vyrxSysRegistry()->at(L"ServiceDictionary"));
    EXPECT_NE(services->at(L"FormwellUI"), nullptr);

    vyedCommand(L"createIndexManager");
    VyOctavel* registry = nullptr;
    db->getOctavel(registry, WqDb::kForRead);
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry, formwellui::moduleRegistry());

    // Unloading happens here in the middle of the test so that its effects can be seen while db is
    // still alive.
    ASSERT_TRUE(linker()->unloadModule(L"FormwellUI.dll", false));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(commands()->lookupGlobalCmd(rows[i].globalName), nullptr);
    EXPECT_EQ(services->at(L"FormwellUI"), nullptr);
    // The variable still holds the old registry's address, so a null afterwards proves that the
    // call overwrote it with what the database now holds.
    db->getOctavel(registry, WqDb::kForRead);
    EXPECT_EQ(registry, nullptr) << "the registry left with the module";
    EXPECT_EQ(vyedCommand(L"drawshape"), kVyCmdNotFound);
}

TEST_F(FormwellUITest, SampleShapesAndThreeLightsAroundTheModel)
{
    // Run on the empty database first: with no box to stand around, no light may be added.
    vyedCommand(L"ADDTHREELIGHT");
    EXPECT_EQ(modelIds().length(), 0) << "an empty model gets no lights";

    addBox(QnGePoint(0, 0, 0), QnGePoint(1, 1, 1));
    vyedCommand(L"ADDTHREELIGHT");
    // The positions follow from the unit box, whose three sides are 1. The main light's z is 1 + 1
    // = 2; the back light gets x = 1/3, y = 1 + 1 = 2 and z = 1 + 0.5 = 1.5; the supplementary
    // light stands at the corner (1, 0) at the same height of 1.5.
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
        // One component each is enough to tell the lights apart, because every light is given
        // equal values in x, y and z.
        EXPECT_DOUBLE_EQ(light->GetLightAmbint().x, e.ambient);
        EXPECT_DOUBLE_EQ(light->GetLightDiffuse().y, 0.3);
        EXPECT_DOUBLE_EQ(light->GetLightSpe().z, e.specular);
    }
    EXPECT_EQ(VySpLight::cast(db->getMainLight().objectPtr())->color().green(), 255);

    // The order counts: drawshape comes before randshapes, so its cylinder is first in the list
    // and the two random ones follow.
    vyedCommand(L"drawshape");
    vyedCommand(L"drawFormwellAll");
    vyedCommand(L"randshapes");
    const DbObjectIdArray ids = modelIds();
    const std::vector<VySpCylinder*> cylinders = entitiesOf<VySpCylinder>(ids);
    // One cylinder from drawshape and two from randshapes. The sizes of the random ones are not
    // checked, only their colour index.
    ASSERT_EQ(cylinders.size(), 3u);
    EXPECT_DOUBLE_EQ(cylinders[0]->Radius(), 5000);
    EXPECT_DOUBLE_EQ(cylinders[0]->Height(), 2000);
    // The shift is looked for in the placement matrix, as drawShape() leaves the centre at the
    // origin.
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
    // Starts with one entity highlighted, one not and one hidden, so a single run of purlselect
    // shows both directions and the exception.
    a->highlight(0);

    vyedCommand(L"purlselect");
    EXPECT_FALSE(a->isHighlight());
    EXPECT_TRUE(b->isHighlight());
    EXPECT_FALSE(hidden->isHighlight()) << "hidden entities keep their state";
    // A second run swaps the two back, so a has its highlight again when the selection commands
    // start.
    vyedCommand(L"purlselect");
    EXPECT_TRUE(a->isHighlight());
    EXPECT_FALSE(b->isHighlight());

    // Without a number the command's value stays at -1 and the entities are left alone.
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
    // All three are still listed, the hidden one among them, so an empty selection did not turn
    // into erasing everything.
    EXPECT_EQ(modelIds().length(), 3);
    // A highlight set directly on the entity counts as selected, which is how deleteselected finds
    // b and leaves a alone.
    b->highlight(0);
    vyedCommand(L"deleteselected");
    EXPECT_TRUE(b->isErase());
    EXPECT_FALSE(a->isErase());
    // Spelled as the command is registered. It erases the remaining entities, including the hidden
    // one, so the list becomes empty.
    vyedCommand(L"earseall");
    EXPECT_EQ(modelIds().length(), 0);
    EXPECT_TRUE(a->isErase());
}

// Two boxes at opposite ends give a root box from 0 to 100 on each axis, and leave enough room
// between them for a pick to reach only one.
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
    // Three indexes were built but only two are counted, because the first was made before there
    // was a registry. The two share a name and are both kept.
    EXPECT_EQ(registry->count(), 2);
    IndexBase* found = nullptr;
    // Asked for in lower case on purpose: the index was named OctreeIndexTest, and the lookup has
    // to ignore case.
    ASSERT_TRUE(registry->FindIndex(found, L"octreeindextest"));
    auto* index = dynamic_cast<VyOctreeIndex*>(found);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->GetDeep(), 5);
    // The 100 comes from the far corner of the second box, which shows that the extents covered
    // both entities.
    EXPECT_DOUBLE_EQ(index->GetOctreeRootBox()->maxPoint().x, 100);
    EXPECT_NE(index->FindModel(far), nullptr);
    WqArray<VyNodeData*> out;
    // The line runs straight down at x = 95 and y = 95, through the box from 90 to 100 and well
    // clear of the one from 0 to 10.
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
    // The folder osg sorts after Data.ive, so the search from the root stops before reaching it.
    // It serves the two later searches, which start inside it.
    ASSERT_TRUE(vyplat::makeFolderPath(root + L"/osg/Tile_1"));
    for (const char* f :
         {"/Data.ive", "/A/A.ive", "/A/B.ive", "/A/data.ive", "/osg/Tile_1/Tile_1.osg"})
        std::ofstream(r + f) << "x";

    // A before Data.ive: the folder A is searched before the scan of the root
    // ends at Data.ive; in A the scan ends at A.ive.
    EXPECT_EQ(formwellui::findModelFiles(root, L"Data", L".ive"),
              (std::vector<std::wstring>{root + L"/A/A.ive", root + L"/Data.ive"}));
    // These two calls go the way loadIve() does: first .ive, and .osg only after an empty result.
    // Tile_1.osg is found although Data was asked for, because inside Tile_1 the wanted name is
    // the folder's own.
    EXPECT_TRUE(formwellui::findModelFiles(root + L"/osg", L"Data", L".ive").empty());
    EXPECT_EQ(formwellui::findModelFiles(root + L"/osg", L"Data", L".osg"),
              std::vector<std::wstring>{root + L"/osg/Tile_1/Tile_1.osg"});
    vyplat::removeFolderTree(root);
}

// Each case turns a local point and adds the position (10, 20, 30). V turns y towards z and H
// turns x towards y. With both at 90, (0, 1, 0) becomes (0, 0, 1) under V and H leaves it there,
// giving (10, 20, 31); turning by H first would give (9, 20, 30) instead, so this case fixes the
// order.
TEST(FormwellUILightFrame, TurnsByVThenHAndMovesToThePosition)
{
    struct Case {
        double v, h;
        // In the last case V = 30 takes (0, 1, 0) to (0, 0.866, 0.5), and H = 45 then spreads the
        // 0.866 evenly over -x and +y, about 0.612 each, while z stays at 30.5.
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
        // The translation has to be the plain position whatever the angles are, so the turn must
        // not be applied to it.
        EXPECT_NEAR(m.translation().y, 20, 1e-12);
    }
}

TEST_F(FormwellUITest, LightEditorStepsValuesAndRebuildsEachFrame)
{
    {
        // With no lights in the database the editor must still keep its own values. A direction of
        // -1 adds the step, which is 100 at the start, so one step takes x from 0 to 100.
        formwellui::LightEditController none;
        none.stepField(formwellui::LightEditController::kMain, formwellui::LightEditController::kX,
                       -1);
        EXPECT_DOUBLE_EQ(none.values(formwellui::LightEditController::kMain).field[0], 100);
    }
    addBox(QnGePoint(0, 0, 0), QnGePoint(1, 1, 1));
    vyedCommand(L"ADDTHREELIGHT");
    using C = formwellui::LightEditController;
    C editor;
    // The editor takes its starting values from the lights in the database; 2 is the height that
    // ADDTHREELIGHT gave the main light.
    EXPECT_DOUBLE_EQ(editor.values(C::kMain).field[C::kZ], 2);
    auto* main = VySpLight::cast(db->getMainLight().objectPtr());
    auto* supp = VySpLight::cast(db->getSuppLight().objectPtr());
    ASSERT_TRUE(main && supp);

    editor.stepField(C::kMain, C::kX, -1);
    EXPECT_DOUBLE_EQ(main->GetPosition().x, 100);
    // A direction of 0 is ignored, so x stays where the first step put it.
    editor.stepField(C::kMain, C::kX, 0);
    EXPECT_DOUBLE_EQ(main->GetPosition().x, 100) << "only -1 and +1 step";

    editor.setStep(0.05);
    // Direction +1 subtracts: two steps of 0.05 bring the diffuse value from 0.3 down to 0.2.
    editor.stepField(C::kSupplementary, C::kDiffuseR, 1);
    editor.stepField(C::kSupplementary, C::kDiffuseR, 1);
    EXPECT_NEAR(supp->GetLightDiffuse().x, 0.2, 1e-12);
    editor.setType(C::kSupplementary, 1);
    EXPECT_EQ(supp->GetLightType(), VySpLight::kSpot);

    // Turning and turning back gives the frame it started from: each frame is
    // built from the values, never stacked on the last one.
    editor.setStep(30);
    // Taken before any turn. With a step of 30, V and H each go to 30 for the second frame; V then
    // goes on to 60 and returns to 30, which has to give that second frame again.
    const QnGeMatrix before = main->GetVyDbShapeMartix();
    editor.stepField(C::kMain, C::kV, -1);
    editor.stepField(C::kMain, C::kH, -1);
    const QnGeMatrix turned = main->GetVyDbShapeMartix();
    editor.stepField(C::kMain, C::kV, -1);
    editor.stepField(C::kMain, C::kV, 1);
    // All 16 numbers of the matrix are compared, so a wrong turn cannot hide behind a correct
    // position. The tolerance allows for rounding in the sines and cosines.
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(static_cast<const double*>(main->GetVyDbShapeMartix())[k],
                    static_cast<const double*>(turned)[k], 1e-12);
    // Both angles go back to 0, and the frame has to match the one from before the turns.
    editor.stepField(C::kMain, C::kH, 1);
    editor.stepField(C::kMain, C::kV, 1);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(static_cast<const double*>(main->GetVyDbShapeMartix())[k],
                    static_cast<const double*>(before)[k], 1e-12);
    // The x of 100 from the first step survives all the turning.
    EXPECT_NEAR(main->GetVyDbShapeMartix().translation().x, 100, 1e-12);

    editor.resetMain(0, 0, 1);
    // An argument of 1 puts the light at z = -1, with the sign reversed.
    EXPECT_DOUBLE_EQ(main->GetPosition().z, -1);
}

// The program's side of the prompts: answers in turn, then cancels.
class PromptingApp : public CWinApp {
public:
    bool HasDocTemplate() const override { return false; }
    CDocument* OpenDocumentFile(const wchar_t*) override { return nullptr; }
    bool PromptFileName(const VyFileDialogRequest& request, std::wstring& path) override
    {
        // Noted before the answers are looked at, so a cancelled prompt counts too and a test can
        // tell that a file was asked for.
        filters.push_back(request.filter ? request.filter : L"");
        // An empty queue acts as a cancel and leaves the path untouched, so a test queues just as
        // many answers as it wants accepted.
        if (answers.empty())
            return false;
        path = answers.front();
        answers.pop_front();
        return true;
    }
    // Refuses every overwrite, so a command that asks will not replace an existing file.
    bool ConfirmOverwrite(const wchar_t*) override { return false; }
    void ReportFailure(const wchar_t* text) override { messages.push_back(text); }
    uintptr_t SetTimer(uint32_t, TimerProc, void*) override { return 0; }
    void KillTimer(uintptr_t) override {}
    std::wstring ModuleFileName() const override { return std::wstring(); }

    std::deque<std::wstring> answers;
    std::vector<std::wstring> filters, messages;
};

// The prompting program as the application of a document manager of its
// own, for the life of the object.
struct ProgramInstalled {
    // The commands reach their application through the document manager, so the manager gets the
    // scripted one and is then made the client's. The former manager is kept for the destructor.
    ProgramInstalled()
    {
        client = GetOrCreateVyRxClient()->gsClient();
        before = client->docManager();
        client->setDocManager(&manager);
        manager.setGsAppSystemID(&app);
    }
    // The body of a destructor runs before the members are destroyed, so the client lets go of the
    // manager while it still exists.
    ~ProgramInstalled() { client->setDocManager(before); }
    // The client holds the address of this very object's manager. A copy would not be the
    // installed one, yet its destructor would still swap the manager back.
    ProgramInstalled(const ProgramInstalled&) = delete;
    ProgramInstalled& operator=(const ProgramInstalled&) = delete;

    // Declared before the manager, which holds its address: members are destroyed in reverse
    // order, so the manager goes first.
    PromptingApp app;
    VyApDocImpManager manager;
    QnGsClient* client = nullptr;
    VyApDocImpManager* before = nullptr;
};

TEST_F(FormwellUITest, ModelFilesComeFromTheDialogAndACancelLoadsNothing)
{
    ProgramInstalled program;
    PromptingApp& app = program.app;

    // Its text is only checked at the end, together with the error from the last load3ds. It opens
    // no dialog, so the two filters counted below belong to the loaders.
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
    // load3ds sets this itself, and it has to survive the reading of the model's path.
    EXPECT_EQ(models[0]->transparency(), 50);
    const std::vector<VySpDxf*> plans = entitiesOf<VySpDxf>(ids);
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0]->model().modelPath, L"/models/plan.dxf");

    // Without a working database load3ds reports the error and returns before it opens a dialog.
    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    vyedCommand(L"load3ds");
    // Put back at once, so that TearDown() unloads the module with its database in place.
    dbHostApplicationServices()->setWorkingDatabase(db);
    EXPECT_EQ(app.messages,
              (std::vector<std::wstring>{L"Hello, Qn Orvandelix 1.0!", L"当前数据库出错!!"}));
}

// What the graphics side draws in these tests: a node that reads back a
// triangle placed 10 along x and a textured square, writing the square's
// picture into the folder it is given.
struct DrawnModels {
    // Set to false, it makes the read-back fail, as for a model that was not drawn.
    bool drawn = true;
    // One entry per read, noted even when the read then fails, so a test can look for the folder
    // afterwards.
    std::vector<std::wstring> folders;
};

// Shared by all nodes, because the nodes are created inside the redraw command and a test has no
// other way to reach them. It outlives a test, so a test that uses it starts by resetting it.
DrawnModels& drawnModels()
{
    static DrawnModels state;
    return state;
}

class ReadBackNode : public QnGsNode {
public:
    bool bounds(QnDbExtents&) override { return false; }
    void* drawGraphObject() override { return nullptr; }
    int setGeometryChanged(int) override { return 0; }
    int isGeometryChanged() override { return 0; }
    bool applyColorMaterial() override { return false; }
    // Fills the info with two parts laid end to end in shared arrays, which the counts cut apart
    // again: of seven vertices three belong to the triangle and four to the square, and of nine
    // indices three and six.
    bool readGeometryInfo(QnEntityGraphInfo*& out, const wchar_t* folder) override
    {
        const std::wstring prefix = folder ? folder : L"";
        drawnModels().folders.push_back(prefix);
        if (!drawnModels().drawn)
            return false;
        info.init();
        info.Release();
        info.subNumGeo = 2;
        for (const QnGePoint& p :
             {QnGePoint(0, 0, 0), QnGePoint(1, 0, 0), QnGePoint(0, 1, 0), QnGePoint(0, 0, 0),
              QnGePoint(2, 0, 0), QnGePoint(2, 2, 0), QnGePoint(0, 2, 0)}) {
            info.vertices.append(p);
            info.normals.append(QnGePoint(0, 0, 1));
            // Halving maps the square's corners from 0 and 2 to 0 and 1, so its third corner (2,
            // 2) gets the coordinates (1, 1).
            info.textureCoords.append(QnGePoint2d(p.x / 2, p.y / 2));
        }
        info.vertexCounts.append(3);
        info.vertexCounts.append(4);
        // The indices of each part start again at 0: the triangle is 0, 1, 2 and the square, made
        // of two triangles, 0, 1, 2 and 0, 2, 3.
        for (int i : {0, 1, 2, 0, 1, 2, 0, 2, 3})
            info.indices.append(i);
        info.indexCounts.append(3);
        info.indexCounts.append(6);
        QnGeMatrix placed;
        placed.setTranslation(QnGeVector(10, 0, 0));
        info.matrices.append(placed);
        info.matrices.append(QnGeMatrix());
        const std::wstring image = prefix + L"wood.png";
        // The temporary stream is closed at the end of the statement, so the picture is on disk
        // before the caller checks whether the folder is empty.
        std::ofstream(vyplat::wideToUtf8(image)) << "picture";
        // One character more than the text, so that the copy below brings the closing zero along.
        auto* name = new wchar_t[image.size() + 1];
        std::wmemcpy(name, image.c_str(), image.size() + 1);
        // Parts are numbered from 1, so 2 means the square. The triangle has no entry and counts
        // as untextured.
        info.imageNames[2] = name;
        // Points to the node's own member: it is valid only as long as the node, and the caller
        // must not delete it.
        out = &info;
        return true;
    }

    QnEntityGraphInfo info;
};

// The framework's redraw as far as these tests need it: every model entity
// gets its node.
void giveNodes()
{
    DbObjectIdArray ids;
    vyedDbGet(ids);
    for (int i = 0; i < ids.length(); ++i) {
        QnDbEntity* e = nullptr;
        if (vydbOpenQnDbEntity(e, ids[i], WqDb::kForWrite) != Ncad::eOk || !e)
            continue;
        if (!e->gsNode())
            e->setGsNode(new ReadBackNode);
        e->close();
    }
}

TEST_F(FormwellUITest, Load3dsReadsTheDrawnModelBackIntoAMultiMesh)
{
    // The user's data folder of this test, and a redraw that gives nodes.
    struct Setting {
        // The member home has its initializer run before this body, so the folder exists by the
        // time the variable is pointed at it.
        Setting()
        {
            const char* data = std::getenv("XDG_DATA_HOME");
            had = data != nullptr;
            // Copied into a string at once, because the pointer from getenv() may no longer hold
            // the old value after setenv().
            kept = data ? data : "";
            setenv("XDG_DATA_HOME", vyplat::wideToUtf8(home).c_str(), 1);
            // Registered in a group of its own, so that the destructor can take away exactly this
            // command. load3ds runs it by name between appending the model and reading it back.
            commands()->addCommand(L"FORMWELL_TEST", L"TEST_redrawall", L"redrawall", 1, giveNodes);
        }
        // Runs on every way out of the test, including a failed ASSERT, which returns early. The
        // flag tells a variable that was unset from one that was empty, so each is restored as it
        // was.
        ~Setting()
        {
            commands()->removeGroup(L"FORMWELL_TEST");
            if (had)
                setenv("XDG_DATA_HOME", kept.c_str(), 1);
            else
                unsetenv("XDG_DATA_HOME");
            vyplat::removeFolderTree(home);
        }
        const std::wstring home = vyplat::makeUniqueFolder(L"/tmp/formwell-data-");
        std::string kept;
        bool had = false;
    } setting;
    const std::wstring& home = setting.home;
    ASSERT_FALSE(home.empty());
    ProgramInstalled program;
    PromptingApp& app = program.app;
    drawnModels() = DrawnModels();

    // Only the first answer is used by the next load; the second waits for the second load further
    // down.
    app.answers = {L"/models/house.3ds", L"/models/shed.3ds"};
    vyedCommand(L"load3ds");
    DbObjectIdArray ids = modelIds();
    // The model comes first and the mesh read back from it second, in the order they were
    // appended.
    ASSERT_EQ(ids.length(), 2);
    auto* model = VySp3ds::cast(ids[0].objectPtr());
    auto* copy = VyMulSpTriMesh::cast(ids[1].objectPtr());
    ASSERT_TRUE(model && copy);
    EXPECT_EQ(copy->color().red(), model->color().red());
    EXPECT_EQ(copy->color().blue(), model->color().blue());
    ASSERT_EQ(copy->GetSubNum(), 2);
    // The finished mesh counts its parts from 0, while the graph info they came from counts from
    // 1.
    VySpTriMesh* triangle = copy->GetSubMesh(0);
    VySpTriMesh* square = copy->GetSubMesh(1);
    EXPECT_EQ(triangle->GetPoint3dCount(), 3);
    EXPECT_EQ(triangle->GetFaceIndexCount(), 1);
    EXPECT_DOUBLE_EQ(triangle->GetVyDbShapeMartix().translation().x, 10);
    EXPECT_EQ(square->GetPoint3dCount(), 4);
    // Six indices make two triangles.
    EXPECT_EQ(square->GetFaceIndexCount(), 2);
    // Index 2 counts from the square's own first vertex and gives (2, 2, 0). Had the parts not
    // been cut apart, it would be the triangle's (0, 1, 0).
    EXPECT_DOUBLE_EQ(square->PointByIndex(2)->y, 2);
    EXPECT_DOUBLE_EQ(square->GetVyDbShapeMartix().translation().x, 0);
    WqArray<QnGePoint2d> coords;
    square->GetCoords(coords);
    ASSERT_EQ(coords.length(), 4) << "the textured square keeps its texture coordinates";
    EXPECT_DOUBLE_EQ(coords[2].x, 1);
    EXPECT_EQ(triangle->MaterialTextureTableRecordId().isNull(), true)
        << "an untextured part gets no texture";
    // The model was closed again: it opens for write.
    QnDbEntity* reopened = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(reopened, ids[0], WqDb::kForWrite), Ncad::eOk);
    reopened->close();

    // Pictures go into a new folder of the user's own for each model, so a
    // second model's picture of the same name never replaces the first's.
    vyedCommand(L"load3ds");
    ASSERT_EQ(drawnModels().folders.size(), 2u);
    // References into the vector of folders: they must not be used after another load3ds, whose
    // read adds an entry and may move the strings.
    const std::wstring& first = drawnModels().folders[0];
    const std::wstring& second = drawnModels().folders[1];
    // Searching backwards from position 0 can only match at the start, so this tests that the path
    // begins with the data folder.
    EXPECT_EQ(first.rfind(home + L"/", 0), 0u) << vyplat::wideToUtf8(first);
    // The file name is appended directly to this text, so without the final separator the picture
    // would land beside the folder.
    EXPECT_EQ(first.back(), L'/');
    EXPECT_NE(first, second);
    EXPECT_TRUE(vyplat::pathExists(first + L"wood.png"));
    EXPECT_TRUE(vyplat::pathExists(second + L"wood.png"));
    // Two models and two copies.
    EXPECT_EQ(modelIds().length(), 4);

    // Nothing drawn: the model alone, and no empty folder left behind; a
    // cancel loads nothing.
    drawnModels().drawn = false;
    // One answer for two loads: the first gets a path but no geometry, the second is cancelled.
    // The list grows by just the one model, from 4 to 5.
    app.answers = {L"/models/empty.3ds"};
    vyedCommand(L"load3ds");
    vyedCommand(L"load3ds");
    ids = modelIds();
    ASSERT_EQ(ids.length(), 5);
    EXPECT_NE(VySp3ds::cast(ids[4].objectPtr()), nullptr);
    // A third entry shows that a folder was made and offered for the read. Its absence on disk
    // then shows that it was removed again, not that it never existed.
    ASSERT_EQ(drawnModels().folders.size(), 3u);
    EXPECT_FALSE(vyplat::pathExists(drawnModels().folders[2]));
}

TEST_F(FormwellUITest, ViewChecksWithoutAViewAskNothing)
{
    ProgramInstalled program;
    PromptingApp& app = program.app;
    // An answer is ready on purpose: if the command did ask, the prompt would succeed and leave
    // its filter behind, so an empty list really means that nobody was asked.
    app.answers = {L"/tmp/never.jpg"};
    vyedCommand(L"OffScreen");
    vyedCommand(L"CollisionCheck");
    EXPECT_TRUE(app.filters.empty()) << "no view, no file asked for";
    EXPECT_TRUE(app.messages.empty());
}

} // namespace
