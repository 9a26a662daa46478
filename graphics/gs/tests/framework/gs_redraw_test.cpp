// The framework's own redraw ("redrawall") hands a document's pending
// changes to the module's graphics model, which builds the scene under the
// root its view gives it. The view and device here are recording stand-ins
// registered with the module's class factory.
#include <osg/MatrixTransform>

#include "LumevarModule.h"
#include "NodeAppearance.h"
#include "QnGsDevice.h"
#include "QnGsView.h"
#include "VyApDocManager.h"
#include "VyEdCommand.h"
#include "VyFramework.h"
#include "VyRxClass.h"
#include "VySelectionSets.h"
#include "VyDbOpen.h"
#include "lumevar_host_app.h"
#include "lumevar_test_support.h"

namespace {

osg::ref_ptr<osg::Group> gRoot;
// Calls to the device alone are counted; the view's own pause and resume do nothing.
int gPauses = 0, gResumes = 0;

class StandInView : public QnGsView {
public:
    void pauseRendering() override {}
    void resumeRendering() override {}
    void setRenderingEnabled(int) override {}
    void deleteRenderThread() override {}
    void update() override {}
    // This is where the scene gets its root. A null model, or one that is not a QnGsOsgModel,
    // fails the cast and leaves gRoot without a model.
    void setModel(QnGsModel* model) override
    {
        if (auto* osgModel = dynamic_cast<QnGsOsgModel*>(model))
            osgModel->addSceneGraphRoot(gRoot.get());
    }
    void setView(const QnGePoint&, const QnGePoint&, const QnGeVector&, double, double) override {}
    QnGePoint position() const override { return QnGePoint(); }
    QnGePoint target() const override { return QnGePoint(); }
    QnGeVector upVector() const override { return QnGeVector(0, 0, 1); }
    QnGePoint pivotPoint() const override { return QnGePoint(); }
    void setPivotPoint(const QnGePoint&) override {}
    bool saveScreenImage(const std::wstring&) override { return false; }
    void checkCollision() override {}
};

class StandInDevice : public QnGsDevice {
public:
    void update() override {}
    // One view is held at a time, so a second add replaces the first. The pointer is only kept,
    // never deleted here.
    bool add(QnGsView* v) override
    {
        m_view = v;
        return true;
    }
    // Answers true even for a view it does not hold, and then leaves the held one in place.
    bool erase(QnGsView* v) override
    {
        if (m_view == v)
            m_view = nullptr;
        return true;
    }
    QnGsView* view(unsigned) const override { return m_view; }
    void pauseRendering() override { ++gPauses; }
    void resumeRendering() override { ++gResumes; }
    void regenAll() override {}

private:
    QnGsView* m_view = nullptr;
};

QnGsView* makeView() { return new StandInView; }
QnGsDevice* makeDevice(void*) { return new StandInDevice; }

// Gives null for a null node, a node that is no group, an index past the end or a child that is no
// group. Calls can therefore be nested, and one null check at the end covers the whole path.
osg::Group* child(osg::Node* node, unsigned i)
{
    osg::Group* g = node ? node->asGroup() : nullptr;
    return g && g->getNumChildren() > i ? g->getChild(i)->asGroup() : nullptr;
}

} // namespace

class LumevarRedraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        gRoot = new osg::Group;
        LumevarViewMakers makers;
        makers.createView = &makeView;
        makers.createDevice = &makeDevice;
        lumevarSetViewMakers(makers);
        vyInitialize(&app);
        TestMesh::rxInit();
    }
    void TearDown() override
    {
        if (VyRxClass* cls = TestMesh::desc())
            deleteVyRxClass(cls);
        vyUninitialize();
        lumevarSetViewMakers(LumevarViewMakers());
        gRoot = nullptr;
    }

    // Outlives TearDown, so vyUninitialize has run before the application is destroyed.
    LumevarTestApp app;
};

TEST_F(LumevarRedraw, RedrawAllBuildsModifiesAndEmptiesEntityGroups)
{
    ASSERT_EQ(vyedCommand(L"new"), kVyCmdRan);
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    ASSERT_NE(db, nullptr);
    auto* mesh = new TestMesh;
    mesh->setRectangle(500000.25, 3500000.5, 10, 4, 2);
    mesh->setColor(VyDbCmColor(30, 140, 200));
    db->addWqDbEntity(mesh);
    // Making the document may already have paused the device, so counting starts afresh for the
    // redraw alone.
    gPauses = gResumes = 0;
    ASSERT_EQ(vyedCommand(L"redrawall"), kVyCmdRan);
    EXPECT_GE(gPauses, 1);
    // Equal counts mean that each pause was matched and the device is not left paused.
    EXPECT_EQ(gPauses, gResumes);

    ASSERT_EQ(gRoot->getNumChildren(), 1u);
    auto* origin = dynamic_cast<osg::MatrixTransform*>(gRoot->getChild(0));
    ASSERT_NE(origin, nullptr);
    // The origin is in whole units: 500000.25 gives 500000 and 3500000.5 gives 3500001, while the
    // height 10 stays.
    EXPECT_EQ(origin->getMatrix().getTrans(), osg::Vec3d(500000, 3500001, 10));
    osg::Group* block = child(origin, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->getName(), "BlockRd");
    // The entity's group hangs under the second child of the block's first child.
    osg::Group* second = child(child(block, 0), 1);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->getNumChildren(), 1u);
    osg::Group* group = child(second, 0);
    EXPECT_EQ(entityOfNode(group), mesh);
    VyDbCmColor shown;
    ASSERT_TRUE(getNodeColor(group, shown));
    EXPECT_EQ(shown.blue(), 200);

    // Selection goes into the document's own selection set.
    ASSERT_TRUE(selectEntityNode(group, 92, 169, 221, false));
    ASSERT_NE(GetCurrentSelectionSet(), nullptr);
    EXPECT_EQ(GetCurrentSelectionSet()->count(mesh->objectId()), 1u);

    QnDbEntity* opened = nullptr;
    // The entity is opened for writing before it is erased, and closed before the redraw that
    // takes up the change.
    ASSERT_EQ(vydbOpenQnDbEntity(opened, mesh->objectId(), WqDb::kForWrite), Ncad::eOk);
    mesh->erase();
    mesh->close();
    ASSERT_EQ(vyedCommand(L"redrawall"), kVyCmdRan);
    // Erasing empties the group but leaves it in its place under its parent.
    EXPECT_EQ(group->getNumChildren(), 0u);
    EXPECT_TRUE(second->containsNode(group));
}
