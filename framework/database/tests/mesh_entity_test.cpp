// Mesh entities: their data model and accessors, the close hook and the
// transform, and the drawing step the graphics model runs for every entity.
#include <gtest/gtest.h>

#include <cmath>

#include <Eigen/Dense>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QnDbMemoryFiler.h"
#include "QnEntityGraphInfo.h"
#include "QnGsUtils.h"
#include "VydbChangTuData.h"
#include "VyDbEntity.h"
#include "VyDbGouJian.h"
#include "VyShapeSymbol.h"
#include "orv_fake_draw.h"
#include "orv_support.h"

// A mesh entity of a test class: it counts the geometry hook and, when
// drawn, notes its drawing in the world geometry's call log and may play
// with the traits the way multi-part entities do.
class TestMeshEntity : public VyDbEntity {
public:
    VYRX_DECLARE_MEMBERS(TestMeshEntity);
    TestMeshEntity() = default;

    // Counting is all this override does; answering eOk lets close() succeed, and
    // CloseBringsChangedGeometryUpToDate reads the counter to see whether the hook ran.
    Ncad::ErrorStatus UpdateGeomDataToEntityInfo() override
    {
        ++geometryUpdates;
        return Ncad::eOk;
    }
    // When a test points log at the world geometry's call list, the entry lands between the
    // geometry's own entries, so one vector shows the order of both. The value returned is
    // drawResult, which a test sets to see it come out of worldDraw.
    int subWorldDraw(QnGiWorldDraw* draw) override
    {
        if (log)
            log->push_back("subWorldDraw");
        // The cast answers null for other kinds of traits, so both switches below have an effect
        // only with the non-entity traits.
        if (auto* traits = QnGiNonEntityTraits::cast(draw->subEntityTraits())) {
            if (applyWhileDrawing)
                traits->ApplyColorAndTrans(true);
            // Nine, null and nine differ from the numbers and the parent the tests set beforehand,
            // so an outline built from the traits after the drawing would show up at once.
            if (renumberWhileDrawing)
                traits->setGeomNumAndparentEntity(9, nullptr, 9);
        }
        return drawResult;
    }

    // The protected parts, for the tests.
    using VyDbEntity::GetChangTuData;
    using VyDbEntity::SetChangTuData;

    int geometryUpdates = 0;
    // Borrowed, not owned: the tests point it at the call list of the fixture's world geometry.
    // While it is null, nothing is logged.
    std::vector<std::string>* log = nullptr;
    int drawResult = 1;
    bool applyWhileDrawing = false;
    bool renumberWhileDrawing = false;
};

VYRX_DEFINE_FULL_MEMBERS(TestMeshEntity, VyDbEntity, 1u);

// Classes of a module, one under each of the two module parents.
class TestShape : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(TestShape);
    TestShape() = default;
};
VYRX_DEFINE_FULL_MEMBERS(TestShape, VyShapeSymbol, 1u);

class TestComponent : public VyDbGouJian {
public:
    VYRX_DECLARE_MEMBERS(TestComponent);
    TestComponent() = default;
};
VYRX_DEFINE_FULL_MEMBERS(TestComponent, VyDbGouJian, 1u);

namespace {

// Base of the drawing and the stream fixtures: it registers the test class and gives them entities
// that live in the database. Tests that need no database id or node make their entities on the
// stack instead.
class MeshEntityTest : public OrvDbTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because addMeshEntity and the derived fixtures work with its
        // database.
        OrvDbTest::SetUp();
        TestMeshEntity::rxInit();
    }

    // The tests do not delete what this returns: the entity has been handed to the database. A
    // failed add is reported by EXPECT, which does not stop the test, and the pointer is still
    // returned.
    TestMeshEntity* addMeshEntity()
    {
        auto* e = new TestMeshEntity();
        EXPECT_EQ(db->addWqDbEntity(e), Ncad::eOk);
        return e;
    }

    // Looks the entity up by its object id, so it makes sense for entities that went through
    // addMeshEntity, not for ones on the stack.
    bool pendingModified(QnDbEntity* e) const
    {
        return imp()->pendingModifiedEntities().count(e->objectId()) != 0;
    }
};

// Elements are copied index for index, without a transpose. A matrix built in Eigen must therefore
// already have its translation in the bottom row, as the transform test does.
QnGeMatrix fromEigen(const Eigen::Matrix4d& m)
{
    QnGeMatrix out;
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
            out(r, c) = m(r, c);
    return out;
}

Eigen::Matrix4d toEigen(const QnGeMatrix& m)
{
    Eigen::Matrix4d out;
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
            out(r, c) = m(r, c);
    return out;
}

// "中" in the ANSI code page is D6 D0; "岩" is D1 D2.
const wchar_t kZhong[] = L"\u4e2d";
// Each of the two characters is one wide character but two ANSI bytes, so limits counted in bytes
// and lengths counted in characters come apart in the tests that use them.
const wchar_t kYan[] = L"\u5ca9";

// Everything an entity copies from another one and files: identity texts
// (as GetBaseProperties answers them), label, entity colour, display type,
// texture, photo, extended properties and file links.
struct Properties {
    CString guid, number, name, showName, typeCode;
    CString labelText, labelFont;
    QnGePoint labelPosition;
    unsigned long labelColor = 0;
    bool showLabel = false, autoScale = false;
    double labelSize = 0, minScale = 0, maxScale = 0;
    int alignment = 0;
    unsigned long entColor = 0;
    int showType = 0;
    CString texture, photo;
    double textureScale = 0, photoScale = 0;
    std::vector<CString> groups, links;
    std::vector<std::vector<CString>> keys, values;

    // Takes its values through the getters, so it compares what an entity answers and not what it
    // stores. An empty display name is answered as the name; a test that cares about the stored
    // text must ask GetEntShowName as well.
    explicit Properties(const VyDbEntity& e)
    {
        e.GetBaseProperties(guid, number, name, showName, typeCode);
        e.GetEntLable(labelText, labelPosition, labelColor, showLabel, labelSize, alignment,
                      labelFont, autoScale, minScale, maxScale);
        entColor = e.GetEntColor();
        showType = e.GetEntShowType();
        e.GetTextureProperties(texture, textureScale);
        e.GetPhotoProperties(photo, photoScale);
        e.GetExtProperties(groups, keys, values);
        e.GetEntFileLink(links);
    }
};

// Uses EXPECT throughout, so one run lists every field that differs. The doubles are compared
// exactly because the values are copied or filed, not calculated.
void expectSameProperties(const Properties& got, const Properties& want)
{
    EXPECT_EQ(got.guid, want.guid);
    EXPECT_EQ(got.number, want.number);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.showName, want.showName);
    EXPECT_EQ(got.typeCode, want.typeCode);
    EXPECT_EQ(got.labelText, want.labelText);
    EXPECT_EQ(got.labelFont, want.labelFont);
    EXPECT_EQ(got.labelPosition, want.labelPosition);
    EXPECT_EQ(got.labelColor, want.labelColor);
    EXPECT_EQ(got.showLabel, want.showLabel);
    EXPECT_EQ(got.autoScale, want.autoScale);
    EXPECT_EQ(got.labelSize, want.labelSize);
    EXPECT_EQ(got.minScale, want.minScale);
    EXPECT_EQ(got.maxScale, want.maxScale);
    EXPECT_EQ(got.alignment, want.alignment);
    EXPECT_EQ(got.entColor, want.entColor);
    EXPECT_EQ(got.showType, want.showType);
    EXPECT_EQ(got.texture, want.texture);
    EXPECT_EQ(got.photo, want.photo);
    EXPECT_EQ(got.textureScale, want.textureScale);
    EXPECT_EQ(got.photoScale, want.photoScale);
    EXPECT_EQ(got.groups, want.groups);
    EXPECT_EQ(got.keys, want.keys);
    EXPECT_EQ(got.values, want.values);
    EXPECT_EQ(got.links, want.links);
}

// ---- data model -------------------------------------------------------------

TEST_F(MeshEntityTest, NewEntityDefaults)
{
    TestMeshEntity e;
    CString guid, number, name, showName, typeCode;
    e.GetBaseProperties(guid, number, name, showName, typeCode);
    EXPECT_TRUE(guid.IsEmpty() && number.IsEmpty() && name.IsEmpty() && showName.IsEmpty() &&
                typeCode.IsEmpty());
    EXPECT_EQ(e.GetEntShowType(), 0);
    EXPECT_EQ(e.GetRenderEntityMode(), kRenderEntityDefault);
    EXPECT_EQ(e.GetGeometryPoolId(), -1);
    EXPECT_EQ(e.GetGeometryPoolKey(), "");
    EXPECT_TRUE(e.GetIsSliceGeom());
    EXPECT_FALSE(e.GetIsCalcRegenedTri());
    EXPECT_FALSE(e.IsShowOutLine());
    EXPECT_FALSE(e.GetEntityApply());
    EXPECT_EQ(e.GetparentEntity(), nullptr);
    EXPECT_EQ(e.GetEntityOperGeom(), nullptr);
    EXPECT_EQ(e.GetEntityOperOutLineGeom(), nullptr);
    EXPECT_TRUE(e.GetEntityOperGeomMap()->empty());
    EXPECT_TRUE(e.ChangTuId().isNull());
    EXPECT_EQ(e.GetChangTuData(), nullptr);

    CString text, font;
    // The variables start away from the expected defaults, for example the position at (1, 2, 3)
    // and the flags at true, so a getter that leaves an argument unwritten fails the checks below.
    QnGePoint position(1, 2, 3);
    unsigned long labelColor = 0;
    bool show = true, autoScale = true;
    double size = 0, minScale = 1, maxScale = 0;
    int alignment = 0;
    e.GetEntLable(text, position, labelColor, show, size, alignment, font, autoScale, minScale,
                  maxScale);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(font.IsEmpty());
    EXPECT_EQ(position, QnGePoint(0, 0, 0));
    EXPECT_EQ(labelColor, 0x0000FFul); // red
    EXPECT_FALSE(show);
    EXPECT_FALSE(e.IsShowEntLable());
    EXPECT_EQ(size, 2.0);
    EXPECT_EQ(alignment, 5);
    EXPECT_FALSE(autoScale);
    EXPECT_EQ(minScale, 0.0);
    // This is the largest finite float written as a double, in effect no upper limit; the stream
    // tests use the same default under the name kLabelMaxScale.
    EXPECT_EQ(maxScale, 3.4028234663852886e+38);

    CString image;
    double scale = 0;
    e.GetTextureProperties(image, scale);
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(scale, 1.0);
    e.GetPhotoProperties(image, scale);
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(scale, 1.0);

    EXPECT_EQ(e.Get3dPtrArrayOriginal()->length(), 0);
    EXPECT_EQ(e.GetGeFaceIndexArrayOriginal()->length(), 0);
    EXPECT_EQ(e.GetGeNormal3dPtrArray()->length(), 0);
    EXPECT_EQ(e.GetGeFaceIndexArray()->length(), 0);
    EXPECT_EQ(e.GetGeNormaIndexArray()->length(), 0);
    EXPECT_EQ(e.Get3dPtrArrayOriginal()->growLength(), 8);
    std::vector<CString> groups, links;
    std::vector<std::vector<CString>> keys, values;
    e.GetExtProperties(groups, keys, values);
    e.GetEntFileLink(links);
    EXPECT_TRUE(groups.empty() && keys.empty() && values.empty() && links.empty());

    QnGeMatrix t, r, s;
    // The three matrices are made different from the identity first, so the identity found below
    // must have been written by the getter.
    t(0, 3) = r(0, 3) = s(0, 3) = 5.0;
    e.GetTransRotateScaleMatrix(t, r, s);
    for (const QnGeMatrix& m :
         {e.GetVyDbShapeMartix(), e.GetVyDbShapeEntityMartix(), e.GetVyDbHeftEntityMartix(),
          e.GetVyDbPlaceHolderEntityMartix(), t, r, s})
        EXPECT_EQ(m, QnGeMatrix::kIdentity);

    // The geometry info exists and is initialised.
    ASSERT_NE(e.GetEntityGeoInfo(), nullptr);
    EXPECT_EQ(e.GetEntityGeoInfo()->GetSubNumGeo(), 0);
    // The entity colour starts as a copy of the base colour.
    EXPECT_EQ(e.GetEntColor(), 0xFFFFFFul);
}

TEST_F(MeshEntityTest, EntityColourIsPackedAndTheBaseColourFollows)
{
    // The packed form has red in the lowest byte and blue in the third: 0x123456 gives red 0x56,
    // green 0x34 and blue 0x12.
    struct Case {
        unsigned long rgb;
        unsigned char r, g, b;
    } cases[] = {
        {0x0000FFul, 255, 0, 0},
        {0x00FF00ul, 0, 255, 0},
        {0x123456ul, 0x56, 0x34, 0x12},
        {0xFF00FF00ul, 0, 255, 0}, // bits above 23 are not colour
    };
    for (const Case& c : cases) {
        TestMeshEntity e;
        e.SetEntColor(c.rgb);
        // The getter answers without the top byte: 0xFF00FF00 comes back as 0x00FF00, which is
        // pure green.
        EXPECT_EQ(e.GetEntColor(), c.rgb & 0xFFFFFFul) << std::hex << c.rgb;
        EXPECT_EQ(e.color().red(), c.r);
        EXPECT_EQ(e.color().green(), c.g);
        EXPECT_EQ(e.color().blue(), c.b);
    }
    // Pure red is palette entry 1, so the colour index follows the components.
    TestMeshEntity e;
    e.SetEntColor(0x0000FFul);
    EXPECT_EQ(e.color().ColorIndex(), 1);
    // The overload taking a colour object must pack the same way: blue 255 belongs in the third
    // byte, hence 0xFF0000.
    e.SetEntColor(VyDbCmColor(0, 0, 255));
    EXPECT_EQ(e.GetEntColor(), 0xFF0000ul);
    EXPECT_EQ(e.color().blue(), 255);
}

TEST_F(MeshEntityTest, IdentityTextsKeepTheirFieldLimits)
{
    TestMeshEntity e;
    const std::wstring longAscii(200, L'n');
    e.SetBaseProperties(L"G", L"N-1", longAscii.c_str(), L"", L"TC");
    CString guid, number, name, showName, typeCode;
    e.GetBaseProperties(guid, number, name, showName, typeCode);
    // These letters take one byte each, so 127 of the 200 fit the field.
    EXPECT_EQ(name.str(), std::wstring(127, L'n'));
    EXPECT_EQ(showName, name);                 // empty display name answers the name
    EXPECT_TRUE(e.GetEntShowName().IsEmpty()); // but is stored empty
    EXPECT_EQ(guid, CString(L"G"));
    EXPECT_EQ(number, CString(L"N-1"));
    EXPECT_EQ(typeCode, CString(L"TC"));

    // Double-byte text: the field holds 127 bytes, so 63 whole characters;
    // no character is ever split and nothing writes past the field.
    std::wstring longWide;
    // Two characters take turns, so a text that lost a byte or slipped by one character would not
    // match its expected beginning.
    for (int i = 0; i < 200; ++i)
        longWide += (i % 2 ? kZhong : kYan);
    e.SetBaseProperties(longWide.c_str(), L"", longWide.c_str(), longWide.c_str(), L"");
    for (const CString& got : {e.GetEntGUID(), e.GetEntName(), e.GetEntShowName()}) {
        // 63 characters take 126 bytes; a 64th would need bytes 127 and 128, one more than the
        // field has. The last byte stays unused instead of taking half a character.
        EXPECT_EQ(got.GetLength(), 63);
        EXPECT_EQ(got.str(), longWide.substr(0, 63));
    }
    // Read into a kept buffer, the name and the code are the same texts,
    // the buffer longer or shorter before.
    std::wstring kept(300, L'#');
    // The buffer goes from 300 characters to 63, then to none for the empty number, then to 6 and
    // back to 63, so both shrinking and growing are covered and no old characters may remain.
    e.readEntName(kept);
    EXPECT_EQ(kept, longWide.substr(0, 63));
    e.readEntNumber(kept);
    EXPECT_EQ(kept, L"");
    e.SetEntNumber(L"GJ-\u6784-7");
    e.readEntNumber(kept);
    EXPECT_EQ(kept, L"GJ-\u6784-7");
    e.readEntName(kept);
    EXPECT_EQ(kept, e.GetEntName().str());
    // A single-byte character after 126 bytes still fits.
    std::wstring mixed;
    for (int i = 0; i < 63; ++i)
        mixed += kZhong;
    mixed += L"xy";
    e.SetEntTypeCode(mixed.c_str());
    // The 63 double-byte characters fill 126 bytes, x takes byte 127 and y is cut off, which
    // leaves 64 characters.
    EXPECT_EQ(e.GetEntTypeCode().str(), mixed.substr(0, 64));

    // Texture and photo names have 259 bytes.
    e.SetTextureProperties(std::wstring(300, L't').c_str(), 2.5);
    CString image;
    double scale = 0;
    e.GetTextureProperties(image, scale);
    // The 300 letters are one byte each, so 259 of them are kept. The scale beside the name is
    // stored in full, whatever happens to the text.
    EXPECT_EQ(image.GetLength(), 259);
    EXPECT_EQ(scale, 2.5);
    e.SetPhotoProperties((std::wstring(kZhong) + L".jpg").c_str(), 0.5);
    e.GetPhotoProperties(image, scale);
    EXPECT_EQ(image.str(), std::wstring(kZhong) + L".jpg");
    EXPECT_EQ(scale, 0.5);
}

TEST_F(MeshEntityTest, GeometryPoolKeyIsExchangedAsAnsiText)
{
    TestMeshEntity e;
    // A hexadecimal escape runs on for as long as hexadecimal digits follow; the hyphen ends it
    // here. A letter from a to f right after D0 would be read as part of the escape.
    const std::string key = "\xD6\xD0-pier/3"; // 中-pier/3
    e.SetGeometryPoolKey(key);
    e.SetGeometryPoolId(12);
    EXPECT_EQ(e.GetGeometryPoolKey(), key);
    EXPECT_EQ(e.GetGeometryPoolId(), 12);
    e.SetGeometryPoolKey(std::string(400, 'k'));
    // The key has the same limit of 259 bytes as the texture and photo names, and the rest is
    // dropped without an error.
    EXPECT_EQ(e.GetGeometryPoolKey(), std::string(259, 'k'));
}

TEST_F(MeshEntityTest, ShowingTheLabelMarksTheGeometryOnlyOnAChange)
{
    TestMeshEntity* e = addMeshEntity();
    auto* node = new FakeNode();
    e->setGsNode(node);
    // A new entity does not show its label, so this call changes nothing and the node must not be
    // marked.
    e->ShowEntLable(false);
    EXPECT_EQ(node->geometryChanged, 0);
    e->ShowEntLable(true);
    EXPECT_EQ(node->geometryChanged, 1);
    EXPECT_TRUE(e->IsShowEntLable());
    // The count is set back to zero before each further step, so every check sees the marks of one
    // call alone.
    node->geometryChanged = 0;
    e->ShowEntLable(true);
    EXPECT_EQ(node->geometryChanged, 0);
    // Unlike ShowEntLable, this marks the node although nothing about the entity has changed.
    e->UpdateGeomData();
    EXPECT_EQ(node->geometryChanged, 1);

    // Setting the whole label does not mark anything.
    node->geometryChanged = 0;
    // The call even turns the shown label off, a change that ShowEntLable would have marked. Code
    // that relies on a redraw after SetEntLable must ask for it separately.
    e->SetEntLable(L"K1+200", QnGePoint(1, 2, 3), 0x00FF00ul, false, 3.0, 7, L"simhei.ttf", true,
                   0.5, 4.0);
    EXPECT_EQ(node->geometryChanged, 0);
    // These accessors answer narrow text, so they are compared as C strings and not as CString.
    EXPECT_STREQ(e->labelText(), "K1+200");
    EXPECT_STREQ(e->labelFont(), "simhei.ttf");
    EXPECT_EQ(e->labelColor().green(), 255);
    EXPECT_EQ(e->labelAlignment(), 7);
}

TEST_F(MeshEntityTest, PropertiesFormCopiesPropertiesButNotGeometry)
{
    TestMeshEntity source, target;
    source.SetBaseProperties(L"src-guid", L"N7", (std::wstring(kYan) + L"1").c_str(), L"",
                             L"JG-01");
    source.SetEntLable(L"L", QnGePoint(4, 5, 6), 0x102030ul, true, 1.5, 3, L"f.ttf", true, 0.25,
                       8.0);
    source.SetEntColor(0x00FF00ul);
    source.SetEntShowType(4);
    source.SetTextureProperties(L"rock.png", 3.0);
    source.SetPhotoProperties(L"site.jpg", 0.5);
    source.SetExtProperties({L"G1"}, {{L"k1", L"k2"}}, {{L"v1", L"v2"}});
    source.SetEntFileLink({L"/doc/a.pdf"});
    QnGeMatrix moved;
    // The matrices and the vertex exist to be left behind: if PropertiesForm copied them, the
    // checks at the end of the test would find them in the target.
    moved(0, 3) = 10.0;
    source.SetVyDbEntityMartix(moved);
    source.SetVyDbShapeEntityMartix(moved);
    source.Get3dPtrArrayOriginal()->append(new QnGePoint(1, 1, 1));

    target.PropertiesForm(&source, L"new-guid");

    // The expected set is read from the source itself and then corrected in two places, the given
    // GUID and the display name, where the copy is meant to differ.
    Properties want(source);
    want.guid = L"new-guid";
    // The source's empty display name arrives as its name.
    want.showName = want.name;
    expectSameProperties(Properties(target), want);
    // GetEntShowName answers the stored text without falling back to the name, so this proves that
    // the name was really written into the target's display name.
    EXPECT_EQ(target.GetEntShowName().str(), std::wstring(kYan) + L"1");
    EXPECT_EQ(target.color().green(), 255); // the base colour follows
    // A few values by hand, so that a getter answering defaults is caught.
    EXPECT_EQ(want.labelColor, 0x102030ul);
    EXPECT_EQ(want.labelPosition, QnGePoint(4, 5, 6));
    EXPECT_EQ(want.textureScale, 3.0);
    ASSERT_EQ(want.values.size(), 1u);
    EXPECT_EQ(want.values[0][1], CString(L"v2"));
    EXPECT_EQ(want.links.size(), 1u);

    // Copying from itself applies the given GUID and the name rule too.
    TestMeshEntity self;
    // Source and target are the same object here, so a copy that clears the target before it reads
    // the source would lose the name.
    self.SetBaseProperties(L"old", L"", L"nm", L"", L"");
    self.PropertiesForm(&self, L"new");
    EXPECT_EQ(self.GetEntGUID(), CString(L"new"));
    EXPECT_EQ(self.GetEntShowName(), CString(L"nm"));

    // Geometry and matrices stay the target's own.
    EXPECT_EQ(target.Get3dPtrArrayOriginal()->length(), 0);
    EXPECT_EQ(target.GetVyDbShapeMartix(), QnGeMatrix::kIdentity);
    EXPECT_EQ(target.GetVyDbShapeEntityMartix(), QnGeMatrix::kIdentity);
}

TEST_F(MeshEntityTest, TransformMovesOnlyTheShapeMatrix)
{
    Eigen::Matrix4d a = Eigen::Matrix4d::Identity();
    // AngleAxisd needs a unit axis, hence the normalising; otherwise the block would not be a pure
    // rotation.
    a.block<3, 3>(0, 0) = Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, 2, 3).normalized()).matrix();
    a.block<1, 3>(3, 0) << 5e5, 3.2e6, 120.0; // row-vector translation
    Eigen::Matrix4d b = Eigen::Matrix4d::Identity();
    // Unequal scales together with a translation make a * b differ from b * a, so a transform
    // applied on the wrong side gives a wrong matrix.
    b.diagonal() << 2.0, 0.5, 3.0, 1.0;
    b.block<1, 3>(3, 0) << -1.0, 4.0, 0.25;
    Eigen::Matrix4d start = Eigen::Matrix4d::Identity();
    // Starting from something other than the identity shows that transformBy adds to the matrix
    // already there and does not replace it.
    start(3, 2) = 7.0;

    TestMeshEntity e;
    QnGeMatrix own;
    own(1, 1) = 4.0;
    e.SetVyDbEntityMartix(own);
    e.SetVyDbShapeEntityMartix(fromEigen(start));
    EXPECT_EQ(e.transformBy(fromEigen(a)), Ncad::eOk);
    EXPECT_EQ(e.transformBy(fromEigen(b)), Ncad::eOk);
    // Points are row vectors multiplied from the left, so the factors take effect from left to
    // right: the starting matrix, then a, then b.
    const Eigen::Matrix4d expected = start * a * b;
    const Eigen::Matrix4d got = toEigen(e.GetVyDbShapeEntityMartix());
    // The tolerance grows with the largest element. After b has halved the y translation of 3.2e6,
    // that is about 1.6e6, so roughly 0.0016 is allowed; a fixed 1e-9 would be below what a double
    // can resolve at that size.
    EXPECT_LT((got - expected).cwiseAbs().maxCoeff(), 1e-9 * expected.cwiseAbs().maxCoeff());
    // The entity's own matrix is the one SetVyDbEntityMartix stored, untouched.
    EXPECT_EQ(e.GetVyDbShapeMartix(), own);
    EXPECT_EQ(e.GetVyDbHeftEntityMartix(), QnGeMatrix::kIdentity);
}

TEST_F(MeshEntityTest, OwnedPartsAreFreedWithTheEntity)
{
    // Run under the leak checker: every array element, operation geometry
    // record (null ones included) and the geometry info go with the entity.
    auto* e = new TestMeshEntity();
    for (int i = 0; i < 20; ++i) {
        e->Get3dPtrArrayOriginal()->append(new QnGePoint(i, i, i));
        e->GetGeNormal3dPtrArray()->append(new QnGePoint(0, 0, 1));
        e->GetGeFaceIndexArrayOriginal()->append(new tagGeIndex3{0, 1, 2});
        e->GetGeFaceIndexArray()->append(new tagGeIndex3{0, 1, 2});
        e->GetGeNormaIndexArray()->append(new tagGeIndex3{0, 0, 0});
    }
    // The record belongs to the entity once it is added; the test must not delete it or use it
    // after clearOperGeoTommap.
    auto* record = new OperGeoRecord;
    record->first.append(1);
    record->second.append(2);
    e->AddEntityOperGeoTommap(record);
    // A null record is kept as an entry of its own, which is why the size below is 2. Code that
    // walks the list has to expect null entries.
    e->AddEntityOperGeoTommap(nullptr);
    EXPECT_EQ(e->GetEntityOperGeomMap()->size(), 2u);
    e->clearOperGeoTommap();
    EXPECT_TRUE(e->GetEntityOperGeomMap()->empty());
    // One more record goes in after the clearing, so that the destructor, too, has a record to
    // free.
    e->AddEntityOperGeoTommap(new OperGeoRecord);
    QnGeMatrix m;
    WqArray<QnGePoint> outline;
    outline.append(QnGePoint(0, 0, 0));
    outline.append(QnGePoint(1, 0, 0));
    e->SetEntityInfoOutLine(m, outline);
    std::string key = "pool";
    e->SetEntityInfoOutLineByPool(m, key, 3);
    // One outline was given by its points and one by a pool key. The outline count is 1, while the
    // matrix data holds an entry for both, so the two lengths are not interchangeable.
    EXPECT_EQ(e->GetEntityGeoInfo()->GetSubOutLineNumGeo(), 1);
    EXPECT_EQ(e->GetEntityGeoInfo()->GetGeoOutLineMatrixData()->length(), 2);
    delete e;
}

TEST_F(MeshEntityTest, HooksOfThePlainMeshEntityDoNothing)
{
    TestMeshEntity e;
    WqArray<QnDbEntity*> subs;
    subs.append(&e);
    // The qualified name bypasses virtual dispatch, so the base class's own hook runs. It leaves
    // the one entry in the list and adds none.
    EXPECT_EQ(e.VyDbEntity::GetSubEnts(&subs), Ncad::eOk);
    EXPECT_EQ(subs.length(), 1);
    EXPECT_FALSE(e.appendEntptrArrToDbDealMaterial(&e, nullptr, nullptr));
    // Without the qualification the counting override of the test class would run, and this check
    // would say nothing about the base class.
    EXPECT_EQ(e.VyDbEntity::UpdateGeomDataToEntityInfo(), Ncad::eOk);
}

TEST_F(MeshEntityTest, CastFollowsTheClassChain)
{
    TestMeshEntity mesh;
    // Also a database entity, but its class does not descend from VyDbEntity, so the cast has to
    // answer null and not a pointer of the wrong type.
    TestEntity plain;
    EXPECT_EQ(VyDbEntity::cast(&mesh), &mesh);
    EXPECT_EQ(VyDbEntity::cast(&plain), nullptr);
    EXPECT_EQ(VyDbEntity::cast(nullptr), nullptr);
}

// ---- close hook ------------------------------------------------------------------

TEST_F(MeshEntityTest, CloseBringsChangedGeometryUpToDate)
{
    // The update needs all three together: open for write, a node, and a changed node. Being
    // listed as modified needs open for write alone, so the two expectations are kept apart.
    struct Case {
        const char* what;
        WqDb::OpenMode mode;
        bool hasNode;
        int nodeChanged;
        bool expectUpdate;
        bool expectPending;
    } cases[] = {
        {"read, changed node", WqDb::kForRead, true, 1, false, false},
        {"write, changed node", WqDb::kForWrite, true, 1, true, true},
        {"write, unchanged node", WqDb::kForWrite, true, 0, false, true},
        {"write, no node", WqDb::kForWrite, false, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMeshEntity* e = addMeshEntity();
        // Empties the set after the entity was added, so whatever is found in it later was put
        // there by close().
        imp()->pendingModifiedEntities().clear();
        if (c.hasNode) {
            auto* node = new FakeNode();
            e->setGsNode(node); // the node takes the entity's change state
            // Must come after setGsNode, which overwrites the node's state; set earlier, the value
            // of the case would be lost.
            node->geometryChanged = c.nodeChanged;
        }
        // Set beforehand because the update is expected to clear it: after close() the flag is
        // false where the hook ran and still true where it did not.
        e->SetIsCalcRegenedTri(true);
        e->setOpenMode(c.mode);
        EXPECT_EQ(e->close(), Ncad::eOk);
        EXPECT_EQ(e->geometryUpdates, c.expectUpdate ? 1 : 0);
        EXPECT_EQ(e->GetIsCalcRegenedTri(), !c.expectUpdate);
        EXPECT_EQ(pendingModified(e), c.expectPending);
    }
}

// ---- drawing ------------------------------------------------------------------------

class WorldDrawTest : public MeshEntityTest {
protected:
    // The draw context points at the geometry and the traits, and the traits at the same geometry.
    // That last link is how a material set on the traits arrives in the geometry's call log.
    void SetUp() override
    {
        MeshEntityTest::SetUp();
        draw.geo = &geo;
        draw.traits = &traits;
        traits.setLumevarGeometry(&geo);
    }

    // Declared before the two objects that point at it, so it is also destroyed after them.
    FakeWorldGeometry geo;
    QnGiNonEntityTraits traits;
    FakeWorldDraw draw;
};

TEST_F(WorldDrawTest, AMeshEntityDrawsThroughThePoolTraitsAndHandOver)
{
    TestMeshEntity* parent = addMeshEntity();
    TestMeshEntity* e = addMeshEntity();
    // Entity and geometry now write into the same list, which is what makes the expected sequence
    // below cover both.
    e->log = geo.calls;
    // An unusual value, so that finding it as the result of worldDraw shows it was passed through
    // from subWorldDraw.
    e->drawResult = 42;
    e->SetGeometryPoolKey("\xD6\xD0-pier");
    e->SetGeometryPoolId(7);
    e->MaterialTextureTableRecordId(DbObjectId(33));
    // These numbers and this parent are what the outline step has to receive; they reappear as 2
    // and 5 in the last expected entry.
    traits.setGeomNumAndparentEntity(2, parent, 5);

    EXPECT_EQ(e->worldDraw(&draw), 42);

    // The order is part of the contract: pool and material are settled before the entity draws,
    // its geometry is stored before the entity is ended, and the operation map and the outline
    // come after that.
    const std::vector<std::string> expected = {
        "useGeometryPool \xD6\xD0-pier 7",
        "applyEntityMaterial", // setMaterial passes through the geometry
        "subWorldDraw",
        "storeOperationGeometry",
        "endEntity",
        "storeOperationGeometryMap",
        "buildOutline 2 5",
    };
    EXPECT_EQ(*geo.calls, expected);
    EXPECT_EQ(traits.currentEntity(), e);
    EXPECT_EQ(traits.materialId().asIntId(), 33);
    EXPECT_EQ(geo.lastEntity, e);
    EXPECT_EQ(geo.outlineParent, parent);
    ASSERT_EQ(geo.stored.size(), 1u);
    // The geometry keeps the base class pointer, so the entity is converted to the same type
    // before the addresses are compared.
    EXPECT_EQ(geo.stored[0], static_cast<VyRxObject*>(e));
    ASSERT_EQ(geo.storedMap.size(), 1u);
    EXPECT_EQ(geo.storedMap[0], static_cast<VyRxObject*>(e));
    EXPECT_FALSE(e->GetEntityApply());
}

TEST_F(WorldDrawTest, ApplyFlagAndOutlineNumbersAreTakenAroundTheEntitysOwnDrawing)
{
    TestMeshEntity* parent = addMeshEntity();
    TestMeshEntity* e = addMeshEntity();
    traits.setGeomNumAndparentEntity(3, parent, 4);
    // A multi-part entity renumbers the traits while it draws its parts and
    // asks for its own colour: the outline still gets the numbers from before
    // the drawing, the apply flag the answer after it.
    e->applyWhileDrawing = true;
    e->renumberWhileDrawing = true;
    EXPECT_EQ(e->worldDraw(&draw), 1);
    EXPECT_TRUE(e->GetEntityApply());
    // The numbers are still 3 and 4 although the traits hold 9 and 9 by now, so worldDraw must
    // have read them before calling subWorldDraw.
    EXPECT_EQ(geo.calls->back(), "buildOutline 3 4");
    EXPECT_EQ(geo.outlineParent, parent);

    // A later drawing without the request clears the flag again.
    e->applyWhileDrawing = false;
    // Both drawings share the same traits, so the test withdraws the request itself; the entity's
    // flag then has to follow the new answer.
    traits.ApplyColorAndTrans(false);
    e->worldDraw(&draw);
    EXPECT_FALSE(e->GetEntityApply());
}

TEST_F(WorldDrawTest, OtherDrawablesAndOtherTraitsDrawNothing)
{
    // An entity that is no mesh entity: nothing is called at all.
    TestEntity* plain = addEntity();
    EXPECT_EQ(plain->worldDraw(&draw), 0);
    EXPECT_TRUE(geo.calls->empty());
    EXPECT_EQ(traits.currentEntity(), nullptr);

    // Traits that are not the non-entity traits: the pool is offered, then
    // the drawing stops before the entity draws.
    TestMeshEntity* e = addMeshEntity();
    e->log = geo.calls;
    QnGiSubEntityTraits plainTraits;
    // Only the pointer in the draw context is swapped; the geometry stays, so its log shows how
    // far the drawing got.
    draw.traits = &plainTraits;
    EXPECT_EQ(e->worldDraw(&draw), 0);
    ASSERT_EQ(geo.calls->size(), 1u);
    // The entity has its default key and id, so nothing stands between the two spaces and the
    // number is -1. No subWorldDraw entry follows, although the log is connected.
    EXPECT_EQ(geo.calls->front(), "useGeometryPool  -1");

    // No draw context: nothing to draw through.
    EXPECT_EQ(e->worldDraw(nullptr), 0);
}

// ---- field stream --------------------------------------------------------------------

class FakeGsUtils : public QnGsUtils {
public:
    CStatusControl* GetStatusHandlesControl() override { return nullptr; }
    void SetDrawGraphInterFace(void*, void*, void*, void*) override {}
    int GetFileVersion() override { return fileVersion; }
    void SetFileVersion(int version) override { fileVersion = version; }
    CQnGpViewBaseUtils* GetGpViewBaseUtils() override { return nullptr; }
    QnGiImageOperate* GetImageOperate() override { return nullptr; }
    int fileVersion = 0;
};

class MeshStreamTest : public MeshEntityTest {
protected:
    void SetUp() override
    {
        MeshEntityTest::SetUp();
        // The two module classes are registered after the base SetUp, which has registered the
        // mesh test class by then.
        TestShape::rxInit();
        TestComponent::rxInit();
        db->setGsUtil(&utils);
    }
    void TearDown() override
    {
        // The database holds a pointer to a member of this fixture, so it is taken back before the
        // base class tears the database down.
        db->setGsUtil(nullptr);
        MeshEntityTest::TearDown();
    }

    // An entity with every filed field away from its default.
    static void fill(TestMeshEntity& e)
    {
        // The values are chosen to show losses: large coordinates beside small fractions, a
        // translation in the bottom row, and a negative diagonal element.
        QnGeMatrix own, shape;
        own(3, 0) = 5e5;
        own(3, 1) = 3.2e6;
        own(0, 1) = 0.25;
        shape(2, 2) = -1.0;
        shape(3, 2) = 17.5;
        e.SetVyDbEntityMartix(own);
        e.SetVyDbShapeEntityMartix(shape);
        e.SetGeometryPoolId(11);
        e.SetGeometryPoolKey("\xD6\xD0-pool");
        e.SetRenderEntityMode(kRenderEntityStoredTriangles);
        e.SetIsSliceGeom(false);
        for (int i = 0; i < 4; ++i) {
            e.Get3dPtrArrayOriginal()->append(new QnGePoint(5e5 + i, 3.2e6 - i, 0.125 * i));
            e.GetGeNormal3dPtrArray()->append(new QnGePoint(0, 0, i % 2 ? 1 : -1));
        }
        e.GetGeFaceIndexArrayOriginal()->append(new tagGeIndex3{0, 1, 2});
        e.GetGeFaceIndexArrayOriginal()->append(new tagGeIndex3{2, 3, 0});
        // One drawn face against two original ones: had reading replaced the drawn faces with
        // copies of the originals, the lengths would differ.
        e.GetGeFaceIndexArray()->append(new tagGeIndex3{2, 3, 0});
        e.GetGeNormaIndexArray()->append(new tagGeIndex3{1, 1, -7});
        auto* record = new OperGeoRecord;
        record->first.append(4);
        record->first.append(-5);
        record->second.append(6);
        // 70000 is above 65535, so it would not survive being filed in 16 bits; the negative
        // number before it checks the sign.
        record->second.append(70000);
        e.AddEntityOperGeoTommap(record);
        e.SetBaseProperties(L"{GUID-1}", L"N-9", (std::wstring(kYan) + L"\u5c42").c_str(), L"show",
                            L"ZK-02");
        e.SetEntLable(L"K1+200", QnGePoint(1.5, 2.5, 3.5), 0x00FF80ul, true, 3.25, 12,
                      L"simhei.ttf", true, 0.5, 40.0);
        e.SetEntColor(0x336699ul);
        e.SetTextureProperties(L"rock.png", 2.0);
        e.SetPhotoProperties(L"site.jpg", 0.75);
        e.SetEntShowType(-3);
        // The groups have one and two keys, and one value is empty, so counts mixed up between
        // groups or a skipped empty text would shift everything after them.
        e.SetExtProperties({L"G1", L"G2"}, {{L"k1"}, {L"a", L"b"}},
                           {{L"v1"}, {L"", std::wstring(kZhong).c_str()}});
        e.SetEntFileLink({L"/doc/a.pdf", L"b.dwg"});
        // Not filed: these come back with their defaults.
        QnGeMatrix moved;
        moved(3, 0) = 9.0;
        e.SetVyDbHeftEntityMartix(moved);
        e.SetVyDbPlaceHolderEntityMartix(moved);
        e.SetTransRotateScaleMatrix(moved, moved, moved);
        e.IsShowOutLine(true);
        e.SetEntityApply(true);
        e.SetIsCalcRegenedTri(true);
        e.SetParentEntity(&e);
        e.SetChangTuData(new VydbChangTuData);
    }

    FakeGsUtils utils;
};

TEST_F(MeshStreamTest, RoundTripRestoresWhatIsFiled)
{
    TestMeshEntity source;
    fill(source);
    // Starts at 0 so that the change to 1 can be seen. The order matters as well: reading with the
    // version still at 0 would skip the fields of the class.
    utils.fileVersion = 0;
    const ByteVector bytes = streamOf(source);
    EXPECT_EQ(utils.fileVersion, 1); // writing switches the file version on

    TestMeshEntity e;
    ASSERT_EQ(readInto(e, bytes), Ncad::eOk);
    EXPECT_EQ(e.GetVyDbShapeMartix(), source.GetVyDbShapeMartix());
    EXPECT_EQ(e.GetVyDbShapeEntityMartix(), source.GetVyDbShapeEntityMartix());
    EXPECT_EQ(e.GetGeometryPoolId(), 11);
    EXPECT_EQ(e.GetGeometryPoolKey(), "\xD6\xD0-pool");
    EXPECT_EQ(e.GetRenderEntityMode(), kRenderEntityStoredTriangles);
    EXPECT_FALSE(e.GetIsSliceGeom());
    ASSERT_EQ(e.Get3dPtrArrayOriginal()->length(), 4);
    ASSERT_EQ(e.GetGeNormal3dPtrArray()->length(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(*(*e.Get3dPtrArrayOriginal())[i], *(*source.Get3dPtrArrayOriginal())[i]);
        // The fourth component is not filed, as the layout test shows with its 24 bytes per
        // vertex, so reading has to set it to 1.
        EXPECT_EQ((*e.Get3dPtrArrayOriginal())[i]->w, 1.0);
        EXPECT_EQ(*(*e.GetGeNormal3dPtrArray())[i], *(*source.GetGeNormal3dPtrArray())[i]);
    }
    // Compares the triples by value, since the arrays hold pointers that differ between the two
    // entities. The lengths come first because the loop indexes both arrays.
    auto same = [](VyDbIndexPtrArray* a, VyDbIndexPtrArray* b) {
        if (a->length() != b->length())
            return false;
        for (int i = 0; i < a->length(); ++i)
            if ((*a)[i]->a != (*b)[i]->a || (*a)[i]->b != (*b)[i]->b || (*a)[i]->c != (*b)[i]->c)
                return false;
        return true;
    };
    EXPECT_TRUE(same(e.GetGeFaceIndexArrayOriginal(), source.GetGeFaceIndexArrayOriginal()));
    EXPECT_TRUE(same(e.GetGeFaceIndexArray(), source.GetGeFaceIndexArray()));
    EXPECT_TRUE(same(e.GetGeNormaIndexArray(), source.GetGeNormaIndexArray()));
    ASSERT_EQ(e.GetEntityOperGeomMap()->size(), 1u);
    // The list hands out its entries untyped as far as the record's fields go, so each one is cast
    // back to the type that was added.
    const auto* record = static_cast<const OperGeoRecord*>(e.GetEntityOperGeomMap()->front());
    ASSERT_EQ(record->first.length(), 2);
    ASSERT_EQ(record->second.length(), 2);
    EXPECT_EQ(record->first[0], 4);
    EXPECT_EQ(record->first[1], -5);
    EXPECT_EQ(record->second[0], 6);
    EXPECT_EQ(record->second[1], 70000);
    // The record's extra pointer is not restored from the stream, so a record that was read has it
    // null.
    EXPECT_EQ(record->extra, nullptr);

    const Properties got(e);
    expectSameProperties(got, Properties(source));
    EXPECT_EQ(got.name.str(), std::wstring(kYan) + L"\u5c42");
    EXPECT_EQ(got.labelColor, 0x00FF80ul);
    EXPECT_EQ(got.entColor, 0x336699ul);
    EXPECT_EQ(got.showType, -3);
    EXPECT_EQ(got.maxScale, 40.0);
    ASSERT_EQ(got.values.size(), 2u);
    EXPECT_EQ(got.values[1][1].str(), std::wstring(kZhong));
    EXPECT_EQ(got.links.size(), 2u);

    // What is not filed keeps its default.
    EXPECT_EQ(e.GetVyDbHeftEntityMartix(), QnGeMatrix::kIdentity);
    EXPECT_EQ(e.GetVyDbPlaceHolderEntityMartix(), QnGeMatrix::kIdentity);
    QnGeMatrix t, r, sc;
    e.GetTransRotateScaleMatrix(t, r, sc);
    EXPECT_EQ(t, QnGeMatrix::kIdentity);
    EXPECT_FALSE(e.IsShowOutLine());
    EXPECT_FALSE(e.GetEntityApply());
    EXPECT_FALSE(e.GetIsCalcRegenedTri());
    EXPECT_EQ(e.GetparentEntity(), nullptr);
    EXPECT_EQ(e.GetChangTuData(), nullptr);

    // Writing the entity read back gives the same bytes.
    EXPECT_EQ(streamOf(e), bytes);
}

// Matrices at the identity and labels at their defaults are held as nothing;
// what differs from them only in the sign of a zero is still kept and filed,
// and reading defaults over set values brings the defaults back.
TEST_F(MeshStreamTest, LargeArraysComeBackValueForValueAndFileTheSameBytes)
{
    // Arrays long enough to be read on threads of their own, next to short
    // ones; values with every byte in play, signed zeros and negative
    // indices among them.
    constexpr int kLong = 70001;
    TestMeshEntity source;
    // The filled entity contributes its few elements first: the vertices come to 70005 and the
    // drawn faces to 70002, while the normals stay at 4 and the original faces at 2.
    fill(source);
    // A fixed start makes the numbers the same in every run. It must not be zero, because shifting
    // and xoring a zero gives zero for ever.
    uint64_t bits = 0x9E3779B97F4A7C15ull;
    auto next = [&bits] {
        bits ^= bits << 13;
        bits ^= bits >> 7;
        bits ^= bits << 17;
        return bits;
    };
    auto anyDouble = [&] {
        double d;
        // Clearing bits 52 to 62 removes the exponent, so infinity and NaN cannot occur. What
        // remains is a random sign and a random fraction, that is, a tiny subnormal number or a
        // zero.
        uint64_t b = next() & ~(uint64_t(0x7FF) << 52); // finite
        std::memcpy(&d, &b, sizeof d);
        return d;
    };
    for (int i = 0; i < kLong; ++i) {
        source.Get3dPtrArrayOriginal()->append(
            new QnGePoint(anyDouble(), i % 5 ? anyDouble() : -0.0, anyDouble()));
        const auto v = static_cast<uint32_t>(next());
        // The conversion to a signed type makes about half of the first indices negative, and the
        // second is negative for every i above 0.
        source.GetGeFaceIndexArray()->append(
            new tagGeIndex3{static_cast<int32_t>(v), -i, static_cast<int32_t>(v >> 7)});
        source.GetGeNormaIndexArray()->append(new tagGeIndex3{i, i + 1, i + 2});
    }
    const ByteVector bytes = streamOf(source);
    TestMeshEntity e;
    ASSERT_EQ(readInto(e, bytes), Ncad::eOk);
    // Compares the bytes of x, y and z, because -0.0 == 0.0 holds and a lost sign would otherwise
    // pass. An ASSERT here leaves the lambda, not the test.
    auto samePoints = [](const VyDbPointPtrArray& a, const VyDbPointPtrArray& b) {
        ASSERT_EQ(a.length(), b.length());
        for (int i = 0; i < a.length(); ++i)
            ASSERT_EQ(std::memcmp(a[i], b[i], 3 * sizeof(double)), 0) << i;
    };
    auto sameTriples = [](const VyDbIndexPtrArray& a, const VyDbIndexPtrArray& b) {
        ASSERT_EQ(a.length(), b.length());
        for (int i = 0; i < a.length(); ++i) {
            ASSERT_EQ(a[i]->a, b[i]->a) << i;
            ASSERT_EQ(a[i]->b, b[i]->b) << i;
            ASSERT_EQ(a[i]->c, b[i]->c) << i;
        }
    };
    samePoints(*e.Get3dPtrArrayOriginal(), *source.Get3dPtrArrayOriginal());
    samePoints(*e.GetGeNormal3dPtrArray(), *source.GetGeNormal3dPtrArray());
    sameTriples(*e.GetGeFaceIndexArrayOriginal(), *source.GetGeFaceIndexArrayOriginal());
    sameTriples(*e.GetGeFaceIndexArray(), *source.GetGeFaceIndexArray());
    sameTriples(*e.GetGeNormaIndexArray(), *source.GetGeNormaIndexArray());
    EXPECT_EQ(streamOf(e), bytes);
}

// Each thread makes elements one by one and in batches, frees every other
// one, makes more into the freed room and frees what another thread made;
// every live element keeps its own values throughout, and no room is handed
// out twice.
template <class T, class Make, class Same> void poolOnSeveralThreads(Make make, Same same)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 20000;
    // Sized before the threads start, so each thread fills its own inner vector and the outer one
    // is never moved under them.
    std::vector<std::vector<T*>> made(kThreads);
    // Atomic because all the threads count into it; the total is checked once they have been
    // joined.
    std::atomic<int> wrong{0};
    // Every value follows from the thread and the index through make, so the expected content can
    // be worked out again at the end without a second copy.
    auto work = [&](int t) {
        std::vector<T*>& mine = made[t];
        for (int i = 0; i < kEach / 2; ++i)
            mine.push_back(new T(make(t, i)));
        // The second half, indices 10000 to 19999, gets raw room in one call and is constructed in
        // place. These elements are later freed with a plain delete, so room from allocateMany
        // must suit the class's operator delete.
        std::vector<void*> room(kEach / 2);
        T::allocateMany(room.size(), room.data());
        for (size_t i = 0; i < room.size(); ++i)
            mine.push_back(::new (room[i]) T(make(t, int(kEach / 2 + i))));
        // Freeing the even indices leaves gaps between live elements. The next loop asks for as
        // many again, so the pool may hand the gaps out while the odd elements must stay unharmed.
        for (int i = 0; i < kEach; i += 2) {
            delete mine[size_t(i)];
            mine[size_t(i)] = nullptr;
        }
        for (int i = 0; i < kEach; i += 2)
            mine[size_t(i)] = new T(make(t, i));
        for (int i = 0; i < kEach; ++i)
            if (!same(*mine[size_t(i)], make(t, i)))
                ++wrong;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(work, t);
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
    std::vector<const T*> all;
    for (const auto& list : made)
        all.insert(all.end(), list.begin(), list.end());
    // Sorting the 80000 addresses brings equal ones next to each other, so one pass of
    // adjacent_find is enough to detect room given to two owners.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()); // no room handed out twice
    // Freed on other threads than the ones that made them, one by one and
    // at one go (a null among them passed over).
    threads.clear();
    // The thread number is captured by value, because the loop goes on counting while the threads
    // run.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread takes the list of the next one, and the last takes the first list, so no
            // list is freed twice and none by its maker.
            std::vector<T*>& theirs = made[size_t((t + 1) % kThreads)];
            const size_t half = theirs.size() / 2;
            // With 20000 elements, half is 10000 and the loop frees indices 0 to 10000. That last
            // slot is set to null, and deleteMany then gets 10000 entries, the null and the 9999
            // still alive.
            for (size_t i = 0; i <= half; ++i)
                delete theirs[i];
            theirs[half] = nullptr;
            T::deleteMany(theirs.data() + half, theirs.size() - half);
        });
    for (std::thread& th : threads)
        th.join();
}

TEST(MeshElements, TriplesAndPointsMadeAndFreedOnSeveralThreadsKeepTheirValues)
{
    {
        SCOPED_TRACE("triples");
        poolOnSeveralThreads<tagGeIndex3>(
            [](int t, int i) {
                return tagGeIndex3{t, i, -i};
            },
            [](const tagGeIndex3& x, const tagGeIndex3& y) {
                return x.a == y.a && x.b == y.b && x.c == y.c;
            });
    }
    {
        SCOPED_TRACE("points");
        poolOnSeveralThreads<QnGePoint>([](int t, int i) { return QnGePoint(t, i, -0.5 * i); },
                                        [](const QnGePoint& x, const QnGePoint& y) {
                                            // Also looks at w, which the maker function does not
                                            // pass: the constructor has to set it in reused room
                                            // too. The halves are exact in binary, so == is
                                            // enough.
                                            return x.x == y.x && x.y == y.y && x.z == y.z &&
                                                   x.w == 1.0;
                                        });
    }
}

TEST_F(MeshStreamTest, FieldsHeldOutOfLineKeepSignedZeros)
{
    TestMeshEntity plain;
    const ByteVector defaults = streamOf(plain);

    TestMeshEntity signedZeros;
    QnGeMatrix m;
    // A negative zero equals zero under ==, so a matrix compared that way would count as the
    // identity and its sign bit would be dropped.
    m(0, 1) = -0.0;
    signedZeros.SetVyDbEntityMartix(m);
    signedZeros.SetVyDbShapeEntityMartix(m);
    // Every argument is the default except the sign of the position's x, so the label would also
    // be mistaken for a default one by an ordinary comparison.
    signedZeros.SetEntLable(CString(L""), QnGePoint(-0.0, 0.0, 0.0), 0x0000FFul, false, 2.0, 5,
                            CString(L""), false, 0.0, VyDbEntity::kLabelMaxScale);
    const ByteVector bytes = streamOf(signedZeros);
    // Equal size and different content together say that the sign is filed in the usual place and
    // that no field is added for it.
    ASSERT_EQ(bytes.size(), defaults.size());
    EXPECT_NE(bytes, defaults);

    TestMeshEntity back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    EXPECT_TRUE(std::signbit(back.GetVyDbShapeMartix()(0, 1)));
    EXPECT_TRUE(std::signbit(back.GetVyDbShapeEntityMartix()(0, 1)));
    EXPECT_TRUE(std::signbit(back.labelPosition().x));
    EXPECT_EQ(streamOf(back), bytes);

    // Defaults read over set values.
    ASSERT_EQ(readInto(back, defaults), Ncad::eOk);
    EXPECT_FALSE(std::signbit(back.GetVyDbShapeMartix()(0, 1)));
    EXPECT_FALSE(std::signbit(back.labelPosition().x));
    EXPECT_EQ(back.labelAlignment(), 5);
    EXPECT_EQ(back.labelColor().red(), 255);
    EXPECT_EQ(back.labelMaxScale(), VyDbEntity::kLabelMaxScale);
    EXPECT_EQ(streamOf(back), defaults);

    // A shape matrix moved away and back is the identity again.
    QnGeMatrix shift;
    shift(3, 0) = 4.0;
    QnGeMatrix unshift;
    unshift(3, 0) = -4.0;
    back.transformBy(shift);
    EXPECT_EQ(back.GetVyDbShapeEntityMartix()(3, 0), 4.0);
    back.transformBy(unshift);
    // The comparison is by bytes: 4.0 plus -4.0 gives a positive zero, so the matrix matches the
    // identity in every bit.
    EXPECT_EQ(streamOf(back), defaults);
}

TEST_F(MeshStreamTest, LayoutOfTheStreamAfterTheBaseFields)
{
    TestMeshEntity plain;
    // The length of the base class part is measured, not written as a number, so the offsets below
    // hold when that part changes. The qualified call files the base fields alone.
    const size_t base = [&] {
        QnDbFileMemFiler f;
        plain.QnDbEntity::fileOutFields(&f);
        return static_cast<size_t>(f.MemFile()->length());
    }();
    TestMeshEntity e;
    e.Get3dPtrArrayOriginal()->append(new QnGePoint(1.0, 2.0, 3.0));
    e.GetGeFaceIndexArrayOriginal()->append(new tagGeIndex3{0, 0, -1});
    const ByteVector bytes = streamOf(e);
    const uint8_t* p = bytes.data() + base;
    // Version 5, then the two matrices as 32 doubles: the identity's first
    // element 1.0 is 00 .. 00 F0 3F.
    EXPECT_EQ(p[0], 5);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2 + 6], 0xF0);
    EXPECT_EQ(p[2 + 7], 0x3F);
    // Two bytes of version and 32 doubles of 8 bytes put the pool id at offset 258 from the base.
    size_t at = 2 + 256;
    EXPECT_EQ(p[at], 0xFF); // pool id -1
    EXPECT_EQ(p[at + 1], 0xFF);
    at += 2;
    // Empty pool key: count 1 (the terminator), then one zero unit.
    const ByteVector emptyKey = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ByteVector(p + at, p + at + 10), emptyKey);
    at += 10;
    EXPECT_EQ(p[at], 3); // render mode
    at += 2;
    EXPECT_EQ(p[at], 1); // slice flag, one byte
    at += 1;
    EXPECT_EQ(p[at], 5); // five lengths follow
    at += 4;
    // Five 32-bit numbers, low byte first: one vertex in the first place and one original face in
    // the third. The drawn faces are empty in the entity and are filed as empty.
    const ByteVector lengths = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ByteVector(p + at, p + at + 20), lengths);
    at += 20;
    double x = 0;
    // The vertices start right after the lengths, and y is the second double. Three doubles make
    // the step of 24 that follows.
    std::memcpy(&x, p + at + 8, 8);
    EXPECT_EQ(x, 2.0); // the vertex's y
    at += 24;
    // Each index takes four bytes, and -1 is filed as four bytes of FF.
    const ByteVector triangle = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(ByteVector(p + at, p + at + 12), triangle);
    at += 12;
    EXPECT_EQ(ByteVector(p + at, p + at + 4), (ByteVector{0, 0, 0, 0})); // no records
}

TEST_F(MeshStreamTest, FiledFormsOfPartialData)
{
    TestMeshEntity source;
    source.GetGeFaceIndexArrayOriginal()->append(new tagGeIndex3{0, 1, 2});
    source.GetGeFaceIndexArrayOriginal()->append(new tagGeIndex3{3, 4, 5});
    auto* record = new OperGeoRecord;
    record->first.append(1);
    record->first.append(2);
    // The three numbers make the whole first list unusable, so it comes back as 0, 0 and not
    // shortened to 1, 2. The second list is a proper pair and is kept as 8, 9.
    record->first.append(3); // not a pair: filed as 0, 0
    record->second.append(8);
    record->second.append(9);
    source.AddEntityOperGeoTommap(record);
    source.AddEntityOperGeoTommap(nullptr);
    // Group names and keys are cut to 127 characters and values to 4096, so 200, 150 and 5000 are
    // each well beyond their limit.
    source.SetExtProperties({std::wstring(200, L'g').c_str()}, {{std::wstring(150, L'k').c_str()}},
                            {{std::wstring(5000, L'v').c_str()}});

    TestMeshEntity e;
    ASSERT_EQ(readInto(e, streamOf(source)), Ncad::eOk);
    // Drawn faces were empty: they come back as copies of the faces.
    ASSERT_EQ(e.GetGeFaceIndexArray()->length(), 2);
    // The addresses must differ: each array frees its own elements, so a shared pointer would be
    // freed twice.
    EXPECT_NE((*e.GetGeFaceIndexArray())[1], (*e.GetGeFaceIndexArrayOriginal())[1]);
    EXPECT_EQ((*e.GetGeFaceIndexArray())[1]->c, 5);
    ASSERT_EQ(e.GetEntityOperGeomMap()->size(), 2u);
    const auto* first = static_cast<const OperGeoRecord*>((*e.GetEntityOperGeomMap())[0]);
    EXPECT_EQ(first->first[0], 0);
    EXPECT_EQ(first->first[1], 0);
    EXPECT_EQ(first->second[1], 9);
    const auto* second = static_cast<const OperGeoRecord*>((*e.GetEntityOperGeomMap())[1]);
    // The null record has been filed as two pairs of zeros, so after reading there is a real
    // record in its place.
    EXPECT_EQ(second->first[0], 0);
    EXPECT_EQ(second->second[1], 0);
    std::vector<CString> groups;
    std::vector<std::vector<CString>> keys, values;
    e.GetExtProperties(groups, keys, values);
    EXPECT_EQ(groups[0].GetLength(), 127);
    EXPECT_EQ(keys[0][0].GetLength(), 127);
    EXPECT_EQ(values[0][0].GetLength(), 4096);
}

// Base fields of a plain entity, then whatever the case writes.
ByteVector olderStream(const std::function<void(QnDbFiler&)>& rest)
{
    TestMeshEntity plain;
    QnDbFileMemFiler f;
    plain.QnDbEntity::fileOutFields(&f);
    rest(f);
    return memFilerBytes(f);
}

void writeMatrix(QnDbFiler& f, double translationX)
{
    // Indices 0, 5, 10 and 15 are the diagonal when the matrix is filed row by row, and index 12
    // is the first element of the bottom row, which the tests read back as (3, 0).
    for (int i = 0; i < 16; ++i)
        f.writeDouble(i % 5 == 0 ? 1.0 : (i == 12 ? translationX : 0.0));
}

TEST_F(MeshStreamTest, OlderVersionsAreRead)
{
    // With a file version of 0 nothing of the class would be read, and every case below would
    // fail.
    utils.fileVersion = 1;
    struct Case {
        const char* what;
        // Chooses which extra fields follow in the stream: the render mode for 1 and 2, the
        // regeneration flag for 2 alone, and neither for 7.
        int16_t subVersion;
        bool setsMode, setsRegen;
    } cases[] = {
        {"sub-version 1", 1, true, false},
        {"sub-version 2", 2, true, true},
        {"sub-version 7", 7, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ByteVector v3 = olderStream([&](QnDbFiler& f) {
            f.writeInt16(3);
            writeMatrix(f, 10.0);
            writeMatrix(f, 20.0);
            f.writeInt16(4);
            f.writeString(L"key3");
            f.writeInt16(c.subVersion);
            if (c.subVersion == 1 || c.subVersion == 2)
                f.writeInt16(5);
            if (c.subVersion == 2)
                f.writeBool(true);
            f.writeInt16(1); // render field data follows
            VydbChangTuData data;
            auto* values = new propertyData;
            values->values.append(1.5);
            data.PushBack(L"depth", values);
            data.fileOutFields(&f);
            f.writeInt16(0);
            f.writeInt16(0);
        });
        TestMeshEntity e;
        QnDbFileMemFiler in;
        loadMemFiler(in, v3);
        ASSERT_EQ(e.fileInFields(&in), Ncad::eOk);
        // Nothing may be left over: a reader that took one word too few would otherwise go
        // unnoticed, since the fields before it would still be right.
        EXPECT_EQ(in.MemFile()->remaining(), 0u);
        EXPECT_EQ(e.GetVyDbShapeMartix()(3, 0), 10.0);
        EXPECT_EQ(e.GetVyDbShapeEntityMartix()(3, 0), 20.0);
        EXPECT_EQ(e.GetGeometryPoolId(), 4);
        EXPECT_EQ(e.GetGeometryPoolKey(), "key3");
        EXPECT_EQ(e.GetRenderEntityMode(),
                  c.setsMode ? kRenderEntityStoredTriangles : kRenderEntityDefault);
        EXPECT_EQ(e.GetIsCalcRegenedTri(), c.setsRegen);
        ASSERT_NE(e.GetChangTuData(), nullptr);
        propertyData* depth = nullptr;
        EXPECT_EQ(e.GetChangTuData()->FindKeyType(L"depth", depth), 1);
    }

    // Versions 1 and 2: the entity's own matrix, then the shape matrix;
    // nothing else changes.
    for (int16_t version : {1, 2}) {
        SCOPED_TRACE(version);
        const ByteVector old = olderStream([&](QnDbFiler& f) {
            f.writeInt16(version);
            writeMatrix(f, 30.0);
            if (version == 2)
                writeMatrix(f, 40.0);
        });
        TestMeshEntity e;
        // These two are set before reading because the old streams do not contain them; they must
        // still be there afterwards, not reset to defaults.
        e.SetGeometryPoolId(5);
        e.SetRenderEntityMode(kRenderEntityStoredTriangles);
        QnDbFileMemFiler in;
        loadMemFiler(in, old);
        ASSERT_EQ(e.fileInFields(&in), Ncad::eOk);
        EXPECT_EQ(in.MemFile()->remaining(), 0u);
        EXPECT_EQ(e.GetVyDbShapeMartix()(3, 0), 30.0);
        // Version 1 has no second matrix, so the shape matrix stays as it was in the new entity,
        // with 0 in that place.
        EXPECT_EQ(e.GetVyDbShapeEntityMartix()(3, 0), version == 2 ? 40.0 : 0.0);
        EXPECT_EQ(e.GetGeometryPoolId(), 5);
        EXPECT_EQ(e.GetRenderEntityMode(), kRenderEntityStoredTriangles);
        EXPECT_TRUE(e.GetIsSliceGeom());
    }

    // A pool key read from a stream is kept as it was filed, also where it
    // has no ANSI form: filing the entity again gives the same UTF-16 units.
    {
        const ByteVector keyed = olderStream([](QnDbFiler& f) {
            f.writeInt16(3);
            writeMatrix(f, 0.0);
            writeMatrix(f, 0.0);
            f.writeInt16(1);
            f.writeString(L"k\u0e01\u20ac");
            // Sub-version 0 is followed by neither a mode nor a flag, so the next word already
            // says that there is no render field data.
            f.writeInt16(0);
            f.writeInt16(0);
            f.writeInt16(0);
            f.writeInt16(0);
        });
        TestMeshEntity e;
        ASSERT_EQ(readInto(e, keyed), Ncad::eOk);
        const ByteVector again = streamOf(e);
        // Four units counting the terminator, in an eight-byte count, then the units with the low
        // byte first: U+0E01 becomes 01 0E and U+20AC becomes AC 20.
        const ByteVector units = {4, 0, 0, 0, 0, 0, 0, 0, 'k', 0, 0x01, 0x0E, 0xAC, 0x20, 0, 0};
        EXPECT_NE(std::search(again.begin(), again.end(), units.begin(), units.end()), again.end());
    }

    // Version 4: arrays, then render field data, then records and one word.
    const ByteVector v4 = olderStream([](QnDbFiler& f) {
        f.writeInt16(4);
        writeMatrix(f, 1.0);
        writeMatrix(f, 2.0);
        f.writeInt16(-1);
        f.writeString(L"");
        f.writeInt16(3);
        f.writeBool(true);
        f.writeUInt32(5);
        // The five lengths in the order of the current stream: one vertex, no normals, one
        // original face, and nothing in the last two arrays.
        for (uint32_t n : {1u, 0u, 1u, 0u, 0u})
            f.writeUInt32(n);
        f.writePoint3d(QnGePoint(7, 8, 9));
        for (uint32_t v : {0u, 0u, 0u})
            f.writeUInt32(v);
        f.writeInt16(0); // no render field data
        f.writeUInt32(1);
        // One record of four numbers, the first pair and then the second. One closing word
        // follows, and the check on the remaining bytes makes sure it is read too.
        for (uint32_t v : {1u, 2u, 3u, 4u})
            f.writeUInt32(v);
        f.writeInt16(0);
    });
    TestMeshEntity e;
    e.SetEntName(L"kept");
    QnDbFileMemFiler in;
    loadMemFiler(in, v4);
    ASSERT_EQ(e.fileInFields(&in), Ncad::eOk);
    EXPECT_EQ(in.MemFile()->remaining(), 0u);
    ASSERT_EQ(e.Get3dPtrArrayOriginal()->length(), 1);
    EXPECT_EQ(*(*e.Get3dPtrArrayOriginal())[0], QnGePoint(7, 8, 9));
    EXPECT_EQ(e.GetGeFaceIndexArray()->length(), 1); // copied from the faces
    ASSERT_EQ(e.GetEntityOperGeomMap()->size(), 1u);
    EXPECT_EQ(e.GetEntName(), CString(L"kept")); // version 4 has no texts
}

TEST_F(MeshStreamTest, StreamsThatAreNotReadLeaveTheEntityAlone)
{
    TestMeshEntity source;
    fill(source);
    const ByteVector good = streamOf(source);
    TestMeshEntity plain;
    const size_t base = [&] {
        QnDbFileMemFiler f;
        plain.QnDbEntity::fileOutFields(&f);
        return static_cast<size_t>(f.MemFile()->length());
    }();

    // The name was set by the test and the rest are defaults, while the stream holds other values
    // for all of them. A reader that stored fields as it went would be caught here.
    auto untouched = [](TestMeshEntity& e) {
        EXPECT_EQ(e.GetEntName(), CString(L"mine"));
        EXPECT_EQ(e.GetGeometryPoolId(), -1);
        EXPECT_EQ(e.Get3dPtrArrayOriginal()->length(), 0);
        EXPECT_TRUE(e.GetEntityOperGeomMap()->empty());
        EXPECT_EQ(e.GetVyDbShapeEntityMartix(), QnGeMatrix::kIdentity);
    };

    // A newer version.
    ByteVector v6 = good;
    // The version is filed low byte first, so changing this one byte turns 5 into 6.
    v6[base] = 6;
    {
        TestMeshEntity e;
        e.SetEntName(L"mine");
        EXPECT_EQ(readInto(e, v6), Ncad::eMakeMeProxy);
        untouched(e);
    }
    // The file version of the graphics utilities is 0: nothing of this class
    // is read, and the answer is success.
    {
        utils.fileVersion = 0;
        TestMeshEntity e;
        e.SetEntName(L"mine");
        QnDbFileMemFiler in;
        loadMemFiler(in, good);
        EXPECT_EQ(e.fileInFields(&in), Ncad::eOk);
        // Stopping exactly here shows that the base fields were read and the bytes of this class
        // were left in the stream.
        EXPECT_EQ(in.MemFile()->position(), base);
        untouched(e);
        // Put back because the refusals below have to come from the streams themselves; with 0
        // each of them would be answered with success.
        utils.fileVersion = 1;
    }
    // Where the number of arrays stands: after the version, the matrices,
    // the pool id, the pool key "中-pool" (7 units with the terminator), the
    // render mode and the slice flag.
    const size_t arrayCount = base + 2 + 256 + 2 + (8 + 2 * 7) + 2 + 1;
    // An unknown number of arrays.
    {
        ByteVector odd = good;
        // Guards the calculated offset: if the layout before it changes, the test stops here and
        // does not go on to damage some other byte.
        ASSERT_EQ(odd[arrayCount], 5);
        odd[arrayCount] = 6;
        TestMeshEntity e;
        e.SetEntName(L"mine");
        const Ncad::ErrorStatus es = readInto(e, odd);
        EXPECT_NE(es, Ncad::eOk);
        untouched(e);
    }
    // Every truncated stream fails with a status and changes nothing.
    for (size_t n = base; n < good.size(); ++n) {
        TestMeshEntity e;
        e.SetEntName(L"mine");
        const Ncad::ErrorStatus es = readInto(e, ByteVector(good.begin(), good.begin() + n));
        ASSERT_NE(es, Ncad::eOk) << n;
        untouched(e);
    }
    // A property group count above 32767 is taken as it stands (unsigned),
    // so a stream claiming more groups than it holds is refused instead of
    // being read out of step.
    {
        TestMeshEntity bare;
        ByteVector counted = streamOf(bare);
        ASSERT_GE(counted.size(), 4u);
        // An entity without properties or links ends in two 16-bit counts, groups and then links.
        // The bytes 01 80 make the first one 32769, which a signed reading would take for -32767.
        counted[counted.size() - 4] = 0x01; // groups: 0x8001
        counted[counted.size() - 3] = 0x80;
        TestMeshEntity e;
        e.SetEntName(L"mine");
        EXPECT_EQ(readInto(e, counted), Ncad::eStreamTooLarge);
        untouched(e);
    }
    // A length field claiming more than the stream holds is refused before
    // anything is allocated for it.
    {
        ByteVector huge = good;
        // Skips the four bytes of the array number and hits the top byte of the vertex count: 4
        // becomes 0x7F000004, about 2.1 billion vertices.
        huge[arrayCount + 4 + 3] = 0x7F; // vertex count near 2^31
        TestMeshEntity e;
        e.SetEntName(L"mine");
        EXPECT_EQ(readInto(e, huge), Ncad::eStreamTooLarge);
        untouched(e);
    }
}

TEST_F(MeshStreamTest, ComponentAndShapeSymbolEntitiesAddTheirOwnVersion)
{
    TestShape shape;
    TestComponent component;
    TestMeshEntity mesh;
    for (VyDbEntity* e : {static_cast<VyDbEntity*>(&shape), static_cast<VyDbEntity*>(&component)}) {
        SCOPED_TRACE(std::string(e->isA() == TestShape::desc() ? "shape" : "component"));
        e->SetEntName(L"n");
        // The plain mesh entity gets the same name, so its stream can serve as the expected
        // beginning of the other one.
        mesh.SetEntName(L"n");
        utils.fileVersion = 0;
        const ByteVector own = streamOf(*e);
        EXPECT_EQ(utils.fileVersion, 1);
        // The mesh entity stream, then Int16 1.
        ByteVector expected = streamOf(mesh);
        expected.push_back(1);
        expected.push_back(0);
        EXPECT_EQ(own, expected);

        std::unique_ptr<VyDbEntity> back(e == &shape ? static_cast<VyDbEntity*>(new TestShape)
                                                     : new TestComponent);
        QnDbFileMemFiler in;
        loadMemFiler(in, own);
        EXPECT_EQ(back->fileInFields(&in), Ncad::eOk);
        EXPECT_EQ(in.MemFile()->remaining(), 0u);
        EXPECT_EQ(back->GetEntName(), CString(L"n"));

        // A newer version of the class's own stream: 301 after the mesh
        // entity's fields were read.
        ByteVector newer = own;
        // The class's own version is the last 16-bit number of the stream, so its low byte is the
        // second from the end.
        newer[newer.size() - 2] = 2;
        back->SetEntName(L"other");
        EXPECT_EQ(readInto(*back, newer), Ncad::eMakeMeProxy);
        // The name has changed although the read was refused: the mesh entity's fields were taken
        // over before the class looked at its own version. A caller cannot count on an unchanged
        // object after this refusal.
        EXPECT_EQ(back->GetEntName(), CString(L"n"));

        // File version 0: neither the mesh entity's fields nor the version
        // are read.
        utils.fileVersion = 0;
        QnDbFileMemFiler base;
        loadMemFiler(base, own);
        back->SetEntName(L"other");
        EXPECT_EQ(back->fileInFields(&base), Ncad::eOk);
        EXPECT_EQ(back->GetEntName(), CString(L"other"));
        QnDbFileMemFiler entityBase;
        mesh.QnDbEntity::fileOutFields(&entityBase);
        // Both positions mark the end of the base fields, so the trailing version has been left
        // unread along with the mesh entity's fields.
        EXPECT_EQ(base.MemFile()->position(), entityBase.MemFile()->length());
        utils.fileVersion = 1;

        // A stream cut before the version fails with the filer's status.
        EXPECT_EQ(readInto(*back, ByteVector(own.begin(), own.end() - 1)), Ncad::eStreamTruncated);
    }

    // Casts follow the registered parents.
    EXPECT_EQ(VyShapeSymbol::cast(&shape), &shape);
    EXPECT_EQ(VyShapeSymbol::cast(&component), nullptr);
    EXPECT_EQ(VyDbGouJian::cast(&component), &component);
    EXPECT_EQ(VyDbGouJian::cast(&shape), nullptr);
    EXPECT_EQ(VyDbEntity::cast(&shape), &shape);
}

} // namespace
