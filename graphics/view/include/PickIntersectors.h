#pragma once
// The intersectors of picking in the view: the box-selection polytope
// intersector (a drawable counts only when it lies wholly inside the box, one
// hit per node path), its per-primitive test, the mouse-ray line intersector
// and the visitor that runs it with kd-trees on the entity geometry.
#include <cstdint>
#include <set>
#include <vector>

#include <osg/Polytope>
#include <osg/TriangleFunctor>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>

#include "LumevarExport.h"

namespace ChangePolytopeIntersectorUtils {

// Whether any point, segment, triangle or quad of a drawable meets a convex
// polytope: some point of it lies inside every active plane (distance >= 0).
// Run through osg::TemplatePrimitiveFunctor; only three-float vertex arrays
// are visited.
class LUMEVAR_API PolytopePrimitiveIntersector {
public:
    struct Intersection {
        int dimension = 0; // 1 point, 2 segment, 3 triangle
    };
    struct PolytopeLine {
        std::uint32_t mask;
        osg::Vec3d point;
        osg::Vec3d direction;
    };
    struct Candidate {
        std::uint32_t mask;
        osg::Vec3d point;
    };

    PolytopePrimitiveIntersector();

    void setPolytope(const osg::Polytope& polytope);

    // The handlers of the primitive functor.
    void operator()(const osg::Vec3& a, bool treatVertexDataAsTemporary);
    void operator()(const osg::Vec3& a, const osg::Vec3& b, bool treatVertexDataAsTemporary);
    void operator()(const osg::Vec3& a, const osg::Vec3& b, const osg::Vec3& c,
                    bool treatVertexDataAsTemporary);
    void operator()(const osg::Vec3& a, const osg::Vec3& b, const osg::Vec3& c, const osg::Vec3& d,
                    bool treatVertexDataAsTemporary);

    std::vector<Intersection> intersections;
    bool limitOne = false;
    std::uint32_t dimensionMask = 7;
    std::vector<osg::Plane> planes;
    std::vector<PolytopeLine> polytopeLines;
    std::uint32_t planeMask = 0;
    std::vector<Candidate> candidates;

private:
    bool skip(std::uint32_t dimensionBit) const;
    bool triangleMeets(const osg::Vec3d& a, const osg::Vec3d& b, const osg::Vec3d& c);
    // Candidates left inside every plane not in insideMask.
    unsigned checkCandidates(std::uint32_t insideMask);
    void buildPolytopeLines();
};

} // namespace ChangePolytopeIntersectorUtils

// Appends the three corners of every triangle of a drawable (shared corners
// repeat); points and lines give nothing.
struct LUMEVAR_API GetVertexPoint {
    std::vector<osg::Vec3>* points = nullptr;
    void operator()(const osg::Vec3& a, const osg::Vec3& b, const osg::Vec3& c);
};

namespace osgUtil {

class LUMEVAR_API ChangePolytopeIntersector : public Intersector {
public:
    struct PolytopeHit {
        osg::NodePath nodePath;
        bool operator<(const PolytopeHit& other) const;
    };
    using Hits = std::set<PolytopeHit>;

    // A box in normalised projection coordinates (-1..1, y up); always in
    // the projection frame with no limit.
    ChangePolytopeIntersector(double xMin, double yMin, double xMax, double yMax);
    // A polytope in the model frame.
    explicit ChangePolytopeIntersector(const osg::Polytope& polytope);

    Intersector* clone(IntersectionVisitor& iv) override;
    bool enter(const osg::Node& node) override;
    void leave() override;
    void intersect(IntersectionVisitor& iv, osg::Drawable* drawable) override;
    void reset() override;
    bool containsIntersections() override;

    // The hits of the pick: the root intersector's set.
    Hits& getIntersections() { return parent ? parent->hits : hits; }
    const osg::Polytope& getPolytope() const { return polytope; }

    ChangePolytopeIntersector* parent = nullptr;
    osg::Polytope polytope;
    std::uint32_t dimensionMask = 7;
    Hits hits;

protected:
    ~ChangePolytopeIntersector() override;
};

// The mouse-ray intersector: the library's, nearest hit first.
class LUMEVAR_API ChangeLineLineSegmentIntersector : public LineSegmentIntersector {
public:
    ChangeLineLineSegmentIntersector(const osg::Vec3d& start, const osg::Vec3d& end)
        : LineSegmentIntersector(start, end)
    {
    }

protected:
    ~ChangeLineLineSegmentIntersector() override;
};

} // namespace osgUtil

// The visitor of the mouse ray. Geometry is searched through kd-trees, built
// on first use and again when its vertices or primitive sets change; off,
// every triangle is tested. Cameras nested under the visited root (overlays,
// background, poster) are not searched: their geometry lives in frames of its
// own and is never a pick result.
class LUMEVAR_API ChangeInterSectionVisitor : public osgUtil::IntersectionVisitor {
public:
    explicit ChangeInterSectionVisitor(osgUtil::Intersector* intersector);

    void apply(osg::Node& node) override;
    void apply(osg::Group& group) override;
    void apply(osg::Geode& geode) override;
    void apply(osg::Camera& camera) override;
    void apply(osg::Transform& transform) override;

protected:
    ~ChangeInterSectionVisitor() override;

private:
    void prepareKdTree(osg::Drawable* drawable);
};
