// Drawing interfaces and traits: what the traits keep, what they pass on to
// the geometry object, and the class registrations.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "QnDbDictionary.h"
#include "QnGeMatrix.h"
#include "QnGePoint.h"
#include "QnGiTraits.h"
#include "QnGiWorldDraw.h"
#include "QnGiWorldGeometry.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "orv_fake_draw.h"
#include "orv_support.h"

namespace {

// Registers the drawing classes once the base fixture is set up. The tests rely on this wherever
// they call cast() or look a class up by name in the class dictionary.
class TraitsTest : public OrvDbTest {
protected:
    void SetUp() override
    {
        OrvDbTest::SetUp();
        // Parents are registered before the classes derived from them: common draw before world
        // draw, geometry before world geometry, and sub-entity traits before drawable traits
        // before non-entity traits. Keep that order when adding a class.
        QnGiCommonDraw::rxInit();
        QnGiWorldDraw::rxInit();
        QnGiGeometry::rxInit();
        QnGiWorldGeometry::rxInit();
        QnGiSubEntityTraits::rxInit();
        QnGiDrawableTraits::rxInit();
        QnGiNonEntityTraits::rxInit();
    }
};

TEST_F(TraitsTest, NewNonEntityTraitsHoldNothing)
{
    QnGiNonEntityTraits t;
    int number = 7, count = 7;
    // A non-null start value, never dereferenced. Like the two sevens above, it makes sure the
    // getter really writes its outputs: had it left them alone, the checks for zero and null would
    // fail.
    QnDbEntity* parent = reinterpret_cast<QnDbEntity*>(&t);
    t.getGeomNumAndparentEntity(number, parent, count);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(parent, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(t.ApplyColorAndTrans());
    EXPECT_TRUE(t.materialId().isNull());
    EXPECT_TRUE(t.curEntityId().isNull());
    EXPECT_TRUE(t.ParentEntityId().isNull());
    EXPECT_EQ(t.geometry(), nullptr);
}

TEST_F(TraitsTest, SubGeometryNumberParentAndCountAreKept)
{
    TestEntity* parent = addEntity();
    TestEntity* child = addEntity();
    QnGiNonEntityTraits t;
    t.setupForEntity(child);
    t.setGeomNumAndparentEntity(2, parent, 5);
    int number = 0, count = 0;
    QnDbEntity* p = nullptr;
    t.getGeomNumAndparentEntity(number, p, count);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(p, parent);
    EXPECT_EQ(count, 5);
    // No parent id was ever passed in. It follows from the parent pointer given to
    // setGeomNumAndparentEntity, while the current id below follows from the entity given to
    // setupForEntity.
    EXPECT_EQ(t.ParentEntityId(), parent->objectId());
    EXPECT_EQ(t.ParentEntityId().asIntId(), parent->objectId().asIntId());
    EXPECT_EQ(t.curEntityId().asIntId(), child->objectId().asIntId());
    t.ApplyColorAndTrans(true);
    EXPECT_TRUE(t.ApplyColorAndTrans());
    // Resetting with a null parent must clear the derived id as well, so an id cached from the
    // earlier parent would be caught here.
    t.setGeomNumAndparentEntity(0, nullptr, 0);
    t.getGeomNumAndparentEntity(number, p, count);
    EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(t.ParentEntityId().isNull());
}

TEST_F(TraitsTest, SetMaterialStoresTheIdAndAppliesItThroughTheGeometry)
{
    TestEntity* parent = addEntity();
    TestEntity* child = addEntity();
    QnGiNonEntityTraits t;
    // Without a geometry object the id is still stored.
    t.setMaterial(DbObjectId(41));
    EXPECT_EQ(t.materialId().asIntId(), 41);

    FakeWorldGeometry geo;
    t.setLumevarGeometry(&geo);
    // Both the entity and the parent have to be set before setMaterial, because they are what the
    // traits hand to the geometry along with the material.
    t.setupForEntity(child);
    t.setGeomNumAndparentEntity(1, parent, 3);
    QnGiSubEntityTraits* base = &t; // reached as the draw does
    base->setMaterial(DbObjectId(42));
    EXPECT_EQ(t.materialId().asIntId(), 42);
    // Exactly one call: attaching the geometry does not replay id 41, which was stored while there
    // was none.
    EXPECT_EQ(geo.materialCalls, 1);
    EXPECT_EQ(geo.lastEntity, child);
    EXPECT_EQ(geo.lastParent, parent);
    // The stored id is a copy: changing the caller's id changes nothing.
    DbObjectId id(43);
    t.setMaterial(id);
    id.setFromIntId(44);
    EXPECT_EQ(t.materialId().asIntId(), 43);
}

TEST_F(TraitsTest, SettersOtherThanMaterialKeepNothing)
{
    QnGiNonEntityTraits t;
    QnGiSubEntityTraits plain;
    QnGiDrawableTraits drawable;
    // The three kinds of traits run through one base pointer type. The casts are needed because
    // the elements of a braced list in a range-for must all have the same type, and &plain already
    // has it.
    for (QnGiSubEntityTraits* s : {static_cast<QnGiSubEntityTraits*>(&t), &plain,
                                   static_cast<QnGiSubEntityTraits*>(&drawable)}) {
        s->setColor(5);
        s->setLayer(DbObjectId(3));
        s->setLineType(DbObjectId(4));
        s->setLineTypeScale(2.5);
        s->setThickness(1.5);
        s->setVisualStyle(DbObjectId(6));
        s->setSectionable(true);
        s->setSelectionGeom(true);
        // Each getter must still give its default although a different value was just set, for
        // example colour 0 after setColor(5).
        EXPECT_EQ(s->color(), 0);
        EXPECT_TRUE(s->layerId().isNull());
        EXPECT_TRUE(s->lineTypeId().isNull());
        EXPECT_EQ(s->lineTypeScale(), 0.0);
        EXPECT_EQ(s->thickness(), 0.0);
        EXPECT_TRUE(s->visualStyle().isNull());
        EXPECT_FALSE(s->sectionable());
        EXPECT_FALSE(s->selectionGeom());
        // The loop sets no shadow flags, so this checks the default alone.
        EXPECT_EQ(s->shadowFlags(), QnGiSubEntityTraits::kShadowsCastAndReceive);
    }
    plain.setMaterial(DbObjectId(9));
    EXPECT_TRUE(plain.materialId().isNull()); // only the non-entity traits keep it
    // Nothing can be read back here; the test only requires that the call returns.
    drawable.addLight(DbObjectId(1));
}

TEST_F(TraitsTest, CopyingCopiesEveryField)
{
    TestEntity* parent = addEntity();
    TestEntity* child = addEntity();
    FakeWorldGeometry geo;
    QnGiNonEntityTraits t;
    // Set before the geometry is attached, so this id is stored without being passed on.
    t.setMaterial(DbObjectId(8));
    t.setLumevarGeometry(&geo);
    t.setupForEntity(child);
    t.ApplyColorAndTrans(true);
    t.setGeomNumAndparentEntity(3, parent, 4);
    QnGiNonEntityTraits copy(t);
    EXPECT_EQ(copy.materialId().asIntId(), 8);
    // Pointers are copied as they are: the copy refers to the same geometry and the same entities,
    // and duplicates none of them.
    EXPECT_EQ(copy.geometry(), &geo);
    EXPECT_EQ(copy.currentEntity(), child);
    EXPECT_TRUE(copy.ApplyColorAndTrans());
    int n = 0, c = 0;
    QnDbEntity* p = nullptr;
    copy.getGeomNumAndparentEntity(n, p, c);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(p, parent);
    EXPECT_EQ(c, 4);
    // The material id is held by value.
    t.setMaterial(DbObjectId(9));
    EXPECT_EQ(copy.materialId().asIntId(), 8);
}

TEST_F(TraitsTest, DrawContextHandsOutItsGeometryAndTraits)
{
    FakeWorldGeometry geo;
    QnGiNonEntityTraits traits;
    FakeWorldDraw draw;
    draw.geo = &geo;
    draw.traits = &traits;
    QnGiWorldDraw* w = &draw;
    EXPECT_EQ(w->worldGeometry(), &geo);
    EXPECT_EQ(QnGiNonEntityTraits::cast(w->subEntityTraits()), &traits);
    QnGiSubEntityTraits plain;
    draw.traits = &plain;
    // Here the object's run-time class is an ancestor of the requested one, so the cast yields
    // null. Code that needs the non-entity traits has to allow for that.
    EXPECT_EQ(QnGiNonEntityTraits::cast(w->subEntityTraits()), nullptr);
}

// The operations the framework and the entity classes call on the graphics
// module's geometry keep the argument types the module implements: a label
// passes its ANSI texts, its auto-scale flag and single-precision scales;
// the geometry hand-over takes any run-time object.
static_assert(std::is_same<decltype(&QnGiGeometry::autoTransformText),
                           int (QnGiGeometry::*)(const QnGePoint&, const char*, VyDbCmColor, double,
                                                 int, bool, const char*, float, float)>::value,
              "autoTransformText");
// The whole member pointer type is compared, so a changed return type, an added const or a
// narrower parameter such as an entity pointer stops the build, even where existing calls would
// still compile through conversions.
static_assert(std::is_same<decltype(&QnGiGeometry::storeOperationGeometry),
                           int (QnGiGeometry::*)(VyRxObject*)>::value,
              "storeOperationGeometry");
static_assert(std::is_same<decltype(&QnGiGeometry::storeOperationGeometryMap),
                           int (QnGiGeometry::*)(VyRxObject*)>::value,
              "storeOperationGeometryMap");
static_assert(std::is_same<decltype(&QnGiGeometry::useGeometryPool),
                           int (QnGiGeometry::*)(const std::string&, int32_t)>::value,
              "useGeometryPool");
static_assert(std::is_same<decltype(&QnGiGeometry::blockReference),
                           int (QnGiGeometry::*)(const QnGeMatrix&, const QnGePoint&,
                                                 const DbObjectId&)>::value,
              "blockReference");

TEST_F(TraitsTest, LabelAndGeometryHandOverReachTheGeometryAsGiven)
{
    FakeWorldGeometry geo;
    FakeWorldDraw draw;
    draw.geo = &geo;
    QnGiWorldDraw* w = &draw;

    // A label as an entity holds it: GBK bytes for the text, doubles for the
    // two scales (0.1 is not exact in single precision: the geometry gets
    // the float nearest to it).
    const char label[] = "\xD6\xD0 K1+200";
    // Held as doubles and narrowed explicitly in the call. The check further down therefore
    // compares with 0.1f: the narrowed value widened back to double no longer equals 0.1.
    double minScale = 0.1, maxScale = 40.0;
    EXPECT_EQ(w->worldGeometry()->autoTransformText(
                  QnGePoint(1.5, -2.0, 1e6), label, VyDbCmColor(255, 0, 0), 2.0, 5, true,
                  "simhei.ttf", static_cast<float>(minScale), static_cast<float>(maxScale)),
              1);
    EXPECT_EQ(geo.label.x, 1.5);
    EXPECT_EQ(geo.label.y, -2.0);
    EXPECT_EQ(geo.label.z, 1e6);
    EXPECT_EQ(geo.label.text, std::string("\xD6\xD0 K1+200"));
    EXPECT_EQ(geo.label.red, 255);
    EXPECT_EQ(geo.label.green, 0);
    EXPECT_EQ(geo.label.blue, 0);
    EXPECT_EQ(geo.label.size, 2.0);
    EXPECT_EQ(geo.label.alignment, 5);
    EXPECT_TRUE(geo.label.autoScale);
    EXPECT_EQ(geo.label.font, "simhei.ttf");
    EXPECT_EQ(geo.label.minScale, 0.1f);
    EXPECT_EQ(geo.label.maxScale, 40.0f);

    // Any run-time object may be handed over; the geometry decides what it
    // takes.
    TestEntity* entity = addEntity();
    VyDbDictionary notAnEntity;
    w->worldGeometry()->storeOperationGeometry(entity);
    w->worldGeometry()->storeOperationGeometry(&notAnEntity);
    w->worldGeometry()->storeOperationGeometryMap(entity);
    ASSERT_EQ(geo.stored.size(), 2u);
    // Cast to the base because the list holds base pointers; the same address arriving shows that
    // the object itself was handed over, not a copy.
    EXPECT_EQ(geo.stored[0], static_cast<VyRxObject*>(entity));
    EXPECT_EQ(geo.stored[1], static_cast<VyRxObject*>(&notAnEntity));
    // The map hand-over has its own list. The entity was passed to both operations, yet each list
    // holds only what came through its own call.
    ASSERT_EQ(geo.storedMap.size(), 1u);
    EXPECT_EQ(geo.storedMap[0], static_cast<VyRxObject*>(entity));
}

TEST_F(TraitsTest, Registration)
{
    // One row for each registered class. The creatable column says whether an object can be made
    // from the class name alone, which holds for the three traits classes and not for the draw and
    // geometry classes.
    struct Case {
        const wchar_t* name;
        const wchar_t* parent;
        int32_t version;
        uint32_t flags;
        bool creatable;
    } cases[] = {
        {L"QnGiCommonDraw", L"VyRxObject", 0, 0u, false},
        {L"QnGiWorldDraw", L"QnGiCommonDraw", 0, 0u, false},
        {L"QnGiGeometry", L"VyRxObject", 0, 0u, false},
        {L"QnGiWorldGeometry", L"QnGiGeometry", 0, 0u, false},
        {L"QnGiSubEntityTraits", L"VyRxObject", 29, 3071u, true},
        {L"QnGiDrawableTraits", L"QnGiSubEntityTraits", 29, 3071u, true},
        {L"QnGiNonEntityTraits", L"QnGiDrawableTraits", 29, 3071u, true},
    };
    VyRxDictionary* classes = VyRxDictionary::cast(vyrxSysRegistry()->at(L"ClassDictionary"));
    ASSERT_NE(classes, nullptr);
    for (const Case& c : cases) {
        VyRxClass* cls = VyRxClass::cast(classes->at(c.name));
        ASSERT_NE(cls, nullptr) << c.name;
        EXPECT_STREQ(cls->parent()->name(), c.parent);
        // Starts at -1 so that an expected version of 0 proves the call wrote it.
        int32_t version = -1, maint = -1;
        cls->getClassVersion(version, maint);
        EXPECT_EQ(version, c.version) << c.name;
        EXPECT_EQ(cls->flags(), c.flags) << c.name;
        VyRxObject* made = nullptr;
        // Compares two truth values, so a class marked as not creatable fails the test if creation
        // succeeds.
        EXPECT_EQ(WqNewObject(made, c.name) == Ncad::eOk, c.creatable) << c.name;
        // Stays null for the rows that cannot be created, which skips these checks and makes the
        // delete below a no-op. Every creatable row is a kind of sub-entity traits, so one cast
        // serves them all.
        if (made) {
            EXPECT_NE(QnGiSubEntityTraits::cast(made), nullptr);
            // The object must report the exact class asked for, which the cast above would not
            // show, since it also accepts derived classes.
            EXPECT_STREQ(made->isA()->name(), c.name);
        }
        delete made;
    }
}

} // namespace
