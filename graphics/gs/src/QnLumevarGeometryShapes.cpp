// The world geometry's solids, faces, curves, labels and lights.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include <osg/AutoTransform>
#include <osg/BlendFunc>
#include <osg/Camera>
#include <osg/Depth>
#include <osg/LOD>
#include <osg/LightSource>
#include <osg/LineWidth>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>
#include <osg/Texture2D>
#include <osgUtil/SmoothingVisitor>
#include <osgDB/Options>
#include <osgText/Font>
#include <osgText/Text>

#include "EntityAppearance.h"
#include "GuardedRead.h"
#include "LumevarFonts.h"
#include "QnGeMatrix.h"
#include "QnGePoint.h"
#include "QnGeVector.h"
#include "QnGsOsgMaterialTextureDraw.h"
#include "QnLumevarDraw.h"
#include "QnGsManager.h"
#include "QnLumevarGeometry.h"
#include "SunlightSimulate.h"
#include "ViewSide.h"
#include "VyDbEntity.h"
#include "vyplat/Locale.h"
#include "vyplat/Text.h"

namespace {

// Used by ellipse for its angle step. It is about 1e-7 short of a full turn, which leaves no gap
// because an outline repeats its first point and a filled ring closes by its fan.
constexpr double kTwoPi = 6.2831852; // as the curve shapes count their steps
// Bounds the point, segment and step counts that come in with a call, so a tiny step or a wild
// count is refused before the loops start. In mileageLine it also ends the tick loop of a level.
constexpr int32_t kMaxSegments = 100000;

// Channels of 0 to 255 become 0 to 1, so 255 gives exactly 1.0. The alpha is fixed at 1, which
// makes each colour passed through here opaque.
osg::Vec4 rgba(const VyDbCmColor& c)
{
    return osg::Vec4(c.red() / 255.0f, c.green() / 255.0f, c.blue() / 255.0f, 1.0f);
}

// Callers often pass a sum of their arguments: one NaN or infinity among them makes the whole sum
// non-finite, so a single test covers them all.
bool isFiniteValue(double v) { return std::isfinite(v); }

// The rotation that turns +Z onto the axis; none for a zero axis.
osg::Quat rotationToAxis(const QnGeVector& axis)
{
    // The shapes are built along +Z, so an axis of (0, 0, 1) gives no turn. Only the direction of
    // +Z is settled; the roll about the axis is whatever the shortest rotation leaves, which shows
    // on an ellipsoid whose X and Y radii differ.
    osg::Vec3d a(axis.x, axis.y, axis.z);
    // normalize() scales the vector in place and returns its former length, so the one call both
    // detects a zero axis and prepares the unit vector used below. A NaN axis also ends as no
    // rotation.
    if (!a.valid() || a.normalize() == 0.0)
        return osg::Quat();
    osg::Quat q;
    q.makeRotate(osg::Vec3d(0, 0, 1), a);
    return q;
}

// The result is handed on as a raw pointer from a temporary. That holds because the temporary
// lives to the end of the full expression, by when the ShapeDrawable keeps its own reference.
osg::ref_ptr<osg::TessellationHints> fineHints()
{
    osg::ref_ptr<osg::TessellationHints> hints = new osg::TessellationHints;
    hints->setDetailRatio(4.0f);
    return hints;
}

// Works on geodes and on single geometries alike. Lines and symbols need it because without useful
// normals lighting would darken or shift their colour.
void unlit(osg::Node* node)
{
    node->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
}

// The label font of a file name, through the installed-font aliases; the
// Chinese font when no name is given. Fonts are cached by the reader.
osg::ref_ptr<osgText::Font> labelFont(const std::string& name)
{
    // Built on the first call and reused by the later ones. The cache hint is what lets many
    // labels with the same font file share one loaded font instead of reading it again.
    static const osg::ref_ptr<osgDB::Options> options = [] {
        // A font named by an entity is read as a font only.
        osg::ref_ptr<osgDB::Options> o = lumevar::guardedOptions();
        o->setObjectCacheHint(osgDB::Options::CACHE_ALL);
        return o;
    }();
    const std::string file = lumevar::resolveFontFile(name.empty() ? "fonts/simsun.ttc" : name);
    osg::ref_ptr<osgText::Font> font = osgText::readRefFontFile(file, options.get());
    // A named font that cannot be read falls back to the same file an empty name uses. The result
    // is still null when that read fails too.
    if (!font)
        font =
            osgText::readRefFontFile(lumevar::resolveFontFile("fonts/simsun.ttc"), options.get());
    return font;
}

osgText::Text::AlignmentType alignmentOf(int code)
{
    // Alignment codes arrive as plain integers from entities, so the range is checked before the
    // cast. A code of -1, for instance, becomes LEFT_BASE_LINE instead of an undefined enumerator.
    if (code < 0 || code > osgText::Text::RIGHT_BOTTOM_BASE_LINE)
        code = osgText::Text::LEFT_BASE_LINE;
    return static_cast<osgText::Text::AlignmentType>(code);
}

// Sets what the labels have in common and leaves the position, the axis alignment and the
// character size mode at their defaults. A caller that wants a label facing the screen or sized in
// pixels sets that on the returned text.
osg::ref_ptr<osgText::Text> makeText(const std::wstring& text, const osg::Vec4& colour, double size,
                                     int alignment, const std::string& font)
{
    osg::ref_ptr<osgText::Text> label = new osgText::Text;
    label->setFont(labelFont(font));
    label->setFontResolution(128, 128);
    label->setCharacterSize(static_cast<float>(size));
    label->setAlignment(alignmentOf(alignment));
    label->setColor(colour);
    label->setText(text.c_str());
    osg::StateSet* state = label->getOrCreateStateSet();
    // Without the depth test a label shows over geometry in front of it. The transparent bin draws
    // it after the opaque scene, which both the missing depth test and the blending of the glyph
    // edges rely on.
    state->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    state->setMode(GL_BLEND, osg::StateAttribute::ON);
    state->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
    return label;
}

// A chainage label: the pattern with its (at most two) integer conversions
// filled by the values in turn; empty when the pattern holds anything else.
std::wstring formatChainage(const std::wstring& pattern, int first, int second)
{
    // With the pattern "K%d+%03d" and the values 12 and 345 the first conversion gives 12, the
    // second is rebuilt as "%03d" and gives 345, so the label reads "K12+345". A pattern with one
    // conversion leaves the second value unused.
    std::wstring out;
    const int values[2] = {first, second};
    int used = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != L'%') {
            out += pattern[i];
            continue;
        }
        // Steps from the percent sign to the character after it. A percent sign that ends the
        // pattern has nothing to convert and makes the whole label empty.
        if (++i >= pattern.size())
            return std::wstring();
        if (pattern[i] == L'%') {
            out += L'%';
            continue;
        }
        // The conversion is rebuilt from accepted characters only, and the pattern itself never
        // reaches the formatter. A "%s" or a length modifier would make the formatter read an
        // argument that is not there, so such patterns end in an empty label.
        std::string spec = "%";
        while (i < pattern.size() && std::wstring(L"-+ 0#").find(pattern[i]) != std::wstring::npos)
            spec += static_cast<char>(pattern[i++]);
        // Counts the width digits and allows three. Leading zeros do not count, since the flag
        // loop above has already taken them: in "%03d" the 0 is a flag and only the 3 is a digit
        // here.
        int digits = 0;
        while (i < pattern.size() && pattern[i] >= L'0' && pattern[i] <= L'9') {
            if (++digits > 3)
                return std::wstring();
            spec += static_cast<char>(pattern[i++]);
        }
        // The index now rests on the conversion letter, and the loop's own increment steps past
        // it. A precision such as "%.2d" fails here because the point is neither a flag nor a
        // digit.
        if (i >= pattern.size() || (pattern[i] != L'd' && pattern[i] != L'i' && pattern[i] != L'u'))
            return std::wstring();
        // There are only two values to hand out, so a third conversion would index past the array.
        if (used >= 2)
            return std::wstring();
        // The values are plain ints, so "i" and "u" are both written as "d" and the format always
        // matches the argument type.
        spec += 'd';
        char buffer[32];
        vyplat::c_snprintf(buffer, sizeof buffer, spec.c_str(), values[used++]);
        for (const char* c = buffer; *c; ++c)
            out += static_cast<wchar_t>(*c);
    }
    return out;
}

// A light source that keeps its number's light mode on in the scene while
// it lives; the mode goes off with the last source of the number.
class EntityLightSource : public osg::LightSource {
public:
    // Constructing the source already switches its light on for the scene, before it hangs in any
    // group. The number indexes the use counts and is added to GL_LIGHT0, so it must be checked by
    // the caller; numberedLight keeps it within 0 to 7.
    EntityLightSource(osg::Group* scene, std::shared_ptr<QnLumevarDraw::LightUse> use, int number)
        : m_scene(scene),
          m_use(std::move(use)),
          m_number(number)
    {
        // Several sources may carry the same number, as numberedLight accepts a number chosen by
        // its caller. With two sources on light 2 the count is 2, the first to go leaves 1 and the
        // mode stays, and the second takes it to 0 and removes the mode.
        ++(*m_use)[static_cast<size_t>(m_number)];
        if (scene)
            scene->getOrCreateStateSet()->setMode(GL_LIGHT0 + m_number, osg::StateAttribute::ON);
    }

protected:
    // Protected because OSG objects are deleted through their reference count. It runs when the
    // last reference goes, which may be when a group drops the node or when a builder's ref_ptr
    // ends without the node having been added.
    ~EntityLightSource() override
    {
        if (--(*m_use)[static_cast<size_t>(m_number)] > 0)
            return;
        // Locking the observer yields a real reference for the time of the change, or fails when
        // the scene has already been destroyed, in which case there is no mode left to remove.
        osg::ref_ptr<osg::Group> scene;
        if (m_scene.lock(scene) && scene->getStateSet())
            scene->getStateSet()->removeMode(GL_LIGHT0 + m_number);
    }

private:
    // Observed and not owned: an owning reference from a light to the scene it hangs in could form
    // a cycle that keeps both alive.
    osg::observer_ptr<osg::Group> m_scene;
    // Shared ownership of the counts lets a source still count itself out after the drawing object
    // that handed them over has gone.
    std::shared_ptr<QnLumevarDraw::LightUse> m_use;
    int m_number;
};

} // namespace

// ---- placement ------------------------------------------------------------------------------

int QnLumevarGeometry::addNode(osg::Node* node)
{
    // The shape builders end here. The group takes its own reference to the node, so a caller's
    // ref_ptr may end afterwards; when 0 is returned nothing was attached and a freshly built node
    // is freed with that ref_ptr.
    if (!m_geode || !m_group || !node)
        return 0;
    drawnGroup()->addChild(node);
    return 1;
}

// The matrix must already be relative to the scene origin, as localPoint gives it. Keeping the
// placement in a double matrix lets the vertices below stay small floats near zero.
int QnLumevarGeometry::addTransformed(osg::Node* node, const osg::Matrixd& local)
{
    if (!m_geode || !m_group || !node)
        return 0;
    osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform(local);
    transform->addChild(node);
    return addNode(transform.get());
}

// ---- solids ---------------------------------------------------------------------------------

int QnLumevarGeometry::boxWithTexture(const QnGePoint& base, const QnGePoint& second, double length,
                                      double width)
{
    // Only the height of the second point counts: a base at z 10 and a second point at z 13.5 give
    // a box 3.5 high. A second point level with or below the base gives no positive height, and
    // box refuses it.
    return box(base, length, width, second.z - base.z);
}

int QnLumevarGeometry::box(const QnGePoint& base, double length, double width, double height)
{
    // The comparisons are written as a negated "greater than" so that a NaN fails them too;
    // "length <= 0" would let it through. The other shapes test their sizes the same way.
    if (!(length > 0 && width > 0 && height > 0) || !isFiniteValue(length + width + height))
        return 0;
    if (!m_geode)
        return 0;
    // The bottom face is centred on the point; the top lies height above it.
    // Six quads, each wound counter-clockwise seen from outside: the four
    // sides, the bottom and the top (a texture unit's serial number names
    // one of them).
    const osg::Vec3 b = toLocal(base);
    const float l = float(length / 2), w = float(width / 2), h = float(height);
    // The corners run counter-clockwise seen from above. The windings of all six quads below
    // depend on this order.
    const osg::Vec3 corner[4] = {{-l, -w, 0}, {l, -w, 0}, {l, w, 0}, {-l, w, 0}};
    osg::Vec3 bottom[4], top[4];
    for (int i = 0; i < 4; ++i) {
        bottom[i] = b + corner[i];
        top[i] = bottom[i] + osg::Vec3(0, 0, h);
    }
    // Each quad is a geometry of its own with its own four vertices. The smoothing therefore
    // cannot average normals across an edge, and the box keeps flat faces.
    const auto quad = [this](const osg::Vec3& v0, const osg::Vec3& v1, const osg::Vec3& v2,
                             const osg::Vec3& v3) {
        osg::ref_ptr<osg::Geometry> face = new osg::Geometry;
        osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
        for (const osg::Vec3& v : {v0, v1, v2, v3})
            vertices->push_back(v);
        face->setVertexArray(vertices);
        face->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
        osgUtil::SmoothingVisitor::smooth(*face);
        addDrawable(face.get());
    };
    // Side i joins corners i and i + 1, with the modulo closing the last one back to corner 0. For
    // i = 0 that is the side at -w, then come +l, +w and -l. The order in which the quads are
    // added is also their serial order, so it must not change.
    for (int i = 0; i < 4; ++i)
        quad(bottom[(i + 1) % 4], top[(i + 1) % 4], top[i], bottom[i]);
    // Taken in reverse so that the bottom is counter-clockwise seen from below and its normal
    // points down.
    quad(bottom[3], bottom[2], bottom[1], bottom[0]);
    quad(top[0], top[1], top[2], top[3]);
    // Runs after all six quads are in place, since it is handed the geode and not the single
    // faces.
    materialTextureDraw()->applyQuadTextures(m_geode.get());
    return 1;
}

int QnLumevarGeometry::sphere(const QnGePoint& centre, double radius)
{
    if (!(radius > 0) || !isFiniteValue(radius))
        return 0;
    return addDrawable(
        new osg::ShapeDrawable(new osg::Sphere(toLocal(centre), float(radius)), fineHints().get()));
}

// A solid of revolution built along +Z from its base, turned onto the axis.
int QnLumevarGeometry::upright(osg::Shape* shape, const QnGePoint& base, const QnGeVector& axis)
{
    // The shape is built at the local origin and the geode's transform does the placing. The
    // matrices apply from left to right: first the turn about the base, then the move. The other
    // way round, the base itself would swing about the scene origin.
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(new osg::ShapeDrawable(shape, fineHints().get()));
    return addTransformed(geode.get(), osg::Matrixd::rotate(rotationToAxis(axis)) *
                                           osg::Matrixd::translate(localPoint(base)));
}

int QnLumevarGeometry::cylinder(const QnGePoint& base, const QnGeVector& axis, double radius,
                                double height)
{
    if (!(radius > 0 && height > 0) || !isFiniteValue(radius + height))
        return 0;
    if (!m_geode)
        return 0;
    // Built along +Z from the base: the top disc, the bottom disc and the
    // side band (drawables 0, 1 and 2), 360 points around.
    const float r = float(radius), h = float(height);
    osg::ref_ptr<osg::Vec3Array> topRing = new osg::Vec3Array, bottomRing = new osg::Vec3Array,
                                 band = new osg::Vec3Array;
    double angle = 0.0;
    // The increment is one degree in radians, so the loop makes one point per degree and stops
    // before repeating the first. The loop ends by the counter, so rounding in the summed angle
    // cannot add or drop a point.
    for (int k = 0; k < 360; ++k, angle += 0.017453292519943295) {
        const float x = r * float(std::cos(angle)), y = r * float(std::sin(angle));
        topRing->push_back(osg::Vec3(x, y, h));
        bottomRing->push_back(osg::Vec3(x, y, 0));
    }
    // One pair more than the rings have points: at k = 360 the modulo picks point 0 again, so the
    // band closes on exactly the same coordinates. That makes 361 pairs, or 722 vertices.
    for (int k = 0; k <= 360; ++k) {
        band->push_back((*topRing)[size_t(k % 360)]);
        band->push_back((*bottomRing)[size_t(k % 360)]);
    }
    // The bottom disc must be counter-clockwise seen from below. The reversal has to follow the
    // band loop: done earlier it would pair top point k with bottom point 359 - k and twist the
    // side.
    std::reverse(bottomRing->begin(), bottomRing->end());
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    osg::ref_ptr<osg::Geometry> side;
    // The order of this list fixes the drawable numbers 0, 1 and 2, and because the band comes
    // last, "side" holds the band when the loop ends. Separate geometries also keep the smoothing
    // from rounding the rim between disc and side.
    for (osg::Vec3Array* ring : {topRing.get(), bottomRing.get(), band.get()}) {
        osg::ref_ptr<osg::Geometry> part = new osg::Geometry;
        part->setVertexArray(ring);
        part->addPrimitiveSet(new osg::DrawArrays(ring == band.get() ? GL_QUAD_STRIP : GL_POLYGON,
                                                  0, GLsizei(ring->size())));
        osgUtil::SmoothingVisitor::smooth(*part);
        geode->addDrawable(part);
        side = part;
    }
    // Registers the side band, not the discs, as the geometry for later operations.
    setOperationGeometry(side.get());
    materialTextureDraw()->applyCylinderTextures(geode.get(), radius, height);
    return addTransformed(geode.get(), osg::Matrixd::rotate(rotationToAxis(axis)) *
                                           osg::Matrixd::translate(localPoint(base)));
}

int QnLumevarGeometry::cone(const QnGePoint& base, const QnGeVector& axis, double radius,
                            double height)
{
    // With a height of 8 the centre of mass goes to z 2, which puts the base at 0 and the tip at
    // 8, so the given base point is where the cone stands.
    if (!(radius > 0 && height > 0) || !isFiniteValue(radius + height))
        return 0;
    // A cone shape is placed by its centre of mass, a quarter up the axis.
    return upright(new osg::Cone(osg::Vec3(0, 0, float(height / 4)), float(radius), float(height)),
                   base, axis);
}

int QnLumevarGeometry::ellipsoid(const QnGeVector& axis, const QnGePoint& centre, double radiusX,
                                 double radiusY, double radiusZ)
{
    // Passes line mode 0 for a lit surface and precision 1 for 40 bands.
    return ellipsoidDetailed(axis, centre, radiusX, radiusY, radiusZ, 0, 1.0);
}

int QnLumevarGeometry::ellipsoidDetailed(const QnGeVector& axis, const QnGePoint& centre, double a,
                                         double b, double c, int32_t lineMode, double precision)
{
    if (!(a > 0 && b > 0 && c > 0) || !isFiniteValue(a + b + c))
        return 0;
    // A precision that is zero, negative or not finite is replaced by the normal one; only bad
    // radii make the shape fail.
    if (!(precision > 0) || !isFiniteValue(precision))
        precision = 1.0;
    // Precision 1 gives 40 bands each way, 0.05 gives 2 and is raised to 4, and 100 gives 4000 and
    // is cut to 1000. The clamp works on the double, before the cast, so a huge precision cannot
    // overflow the int.
    const int bands = static_cast<int>(std::clamp(std::round(40.0 * precision), 4.0, 1000.0));
    const int stacks = bands, slices = bands;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    for (int i = 0; i <= stacks; ++i) {
        const double phi = -osg::PI_2 + osg::PI * i / stacks;
        // The last column repeats the first at a full turn, and so each row has slices + 1
        // vertices. With 40 bands the grid is 41 by 41, or 1681 vertices.
        for (int j = 0; j <= slices; ++j) {
            const double theta = 2.0 * osg::PI * j / slices;
            const double x = a * std::cos(phi) * std::cos(theta);
            const double y = b * std::cos(phi) * std::sin(theta);
            const double z = c * std::sin(phi);
            vertices->push_back(osg::Vec3(float(x), float(y), float(z)));
            // The normal is the gradient of the ellipsoid's equation, each coordinate divided by
            // its squared radius. The direction from the centre would be right only for a sphere.
            osg::Vec3 n(float(x / (a * a)), float(y / (b * b)), float(z / (c * c)));
            n.normalize();
            normals->push_back(n);
        }
    }
    osg::ref_ptr<osg::DrawElementsUInt> elements = new osg::DrawElementsUInt(GL_TRIANGLES);
    const unsigned row = static_cast<unsigned>(slices + 1);
    for (unsigned i = 0; i < unsigned(stacks); ++i)
        for (unsigned j = 0; j < unsigned(slices); ++j) {
            // p is the lower left vertex of a grid cell and p + row the one above it. With 40
            // bands, cell 0 gives the triangles 0, 1, 42 and 0, 42, 41, both counter-clockwise
            // from outside. At the poles one triangle of each cell shrinks to nothing.
            const unsigned p = i * row + j;
            for (unsigned v : {p, p + 1, p + row + 1, p, p + row + 1, p + row})
                elements->push_back(v);
        }
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(vertices);
    geometry->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
    geometry->addPrimitiveSet(elements);
    // The line mode only turns the lighting off here; the surface is still drawn as filled
    // triangles.
    if (lineMode)
        unlit(geometry.get());
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry);
    return addTransformed(geode.get(), osg::Matrixd::rotate(rotationToAxis(axis)) *
                                           osg::Matrixd::translate(localPoint(centre)));
}

// ---- faces ----------------------------------------------------------------------------------

int QnLumevarGeometry::polygonFace(const QnGePoint* outline, int32_t count)
{
    if (!outline || count < 3 || count > kMaxSegments)
        return 0;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    for (int32_t i = 0; i < count; ++i)
        vertices->push_back(toLocal(outline[i]));
    osg::ref_ptr<osg::DrawElementsUInt> elements = new osg::DrawElementsUInt(GL_TRIANGLES);
    // A fan from the first corner: five points give 0-1-2, 0-2-3 and 0-3-4. It covers the outline
    // exactly when the whole face can be seen from that corner, as with any convex outline.
    for (unsigned i = 1; i + 1 < unsigned(count); ++i)
        for (unsigned v : {0u, i, i + 1})
            elements->push_back(v);
    if (!m_geode)
        return 0;
    // The count before adding is the index of the drawable that addTriangles appends, and is how
    // the new face is found again below. It must be read before that call and used only when the
    // call reports success.
    const unsigned before = m_geode->getNumDrawables();
    const int built = addTriangles(vertices.get(), elements.get(), nullptr);
    if (built && count == 4) {
        // The corners in order take the image's corners.
        osg::ref_ptr<osg::Vec2Array> uv = new osg::Vec2Array;
        for (const osg::Vec2 t :
             {osg::Vec2(0, 0), osg::Vec2(1, 0), osg::Vec2(1, 1), osg::Vec2(0, 1)})
            uv->push_back(t);
        m_geode->getDrawable(before)->asGeometry()->setTexCoordArray(0, uv);
    }
    // Texture unit 0 of the entity's material, sized by the face's edges.
    if (built)
        materialTextureDraw()->applyQuadTexture(m_geode->getDrawable(before)->asGeometry(), 0);
    return built;
}

int QnLumevarGeometry::arcFace(const QnGePoint& centre, double angle, double radius, double height,
                               const wchar_t* imagePath)
{
    // Starts at angle 0 along +X and takes a point every 10 degrees.
    return arcFaceStepped(centre, 0.0, angle, radius, height, osg::PI / 18, imagePath);
}

int QnLumevarGeometry::arcFaceStepped(const QnGePoint& centre, double start, double end,
                                      double radius, double height, double step,
                                      const wchar_t* imagePath)
{
    // A step that is not positive would never reach the end angle.
    if (!(step > 0) || !isFiniteValue(start + end + radius + height + step) || !(radius > 0))
        return 0;
    // Rejects a reversed range and one needing too many steps. Equal angles pass here but yield a
    // single pair of points, which the vertex count check after the loop turns away.
    if (end < start || (end - start) / step > kMaxSegments)
        return 0;
    const osg::Vec3 c = toLocal(centre);
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec2Array> uv = new osg::Vec2Array;
    const double span = end - start;
    for (int k = 0;; ++k) {
        // The angle is computed from the step number, not summed up, so errors do not build up.
        // The face stops at the last whole step: from 0 to 1 by 0.3 the angles are 0, 0.3, 0.6 and
        // 0.9, giving eight vertices and three quads.
        const double theta = start + k * step;
        if (theta > end)
            break;
        const osg::Vec3 out(float(std::cos(theta)), float(std::sin(theta)), 0.0f);
        // The image runs from 0 at the start to 1 at the end angle, so its right edge is reached
        // only when a step falls on the end. A zero span would divide by zero.
        const float u = span > 0 ? float((theta - start) / span) : 0.0f;
        for (int top = 0; top < 2; ++top) {
            vertices->push_back(c + out * float(radius) + osg::Vec3(0, 0, top ? float(height) : 0));
            normals->push_back(out);
            uv->push_back(osg::Vec2(u, float(top)));
        }
    }
    if (vertices->size() < 4)
        return 0;
    osg::ref_ptr<osg::DrawElementsUInt> elements = new osg::DrawElementsUInt(GL_TRIANGLES);
    // Vertices come in pairs, the even index on the arc's base and the odd one at its height.
    // Going on by two moves one pair along, and the condition i + 3 keeps the last pair from
    // starting a quad.
    for (unsigned i = 0; i + 3 < vertices->size(); i += 2)
        for (unsigned v : {i, i + 2, i + 3, i, i + 3, i + 1})
            elements->push_back(v);
    if (!m_geode)
        return 0;
    const unsigned before = m_geode->getNumDrawables();
    const int built = addTriangles(vertices.get(), elements.get(), nullptr, normals.get());
    // The path is not opened here; a path that is not empty only asks for the image, which is
    // m_composedImage. Without a composed image the face gets its texture coordinates and keeps
    // its usual look.
    if (built && imagePath && *imagePath) {
        osg::Geometry* face = m_geode->getDrawable(before)->asGeometry();
        face->setTexCoordArray(0, uv);
        // The face shows the image composed last, unlit.
        if (m_composedImage) {
            osg::StateSet* state = face->getOrCreateStateSet();
            // PROTECTED keeps the lighting off even where a node above sets it with OVERRIDE.
            state->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
            state->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
            state->setTextureAttributeAndModes(0, new osg::Texture2D(m_composedImage.get()),
                                               osg::StateAttribute::ON);
        }
    }
    return built;
}

// ---- curves ---------------------------------------------------------------------------------

int QnLumevarGeometry::planarOutline(const QnGePoint& centre, const QnGeVector& normal,
                                     const std::vector<osg::Vec3>& ring, bool filled)
{
    // The ring lies in the plane z = 0 about the local origin; the transform turns that plane onto
    // the normal and moves it to the centre. Arcs, circles and ellipses all end here, and a ring
    // left empty by a refused argument becomes the result 0.
    if (ring.size() < 2)
        return 0;
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array(ring.begin(), ring.end());
    geometry->setVertexArray(vertices);
    // A filled ring of only two points has no area and falls to the line branch, where it is drawn
    // as a loop.
    if (filled && ring.size() >= 3) {
        osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
        // One normal along local +Z serves the whole fan, and the transform turns it together with
        // the face.
        normals->push_back(osg::Vec3(0, 0, 1));
        geometry->setNormalArray(normals, osg::Array::BIND_OVERALL);
        geometry->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_FAN, 0, GLsizei(ring.size())));
    } else {
        geometry->addPrimitiveSet(
            new osg::DrawArrays(filled ? GL_LINE_LOOP : GL_LINE_STRIP, 0, GLsizei(ring.size())));
        unlit(geometry.get());
    }
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry);
    return addTransformed(geode.get(), osg::Matrixd::rotate(rotationToAxis(normal)) *
                                           osg::Matrixd::translate(localPoint(centre)));
}

// The points of an arc at the start angle and every step after it while not
// past the end; empty for a step that is not positive or would make too many.
static std::vector<osg::Vec3> arcPoints(double startAngle, double endAngle, double radius,
                                        double step)
{
    std::vector<osg::Vec3> ring;
    // The sum also catches a radius that is not finite. Equal angles are accepted and give one
    // point, too few for planarOutline, while a refused range returns an empty ring; both end as 0
    // for the caller.
    if (!isFiniteValue(startAngle + endAngle + radius + step) || !(step > 0.0) ||
        endAngle < startAngle || (endAngle - startAngle) / step > kMaxSegments)
        return ring;
    for (int k = 0;; ++k) {
        const double theta = startAngle + k * step;
        if (theta > endAngle)
            break;
        ring.emplace_back(float(radius * std::cos(theta)), float(radius * std::sin(theta)), 0.0f);
    }
    return ring;
}

int QnLumevarGeometry::arc(const QnGePoint& centre, double startAngle, double endAngle,
                           double radius, const QnGeVector& normal)
{
    // One point per degree, drawn as an open line. When the range is no whole number of degrees
    // the line ends at the last degree before the end angle.
    return planarOutline(centre, normal, arcPoints(startAngle, endAngle, radius, osg::PI / 180),
                         false);
}

// The arc lies level, since the normal is fixed to +Z. A line mode of 0 fills the figure, and any
// other value draws the open line without the chord.
int QnLumevarGeometry::arcStepped(const QnGePoint& centre, double startAngle, double endAngle,
                                  double radius, double step, int32_t lineMode)
{
    // Filled: the figure the arc and its chord close, a fan over the points.
    return planarOutline(centre, QnGeVector(0.0, 0.0, 1.0),
                         arcPoints(startAngle, endAngle, radius, step), lineMode == 0);
}

int QnLumevarGeometry::circle(const QnGePoint& centre, const QnGeVector& normal, double radius,
                              bool filled, int32_t segments)
{
    return ellipse(centre, normal, radius, radius, filled, segments);
}

int QnLumevarGeometry::ellipse(const QnGePoint& centre, const QnGeVector& normal, double radius,
                               double secondRadius, bool filled, int32_t segments)
{
    // Fewer than three segments enclose nothing. The signs of the radii are not checked, only that
    // they are finite.
    if (segments < 3 || segments > kMaxSegments || !isFiniteValue(radius + secondRadius))
        return 0;
    std::vector<osg::Vec3> ring;
    for (int32_t k = 0; k < segments; ++k) {
        // The ring starts on local +X and does not include the full turn. Four segments give
        // points near 0, 90, 180 and 270 degrees, which is a diamond.
        const double theta = k * (kTwoPi / segments);
        ring.emplace_back(float(radius * std::cos(theta)), float(secondRadius * std::sin(theta)),
                          0.0f);
    }
    // An outline closes on itself; a filled one is a fan over the ring.
    if (!filled) {
        // The outline is drawn as a strip, so four segments become five points with the first
        // repeated. The filled ring needs no repeat, because the fan's last triangle already ends
        // at the first point.
        ring.push_back(ring.front());
        return planarOutline(centre, normal, ring, false);
    }
    return planarOutline(centre, normal, ring, true);
}

int QnLumevarGeometry::sweepSection(const QnGePoint* section, int32_t sectionCount,
                                    const QnGePoint* path, int32_t pathCount)
{
    if (!section || !path || sectionCount < 2 || pathCount < 1 || sectionCount > kMaxSegments ||
        pathCount > kMaxSegments || !m_geode)
        return 0;
    if (pathCount < 2)
        return 1; // one place and nothing to join
    std::vector<osg::Vec3d> p(static_cast<size_t>(pathCount));
    for (int32_t i = 0; i < pathCount; ++i)
        p[size_t(i)] = localPoint(path[i]);
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    // The direction to use while the path has given none. A point whose neighbours coincide has a
    // zero difference and takes the direction of the point before it; at the very start that is
    // +X.
    osg::Vec3d lastDir(1, 0, 0);
    for (int32_t i = 0; i < pathCount; ++i) {
        // The direction there: from the previous to the next point.
        osg::Vec3d d = p[size_t(std::min(i + 1, pathCount - 1))] - p[size_t(std::max(i - 1, 0))];
        if (d.normalize() == 0.0)
            d = lastDir;
        lastDir = d;
        // The section's Y runs level across the path, its Z upwards.
        osg::Vec3d y = osg::Vec3d(0, 0, 1) ^ d;
        // On a vertical path the cross product with +Z vanishes and cannot be scaled to a unit
        // vector. The world X axis steps in: for a path straight up, the section's Y becomes +Y
        // and its Z points along -X.
        if (y.normalize() < 1e-9) {
            y = d ^ osg::Vec3d(1, 0, 0);
            y.normalize();
        }
        const osg::Vec3d z = d ^ y;
        for (int32_t j = 0; j < sectionCount; ++j) {
            const QnGePoint& s = section[j];
            // The section's X shifts a point along the path, Y and Z place it across. The sum is
            // made in double and narrowed to float only at the end.
            vertices->push_back(osg::Vec3(p[size_t(i)] + d * s.x + y * s.y + z * s.z));
        }
    }
    osg::ref_ptr<osg::DrawElementsUInt> elements = new osg::DrawElementsUInt(GL_TRIANGLES);
    const unsigned n = static_cast<unsigned>(sectionCount);
    // Three or more section points are taken as a closed outline, so the last joins the first; two
    // points make an open ribbon with a single edge. The ends of the sweep stay uncapped.
    const unsigned edges = sectionCount >= 3 ? n : n - 1;
    for (unsigned i = 0; i + 1 < unsigned(pathCount); ++i)
        for (unsigned j = 0; j < edges; ++j) {
            // a and b are the ends of one section edge at path point i, and adding n gives the
            // same ends at the next point. With four section points and j = 3 the modulo brings b
            // back to 0, giving the triangles 3, 0, 4 and 3, 4, 7.
            const unsigned a = i * n + j, b = i * n + (j + 1) % n;
            for (unsigned v : {a, b, b + n, a, b + n, a + n})
                elements->push_back(v);
        }
    return addTriangles(vertices.get(), elements.get(), nullptr);
}

// ---- markers --------------------------------------------------------------------------------

int QnLumevarGeometry::cylinderMarker(const QnGePoint& point, double size)
{
    if (!(size > 0) || !isFiniteValue(size))
        return 0;
    struct Piece {
        double centre, radius, height;
        osg::Vec4 colour;
    };
    // Figures are for size 1 and scale with it. A cylinder is placed by its middle, so the pieces
    // span 2.8 to 3.2, 1.2 to 2.8, 0.7 to 1.3 and, for the thin rod, -1 to 1; the marked point is
    // the middle of the rod.
    const Piece pieces[4] = {{3, 0.75, 0.4, osg::Vec4(1, 0, 0, 1)},
                             {2, 0.5, 1.6, osg::Vec4(1, 1, 1, 1)},
                             {1, 1.0, 0.6, osg::Vec4(1, 0, 0, 1)},
                             {0, 0.08, 2.0, osg::Vec4(0.5f, 0.5f, 0.5f, 1)}};
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    for (const Piece& piece : pieces) {
        osg::ref_ptr<osg::ShapeDrawable> drawable = new osg::ShapeDrawable(
            new osg::Cylinder(osg::Vec3(0, 0, float(piece.centre * size)),
                              float(piece.radius * size), float(piece.height * size)));
        drawable->setColor(piece.colour);
        geode->addDrawable(drawable);
    }
    osg::StateSet* state = geode->getOrCreateStateSet();
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
    state->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
    return addTransformed(geode.get(), osg::Matrixd::translate(localPoint(point)));
}

// ---- labels ---------------------------------------------------------------------------------

int QnLumevarGeometry::autoTransformText(const QnGePoint& position, const char* text,
                                         VyDbCmColor color, double size, int alignment,
                                         bool autoScale, const char* fontFile, float minScale,
                                         float maxScale)
{
    if (!text || !(size > 0) || !isFiniteValue(size) || !m_geode)
        return 0;
    // Entity labels hold GBK text.
    const std::wstring wide = vyplat::ansiToWide(text);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(makeText(wide, rgba(color), size, alignment, fontFile ? fontFile : ""));
    osg::ref_ptr<osg::AutoTransform> turn = new osg::AutoTransform;
    turn->setAutoRotateMode(osg::AutoTransform::ROTATE_TO_SCREEN);
    turn->setPosition(localPoint(position));
    // Without automatic scaling the label turns to the screen but keeps its size in scene units.
    // With it, a negative minimum counts as 0 and a maximum not above the minimum means no upper
    // limit: 2 and 1 give 2 to FLT_MAX.
    if (autoScale) {
        turn->setAutoScaleToScreen(true);
        turn->setMinimumScale(std::max(0.0f, minScale));
        turn->setMaximumScale(maxScale > minScale ? maxScale : FLT_MAX);
    }
    turn->addChild(geode);
    return addNode(turn.get());
}

int QnLumevarGeometry::text(const QnGePoint& position, double size, const wchar_t* text,
                            double value, const VyDbCmColor& color)
{
    // The value is part of the finite check because it is cast to an integer alignment code below.
    if (!text || !(size > 0) || !isFiniteValue(size + value) || !m_geode)
        return 0;
    // Screen text: the size in pixels, facing the screen; the value carries
    // the alignment code.
    osg::ref_ptr<osgText::Text> label =
        makeText(text, rgba(color), size, static_cast<int>(value), std::string());
    label->setAxisAlignment(osgText::Text::SCREEN);
    label->setCharacterSizeMode(osgText::Text::SCREEN_COORDS);
    // At the point through a transform, in double precision: a point far
    // from the scene origin (drawn in another frame) keeps its millimetres.
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(label);
    return addTransformed(geode.get(), osg::Matrixd::translate(localPoint(position)));
}

int QnLumevarGeometry::text(const wchar_t* fontFile, int size, const wchar_t* string, int alignment,
                            const double position[3])
{
    osg::ref_ptr<osgText::Text> label = new osgText::Text;
    label->setFont(labelFont(fontFile ? vyplat::wideToAnsi(fontFile) : std::string()));
    label->setFontResolution(128, 128);
    // Text entities show in opaque red.
    const double red[4] = {1.0, 0.0, 0.0, 1.0};
    hudText(label.get(), position, red, string, static_cast<int16_t>(size), alignment);
    return 1;
}

void QnLumevarGeometry::hudText(osgText::TextBase* text, const double position[3],
                                const double colour[4], const wchar_t* string, int size,
                                int alignment)
{
    // The overlay needs the window's size in pixels. With no manager, no view side or no context
    // size nothing is added, and the text goes away with the caller's reference.
    QnGsManager* manager = vygsGetGsManager(nullptr);
    lumevar::ViewSide* side = lumevar::viewSide();
    int width = 0, height = 0;
    if (!manager || !side || !side->contextSize(manager->gsDevice(), width, height))
        return;
    if (osg::ref_ptr<osg::Camera> camera =
            hudTextCamera(text, position, colour, string, size, alignment, width, height))
        addNode(camera.get());
}

osg::ref_ptr<osg::Camera> QnLumevarGeometry::hudTextCamera(osgText::TextBase* text,
                                                           const double position[3],
                                                           const double colour[4],
                                                           const wchar_t* string, int size,
                                                           int alignment, int width, int height)
{
    // Uses no state of the geometry, only its arguments, and returns the camera unattached. A
    // width or height of zero would make the projection below degenerate.
    if (!text || !position || !colour || width <= 0 || height <= 0)
        return nullptr;
    text->setPosition(osg::Vec3(float(position[0]), float(position[1]), float(position[2])));
    text->setColor(
        osg::Vec4(float(colour[0]), float(colour[1]), float(colour[2]), float(colour[3])));
    text->setText(string ? string : L"");
    text->setCharacterSize(static_cast<float>(size));
    // Marks the text as changeable, so that OSG does not let a frame being drawn overlap with an
    // update of it.
    text->setDataVariance(osg::Object::DYNAMIC);
    text->setAlignment(alignmentOf(alignment));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(text);
    osg::StateSet* state = geode->getOrCreateStateSet();
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    state->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
    state->setMode(GL_BLEND, osg::StateAttribute::ON);
    // Window pixels, origin at the bottom-left corner, over the scene.
    osg::ref_ptr<osg::Camera> camera = new osg::Camera;
    // One unit is one pixel of the size passed in, so positions and character size are read as
    // pixels. The projection is set once from that size.
    camera->setProjectionMatrix(osg::Matrixd::ortho2D(0, width, 0, height));
    // The absolute frame makes the camera ignore the transforms above it, so an entity far from
    // the origin still puts its text at the given pixel.
    camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    camera->setViewMatrix(osg::Matrixd::identity());
    // Only depth is cleared: clearing colour as well would wipe the scene already drawn, over
    // which this camera renders afterwards.
    camera->setClearMask(GL_DEPTH_BUFFER_BIT);
    camera->setRenderOrder(osg::Camera::POST_RENDER);
    camera->setAllowEventFocus(false);
    camera->addChild(geode);
    return camera;
}

int QnLumevarGeometry::mileageLabels(const QnGePoint* polyline, int32_t count,
                                     const VyDbCmColor& markColor, const VyDbCmColor& textColor,
                                     const wchar_t* text, double interval, double startMileage)
{
    // Takes mileageLine's drawing with a line width of 0.5, a label size of 3 and tick counting
    // from 0.
    return mileageLine(polyline, count, markColor, 0.5, textColor, 3.0, text, interval, 0,
                       startMileage);
}

int QnLumevarGeometry::mileageLine(const QnGePoint* path, int32_t count,
                                   const VyDbCmColor& lineColor, double lineWidth,
                                   const VyDbCmColor& labelColor, double labelSize,
                                   const wchar_t* pattern, double, int32_t startCount,
                                   double startValue)
{
    if (!path || count < 2 || count > kMaxSegments || !m_geode || !isFiniteValue(startValue) ||
        !isFiniteValue(labelSize) || !isFiniteValue(lineWidth))
        return 0;
    // The line's vertices are relative to its first point, which a transform
    // carries in double precision: a path far from the scene origin (drawn
    // in another frame) keeps its millimetres.
    const osg::Vec3d start = localPoint(path[0]);
    std::vector<osg::Vec3d> p;
    // Holds the path length from the start to each point, always one entry per point. Segments of
    // 30 and 40 give 0, 30 and 70, and the last entry is the whole length.
    std::vector<double> along{0.0};
    for (int32_t i = 0; i < count; ++i) {
        p.emplace_back(localPoint(path[i]) - start);
        if (i > 0)
            along.push_back(along.back() + (p[size_t(i)] - p[size_t(i) - 1]).length());
    }
    const double length = along.back();
    const std::wstring form = pattern ? pattern : L"";
    // A plus sign after the first character marks a pattern that shows kilometres and metres
    // together, as in "K%d+%03d". A leading plus does not count, so "+%d" is treated as a single
    // number.
    const bool kmAndMetres = form.size() > 1 && form.find(L'+', 1) != std::wstring::npos;

    osg::ref_ptr<osg::LOD> lod = new osg::LOD;
    // The level is chosen by how many pixels the line covers and not by distance. The empty groups
    // added first and last leave the line undrawn when it covers fewer than 100 or more than
    // 100000 pixels.
    lod->setRangeMode(osg::LOD::PIXEL_SIZE_ON_SCREEN);
    lod->addChild(new osg::Group, 0.0f, 100.0f);
    struct Level {
        double spacing;
        float from, to;
    };
    // The spacing is the distance between labels, and ticks stand at a tenth of it. The ranges
    // join end to end, so the marks grow denser as the line fills more of the screen: 1000 apart
    // below 500 pixels, 20 apart above 10000.
    const Level levels[6] = {{1000, 100, 500},  {500, 500, 1000},  {200, 1000, 2000},
                             {100, 2000, 5000}, {50, 5000, 10000}, {20, 10000, 100000}};
    for (const Level& level : levels) {
        const double tickStep = level.spacing / 10;
        // The chainage of the path's first point. The start count is in ticks of this level, so a
        // count of 3 adds 300 at spacing 1000 but only 6 at spacing 20.
        const double first = startValue + startCount * tickStep;
        // The tick at the start counts as well: a length of 250 with ticks every 100 gives three,
        // at 0, 100 and 200. The small addition keeps a tick at the very end when the division
        // falls just short of a whole number.
        const int64_t ticks = static_cast<int64_t>(std::floor(length / tickStep + 1e-9)) + 1;
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        osg::ref_ptr<osg::Geometry> line = new osg::Geometry;
        osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
        for (const osg::Vec3d& q : p)
            vertices->push_back(osg::Vec3(q));
        // Covers just the path points, which must therefore come first in the vertex array. The
        // spike vertices are appended behind them and drawn through their own indices.
        line->addPrimitiveSet(new osg::DrawArrays(GL_LINE_STRIP, 0, GLsizei(p.size())));
        osg::ref_ptr<osg::DrawElementsUInt> spikes = new osg::DrawElementsUInt(GL_LINES);
        size_t segment = 0;
        for (int64_t k = 0; k < ticks && k <= kMaxSegments; ++k) {
            const double s = k * tickStep;
            // Ticks come in rising order, so the segment only ever moves forward and the path is
            // walked once per level. The bound keeps segment + 1 a valid index. With lengths 0, 30
            // and 70, a tick at 50 moves on to segment 1, where t is 0.5.
            while (segment + 2 < along.size() && along[segment + 1] < s)
                ++segment;
            const double segLength = along[segment + 1] - along[segment];
            // Repeated path points make a segment of zero length, and the tick then sits on its
            // start.
            const double t = segLength > 0 ? (s - along[segment]) / segLength : 0.0;
            const osg::Vec3d d = p[segment + 1] - p[segment];
            const osg::Vec3d base = p[segment] + d * std::clamp(t, 0.0, 1.0);
            // Spikes stand up along +Z, or along +X where the path runs
            // up or down.
            const double horizontal = std::hypot(d.x(), d.y());
            // Steep means less than 0.01 of horizontal run, or within 0.11 degrees of the
            // vertical. A segment rising 100 with a run of 0.1 is at 0.001 radians and counts as
            // vertical; a spike along +Z would vanish into the line there.
            const bool vertical = horizontal < 0.01 ||
                                  std::atan2(horizontal, std::fabs(d.z())) < 0.0019198621771937625;
            const int64_t n = startCount + k;
            // Every tenth tick is longest, every fifth a middle length. The count includes the
            // start count, so with a start of 3 the first long spike is at k = 7.
            const double spike = n % 10 == 0 ? 2.0 : (n % 5 == 0 ? 1.6 : 1.2);
            const osg::Vec3d tip =
                base + (vertical ? osg::Vec3d(spike, 0, 0) : osg::Vec3d(0, 0, spike));
            spikes->push_back(unsigned(vertices->size()));
            vertices->push_back(osg::Vec3(base));
            spikes->push_back(unsigned(vertices->size()));
            vertices->push_back(osg::Vec3(tip));

            if (form.empty())
                continue;
            const double chainage = first + s;
            // Rounding to a millionth first keeps a value such as 1999.9999999999 from giving
            // 999.99 metres of kilometre 1 when it should count as kilometre 2 exactly.
            const double rounded = std::round(chainage * 1e6) / 1e6;
            const double metres = std::fmod(rounded, 1000.0);
            const double km = std::floor(rounded / 1000.0);
            std::wstring caption;
            double size = labelSize;
            // Whole kilometres are labelled at full size on each level, with 0 as the metres:
            // chainage 2000 under "K%d+%03d" reads "K2+000".
            if (std::fabs(metres) < 1e-6) {
                caption = formatChainage(form, static_cast<int>(std::round(rounded / 1000.0)), 0);
            } else if (std::fabs(std::remainder(metres, level.spacing)) < 1e-6) {
                // Other multiples of the level's spacing get smaller labels. At spacing 200 the
                // chainage 1400 has 400 metres left, which divides evenly, so it reads "K1+400",
                // or just "400" for a pattern without the inner plus. Ticks in between stay bare.
                size = 0.6 * labelSize;
                caption = kmAndMetres
                              ? formatChainage(form, static_cast<int>(km),
                                               static_cast<int>(std::round(metres)))
                              : formatChainage(L"%d", static_cast<int>(std::round(metres)), 0);
            }
            // A pattern that formatChainage refuses, or a label size that is not positive, drops
            // the label only; the spike has already been added.
            if (caption.empty() || !(size > 0))
                continue;
            osg::ref_ptr<osgText::Text> label =
                makeText(caption, rgba(labelColor), size, osgText::Text::CENTER_BOTTOM, "");
            label->setAxisAlignment(osgText::Text::SCREEN);
            label->setPosition(osg::Vec3(tip));
            geode->addDrawable(label);
        }
        line->setVertexArray(vertices);
        line->addPrimitiveSet(spikes);
        osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
        colours->push_back(rgba(lineColor));
        line->setColorArray(colours, osg::Array::BIND_OVERALL);
        osg::StateSet* state = line->getOrCreateStateSet();
        state->setAttribute(new osg::LineWidth(lineWidth > 0 ? float(lineWidth) : 1.0f));
        state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
        geode->addDrawable(line);
        lod->addChild(geode, level.from, level.to);
    }
    lod->addChild(new osg::Group, 100000.0f, 1000000.0f);
    return addTransformed(lod.get(), osg::Matrixd::translate(start));
}

// ---- lights ---------------------------------------------------------------------------------

int QnLumevarGeometry::light(const QnGiLightRecord& record, const QnGeMatrix& matrix)
{
    // The -1 asks numberedLight for a free number, which is not handed back to the caller. No
    // symbol is drawn.
    int32_t number = -1;
    return numberedLight(record, matrix, &number, 0);
}

int QnLumevarGeometry::numberedLight(const QnGiLightRecord& record, const QnGeMatrix& matrix,
                                     int32_t* lightNumber, int32_t showGeometry)
{
    if (!m_geode || !m_group || !m_draw)
        return 0;
    // Either no pointer or a value of -1 means that a number is to be picked, and the choice is
    // written back so the caller can use the same light again. Any other number is taken as given,
    // even if another source already uses it.
    int number = lightNumber ? *lightNumber : -1;
    if (number == -1) {
        number = m_draw->nextLightNumber();
        if (number < 0)
            return 0; // every light of the scene is taken
        if (lightNumber)
            *lightNumber = number;
    }
    // Fixed-function OpenGL guarantees eight lights, and the number also indexes the use counts,
    // so a caller's own number is checked before either is touched.
    if (number < 0 || number > 7)
        return 0;
    osg::ref_ptr<osg::Light> light = new osg::Light(static_cast<unsigned>(number));
    const auto colour = [](const double c[4]) {
        return osg::Vec4(float(c[0]), float(c[1]), float(c[2]), 1.0f);
    };
    light->setAmbient(colour(record.ambient));
    light->setDiffuse(colour(record.diffuse));
    light->setSpecular(colour(record.specular));
    if (record.type == 0) {
        // At infinity in the direction of the position.
        light->setPosition(osg::Vec4(float(record.position[0]), float(record.position[1]),
                                     float(record.position[2]), 0.0f));
    } else {
        // The light sits at the origin of its transform, and the matrix built below carries it to
        // its place. Type 1 is a spot; the remaining types shine all round and fade by their
        // linear and quadratic terms over a constant 1.
        light->setPosition(osg::Vec4(0, 0, 0, 1));
        if (record.type == 1) {
            light->setSpotCutoff(float(record.spotCutoff));
            light->setSpotExponent(float(record.spotExponent));
            light->setDirection(osg::Vec3(float(record.direction[0]), float(record.direction[1]),
                                          float(record.direction[2])));
        } else {
            light->setConstantAttenuation(1.0f);
            light->setLinearAttenuation(float(record.linearAttenuation));
            light->setQuadraticAttenuation(float(record.quadraticAttenuation));
        }
    }
    osg::Group* scene = m_draw->sceneNode();
    // The scene's light mode goes on at this point. Should addNode refuse the node at the end, the
    // ref_ptrs release the source and its destructor counts it out again.
    osg::ref_ptr<EntityLightSource> source =
        new EntityLightSource(scene, m_draw->lightUse(), number);
    source->setLight(light.get());

    // The light and its symbol are given in world coordinates under the
    // matrix; the scene's local frame follows the matrix.
    const osg::Matrixd world(static_cast<const double*>(matrix));
    const osg::Vec3d at = world.getTrans();
    // Must come before the origin is read below, so that the light's matrix is made relative to
    // the origin then in force. A NaN position is kept out of it.
    if (at.valid())
        m_draw->fixOrigin(at);
    const osg::Vec3d o = m_draw->hasOrigin() ? m_draw->origin() : osg::Vec3d();
    // The entity transform puts the entity's own placement above all that is
    // drawn for it, as it does for every shape drawn in its own frame; a
    // light drawn under that same placement keeps only what its matrix adds
    // to it, or it would stand moved twice.
    osg::Matrixd own = world;
    if (const VyDbEntity* placed = VyDbEntity::cast(m_entity)) {
        const osg::Matrixd placement(static_cast<const double*>(entityPlacement(*placed)));
        osg::Matrixd inverse;
        // If the placement moves by 100 in X and the matrix by 105, only 5 stays here and the
        // placement above adds the 100 back. An identity placement has nothing to take out, and
        // one that cannot be inverted leaves the matrix whole.
        if (!placement.isIdentity() && inverse.invert(placement))
            own = world * inverse;
    }
    const osg::Matrixd local = own * osg::Matrixd::translate(-o);
    osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform(local);
    transform->addChild(source);
    // A light of type 0 is only a direction and has no place for a symbol.
    if (showGeometry && record.type != 0) {
        // The light's symbol: a cone along the spot's direction or a ball.
        osg::ref_ptr<osg::Geode> symbol = new osg::Geode;
        osg::ref_ptr<osg::ShapeDrawable> drawable;
        if (record.type == 1) {
            osg::ref_ptr<osg::Cone> cone = new osg::Cone(osg::Vec3(), 0.3f, 0.6f);
            // A cone's tip points along its +Z, so turning that against the beam puts the tip at
            // the rear and lets the cone open the way the light shines.
            cone->setRotation(rotationToAxis(
                QnGeVector(-record.direction[0], -record.direction[1], -record.direction[2])));
            drawable = new osg::ShapeDrawable(cone);
        } else {
            drawable = new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(), 0.25f));
        }
        drawable->setColor(osg::Vec4(1.0f, 0.9f, 0.2f, 1.0f));
        symbol->addDrawable(drawable);
        symbol->setName("LightSymbol");
        unlit(symbol.get());
        transform->addChild(symbol);
    }
    return addNode(transform.get());
}

int QnLumevarGeometry::lightMarker(const QnGePoint& position, int32_t type, int32_t flag,
                                   double markerSize)
{
    // Draws a symbol only and creates no light, so it uses up no light number. Size 1 gives the
    // same radius of 0.25 as the ball drawn by numberedLight.
    if (!flag || type == 0 || !(markerSize > 0) || !isFiniteValue(markerSize))
        return 0;
    osg::ref_ptr<osg::Geode> symbol = new osg::Geode;
    osg::ref_ptr<osg::ShapeDrawable> drawable =
        new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(), float(0.25 * markerSize)));
    drawable->setColor(osg::Vec4(1.0f, 0.9f, 0.2f, 1.0f));
    symbol->addDrawable(drawable);
    symbol->setName("LightSymbol");
    unlit(symbol.get());
    return addTransformed(symbol.get(), osg::Matrixd::translate(localPoint(position)));
}

int QnLumevarGeometry::lightMarker(const double position[3], int type, int animate,
                                   double spotCutoff, double spotExponent,
                                   const double spotDirection[3])
{
    if (!m_geode || !m_group || !m_draw || !position)
        return 0;
    const int number = m_draw->nextLightNumber();
    if (number < 0)
        return 0; // every light of the scene is taken
    osg::ref_ptr<osg::Light> light = new osg::Light(static_cast<unsigned>(number));
    // The position goes into the light itself, relative to the scene origin, since no transform
    // stands above this source. The 1 as fourth component makes it a light at a place and not a
    // direction.
    const osg::Vec3d at = localPoint(QnGePoint(position[0], position[1], position[2]));
    light->setPosition(osg::Vec4(osg::Vec3(at), 1.0f));
    // Type 1 has no diffuse part and adds just the white highlights set below; the other types
    // shine white.
    light->setDiffuse(type == 1 ? osg::Vec4(0, 0, 0, 1) : osg::Vec4(1, 1, 1, 1));
    if (type == 2) {
        light->setSpotCutoff(float(spotCutoff));
        light->setSpotExponent(float(spotExponent));
        // Without a direction the spot keeps the one a new osg::Light starts with.
        if (spotDirection)
            light->setDirection(osg::Vec3(float(spotDirection[0]), float(spotDirection[1]),
                                          float(spotDirection[2])));
    }
    light->setSpecular(osg::Vec4(1, 1, 1, 1));
    light->setAmbient(osg::Vec4(0, 0, 0, 1));
    osg::ref_ptr<EntityLightSource> source =
        new EntityLightSource(m_draw->sceneNode(), m_draw->lightUse(), number);
    source->setLight(light.get());
    source->setLocalStateSetModes(osg::StateAttribute::ON);
    osg::ref_ptr<osg::Group> group = new osg::Group;
    // Enables the light on the group's own state set as well, next to the scene-wide mode that the
    // EntityLightSource constructor set.
    source->setStateSetModes(*group->getOrCreateStateSet(), osg::StateAttribute::ON);
    group->addChild(source);
    if (animate)
        group->setUpdateCallback(new SunlightSimulateCallback(source.get()));
    return addNode(group.get());
}

// ---- signs ----------------------------------------------------------------------------------

int QnLumevarGeometry::signBase(const QnGiSignRecord& sign)
{
    if (!m_geode || !m_group)
        return 0;
    // The entity's geometry drawn so far, or a small box of the sign's size
    // (1 m when it has none), turned to the screen at the insert point and
    // kept at its size on the screen.
    osg::ref_ptr<osg::Geode> content = new osg::Geode;
    // The content takes its references before the geode lets go; removing first could free the
    // drawables. They have to leave the geode, or they would also be drawn unturned in their old
    // place.
    for (unsigned i = 0; i < m_geode->getNumDrawables(); ++i)
        content->addDrawable(m_geode->getDrawable(i));
    m_geode->removeDrawables(0, m_geode->getNumDrawables());
    if (content->getNumDrawables() == 0) {
        osg::Vec3 size(float(sign.size[0]), float(sign.size[1]), float(sign.size[2]));
        // Each side is judged alone, so a size of 2, 0 and NaN becomes 2, 1 and 1.
        for (int k = 0; k < 3; ++k)
            if (!(size[k] > 0) || !std::isfinite(size[k]))
                size[k] = 1.0f;
        content->addDrawable(
            new osg::ShapeDrawable(new osg::Box(osg::Vec3(), size.x(), size.y(), size.z())));
    }
    if (sign.caption && *sign.caption) {
        osg::ref_ptr<osgText::Text> caption =
            makeText(sign.caption, osg::Vec4(0, 0, 0, 1), 1.0, osgText::Text::CENTER_BOTTOM, "");
        // The caption's bottom edge sits 0.1 above half the sign's height: a height of 4 puts it
        // at 2.1. Heights below 1 count as 1, which gives 0.6.
        caption->setPosition(osg::Vec3(0, float(std::max(sign.size[1], 1.0)) / 2 + 0.1f, 0));
        content->addDrawable(caption);
    }
    osg::ref_ptr<osg::AutoTransform> turn = new osg::AutoTransform;
    turn->setAutoRotateMode(osg::AutoTransform::ROTATE_TO_SCREEN);
    turn->setAutoScaleToScreen(true);
    turn->setMinimumScale(0.0);
    turn->setMaximumScale(FLT_MAX);
    turn->setPosition(localPoint(QnGePoint(sign.position[0], sign.position[1], sign.position[2])));
    turn->addChild(content);
    return addNode(turn.get());
}
