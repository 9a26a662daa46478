// Triangle meshes coloured by one value per point through the client's
// colour ramp: as colour bands (every triangle cut into the parts that fall
// between two neighbouring ramp values, each part in the colour of its
// band), as a smooth gradient in chunks built side by side, and with contour
// lines along the band boundaries, every fifth contour interval heavier.
#include "QnLumevarGeometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <osg/LineWidth>

#include "ContourTrace.h"
#include "FreshGeometry.h"
#include "GeoBandClip.h"
#include "QnGePoint.h"
#include "QnLumevarDraw.h"
#include "RampColour.h"
#include "VydbRibbonColor.h"
#include "WqLogger.h"

// The caller's mesh, its points taken into the scene's local frame (double
// precision) as they are read, with the triangles whose three indices name
// points of the mesh.
struct ValueMeshInput {
    const QnGePoint* points = nullptr; // survey coordinates
    size_t pointCount = 0;
    const double* values = nullptr;
    // Three indices each: the caller's when all are sound, else the sound
    // triangles copied into kept.
    const int32_t* triangles = nullptr;
    size_t count = 0;
    std::vector<int32_t> kept;
    osg::Vec3d origin;

    size_t triangleCount() const { return count; }
    osg::Vec3d point(size_t i) const
    {
        return osg::Vec3d(points[i].x, points[i].y, points[i].z) - origin;
    }
};

namespace {

constexpr double kOnLevel = 0.001;

// One band part of a triangle: up to five corners with their values.
struct BandPiece {
    int count = 0;
    double x[5], y[5], z[5], v[5];

    osg::Vec3 corner(int i) const { return osg::Vec3(float(x[i]), float(y[i]), float(z[i])); }
    bool flat() const
    {
        return count == 3 && std::fabs(z[0] - z[1]) < kOnLevel &&
               std::fabs(z[0] - z[2]) < kOnLevel && std::fabs(z[1] - z[2]) < kOnLevel;
    }
};

// Calls visit(band, piece) for every band [levels[band - 1], levels[band]]
// that the triangle reaches, bands in ascending order.
template <class Visit>
void clipToBands(const ValueMeshInput& mesh, size_t t, const std::vector<double>& levels,
                 Visit visit)
{
    double x[3], y[3], z[3], v[3];
    for (int k = 0; k < 3; ++k) {
        const int32_t i = mesh.triangles[3 * t + k];
        const osg::Vec3d p = mesh.point(static_cast<size_t>(i));
        x[k] = p.x();
        y[k] = p.y();
        z[k] = p.z();
        v[k] = mesh.values[i];
    }
    const double low = std::min({v[0], v[1], v[2]}), high = std::max({v[0], v[1], v[2]});
    if (std::isnan(low) || std::isnan(high))
        return;
    // The first band whose upper level reaches the lowest value.
    size_t band = static_cast<size_t>(std::lower_bound(levels.begin() + 1, levels.end(), low) -
                                      levels.begin());
    if (band < levels.size() && levels[band - 1] <= low && high < levels[band]) {
        // Inside one band (most triangles): the piece is the whole triangle.
        BandPiece piece;
        piece.count = 3;
        std::copy(x, x + 3, piece.x);
        std::copy(y, y + 3, piece.y);
        std::copy(z, z + 3, piece.z);
        std::copy(v, v + 3, piece.v);
        visit(band, piece);
        return;
    }
    for (; band < levels.size() && levels[band - 1] <= high; ++band) {
        BandPiece piece;
        piece.count = Vask::clipTriangleToBand(x, y, z, v, levels[band - 1], levels[band], piece.x,
                                               piece.y, piece.z, piece.v);
        if (piece.count >= 3)
            visit(band, piece);
    }
}

// The ramp's values, ascending.
std::vector<double> rampLevels(const VydbRibbonColor& ramp)
{
    WqArray<double> list;
    ramp.GetValueList(list);
    return std::vector<double>(list.asArrayPtr(), list.asArrayPtr() + list.length());
}

// The ramp's stops in a flat table for the many corners of a band drawing:
// the ramp value a corner's value belongs to (itself when none fits; on a
// flat triangle, a value on a ramp value counts for the next one up), and the
// colours of the stop values looked up once.
class BandRamp {
public:
    explicit BandRamp(const VydbRibbonColor& ramp) : m_ramp(ramp)
    {
        m_stops.reserve(ramp.colorMap().size());
        m_colours.reserve(ramp.colorMap().size());
        for (const auto& stop : ramp.colorMap()) {
            m_stops.push_back(stop.first);
            m_colours.push_back(lumevar::rampColour(&ramp, stop.first));
        }
    }

    // The ramp's GetColorMapValue walk up the stops, started at the last stop
    // before the first one within the snap tolerance above x (every stop
    // below that one fails all the walk's tests).
    double mapped(double x, bool flat) const
    {
        constexpr double tol = VydbRibbonColor::kSnapTolerance;
        const size_t n = m_stops.size();
        size_t i =
            static_cast<size_t>(std::partition_point(m_stops.begin(), m_stops.end(),
                                                     [x](double s) { return s - x <= -tol; }) -
                                m_stops.begin());
        i = i > 0 ? i - 1 : 0;
        while (i < n) {
            if (std::fabs(m_stops[i] - x) < tol)
                return m_stops[i];
            if (i + 1 == n)
                break;
            if (flat ? m_stops[i + 1] > x : m_stops[i + 1] >= x)
                return m_stops[i + 1];
            if (flat && std::fabs(x - m_stops[i + 1]) < tol) {
                if (i + 2 < n && m_stops[i + 2] > x)
                    return m_stops[i + 2];
                i += 2; // passes over the stop x lies on
                continue;
            }
            ++i;
        }
        return x;
    }

    osg::Vec4 colour(double value) const
    {
        const auto it = std::lower_bound(m_stops.begin(), m_stops.end(), value);
        if (it != m_stops.end() && *it == value)
            return m_colours[static_cast<size_t>(it - m_stops.begin())];
        return lumevar::rampColour(&m_ramp, value);
    }

    // The colour of a band piece: its largest mapped corner value's.
    osg::Vec4 pieceColour(const double* values, bool flat) const
    {
        return colour(
            std::max({mapped(values[0], flat), mapped(values[1], flat), mapped(values[2], flat)}));
    }

private:
    const VydbRibbonColor& m_ramp;
    std::vector<double> m_stops;
    std::vector<osg::Vec4> m_colours;
};

osg::ref_ptr<osg::Geometry> unlitGeometry(float lineWidth)
{
    osg::ref_ptr<osg::Geometry> geometry = lumevar::newGeometry();
    osg::StateSet* state = geometry->getOrCreateStateSet();
    state->setAttribute(new osg::LineWidth(lineWidth));
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    return geometry;
}

// A geometry of triangles with one colour per vertex.
struct ColouredTriangles {
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    osg::ref_ptr<osg::DrawElementsUInt> elements = new osg::DrawElementsUInt(GL_TRIANGLES);

    void reserve(size_t corners)
    {
        vertices->reserve(corners);
        colours->reserve(corners);
        elements->reserve(corners);
    }
    void add(const osg::Vec3& p, const osg::Vec4& colour)
    {
        elements->push_back(static_cast<unsigned>(vertices->size()));
        vertices->push_back(p);
        colours->push_back(colour);
    }
    osg::ref_ptr<osg::Geometry> geometry(float lineWidth) const
    {
        osg::ref_ptr<osg::Geometry> g = unlitGeometry(lineWidth);
        g->setVertexArray(vertices);
        g->setColorArray(colours, osg::Array::BIND_PER_VERTEX);
        g->addPrimitiveSet(elements);
        return g;
    }
};

// Contour lines of one weight: black line strips.
struct ContourLines {
    osg::ref_ptr<osg::Geometry> geometry;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;

    explicit ContourLines(float width) : geometry(unlitGeometry(width))
    {
        geometry->setVertexArray(vertices);
        geometry->setColorArray(colours, osg::Array::BIND_PER_VERTEX);
    }
    void add(const lumevar::ContourTracer::Line& line)
    {
        const auto first = static_cast<GLint>(vertices->size());
        for (const QnGePoint& p : line) {
            vertices->push_back(osg::Vec3(float(p.x), float(p.y), float(p.z)));
            colours->push_back(osg::Vec4(0, 0, 0, 1));
        }
        geometry->addPrimitiveSet(
            new osg::DrawArrays(GL_LINE_STRIP, first, static_cast<GLsizei>(line.size())));
    }
};

// The corners of the piece that lie on the level, as the two ends of its
// contour segment (the last one found beyond the first being the end).
bool contourSegment(const BandPiece& piece, double level, QnGePoint& start, QnGePoint& end)
{
    int found = 0;
    for (int i = 0; i < piece.count; ++i) {
        if (std::fabs(piece.v[i] - level) >= kOnLevel)
            continue;
        (found == 0 ? start : end) = QnGePoint(piece.x[i], piece.y[i], piece.z[i]);
        ++found;
    }
    return found >= 2;
}

// Whether contours at the level are the heavy ones: a multiple of five
// contour intervals. Without an interval, every contour is light.
bool heavyLevel(double level, double interval)
{
    return interval > 0 && std::fabs(std::fmod(level, 5 * interval)) < kOnLevel;
}

void reportDuplicate(const lumevar::ContourTracer::Line& line, const osg::Vec3d& origin)
{
    WqLogger* logger = WqLogger::getSysLogger();
    if (!logger || !logger->isEnabledFor(WqLogger::kError) || line.empty())
        return;
    const QnGePoint& s = line.front();
    const QnGePoint& e = line.back();
    logger->log(WqLogger::kError, __FILE__, __LINE__, "QnLumevarGeometry::TriMesh",
                L"重复数据[%d]：起点：\t%.3f\t%.3f\t%.3f]\t终点：\t%.3f\t%.3f\t%.3f", 0,
                s.x + origin.x(), s.y + origin.y(), s.z + origin.z(), e.x + origin.x(),
                e.y + origin.y(), e.z + origin.z());
}

} // namespace

bool QnLumevarGeometry::prepareValueMesh(const QnGePoint* points, int32_t pointCount,
                                         const int32_t* indices, int32_t indexCount,
                                         const double* values, int32_t valueCount,
                                         ValueMeshInput& mesh)
{
    if (!m_geode || !points || pointCount <= 0 || !values || valueCount != pointCount)
        return false;
    if (m_draw)
        m_draw->fixOrigin(osg::Vec3d(points[0].x, points[0].y, points[0].z));
    mesh.origin = m_draw ? m_draw->origin() : osg::Vec3d();
    mesh.points = points;
    mesh.pointCount = static_cast<size_t>(pointCount);
    mesh.values = values;
    mesh.kept.clear();
    const int32_t whole = indices && indexCount > 0 ? indexCount / 3 * 3 : 0;
    const auto sound = [pointCount](int32_t i) { return i >= 0 && i < pointCount; };
    mesh.triangles = indices;
    mesh.count = static_cast<size_t>(whole) / 3;
    if (std::all_of(indices, indices + whole, sound))
        return true;
    // A triangle naming a point outside the mesh is left out.
    mesh.kept.reserve(static_cast<size_t>(whole));
    for (int32_t i = 0; i < whole; i += 3)
        if (sound(indices[i]) && sound(indices[i + 1]) && sound(indices[i + 2]))
            mesh.kept.insert(mesh.kept.end(), indices + i, indices + i + 3);
    mesh.triangles = mesh.kept.data();
    mesh.count = mesh.kept.size() / 3;
    return true;
}

int QnLumevarGeometry::TriMesh(const QnGePoint* points, int32_t pointCount, const int32_t* indices,
                               int32_t indexCount, int32_t /*colorMode*/, const double* fieldValues,
                               int32_t fieldCount)
{
    const VydbRibbonColor* ramp = vygsGetOrCreateRibbonColorData();
    ValueMeshInput mesh;
    if (!ramp ||
        !prepareValueMesh(points, pointCount, indices, indexCount, fieldValues, fieldCount, mesh))
        return 0;
    const bool lines = ramp->GetDrawGradientLine();
    const bool gradient = ramp->GetGradient();
    if (lines || !gradient)
        addValueBands(mesh, *ramp, !gradient, lines);
    if (gradient)
        addGradientChunks(mesh, *ramp, kGradientChunkTriangles);
    return 1;
}

void QnLumevarGeometry::addValueBands(const ValueMeshInput& mesh, const VydbRibbonColor& ramp,
                                      bool fill, bool lines)
{
    const std::vector<double> levels = rampLevels(ramp);
    ColouredTriangles bands;
    // One tracer per upper band level.
    std::vector<lumevar::ContourTracer> contours(levels.size());
    const BandRamp table(ramp);
    // A band piece in the colour of its upper value.
    const auto addPiece = [&table](ColouredTriangles& to, const BandPiece& piece) {
        const osg::Vec4 colour = table.pieceColour(piece.v, piece.flat());
        for (int i = 1; i + 1 < piece.count; ++i)
            for (int k : {0, i, i + 1})
                to.add(piece.corner(k), colour);
    };
    // Most triangles lie in one band; some are cut into a few pieces.
    const size_t n = mesh.triangleCount();
    const size_t corners = 3 * n + 3 * n / 4;
    if (levels.size() >= 2) {
        if (fill)
            bands.reserve(corners);
        for (size_t t = 0; t < n; ++t)
            clipToBands(mesh, t, levels, [&](size_t band, const BandPiece& piece) {
                if (fill)
                    addPiece(bands, piece);
                QnGePoint start, end;
                if (lines && !piece.flat() && contourSegment(piece, levels[band], start, end))
                    contours[band].addPiece(start, end);
            });
    }
    ContourLines heavy(4.0f), light(2.0f);
    for (size_t band = 1; lines && band < levels.size(); ++band) {
        ContourLines& weight = heavyLevel(levels[band], ramp.GetSpaceBtn()) ? heavy : light;
        for (const auto& line : contours[band].trace(
                 [&](const lumevar::ContourTracer::Line& l) { reportDuplicate(l, mesh.origin); }))
            weight.add(line);
    }
    for (ContourLines* weight : {&heavy, &light})
        if (weight->geometry->getNumPrimitiveSets() > 0) {
            // The wireframe state keeps the line width and the lights off.
            osg::ref_ptr<osg::StateSet> state = weight->geometry->getStateSet();
            makeWireframeStateSet(weight->geometry.get());
            weight->geometry->getStateSet()->merge(*state);
        }
    addDrawable(heavy.geometry.get());
    addDrawable(light.geometry.get());
    addDrawable(bands.geometry(5.0f).get());
}

void QnLumevarGeometry::addGradientChunks(const ValueMeshInput& mesh, const VydbRibbonColor& ramp,
                                          size_t chunkTriangles)
{
    const size_t n = mesh.triangleCount();
    if (n == 0 || chunkTriangles == 0)
        return;
    const size_t size = std::min(n, chunkTriangles);
    const auto chunks = static_cast<int64_t>((n - 1) / size + 1);
    std::vector<osg::ref_ptr<osg::Geometry>> built(static_cast<size_t>(chunks));
    // Each point's colour once: a point is a corner of several triangles.
    std::vector<osg::Vec4> colours(mesh.pointCount);
    const auto points = static_cast<int64_t>(mesh.pointCount);
#pragma omp parallel for schedule(static)
    for (int64_t i = 0; i < points; ++i)
        colours[static_cast<size_t>(i)] = lumevar::rampColour(&ramp, mesh.values[i]);
#pragma omp parallel for schedule(static)
    for (int64_t j = 0; j < chunks; ++j) {
        const size_t first = static_cast<size_t>(j) * size;
        const size_t last = std::min(n, first + size);
        ColouredTriangles chunk;
        chunk.reserve(3 * (last - first));
        for (size_t t = first; t < last; ++t)
            for (int k = 0; k < 3; ++k) {
                const int32_t i = mesh.triangles[3 * t + static_cast<size_t>(k)];
                chunk.add(osg::Vec3(mesh.point(static_cast<size_t>(i))),
                          colours[static_cast<size_t>(i)]);
            }
        built[static_cast<size_t>(j)] = chunk.geometry(2.0f);
    }
    // Added in order, so the scene is the same from run to run.
    for (const auto& geometry : built)
        addDrawable(geometry.get());
}

int QnLumevarGeometry::isolineMesh(const QnGePoint* points, int32_t pointCount,
                                   const int32_t* indices, int32_t indexCount, const double* values,
                                   int32_t valueCount)
{
    const VydbRibbonColor* ramp = vygsGetOrCreateRibbonColorData();
    ValueMeshInput mesh;
    if (!ramp ||
        !prepareValueMesh(points, pointCount, indices, indexCount, values, valueCount, mesh))
        return 0;
    const std::vector<double> levels = rampLevels(*ramp);
    const bool gradient = ramp->GetGradient();
    const BandRamp table(*ramp);
    ColouredTriangles fill;
    fill.reserve(3 * mesh.triangleCount() + 3 * mesh.triangleCount() / 4);
    // Contours at every level: the first band gives its lower one too.
    std::vector<lumevar::ContourTracer> contours(levels.size());
    if (levels.size() >= 2) {
        for (size_t t = 0; t < mesh.triangleCount(); ++t)
            clipToBands(mesh, t, levels, [&](size_t band, const BandPiece& piece) {
                const bool flat = piece.flat();
                for (int i = 1; i + 1 < piece.count; ++i) {
                    const int corners[3] = {0, i, i + 1};
                    const double top =
                        std::max({table.mapped(piece.v[0], flat), table.mapped(piece.v[i], flat),
                                  table.mapped(piece.v[i + 1], flat)});
                    for (int k : corners)
                        fill.add(piece.corner(k), table.colour(gradient ? piece.v[k] : top));
                }
                if (flat)
                    return;
                QnGePoint start, end;
                for (size_t level : {band - 1, band})
                    if ((level == band || band == 1) &&
                        contourSegment(piece, levels[level], start, end))
                        contours[level].addPiece(start, end);
            });
    }
    addDrawable(fill.geometry(5.0f).get());
    for (size_t level = 0; level < contours.size(); ++level) {
        const double width = heavyLevel(levels[level], ramp->GetSpaceBtn()) ? 4.0 : 2.0;
        for (const auto& line : contours[level].trace(
                 [&](const lumevar::ContourTracer::Line& l) { reportDuplicate(l, mesh.origin); })) {
            // The polyline and outline operations take survey coordinates.
            std::vector<QnGePoint> world;
            world.reserve(line.size());
            for (const QnGePoint& p : line)
                world.emplace_back(p.x + mesh.origin.x(), p.y + mesh.origin.y(),
                                   p.z + mesh.origin.z());
            const auto count = static_cast<int32_t>(world.size());
            polyline(world.data(), count, width, false, 0);
            if (level > 0)
                polygonOutline(world.data(), count, 0);
        }
    }
    return 1;
}
