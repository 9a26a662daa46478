// Texturing of simple shapes (triangles, quads, cylinder sides and caps)
// with one texture unit each, and images projected onto a geometry from
// above.
#include <cmath>

#include <osg/CullFace>
#include <osg/TexEnv>
#include <osg/TexGen>

#include "QnDbTextureUnit.h"
#include "QnGsMaterialTexOperator.h"
#include "QnGsOsgMaterialTextureDraw.h"
#include "VyDbTextureTable.h"

namespace {

// The shape methods share one sequence: prepareShape loads a unit and its image into m_generator,
// the method describes the shape and has texture coordinates made and fitted, and finishShape
// passes them through the unit to the geometry. m_generator and m_image are therefore shared state
// that each shape overwrites, so one shape must be finished before the next is prepared. The geode
// methods walk the units of m_record and send each one to the drawable its serial number names.
// Projection bypasses m_generator and has coordinates computed from vertex positions by texture
// planes in the drawable's state set.
constexpr double kTurn = 6.2831852;

const osg::Vec3Array* verticesOf(const osg::Geometry* geometry)
{
    // A vertex array of another type, such as Vec3dArray, gives null just as a missing one does,
    // so callers need only one check.
    return geometry ? dynamic_cast<const osg::Vec3Array*>(geometry->getVertexArray()) : nullptr;
}

// A length whose square is at most 1e-5 counts as none.
double sideLength(const osg::Vec3f& a, const osg::Vec3f& b)
{
    // Both points are widened before subtracting, so the difference is not rounded to float.
    // Points 0.003 apart give 9e-6 and count as coincident; 0.004 apart gives 1.6e-5 and keeps its
    // length.
    const double squared = (osg::Vec3d(a) - osg::Vec3d(b)).length2();
    return squared <= 1e-5 ? 0.0 : std::sqrt(squared);
}

} // namespace

// Fills both output pointers even on failure, when either may be null. The generator and m_image
// change only once both are found, so a caller that returns on false leaves the geometry
// untouched.
bool QnGsOsgMaterialTextureDraw::prepareShape(int unitIndex, QnDbTextureUnit*& unit,
                                              osg::Image*& image)
{
    unit = m_record ? m_record->getTextureUnit(unitIndex) : nullptr;
    image = imageOfUnit(unit);
    if (!unit || !image)
        return false;
    m_image = image;
    m_generator->setTextureUnit(unit);
    m_generator->setImageSize(image->s(), image->t(), image->r());
    return true;
}

// Expects the generator to hold the fitted coordinates already. Clamping to the border shows the
// border colour where coordinates leave the image, instead of repeating it.
bool QnGsOsgMaterialTextureDraw::finishShape(osg::Geometry* geometry, QnDbTextureUnit* unit)
{
    // The finished set goes to the unit, then from the unit to the geometry.
    m_generator->handToUnit();
    applyUnitCoordinates(geometry, unit, false);
    applyTexture(geometry, unit, GL_CLAMP_TO_BORDER);
    return true;
}

// Relies on the corner order: edge 1-2 is the width and edge 0-1 the height. Corners (0,3), (0,0),
// (4,0) give width 4 and height 3. Without three vertices both outputs are zero.
bool QnGsOsgMaterialTextureDraw::quadSides(osg::Geometry* geometry, double& width,
                                           double& height) const
{
    width = height = 0.0;
    const osg::Vec3Array* v = verticesOf(geometry);
    if (!v || v->size() < 3)
        return false;
    width = sideLength((*v)[1], (*v)[2]);
    height = sideLength((*v)[0], (*v)[1]);
    return true;
}

bool QnGsOsgMaterialTextureDraw::triangleFromGeometry(osg::Geometry* geometry)
{
    const osg::Vec3Array* v = verticesOf(geometry);
    if (!v || v->size() < 3)
        return false;
    double p[9];
    // Packs the corners as x, y, z triples, so the y of the third corner lands in p[7].
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            p[3 * i + k] = (*v)[size_t(i)][k];
    m_generator->setTriangle(p);
    return true;
}

// Uses unit 0 only, and takes its settings through prepareGenerator rather than setting real size,
// fit mode and alignment one by one.
bool QnGsOsgMaterialTextureDraw::applyTriangleTexture(osg::Geometry* geometry)
{
    QnDbTextureUnit* unit = nullptr;
    osg::Image* image = nullptr;
    if (!prepareShape(0, unit, image))
        return false;
    prepareGenerator(unit);
    triangleFromGeometry(geometry);
    m_generator->triangleCornerCoords();
    m_generator->fitTriangle();
    return finishShape(geometry, unit);
}

bool QnGsOsgMaterialTextureDraw::applyQuadTexture(osg::Geometry* geometry, int unitIndex)
{
    QnDbTextureUnit* unit = nullptr;
    osg::Image* image = nullptr;
    // m_record is tested first because the unit count is read from it before prepareShape makes
    // its own check.
    if (!m_record || m_record->GetTextureUnitNumber() == 0 || !prepareShape(unitIndex, unit, image))
        return false;
    double width = 0, height = 0;
    quadSides(geometry, width, height);
    m_generator->setRealSize(width, height);
    m_generator->setFitMode(unit->USE_MODE());
    m_generator->setAlignment(unit->LOCATION_X(), unit->LOCATION_Y());
    m_generator->quadCornerCoords();
    m_generator->fitAndAlign();
    return finishShape(geometry, unit);
}

bool QnGsOsgMaterialTextureDraw::applyCylinderSideTexture(osg::Geometry* geometry, double radius,
                                                          double height, int unitIndex)
{
    QnDbTextureUnit* unit = nullptr;
    osg::Image* image = nullptr;
    if (!prepareShape(unitIndex, unit, image))
        return false;
    // Unrolled, the side is a rectangle as wide as the circumference: radius 2 gives a width of
    // about 12.57.
    m_generator->setRealSize(radius * kTurn, height);
    m_generator->setFitMode(unit->USE_MODE());
    m_generator->setAlignment(unit->LOCATION_X(), unit->LOCATION_Y());
    m_generator->cylinderStripCoords();
    m_generator->fitAndAlign();
    return finishShape(geometry, unit);
}

bool QnGsOsgMaterialTextureDraw::applyCircleTexture(osg::Geometry* geometry, double radius,
                                                    int unitIndex)
{
    QnDbTextureUnit* unit = nullptr;
    osg::Image* image = nullptr;
    if (!prepareShape(unitIndex, unit, image))
        return false;
    // The cap is measured by the square around it, so radius 3 gives 6 by 6.
    m_generator->setRealSize(2 * radius, 2 * radius);
    m_generator->setFitMode(unit->USE_MODE());
    m_generator->setAlignment(unit->LOCATION_X(), unit->LOCATION_Y());
    m_generator->circleCoords();
    m_generator->fitCircle();
    return finishShape(geometry, unit);
}

bool QnGsOsgMaterialTextureDraw::applyQuadTextures(osg::Geode* geode)
{
    if (!m_record)
        return false;
    for (int k = 0; k < m_record->GetTextureUnitNumber(); ++k) {
        QnDbTextureUnit* unit = m_record->getTextureUnit(k);
        // k selects the unit, while its serial number selects the drawable; the two need not
        // agree. Units without a matching geometry are skipped, and the result is still true.
        osg::Drawable* drawable = unit ? drawableAt(geode, unit->SerialNumber()) : nullptr;
        if (drawable && drawable->asGeometry())
            applyQuadTexture(drawable->asGeometry(), k);
    }
    return true;
}

bool QnGsOsgMaterialTextureDraw::applyCylinderTextures(osg::Geode* geode, double radius,
                                                       double height)
{
    if (!m_record)
        return false;
    for (int k = 0; k < m_record->GetTextureUnitNumber(); ++k) {
        QnDbTextureUnit* unit = m_record->getTextureUnit(k);
        osg::Drawable* drawable = unit ? drawableAt(geode, unit->SerialNumber()) : nullptr;
        osg::Geometry* geometry = drawable ? drawable->asGeometry() : nullptr;
        if (!geometry)
            continue;
        // Drawable 2 is treated as the side, which needs the height; other serial numbers are
        // treated as caps.
        if (unit->SerialNumber() == 2)
            applyCylinderSideTexture(geometry, radius, height, k);
        else
            applyCircleTexture(geometry, radius, k);
    }
    return true;
}

// ---- projected images -----------------------------------------------------------------------

bool QnGsOsgMaterialTextureDraw::applyProjectedImages(osg::Geometry* geometry)
{
    if (!m_record || !geometry)
        return false;
    for (int k = 0; k < m_record->GetTextureUnitNumber(); ++k)
        projectUnitImage(geometry, m_record->getTextureUnit(k));
    return true;
}

void QnGsOsgMaterialTextureDraw::projectUnitImage(osg::Geometry* geometry, QnDbTextureUnit* unit)
{
    // The null check on the unit lets applyProjectedImages pass on whatever getTextureUnit
    // returns.
    if (!geometry || !unit || !unit->ProjectionTexture())
        return;
    m_image = imageOfUnit(unit);
    projectImage(m_image.get(), unit->ProjectionBasePoint(), unit->ProjectionRealTexWith(),
                 unit->ProjectionRealTexHeight(), geometry, unit->State_nId(), osg::Matrixd());
}

// Every check comes before the state set is touched, so a refusal leaves the drawable's state as
// it was. The size tests also reject NaN, and the upper limit keeps the conversions to int in
// range.
bool QnGsOsgMaterialTextureDraw::projectImage(osg::Image* image, const QnGePoint& base,
                                              double width, double height, osg::Drawable* drawable,
                                              int textureUnit, const osg::Matrixd& matrix)
{
    // The covered rectangle must have a size a texture can take.
    if (!image || !drawable || !(width > 0 && width < 1e9) || !(height > 0 && height < 1e9))
        return false;
    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(image);
    texture->setTextureSize(int(width), int(height));
    texture->setInternalFormat(GL_RGBA);
    texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR);
    texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    texture->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_BORDER);
    texture->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_BORDER);

    // An orthographic view from above the covered rectangle: it only serves
    // to compute the texture matrix. The base point is in world
    // coordinates, the drawable's vertices are relative to the scene origin.
    const osg::BoundingSphere sphere(drawable->getBoundingBox());
    // A drawable without vertices has no valid bounds, hence no height to place the view at.
    if (!sphere.valid())
        return false;
    const double r = sphere.radius();
    // The centre of the covered rectangle, since the base point is its lower corner. Base x 1010,
    // origin x 1000 and width 20 give 20.
    const osg::Vec3d target(base.x - m_origin.x() + width / 2, base.y - m_origin.y() + height / 2,
                            sphere.center().z());
    // From 2r above the centre, the near plane at r touches the top of the sphere and the far
    // plane at 2r passes through its centre.
    const osg::Vec3d eye(target.x(), target.y(), sphere.center().z() + 2 * r);
    const double halfWidth = float(width / 2), halfHeight = float(height / 2);
    // The view runs straight down z, so the up vector must be another axis; y makes the image's T
    // direction follow world y.
    const osg::Matrixd view = osg::Matrixd::lookAt(eye, target, osg::Vec3d(0, 1, 0));
    const osg::Matrixd projection =
        osg::Matrixd::ortho(-halfWidth, halfWidth, -halfHeight, halfHeight, r, 2 * r);
    // OSG multiplies row vectors, so the leftmost matrix acts first. The last two map the view's
    // -1..1 to the texture's 0..1: with width 20, a vertex 5 right of the centre becomes 0.5, then
    // 1.5, then 0.75.
    const osg::Matrixd toTexture = view * projection * matrix * osg::Matrixd::translate(1, 1, 1) *
                                   osg::Matrixd::scale(0.5, 0.5, 0.5);
    osg::ref_ptr<osg::TexGen> generation = new osg::TexGen;
    // Object-linear planes work on the vertex positions, so the geometry needs no texture
    // coordinates of its own.
    generation->setMode(osg::TexGen::OBJECT_LINEAR);
    generation->setPlanesFromMatrix(toTexture);
    osg::ref_ptr<osg::TexEnv> environment = new osg::TexEnv(osg::TexEnv::MODULATE);
    environment->setColor(osg::Vec4(0.8f, 0.8f, 0.8f, 0.8f));

    osg::StateSet* state = drawable->getOrCreateStateSet();
    const unsigned stage = unsigned(textureUnit);
    state->setTextureAttributeAndModes(stage, texture.get(), osg::StateAttribute::ON);
    state->setTextureAttributeAndModes(stage, generation.get(), osg::StateAttribute::ON);
    state->setTextureAttribute(stage, environment.get());
    for (GLenum mode : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q})
        state->setTextureMode(stage, mode, osg::StateAttribute::ON);
    const auto onOverride = osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE;
    // The attribute only chooses which faces to cull; the GL_CULL_FACE mode set next switches
    // culling on.
    state->setAttribute(new osg::CullFace(osg::CullFace::BACK), onOverride);
    state->setMode(GL_CULL_FACE, onOverride);
    state->setTextureMode(1, GL_TEXTURE_2D, osg::StateAttribute::ON);
    state->setTextureMode(1, GL_TEXTURE_3D, osg::StateAttribute::OFF);
    state->setTextureMode(1, GL_TEXTURE_1D, osg::StateAttribute::OFF);
    return true;
}
