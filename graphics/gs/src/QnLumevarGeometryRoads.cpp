// Roads along a centre line: textured pieces half as long as the road is
// wide laid along every segment in the plan, a square junction of two
// further pieces over every vertex, and railing places on every road piece
// (their drawables are still empty). The pieces of a road share one piece
// geometry each.
#include <cmath>

#include <osg/CullFace>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LineWidth>
#include <osg/PositionAttitudeTransform>
#include <osg/Texture2D>
#include <osgDB/Registry>

#include "GuardedRead.h"
#include "QnGePoint.h"
#include "QnLumevarGeometry.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

namespace {

// Plan lengths at or below this make no segment.
constexpr double kShortestSegment = 1e-4;

osg::ref_ptr<osg::Image> readPicture(const wchar_t* path)
{
    if (!path || !*path)
        return nullptr;
    return lumevar::readPictureChecked(vyplat::wideToUtf8(vyplat::forwardSlashes(path)),
                                       osgDB::Registry::instance()->getOptions());
}

// A quad a long (local x), b wide (local y) at height c, shown from above,
// with the picture over it once.
osg::ref_ptr<osg::Geometry> makeRoadPiece(float a, float b, float c, osg::Image* picture)
{
    osg::ref_ptr<osg::Geometry> piece = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    vertices->push_back(osg::Vec3(0, b, c));
    vertices->push_back(osg::Vec3(a, b, c));
    vertices->push_back(osg::Vec3(a, 0, c));
    vertices->push_back(osg::Vec3(0, 0, c));
    piece->setVertexArray(vertices);
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    normals->push_back(osg::Vec3(0, 0, 1));
    piece->setNormalArray(normals, osg::Array::BIND_OVERALL);
    osg::ref_ptr<osg::Vec2Array> coordinates = new osg::Vec2Array;
    coordinates->push_back(osg::Vec2(0, 0));
    coordinates->push_back(osg::Vec2(1, 0));
    coordinates->push_back(osg::Vec2(1, 1));
    coordinates->push_back(osg::Vec2(0, 1));
    piece->setTexCoordArray(0, coordinates);
    piece->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
    osg::StateSet* state = piece->getOrCreateStateSet();
    state->setMode(GL_LIGHTING, osg::StateAttribute::ON);
    // The quad turns clockwise seen from above: culling its front shows it
    // from above.
    state->setAttributeAndModes(new osg::CullFace(osg::CullFace::FRONT), osg::StateAttribute::ON);
    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D;
    if (picture)
        texture->setImage(picture);
    state->setTextureAttributeAndModes(0, texture.get(), osg::StateAttribute::ON);
    return piece;
}

// The shared pieces of one road and its (empty) railing drawables.
struct RoadPieces {
    osg::ref_ptr<osg::Geometry> road;
    osg::ref_ptr<osg::Geometry> junction;
    osg::ref_ptr<osg::Geometry> railingA = new osg::Geometry;
    osg::ref_ptr<osg::Geometry> railingB = new osg::Geometry;
};

enum PieceMode { kWithRailings = 3, kBare = 4 };

osg::ref_ptr<osg::Node> makeRoadPieceNode(const osg::Vec3d& position, osg::Geometry* piece,
                                          const osg::Quat& rotation, const RoadPieces& pieces,
                                          PieceMode mode)
{
    osg::ref_ptr<osg::PositionAttitudeTransform> placed = new osg::PositionAttitudeTransform;
    placed->setPosition(position);
    placed->setAttitude(rotation);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(piece);
    placed->addChild(geode);
    if (mode != kWithRailings)
        return placed;
    // Railing places along both edges: post A, rail B, post A again.
    osg::ref_ptr<osg::PositionAttitudeTransform> railing = new osg::PositionAttitudeTransform;
    railing->setPosition(osg::Vec3d(0.05, 0, 0));
    railing->setAttitude(osg::Quat(osg::PI_2, osg::Vec3d(1, 0, 0)));
    osg::ref_ptr<osg::Geode> postGeode = new osg::Geode;
    postGeode->addDrawable(pieces.railingA.get());
    osg::ref_ptr<osg::Geode> railGeode = new osg::Geode;
    railGeode->addDrawable(pieces.railingB.get());
    const struct {
        osg::Vec3d at;
        osg::Geode* geode;
    } parts[] = {{{0, 0, 0}, postGeode.get()},
                 {{0.1, 0.05, 0}, railGeode.get()},
                 {{0.8, 0, 0}, postGeode.get()}};
    for (const auto& part : parts) {
        osg::ref_ptr<osg::PositionAttitudeTransform> t = new osg::PositionAttitudeTransform;
        t->setPosition(part.at);
        t->addChild(part.geode);
        railing->addChild(t);
    }
    osg::ref_ptr<osg::PositionAttitudeTransform> other =
        static_cast<osg::PositionAttitudeTransform*>(railing->clone(osg::CopyOp::SHALLOW_COPY));
    other->setPosition(osg::Vec3d(0.05, 2.0, 0));
    placed->addChild(railing);
    placed->addChild(other);
    return placed;
}

struct Heading {
    double length = 0, cs = 1, sn = 0;
    osg::Quat rotation;
};

Heading headingOf(const osg::Vec3d& p, const osg::Vec3d& q)
{
    Heading h;
    const double dx = q.x() - p.x(), dy = q.y() - p.y();
    h.length = std::sqrt(dx * dx + dy * dy);
    if (h.length > 0) {
        h.cs = dx / h.length;
        h.sn = dy / h.length;
    }
    h.rotation = osg::Quat(std::atan2(h.sn, h.cs), osg::Vec3d(0, 0, 1));
    return h;
}

// Road pieces from the right-hand edge at p along the heading; what is left
// (less than half a width) is the junction's.
osg::ref_ptr<osg::Group> makeRoadSegment(const Heading& h, double half, const osg::Vec3d& p,
                                         const osg::Vec3d& q, const RoadPieces& pieces)
{
    osg::ref_ptr<osg::Group> group = new osg::Group;
    const int n = int(std::trunc(h.length / half));
    const double z = (p.z() + q.z()) / 2;
    const osg::Vec3d origin(p.x() + h.sn * half, p.y() - h.cs * half, z);
    for (int i = 0; i < n; ++i)
        group->addChild(makeRoadPieceNode(origin + osg::Vec3d(i * h.cs * half, i * h.sn * half, 0),
                                          pieces.road.get(), h.rotation, pieces, kWithRailings));
    return group;
}

// A width x width square of junction pieces centred on m, turned with the
// incoming segment.
osg::ref_ptr<osg::Group> makeRoadJunction(const Heading& h, double width, double half,
                                          const osg::Vec3d& m, const RoadPieces& pieces)
{
    osg::ref_ptr<osg::Group> group = new osg::Group;
    const int n = int(std::trunc(width / half));
    const osg::Vec3d origin(m.x() + (h.sn - h.cs) * half, m.y() - (h.sn + h.cs) * half, m.z());
    for (int i = 0; i < n; ++i)
        group->addChild(makeRoadPieceNode(origin + osg::Vec3d(i * h.cs * half, i * h.sn * half, 0),
                                          pieces.junction.get(), h.rotation, pieces, kBare));
    return group;
}

} // namespace

int QnLumevarGeometry::road(const QnGePoint* centreLine, int32_t count, double width,
                            const wchar_t* roadImage, const wchar_t* /*mainRailingImage*/,
                            const wchar_t* sideRailingImage)
{
    if (!m_geode || !(width > 0) || !std::isfinite(width) || count < 0 ||
        (count > 0 && !centreLine))
        return 0;
    const double half = width / 2;
    // Pieces are placed in the scene's local frame, in double precision.
    RoadPieces pieces;
    pieces.road =
        makeRoadPiece(float(half), float(width), float(width / 100), readPicture(roadImage).get());
    // The side railing's picture covers the junctions.
    pieces.junction =
        makeRoadPiece(float(half), float(width), 0.02f, readPicture(sideRailingImage).get());
    osg::ref_ptr<osg::Group> group = new osg::Group;
    for (int32_t i = 0; i + 1 < count; ++i) {
        const osg::Vec3d p = localPoint(centreLine[i]);
        const osg::Vec3d q = localPoint(centreLine[i + 1]);
        const Heading h = headingOf(p, q);
        if (!(h.length > kShortestSegment))
            continue;
        group->addChild(makeRoadSegment(h, half, p, q, pieces));
        group->addChild(makeRoadJunction(h, width, half, q + osg::Vec3d(0, 0, 0.1), pieces));
    }
    return addNode(group.get());
}

int QnLumevarGeometry::roadSegment(const QnGePoint* points, int32_t count, const QnGePoint& origin,
                                   double width, const wchar_t* roadImage,
                                   const wchar_t* /*railingImage*/)
{
    // One segment, from the origin to the first point, with its centre line
    // and without a junction.
    if (!m_geode || !points || count < 1 || !(width > 0) || !std::isfinite(width))
        return 0;
    const osg::Vec3d p = localPoint(origin);
    const osg::Vec3d q = localPoint(points[0]);
    const Heading h = headingOf(p, q);
    if (!(h.length > kShortestSegment))
        return 0;
    const double half = width / 2;
    RoadPieces pieces;
    pieces.road =
        makeRoadPiece(float(half), float(width), float(width / 100), readPicture(roadImage).get());
    osg::ref_ptr<osg::Group> group = makeRoadSegment(h, half, p, q, pieces);

    osg::ref_ptr<osg::Geometry> line = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> ends = new osg::Vec3Array;
    ends->push_back(osg::Vec3(p + osg::Vec3d(0, 0, 0.1)));
    ends->push_back(osg::Vec3(q + osg::Vec3d(0, 0, 0.1)));
    line->setVertexArray(ends);
    line->addPrimitiveSet(new osg::DrawArrays(GL_LINE_STRIP, 0, 2));
    osg::ref_ptr<osg::Vec4Array> colour = new osg::Vec4Array;
    colour->push_back(osg::Vec4(1, 0, 0, 0.5f));
    line->setColorArray(colour, osg::Array::BIND_OVERALL);
    line->getOrCreateStateSet()->setAttribute(new osg::LineWidth(5.0f));
    osg::ref_ptr<osg::Geode> centre = new osg::Geode;
    centre->addDrawable(line);
    group->addChild(centre);
    return addNode(group.get());
}
