/*
 * Gives each scene test a new database with its own utilities, model and scene root, while the
 * class registry, once initialised, serves the whole run. SetUp registers the entity classes
 * before creating the database and binding the rest to it. The append functions fill that
 * database; handOver() is a separate step.
 */
#include "lumevar_test_support.h"

#include "LumevarClientSets.h"
#include "QnDbFiler.h"
#include "QnDbMemoryFiler.h"
#include "QnDbDictionary.h"
#include "OrvPending.h"
#include "VyDbOpen.h"

VYRX_DEFINE_FULL_MEMBERS(TestMesh, VyDbGouJian, 1u);
VYRX_DEFINE_FULL_MEMBERS(TestShape, VyDbGouJian, 1u);

namespace {
// The run-time registry lives for the whole test program and is torn down
// once at the end, so that leak checking sees only real leaks.
class RegistryEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        // The dictionary may be absent, for instance when no scene test was selected.
        if (vyrxSysRegistry()->at(L"ClassDictionary"))
            vyRxClassUninitialize();
    }
};
// googletest owns the environment once it is added, so nothing here deletes it.
const ::testing::Environment* const gRegistryEnvironment =
    ::testing::AddGlobalTestEnvironment(new RegistryEnvironment());
} // namespace

void LumevarSceneTest::SetUp()
{
    if (!vyrxSysRegistry()->at(L"ClassDictionary"))
        vyRxClassInitialize();
    QnDbFiler::rxInit();
    QnDbFileMemFiler::rxInit();
    vydbRxInitObjectModel();
    VyDbDictionary::rxInit();
    TestMesh::rxInit();
    TestShape::rxInit();
    lumevarClearOwnClientSets();
    // The link is a member of this fixture, so TearDown must restore the previous one before the
    // fixture is destroyed.
    previousLink = vydbSetDocumentLink(&link);
    db = new VyDbDatabase(true);
    dbHostApplicationServices()->setWorkingDatabase(db);
    utils = new QnGsOsgUtils;
    db->setGsUtil(utils);
    model = new QnGsOsgModel;
    db->setGsModel(model);
    root = new osg::Group;
    model->addSceneGraphRoot(root.get());
}

void LumevarSceneTest::TearDown()
{
    // Cleared first, so the host services are not left with a deleted database.
    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    delete db;
    delete model;
    delete utils;
    db = nullptr;
    vydbSetDocumentLink(previousLink);
}

// Does not call handOver() itself.
TestMesh* LumevarSceneTest::appendRectangle(double x, double y, double z, double w, double h,
                                            const VyDbCmColor& colour)
{
    auto* mesh = new TestMesh;
    mesh->setRectangle(x, y, z, w, h);
    mesh->setColor(colour);
    db->addWqDbEntity(mesh);
    return mesh;
}

TestShape* LumevarSceneTest::appendShape(std::function<int(QnGiWorldGeometry*)> draw,
                                         const VyDbCmColor& colour)
{
    auto* shape = new TestShape;
    shape->drawWith = std::move(draw);
    shape->setColor(colour);
    db->addWqDbEntity(shape);
    return shape;
}

void LumevarSceneTest::handOver() { orvtest::handOverPending(db); }
