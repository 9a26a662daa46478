// The world geometry's pictures: the material state of the entity being
// drawn, images draped over an entity, picture textures with generated
// coordinates, cube maps and sky boxes, and the composed image that face
// operations texture themselves with.
#include <algorithm>
#include <cmath>

#include <osg/PolygonMode>
#include <osg/CullFace>
#include <osg/Depth>
#include <osg/ShapeDrawable>
#include <osg/TexEnv>
#include <osg/TexGen>
#include <osg/TexMat>
#include <osg/Texture2D>
#include <osg/TextureCubeMap>
#include <osgDB/Registry>

#include "GuardedRead.h"
#include "QnGePoint.h"
#include "QnGeVector.h"
#include "QnGsOsgMaterialTextureDraw.h"
#include "QnLumevarDraw.h"
#include "QnLumevarGeometry.h"
#include "vyplat/Paths.h"

namespace {

// Composed images are not made larger than this many pixels.
constexpr double kMaxComposedPixels = double(1 << 24);

osg::ref_ptr<osg::Image> readPicture(const wchar_t* path)
{
    if (!path || !*path)
        return nullptr;
    const std::string file = vyplat::toFsPath(path);
    if (file.empty())
        return nullptr;
    osg::ref_ptr<osg::Image> image =
        lumevar::readPictureChecked(file, osgDB::Registry::instance()->getOptions());
    if (image && (image->s() <= 0 || image->t() <= 0 || !image->data()))
        return nullptr;
    return image;
}

// A new one-layer image of RGBA floats (zeros).
osg::ref_ptr<osg::Image> rgbaFloatImage(int width, int height)
{
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(width, height, 1, GL_RGBA, GL_FLOAT, 1);
    image->setInternalTextureFormat(GL_RGBA);
    std::fill_n(reinterpret_cast<float*>(image->data()), size_t(width) * size_t(height) * 4, 0.0f);
    return image;
}

void putPixel(osg::Image& image, int column, int row, const osg::Vec4& colour)
{
    float* p = reinterpret_cast<float*>(image.data(column, row));
    for (int k = 0; k < 4; ++k)
        p[k] = colour[k];
}

// The picture's pixel at row i, column j goes to row r + i, column c + j of
// the composed image wherever both pixels exist.
void pasteInto(osg::Image& composed, const osg::Image& picture, int row, int column)
{
    const int width = composed.s(), height = composed.t();
    for (int i = 0; i < picture.t(); ++i) {
        const int r = row + i;
        if (r < 0 || r >= height)
            continue;
        for (int j = 0; j < picture.s(); ++j) {
            const int c = column + j;
            if (c >= 0 && c < width)
                putPixel(composed, c, r, picture.getColor(unsigned(j), unsigned(i)));
        }
    }
}

// The picture tiled by the factors: whole copies first, then the first
// columns and rows of the picture for the fractions.
osg::ref_ptr<osg::Image> tileImage(const osg::Image& picture, double fx, double fy)
{
    const int s = picture.s(), t = picture.t();
    const double columns = double(s) * fx, rows = double(t) * fy;
    if (!(columns < kMaxComposedPixels && rows < kMaxComposedPixels) ||
        columns * rows > kMaxComposedPixels)
        return nullptr;
    const int width = int(s * fx), height = int(t * fy);
    if (width <= 0 || height <= 0)
        return nullptr;
    osg::ref_ptr<osg::Image> image = rgbaFloatImage(width, height);
    const int wx = int(fx), wy = int(fy);
    const int px = int((fx - wx) * s), py = int((fy - wy) * t);
    int out = 0;
    const auto writeRow = [&](int source) {
        if (out >= height)
            return;
        int c = 0;
        for (int copy = 0; copy <= wx; ++copy) {
            const int columns = copy < wx ? s : px;
            for (int j = 0; j < columns && c < width; ++j, ++c)
                putPixel(*image, c, out, picture.getColor(unsigned(j), unsigned(source)));
        }
        ++out;
    };
    for (int k = 0; k < wy; ++k)
        for (int i = 0; i < t; ++i)
            writeRow(i);
    for (int i = 0; i < py; ++i)
        writeRow(i);
    return image;
}

// The six faces +X, -X, +Y, -Y, +Z, -Z; none unless all six are there.
osg::ref_ptr<osg::TextureCubeMap> cubeMapOf(const osg::ref_ptr<osg::Image> faces[6])
{
    osg::ref_ptr<osg::TextureCubeMap> cube = new osg::TextureCubeMap;
    for (int i = 0; i < 6; ++i)
        if (!faces[i])
            return cube;
    const osg::TextureCubeMap::Face order[6] = {
        osg::TextureCubeMap::POSITIVE_X, osg::TextureCubeMap::NEGATIVE_X,
        osg::TextureCubeMap::POSITIVE_Y, osg::TextureCubeMap::NEGATIVE_Y,
        osg::TextureCubeMap::POSITIVE_Z, osg::TextureCubeMap::NEGATIVE_Z};
    for (int i = 0; i < 6; ++i)
        cube->setImage(order[i], faces[i].get());
    cube->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    cube->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
    cube->setWrap(osg::Texture::WRAP_R, osg::Texture::CLAMP_TO_EDGE);
    cube->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR_MIPMAP_LINEAR);
    cube->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    return cube;
}

osg::ref_ptr<osg::TextureCubeMap> loadCubeMapFiles(const wchar_t* const paths[6])
{
    osg::ref_ptr<osg::Image> faces[6];
    for (int i = 0; i < 6 && paths; ++i)
        faces[i] = readPicture(paths[i]);
    return cubeMapOf(faces);
}

// Projective texturing on stage 1 through an orthographic camera's view and
// projection, decal over what the geode draws.
void drapeOnto(osg::Geode& geode, osg::Image* picture, const osg::Matrixd& view,
               const osg::Matrixd& projection)
{
    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(picture);
    texture->setTextureSize(picture->s(), picture->t());
    texture->setInternalFormat(GL_RGBA);
    texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR);
    texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    texture->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_BORDER);
    texture->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_BORDER);
    // Clip space [-1, 1] to texture space [0, 1].
    const osg::Matrixd toTexture =
        view * projection * osg::Matrixd::translate(1, 1, 1) * osg::Matrixd::scale(0.5, 0.5, 0.5);
    osg::ref_ptr<osg::TexGen> generation = new osg::TexGen;
    generation->setMode(osg::TexGen::OBJECT_LINEAR);
    generation->setPlanesFromMatrix(toTexture);
    osg::ref_ptr<osg::TexEnv> environment = new osg::TexEnv(osg::TexEnv::DECAL);
    environment->setColor(osg::Vec4(0.8f, 0.8f, 0.8f, 0.8f));
    osg::StateSet* state = geode.getOrCreateStateSet();
    state->setTextureAttributeAndModes(1, texture.get(), osg::StateAttribute::ON);
    state->setTextureAttributeAndModes(1, generation.get(), osg::StateAttribute::ON);
    state->setTextureAttribute(1, environment.get());
    for (GLenum mode : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q})
        state->setTextureMode(1, mode, osg::StateAttribute::ON);
    state->setTextureMode(1, GL_TEXTURE_2D, osg::StateAttribute::ON);
    state->setTextureMode(1, GL_TEXTURE_3D, osg::StateAttribute::OFF);
    state->setTextureMode(1, GL_TEXTURE_1D, osg::StateAttribute::OFF);
}

} // namespace

// ---- the entity's material ---------------------------------------------------------------

QnGsOsgMaterialTextureDraw* QnLumevarGeometry::materialTextureDraw()
{
    // The material reads the geode's drawables.
    settleCurrentGeode();
    m_textureDraw->setSceneOrigin(m_draw ? m_draw->origin() : osg::Vec3d());
    m_textureDraw->setEntityGeode(m_geode.get());
    return m_textureDraw;
}

void QnLumevarGeometry::setOperationGeometry(osg::Geometry* geometry)
{
    m_operationGeometry = geometry;
    materialTextureDraw()->setGeometry(geometry);
}

int QnLumevarGeometry::texturedTriangle(const QnGePoint corners[3], const VyDbCmColor& color,
                                        int32_t wireframe)
{
    const unsigned before = drawableCount();
    const int built = trianglesFromPoints(corners, 3, color, wireframe);
    if (built)
        materialTextureDraw()->applyTriangleTexture(m_geode->getDrawable(before)->asGeometry());
    return built;
}

unsigned QnLumevarGeometry::drawableCount() const
{
    return m_geode ? m_geode->getNumDrawables() : 0;
}

void QnLumevarGeometry::makeWireframeStateSet(osg::Geometry* geometry)
{
    if (!geometry)
        return;
    // A state set of its own, replacing any the geometry had: whatever
    // state a builder adds comes after it.
    osg::ref_ptr<osg::StateSet> state = new osg::StateSet;
    state->setAttribute(
        new osg::PolygonMode(osg::PolygonMode::FRONT_AND_BACK, osg::PolygonMode::LINE));
    geometry->setStateSet(state.get());
}

int QnLumevarGeometry::wired(int built, unsigned drawable, int32_t wireframe)
{
    if (built && wireframe != 0 && m_geode && drawable < m_geode->getNumDrawables())
        makeWireframeStateSet(m_geode->getDrawable(drawable)->asGeometry());
    return built;
}

int QnLumevarGeometry::withProjectedImages(int built, unsigned drawable)
{
    if (built && m_geode && drawable < m_geode->getNumDrawables())
        materialTextureDraw()->applyProjectedImages(m_geode->getDrawable(drawable)->asGeometry());
    return built;
}

// ---- draping and picture textures --------------------------------------------------------

int QnLumevarGeometry::drapeImage(const wchar_t* imagePath)
{
    if (!m_geode)
        return 0;
    osg::ref_ptr<osg::Image> picture = readPicture(imagePath);
    if (!picture)
        return 0;
    settleCurrentGeode();
    const osg::BoundingSphere& bound = m_geode->getBound();
    const osg::Vec3d c = bound.center();
    const double r = bound.radius();
    const osg::Matrixd view =
        osg::Matrixd::lookAt(c + osg::Vec3d(0, 0, 2 * r), c, osg::Vec3d(0, 1, 0));
    drapeOnto(*m_geode, picture.get(), view, osg::Matrixd::ortho(-r, r, -r, r, r, 2 * r));
    return 1;
}

int QnLumevarGeometry::drapeImageAlong(const wchar_t* imagePath, const QnGeVector& direction,
                                       const QnGePoint& origin)
{
    if (!m_geode)
        return 0;
    osg::ref_ptr<osg::Image> picture = readPicture(imagePath);
    if (!picture)
        return 0;
    const osg::Vec3d d(direction.x, direction.y, direction.z);
    const double length = d.length();
    if (!(length > 0) || !std::isfinite(length))
        return 0;
    // The picture's centre falls on the origin, seen from the direction;
    // it covers the entity's bounding square.
    settleCurrentGeode();
    const double r = m_geode->getBound().radius();
    const osg::Vec3d target = localPoint(origin);
    const osg::Vec3d up =
        std::fabs(d.z()) >= 0.999 * length ? osg::Vec3d(0, 1, 0) : osg::Vec3d(0, 0, 1);
    const osg::Matrixd view = osg::Matrixd::lookAt(target + d * (2 * r), target, up);
    drapeOnto(*m_geode, picture.get(), view,
              osg::Matrixd::ortho(-r, r, -r, r, 0.0, 2 * r * length + 2 * r));
    return 1;
}

int QnLumevarGeometry::setTextureImage(const wchar_t* imagePath)
{
    osg::ref_ptr<osg::Image> picture = readPicture(imagePath);
    if (!picture || !m_geode)
        return 0;
    osg::ref_ptr<osg::StateSet> state = new osg::StateSet;
    osg::ref_ptr<osg::TexGen> generation = new osg::TexGen;
    generation->setMode(osg::TexGen::NORMAL_MAP);
    osg::ref_ptr<osg::TexEnv> environment = new osg::TexEnv(osg::TexEnv::REPLACE);
    environment->setColor(osg::Vec4(0.6f, 0.6f, 0.6f, 0.6f));
    state->setTextureAttributeAndModes(1, new osg::Texture2D(picture.get()),
                                       osg::StateAttribute::ON);
    state->setTextureAttributeAndModes(1, generation.get(), osg::StateAttribute::ON);
    state->setTextureAttribute(1, environment.get());
    m_geode->setStateSet(state.get());
    return 1;
}

int QnLumevarGeometry::skyBoxFromImages(const wchar_t* const images[6])
{
    if (!m_geode)
        return 0;
    osg::ref_ptr<osg::TextureCubeMap> cube = loadCubeMapFiles(images);
    osg::StateSet* state = m_geode->getOrCreateStateSet();
    const auto onOverride = osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE;
    state->setTextureAttributeAndModes(0, cube.get(), onOverride);
    osg::ref_ptr<osg::TexGen> generation = new osg::TexGen;
    generation->setMode(osg::TexGen::EYE_LINEAR);
    state->setTextureAttributeAndModes(0, generation.get(), onOverride);
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    state->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
    m_geode->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(), 70.0f)));
    m_geode->setCullingActive(true);
    return 1;
}

namespace {

// The cube-map state set of the two cube-map operations; in the given depth
// range, drawn before everything in the first render bin when asked.
osg::ref_ptr<osg::StateSet> cubeMapState(const wchar_t* const paths[6], double zNear, double zFar,
                                         bool firstBin)
{
    osg::ref_ptr<osg::StateSet> state = new osg::StateSet;
    state->setTextureAttributeAndModes(0, new osg::TexEnv(osg::TexEnv::REPLACE),
                                       osg::StateAttribute::ON);
    osg::ref_ptr<osg::TexGen> generation = new osg::TexGen;
    generation->setMode(osg::TexGen::NORMAL_MAP);
    state->setTextureAttributeAndModes(0, generation.get(), osg::StateAttribute::ON);
    state->setTextureAttribute(0, new osg::TexMat);
    state->setTextureAttributeAndModes(0, loadCubeMapFiles(paths).get(), osg::StateAttribute::ON);
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    state->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
    osg::ref_ptr<osg::Depth> depth = new osg::Depth(osg::Depth::ALWAYS, zNear, zFar, true);
    state->setAttributeAndModes(depth.get(), osg::StateAttribute::ON);
    if (firstBin)
        state->setRenderBinDetails(-1, "RenderBin");
    return state;
}

} // namespace

int QnLumevarGeometry::cubeMapTexture(const wchar_t* const imagePaths[6])
{
    if (!m_geode)
        return 0;
    m_geode->setCullingActive(false);
    m_geode->setStateSet(cubeMapState(imagePaths, 0.0, 10000.0, false).get());
    // Answers 0 whether or not the texture was applied.
    return 0;
}

int QnLumevarGeometry::cubeMapTextureInBin(const wchar_t* const imagePaths[6])
{
    if (!m_geode)
        return 0;
    m_geode->setCullingActive(false);
    m_geode->setStateSet(cubeMapState(imagePaths, 1.0, 1.0, true).get());
    return 0;
}

// ---- the composed image -------------------------------------------------------------------
//
// Rows run along the image's t direction, columns along s. The operations'
// first position argument is the row, the second the column.

int QnLumevarGeometry::beginComposedImage(const wchar_t* imagePath)
{
    osg::ref_ptr<osg::Image> picture = readPicture(imagePath);
    if (!picture)
        return 0;
    // Held as RGBA floats, so that pictures pasted later are stored alike.
    osg::ref_ptr<osg::Image> composed = tileImage(*picture, 1.0, 1.0);
    if (!composed)
        return 0;
    composed->setFileName(picture->getFileName());
    m_composedImage = composed;
    return 1;
}

int QnLumevarGeometry::beginComposedImageSized(const wchar_t* imagePath, int32_t width,
                                               int32_t height)
{
    osg::ref_ptr<osg::Image> picture = readPicture(imagePath);
    if (!picture)
        return 0;
    const int nx = width / picture->s(), ny = height / picture->t();
    if (nx <= 0 || ny <= 0)
        return 0;
    osg::ref_ptr<osg::Image> composed = tileImage(*picture, nx, ny);
    if (!composed)
        return 0;
    m_composedImage = composed;
    return 1;
}

int QnLumevarGeometry::beginComposedImageScaled(const wchar_t* imagePath, double xScale,
                                                double yScale)
{
    if (!(xScale > 0) || !(yScale > 0) || !std::isfinite(xScale) || !std::isfinite(yScale))
        return 0;
    osg::ref_ptr<osg::Image> picture = readPicture(imagePath);
    if (!picture)
        return 0;
    osg::ref_ptr<osg::Image> composed = tileImage(*picture, xScale, yScale);
    if (!composed)
        return 0;
    m_composedImage = composed;
    return 1;
}

namespace {

// The paste of one picture: 0 when the position is beyond the composed
// image, or the picture overhangs and the clip flag is clear.
int pasteAt(osg::Image* composed, const osg::Image& picture, int row, int column, int clip)
{
    if (!composed)
        return 0;
    const int width = composed->s(), height = composed->t();
    if (column > width || row > height)
        return 0;
    const bool fits = column + picture.s() <= width && row + picture.t() <= height;
    if (!fits && !clip)
        return 0;
    pasteInto(*composed, picture, row, column);
    return 1;
}

} // namespace

int QnLumevarGeometry::pasteImage(const wchar_t* imagePath, int32_t row, int32_t column,
                                  int32_t clip)
{
    osg::ref_ptr<osg::Image> picture = readPicture(imagePath);
    if (!picture || !m_composedImage)
        return 0;
    const int pasted = pasteAt(m_composedImage.get(), *picture, row, column, clip);
    if (pasted)
        m_composedImage->dirty();
    return pasted;
}

namespace {

// Copies of the picture from the first position on, one step apart along
// the rows (across) or the columns (down the row band), while they start
// inside the composed image; a step that would not advance ends after the
// first copy.
void repeatPicture(osg::Image& composed, const osg::Image& picture, int row, int column,
                   int spacing, int clip, bool alongRows)
{
    const int64_t step = int64_t(alongRows ? picture.t() : picture.s()) + spacing;
    const int64_t end = alongRows ? composed.t() : composed.s();
    const int64_t extent = alongRows ? picture.t() : picture.s();
    int64_t at = alongRows ? row : column;
    // Copies wholly before the image are passed over at once.
    if (step > 0 && at < -extent)
        at += (-extent - at) / step * step;
    for (; at < end; at += step) {
        pasteAt(&composed, picture, alongRows ? int(at) : row, alongRows ? column : int(at), clip);
        if (step <= 0)
            break;
    }
    composed.dirty();
}

} // namespace

int QnLumevarGeometry::repeatImageDown(const wchar_t* imagePath, int32_t row, int32_t firstColumn,
                                       int32_t spacing, int32_t clip)
{
    if (!m_composedImage)
        return 0;
    osg::ref_ptr<osg::Image> picture = readPicture(imagePath);
    if (!picture)
        return 0;
    repeatPicture(*m_composedImage, *picture, row, firstColumn, spacing, clip, false);
    return 1;
}

int QnLumevarGeometry::repeatImageAcross(const wchar_t* imagePath, int32_t firstRow, int32_t column,
                                         int32_t spacing, int32_t clip)
{
    if (!m_composedImage)
        return 0;
    osg::ref_ptr<osg::Image> picture = readPicture(imagePath);
    if (!picture)
        return 1;
    repeatPicture(*m_composedImage, *picture, firstRow, column, spacing, clip, true);
    return 1;
}
