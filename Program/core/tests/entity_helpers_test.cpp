// The entity and layer helpers over the working database, and the guard of
// the framework's open/close protocol, without a window: shape-library
// meshes in a working database of their own.
#include "EntityHelpers.h"
#include "OpenedObject.h"
#include "ShapeEntities.h"
#include "shape_test_support.h"

#include <CDbGeoSlope.h>
#include <QnDbExtents.h>
#include <QnDbMemoryFiler.h>
#include <QnDbObjectReactor.h>
#include <QnDbTextureUnit.h>
#include <QnGeMatrix.h>
#include <QnGeVector.h>
#include <VyDbEntityTexture.h>
#include <VyDbTextureTable.h>
#include <resbuf.h>
#include <vyplat/Text.h>

#include <cmath>
#include <fstream>

// Points print as coordinates in failure messages.
inline void PrintTo(const QnGePoint& p, std::ostream* out)
{
    *out << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

namespace {

// Gives the tests two kinds of entity: one that reports a chosen box as its bounds, for the
// extents, and a real mesh with properties and a layer, for the rest.
class EntityHelpers : public ShapeTest {
protected:
    // A one-triangle mesh from (x, 0, 0) to (x + 1, 1, 1), with its code
    // and name, on the layer (none: layer "0").
    // An entity whose bounds are the box.
    DbObjectId addBoxed(const QnGePoint& low, const QnGePoint& high)
    {
        // Answering the bounds itself spares the entity any drawing; returning true marks the box
        // as valid.
        struct Boxed : VyDbEntity {
            QnDbExtents box;
            bool subGetBounds(QnDbExtents& out) const override
            {
                out = box;
                return true;
            }
        };
        auto* entity = new Boxed;
        entity->box.set(low, high);
        DbObjectId id;
        EXPECT_EQ(db->addWqDbEntity(id, entity), Ncad::eOk);
        // The entity is still open after it was added; closing it lets the tests open it again
        // through its id.
        entity->close();
        return id;
    }

    DbObjectId addMesh(double x, const wchar_t* code, const wchar_t* name,
                       const wchar_t* layer = nullptr)
    {
        // The third point is (x + 1, 1, 1); the transform test picks it by index 2.
        LoadMeshData data;
        data.points = {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 1}};
        data.triangles = {{0, 1, 2}};
        VyDbEntity* entity = ShapeEntityFactory().make(data);
        EXPECT_NE(entity, nullptr);
        // EXPECT_NE does not stop the test, so a null id is returned before the pointer is used.
        if (!entity)
            return DbObjectId();
        // The first text is "G-" plus the code, so it differs between entities as long as their
        // codes do.
        entity->SetBaseProperties(CString(L"G-") + code, CString(code), CString(name), CString(),
                                  CString());
        // Makes the layer if it is not there yet, so a test can name a new layer here and look it
        // up afterwards.
        if (layer)
            entity->setLayer(GetOrCreateLayer(CString(layer)), 1, false);
        DbObjectId id;
        EXPECT_EQ(db->addWqDbEntity(id, entity), Ncad::eOk);
        entity->close();
        return id;
    }
};

} // namespace

// The framework's open/close protocol held by scope: an entity opened for
// write is closed (its reactors hear of the change) when its guard goes, or
// sooner through close(); one opened for read tells nobody; a null id
// opens nothing.
TEST_F(EntityHelpers, AnOpenedEntityIsClosedWhenItsGuardGoes)
{
    const DbObjectId id = addMesh(0, L"1", L"a");
    ASSERT_FALSE(id.isNull());
    // Counts the notices a reactor gets about a modification; the steps below show that they
    // arrive on closing and not on opening.
    struct CloseCounter : QnDbObjectReactor {
        int closedAfterWrite = 0;
        void openedForModify(const QnDbObject*) override { ++closedAfterWrite; }
    } counter;
    {
        // The inner blocks matter: each guard closes its entity at the closing brace, before the
        // next open and the next count.
        const Opened<QnDbEntity> entity = OpenEntity(id, WqDb::kForRead);
        ASSERT_TRUE(entity);
        entity->addReactor(&counter);
    }
    EXPECT_EQ(counter.closedAfterWrite, 0);
    {
        const Opened<QnDbEntity> entity = OpenEntity(id, WqDb::kForWrite);
        ASSERT_TRUE(entity);
        // Opened for write, but nothing has been reported yet.
        EXPECT_EQ(counter.closedAfterWrite, 0);
    }
    EXPECT_EQ(counter.closedAfterWrite, 1);
    {
        Opened<QnDbEntity> entity = OpenEntity(id, WqDb::kForWrite);
        ASSERT_TRUE(entity);
        // Closing by hand hands back the status and empties the guard, so the end of the block has
        // nothing left to close and the count stays at 2.
        EXPECT_EQ(entity.close(), Ncad::eOk);
        EXPECT_FALSE(entity);
        EXPECT_EQ(counter.closedAfterWrite, 2);
    }
    EXPECT_EQ(counter.closedAfterWrite, 2);
    {
        const Opened<QnDbObject> object = OpenObject(id, WqDb::kForRead);
        ASSERT_TRUE(object);
        // The counter lives on the stack while the entity stays in the database, so it has to be
        // detached before it goes out of scope.
        object->removeReactor(&counter);
    }
    EXPECT_EQ(counter.closedAfterWrite, 2);
    // Starts as eOk, so the check below proves that the failed open wrote the status.
    Ncad::ErrorStatus status = Ncad::eOk;
    EXPECT_FALSE(OpenEntity(DbObjectId(), WqDb::kForRead, &status));
    EXPECT_EQ(status, Ncad::eInvalidInput);
    EXPECT_FALSE(OpenObject(DbObjectId(), WqDb::kForRead));
}

TEST_F(EntityHelpers, NamedTextsAreReplacedAndAReadMakesNothing)
{
    // The text comes first here, then group and key; the reading function takes group and key
    // only. The first write also has to make the group.
    EXPECT_EQ(
        SetNamedObjectText(CString(L"<ViewPoints/>"), CString(L"QnTavrel"), CString(L"ViewPoint")),
        1);
    EXPECT_EQ(GetNamedObjectText(CString(L"QnTavrel"), CString(L"ViewPoint")),
              CString(L"<ViewPoints/>"));
    // A second write under the same key replaces the text and does not append to it.
    SetNamedObjectText(CString(L"<ViewPoints><V/></ViewPoints>"), CString(L"QnTavrel"),
                       CString(L"ViewPoint"));
    EXPECT_EQ(GetNamedObjectText(CString(L"QnTavrel"), CString(L"ViewPoint")),
              CString(L"<ViewPoints><V/></ViewPoints>"));
    // A missing key in an existing group and a missing group both read as empty text.
    EXPECT_EQ(GetNamedObjectText(CString(L"QnTavrel"), CString(L"Sampling")), CString());
    EXPECT_EQ(GetNamedObjectText(CString(L"NeverWritten"), CString(L"Key")), CString());
    // Looks into the dictionary directly, since an empty answer alone would not show whether the
    // two reads above had created entries.
    VyDbDictionary* named = nullptr;
    ASSERT_EQ(db->getNamedObjectsDictionary(named, WqDb::kForRead), Ncad::eOk);
    EXPECT_FALSE(named->has(L"NeverWritten"));
    QnDbObject* group = nullptr;
    ASSERT_EQ(named->getAt(L"QnTavrel", group, WqDb::kForRead), Ncad::eOk);
    EXPECT_FALSE(VyDbDictionary::cast(group)->has(L"Sampling"));
    // These two were opened without guards, so they are closed by hand, the group before the
    // dictionary that holds it.
    group->close();
    named->close();
    // Another database is read when one is given.
    VyDbDatabase other(true);
    EXPECT_EQ(GetNamedObjectText(CString(L"QnTavrel"), CString(L"ViewPoint"), &other), CString());
}

TEST_F(EntityHelpers, LayersAreMadeOnceSwitchedAndErasedWhenUnused)
{
    const DbObjectId made = GetOrCreateLayer(CString(L"测试图层"));
    ASSERT_FALSE(made.isNull());
    // Asking again for a name that exists answers the same id and makes no second layer.
    EXPECT_EQ(GetOrCreateLayer(CString(L"测试图层")), made);
    EXPECT_EQ(FindLayerByName(CString(L"测试图层")), made);
    // The vector starts with a null id, which the count of 2 does not include.
    std::vector<DbObjectId> layers{DbObjectId()};
    EXPECT_EQ(CollectLayerIds(layers), 2); // "0" and the new one
    EXPECT_EQ(layers.back(), made);

    EXPECT_EQ(IsLayerOff(made), 0);
    EXPECT_EQ(SetLayerOff(made, true), 1);
    EXPECT_EQ(IsLayerOff(made), 1);
    // A null id counts as off, so a caller cannot tell it from a layer that is switched off.
    EXPECT_EQ(IsLayerOff(DbObjectId()), 1);
    // Only the engineering-geology layer stays on.
    const DbObjectId geology = GetOrCreateLayer(CString(L"工程地质模型"));
    // Switched on again first, so that the next call has something to switch off.
    SetLayerOff(made, false);
    SetLayersOffExceptGeology(true);
    EXPECT_EQ(IsLayerOff(made), 1);
    EXPECT_EQ(IsLayerOff(geology), 0);
    // With false the other layers come back on.
    SetLayersOffExceptGeology(false);
    EXPECT_EQ(IsLayerOff(made), 0);

    // An unused layer goes unless a bar follows its first character.
    const DbObjectId bar = GetOrCreateLayer(CString(L"|A"));
    const DbObjectId inner = GetOrCreateLayer(CString(L"A|B"));
    // In "|A" the bar is itself the first character, so the layer goes; in "A|B" it comes after
    // the first one, so the layer stays.
    EXPECT_TRUE(EraseLayerIfUnused(bar));
    EXPECT_FALSE(EraseLayerIfUnused(inner));
    EXPECT_FALSE(EraseLayerIfUnused(DbObjectId()));
    EXPECT_TRUE(FindLayerByName(CString(L"|A")).isNull());
    EXPECT_EQ(FindLayerByName(CString(L"A|B")), inner);

    // A layer an entity stands on stays until the entity is gone.
    const DbObjectId onIt = addMesh(0, L"1", L"a", L"占用图层");
    // Stands on layer "0" and shows that collecting and erasing by layer leave other entities
    // alone.
    const DbObjectId elsewhere = addMesh(5, L"2", L"b");
    const DbObjectId used = FindLayerByName(CString(L"占用图层"));
    std::vector<DbObjectId> ids;
    EXPECT_EQ(CollectEntityIdsOnLayer(ids, used), 1);
    EXPECT_EQ(ids, std::vector<DbObjectId>{onIt});
    // The refusal comes from the entity still on the layer; the same call succeeds below once that
    // entity is erased.
    EXPECT_FALSE(EraseLayerIfUnused(used));
    EraseEntitiesOnLayer(CString(L"占用图层"));
    // A layer name that does not exist erases nothing; the second mesh is still there afterwards.
    EraseEntitiesOnLayer(CString(L"没有的图层"));
    ids.clear();
    CollectAllEntityIds(ids);
    EXPECT_EQ(ids, std::vector<DbObjectId>{elsewhere});
    EXPECT_TRUE(EraseLayerIfUnused(used));
    EXPECT_TRUE(FindLayerByName(CString(L"占用图层")).isNull());
}

TEST_F(EntityHelpers, VisibilityLeavesEntitiesOnSwitchedOffLayersAlone)
{
    const DbObjectId shown = addMesh(0, L"1", L"a");
    // The layer is made by adding the mesh and switched off only afterwards.
    const DbObjectId onOff = addMesh(5, L"2", L"b", L"关");
    SetLayerOff(FindLayerByName(CString(L"关")), true);
    // The null id in the list is passed over.
    SetEntitiesVisibility({shown, onOff, DbObjectId()}, false);
    std::vector<DbObjectId> visible;
    CollectVisibleEntityIds(visible);
    // The mesh on the switched-off layer was not hidden, and it is still collected: visibility
    // here is the entity's own flag and does not look at its layer.
    EXPECT_EQ(visible, std::vector<DbObjectId>{onOff});
    SetEntitiesVisibility({shown}, true);
    visible.clear();
    CollectVisibleEntityIds(visible);
    // The ids come in the order in which the entities were added.
    EXPECT_EQ(visible, (std::vector<DbObjectId>{shown, onOff}));

    // A slope shown or hidden takes the slope ramp (red, yellow, green,
    // cyan, azure, blue) in place of the colours it had.
    auto* slope = new CDbGeoSlope;
    slope->SetColors({1, 2, 3});
    DbObjectId slopeId;
    ASSERT_EQ(db->addWqDbEntity(slopeId, slope), Ncad::eOk);
    slope->close();
    // Colours are stored with red in the lowest byte: 0x0000FF is red, and 0xFF7F00 is azure with
    // blue FF, green 7F and red 00.
    const std::vector<unsigned long> ramp = {0x0000FF, 0x00FFFF, 0x00FF00,
                                             0xFFFF00, 0xFF7F00, 0xFF0000};
    for (bool show : {false, true}) {
        {
            // A single other colour is set before each pass, so the ramp found afterwards must
            // come from this call and not from the pass before. The block closes the slope before
            // SetEntitiesVisibility opens it.
            const Opened<QnDbEntity> e = OpenEntity(slopeId, WqDb::kForWrite);
            ASSERT_TRUE(e);
            CDbGeoSlope::cast(e.get())->SetColors({4});
        }
        SetEntitiesVisibility({slopeId}, show);
        const Opened<QnDbEntity> e = OpenEntity(slopeId, WqDb::kForRead);
        std::vector<unsigned long> colours;
        CDbGeoSlope::cast(e.get())->GetColors(colours);
        EXPECT_EQ(colours, ramp) << show;
    }
}

TEST_F(EntityHelpers, ExtentsCountThePlaceholderBoxOnlyInFirstPlace)
{
    // Bounds are the drawn ones; without a view an entity answers the box
    // it is given.
    const DbObjectId unit = addBoxed({0, 0, 0}, {1, 1, 1});
    // The sizes differ on every axis, so each coordinate of a joined box can be traced to its
    // source.
    const DbObjectId far = addBoxed({10, 0, 0}, {11, 2, 3});
    const DbObjectId near = addBoxed({-1, 0, 0}, {0, 1, 1});
    EXPECT_EQ(GetEntityExtents(far).minPoint(), QnGePoint(10, 0, 0));
    // The unit box comes first and supplies the minimum; the far box alone would start at x = 10.
    const QnDbExtents first = GetEntitiesExtents({unit, far});
    EXPECT_EQ(first.minPoint(), QnGePoint(0, 0, 0));
    EXPECT_EQ(first.maxPoint(), QnGePoint(11, 2, 3));
    // The near box gives the minimum of -1 in x, the far box the maximum of (11, 2, 3).
    const QnDbExtents later = GetEntitiesExtents({far, unit, near});
    EXPECT_EQ(later.minPoint(), QnGePoint(-1, 0, 0));
    EXPECT_EQ(later.maxPoint(), QnGePoint(11, 2, 3));
    // The model holds just these three boxes at this point, so its extents equal the joined ones.
    EXPECT_EQ(GetModelExtents().minPoint(), QnGePoint(-1, 0, 0));
    EXPECT_EQ(GetModelExtents().maxPoint(), QnGePoint(11, 2, 3));
    // An entity without bounds, or none at all, answers default extents.
    const QnDbExtents none;
    EXPECT_EQ(GetEntityExtents(DbObjectId()).minPoint(), none.minPoint());
    // The mesh is added only here, after the model's extents were checked, so it cannot influence
    // them.
    EXPECT_EQ(GetEntityExtents(addMesh(0, L"1", L"undrawn")).maxPoint(), none.maxPoint());
}

TEST_F(EntityHelpers, AnEmptyModelHasDefaultExtents)
{
    // Compared with a default object, so the test does not depend on which values the default
    // holds.
    const QnDbExtents none;
    EXPECT_EQ(GetModelExtents().minPoint(), none.minPoint());
    EXPECT_EQ(GetModelExtents().maxPoint(), none.maxPoint());
}

TEST_F(EntityHelpers, PropertiesColoursAndExtendedData)
{
    const DbObjectId a = addMesh(0, L"QX-1", L"Alpha-1");
    const DbObjectId b = addMesh(5, L"QX-2", L"Beta-1");
    EXPECT_EQ(GetEntityName(a), CString(L"Alpha-1"));
    EXPECT_EQ(GetEntityCode(a), CString(L"QX-1"));
    // A null id reads as an empty name, while the call for all the base properties reports it as
    // an error.
    EXPECT_EQ(GetEntityName(DbObjectId()), CString());
    CString guid, code, name, show, type;
    EXPECT_EQ(GetEntityBaseProperties(DbObjectId(), guid, code, name, show, type),
              Ncad::eInvalidInput);

    {
        // The write guard sits in a block of its own, so the entity is closed before the helpers
        // below open it by id.
        const Opened<QnDbEntity> entity = OpenEntity(a, WqDb::kForWrite);
        ASSERT_TRUE(entity);
        const uint16_t before = entity->transparency();
        // 90 is the highest value accepted; 91 is ignored and the old transparency stays.
        SetEntityTransparency(entity.get(), 91);
        EXPECT_EQ(entity->transparency(), before);
        SetEntityTransparency(entity.get(), 90);
        EXPECT_EQ(entity->transparency(), 90);
        SetEntityColor(entity.get(), 0x123456);
        EXPECT_EQ(VyDbEntity::cast(entity.get())->GetEntColor(), 0x123456ul);
        // The lists run in parallel: one group, its two field names, and their two values in the
        // same order, so 围岩 holds "x" and 围岩等级 holds "III".
        VyDbEntity::cast(entity.get())
            ->SetExtProperties({CString(L"属性")}, {{CString(L"围岩"), CString(L"围岩等级")}},
                               {{CString(L"x"), CString(L"III")}});
    }
    EXPECT_EQ(GetEntityExtPropertyValue(a, CString(L"围岩等级")), CString(L"III"));
    // The field name must match whole: 等级 is only the end of 围岩等级 and finds nothing.
    EXPECT_EQ(GetEntityExtPropertyValue(a, CString(L"等级")), CString());

    // Extended data under one application: two appends a then b keep both
    // and read b; another application and an object without it stay apart.
    // The name of the application registered last lives with the current
    // document.
    static wchar_t field[kRegAppNameChars];
    // The buffer is static, so the lambda can return it without a capture.
    const VyAppNameFieldProvider previous = vySetAppNameFieldProvider([] { return field; });
    // Puts the previous provider back when the test ends, even if an ASSERT leaves it early;
    // otherwise later tests would go on using this buffer.
    struct Restore {
        VyAppNameFieldProvider provider;
        ~Restore() { vySetAppNameFieldProvider(provider); }
    } restore{previous};
    const CString link(L"DocumentLink");
    EXPECT_EQ(AppendEntityXDataText(a, link, CString(L"a")), 1);
    EXPECT_EQ(AppendEntityXDataText(a, link, CString(L"b")), 1);
    // Appended last of all, yet the read below still answers "b", because each application has its
    // own data.
    EXPECT_EQ(AppendEntityXDataText(a, CString(L"Other"), CString(L"c")), 1);
    // Filled beforehand, so the checks show that the read overwrites the text.
    CString text(L"stale");
    EXPECT_TRUE(GetEntityXDataText(a, link, text));
    EXPECT_EQ(text, CString(L"b"));
    // The document link is the text stored under the application "DocumentLink", the one used
    // above.
    EXPECT_EQ(GetEntityDocumentLink(a), CString(L"b"));
    {
        const Opened<QnDbObject> object = OpenObject(a, WqDb::kForRead);
        const resbuf* chain = object->xData(link.GetString());
        // Two entries, since the "c" of the other application is not part of this chain. The older
        // "a" stays in front, so the helper reads the last entry and not the first.
        ASSERT_EQ(acutRbLength(chain), 2);
        EXPECT_STREQ(chain->value.text, L"a");
    }
    text = CString(L"stale");
    EXPECT_FALSE(GetEntityXDataText(b, link, text));
    // When nothing is found, the text is cleared as well and does not keep its old content.
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(GetEntityDocumentLink(b), CString());
    EXPECT_EQ(AppendEntityXDataText(DbObjectId(), link, CString(L"a")), 0);
    EXPECT_FALSE(GetEntityXDataText(DbObjectId(), link, text));
}

TEST_F(EntityHelpers, TransformsTurnScaleThenMove)
{
    // By hand: a quarter turn about the vertical through (1,0,0) takes
    // (0,0,0) to (1,-1,0), twice that is (2,-2,0), moved by (1,2,3) it is
    // (3,0,3).
    QnGePoint moved(0, 0, 0);
    // The order matters: moving before scaling would take (1,-1,0) to (2,1,3) and then to (4,2,6).
    moved.transformBy(MakeTransformMatrix(QnGeVector(1, 2, 3), M_PI / 2, QnGeVector::kZAxis,
                                          QnGePoint(1, 0, 0), 2.0, QnGePoint::kOrigin));
    // Compared with a tolerance, because the cosine of M_PI / 2 is not exactly zero in floating
    // point.
    EXPECT_NEAR(moved.x, 3, 1e-12);
    EXPECT_NEAR(moved.y, 0, 1e-12);
    EXPECT_NEAR(moved.z, 3, 1e-12);
    // A row-major array with its translation in the last column.
    QnGePoint p(1, 1, 1);
    // Row by row: x = 2 * 1 + 10 = 12, y = 1 + 20 = 21, z = 1 + 30 = 31.
    p.transformBy(MatrixFromRows({2, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1}));
    EXPECT_EQ(p, QnGePoint(12, 21, 31));
    // Applied to an entity's points.
    const DbObjectId id = addMesh(0, L"1", L"a");
    // The null id in the list is skipped and does not keep the mesh from being moved.
    TransformEntities({id, DbObjectId()},
                      MatrixFromRows({1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    const Opened<QnDbEntity> entity = OpenEntity(id, WqDb::kForRead);
    VySpTriMesh* shape = VySpTriMesh::cast(entity.get());
    ASSERT_NE(shape, nullptr);
    // A mesh has stored points and a matrix of its own, so the corner's place is the point taken
    // through that matrix: (1,1,1) moved by 10 in x is (11,1,1).
    QnGePoint corner = *shape->PointArray()[2];
    corner.transformBy(shape->GetVyDbShapeEntityMartix());
    EXPECT_EQ(corner, QnGePoint(11, 1, 1));
}

// The material-texture record made for a picture is the framework's own
// record: the same name, counter and filed bytes as one the framework adds.
TEST_F(EntityHelpers, AMaterialTextureIsTheFrameworksRecord)
{
    const std::string picture = dir + "/纹理.png";
    // The picture only has to exist, its content does not matter. The temporary stream closes at
    // the end of the statement, so the file is complete before it is used.
    std::ofstream(picture) << "not read here";
    EXPECT_TRUE(CreateMaterialTexture(4, CString(L"/nonexistent/x.png"), 1).isNull());
    // A path of blanks alone counts as no picture, while blanks after a real path, as in the call
    // below, do no harm.
    EXPECT_TRUE(CreateMaterialTexture(4, CString(L"  "), 1).isNull());
    const CString path(vyplat::utf8ToWide(picture).c_str());
    const DbObjectId made = CreateMaterialTexture(4, path + L"  ", 2.5);
    ASSERT_FALSE(made.isNull());

    VyDbMaterialTextureTable* materials = nullptr;
    ASSERT_EQ(db->getSymbolTable(materials, WqDb::kForWrite), Ncad::eOk);
    // Added after our own record, so it draws a later number from the same counter.
    VyDbMaterialTextureTableRecord* theirs = vydbAddMaterialTextureRecord(db, materials);
    ASSERT_NE(theirs, nullptr);
    const std::wstring theirName = theirs->name();
    // Record and table are closed before our record is opened from the same table.
    theirs->close();
    materials->close();

    VyDbMaterialTextureTableRecord* ours = vydbOpenMaterialTextureRecord(made);
    ASSERT_NE(ours, nullptr);
    const std::wstring ourName = ours->name();
    {
        // The record as stored, byte for byte: "8_VyDbMaterialTextureTableRecord"
        // in a new database, mode 4, unit 0 repeating once and zoomed 2.5.
        QnDbFileMemFiler filer;
        ASSERT_EQ(ours->fileOutFields(&filer), Ncad::eOk);
        const QnDbMemFile* file = filer.MemFile();
        std::string hex;
        // Room for two hex digits and the terminating NUL.
        char two[3];
        for (uint64_t i = 0; i < file->length(); ++i) {
            std::snprintf(two, sizeof two, "%02x", file->data()[i]);
            hex += two;
        }
        // The stored bytes include the record's name and with it the counter, so creating further
        // objects before the record in this test would change them.
        const std::string stored = "020001000200090000000400000000000000ffff00000000000000000000000"
                                   "000000000000038005f005600"
                                   "7900440062004d006100740065007200690061006c005400650078007400750"
                                   "0720065005400610062006c00"
                                   "65005200650063006f007200640000000000000000000000000000000000000"
                                   "0000000000000000000000000"
                                   "000000000000000000000000000000000000000000000000000000000000000"
                                   "0000000000000000000000000"
                                   "000000000000000000000000000000000000000000000000000000000000000"
                                   "0000000000000000000000000"
                                   "000000000000000000000000000000000000000000000000000000000000000"
                                   "0000000000000000000000000"
                                   "000000000000000000000000000000000000000000000000000000000000010"
                                   "00000030002000b0000000900"
                                   "000007000000ffff0000000000000000000000000000000000000a000000000"
                                   "0000101000100000000000000"
                                   "000000000000000000000100000000000000000000000000000000000000000"
                                   "0000000000000000000000000"
                                   "000000000000000000000000000000000000000000000000000100000000000"
                                   "0044000000000000004400000"
                                   "00000000f03f000000000000000000000000000000000000000000000000000"
                                   "0000000000000000000000000"
                                   "000000010000000000000000000000000000000000000000000000000000000"
                                   "0000000000000000000010000"
                                   "0001030000000400000000000000";
        EXPECT_EQ(hex, stored);
    }
    // The first argument of CreateMaterialTexture comes back as the record's type.
    EXPECT_EQ(static_cast<int>(ours->TriMeshTyp()), 4);
    QnDbTextureUnit* unit = ours->getTextureUnit(0);
    ASSERT_NE(unit, nullptr);
    // The unit refers to a texture entry, so the picture was linked to it.
    EXPECT_FALSE(unit->GetTextureTdId().isNull());
    ours->close();
    // Both named by the database's id counter.
    const auto number = [](const std::wstring& name) {
        // For "8_VyDbMaterialTextureTableRecord" the bar is at 1 and the number is 8. Numbers are
        // compared and not texts, because as text "10" would sort before "8".
        const size_t bar = name.find(L'_');
        EXPECT_EQ(name.substr(bar), L"_VyDbMaterialTextureTableRecord");
        return std::stol(name.substr(0, bar));
    };
    EXPECT_GT(number(theirName), number(ourName));
}
