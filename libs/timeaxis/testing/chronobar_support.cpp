/*
 * Gives each test a fresh working database with a recording document link, and helpers that fill
 * it with entities and a sample action. SetUp and TearDown run around each test, while the class
 * registrations made in SetUp are undone only once, by a global test environment.
 */
#include "chronobar_support.h"

#include "ChronobarModule.h"
#include "DbHostApplicationServices.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"

void ChronobarTest::SetUp()
{
    orvtest::registerClasses();
    chronobar::registerClasses();
    // Installed before the database is created and put back only after it is deleted, so the
    // test's link covers the database's whole life.
    previousLink = vydbSetDocumentLink(&link);
    db = new VyDbDatabase(true);
    dbHostApplicationServices()->setWorkingDatabase(db);
}

void ChronobarTest::TearDown()
{
    // Cleared first so that the host never points at a deleted database.
    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    delete db;
    db = nullptr;
    vydbSetDocumentLink(previousLink);
}

TestEntity* ChronobarTest::addEntity()
{
    auto* e = new TestEntity();
    EXPECT_EQ(db->addWqDbEntity(e), Ncad::eOk);
    return e;
}

DbObjectIdArray ChronobarTest::addEntities(int n)
{
    DbObjectIdArray ids;
    for (int i = 0; i < n; ++i)
        ids.append(addEntity()->objectId());
    return ids;
}

VyFrameData ChronobarTest::stateOf(const TestEntity* e)
{
    VyFrameData d;
    d.entity = e->objectId();
    d.transparency = e->transparency();
    d.wink = e->isWink() != 0;
    d.visible = e->visibility() == WqDb::kVisible;
    return d;
}

void buildDemoAction(VyAction& action, const DbObjectIdArray& ids)
{
    // Positions ascend because each key frame starts just after the previous end: 120 follows 60
    // and covers 61..120.
    const struct {
        int pos;
        bool visible;
        int transparency;
    } keys[] = {{60, true, 10}, {120, true, 70}, {180, false, 10}, {240, true, 10}};
    for (const auto& k : keys) {
        action.InsertCrucial(k.pos);
        action.BindFrameData(k.pos, ids, k.visible, false, k.transparency);
    }
}

namespace {
// The class registry lives for the whole test program and is torn down once
// at the end, so that leak checking sees only real leaks.
class RegistryEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        chronobar::unregisterClasses();
        orvtest::unregisterClasses();
    }
};
// Registered during static initialisation, before the tests run; googletest owns and deletes the
// environment.
const ::testing::Environment* const gRegistryEnvironment =
    ::testing::AddGlobalTestEnvironment(new RegistryEnvironment());
} // namespace
