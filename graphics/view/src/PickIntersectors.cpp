/*
 * Supplies the two halves of a pick: an intersector that tests drawables against a box, and a
 * visitor that walks the scene for a ray or other intersector. The walk calls enter() on the way
 * down, clone() where a new coordinate frame begins, and intersect() at the drawables. A box hit
 * is a node path without a point, recorded when a drawable lies wholly inside. Before each
 * drawable of a geode is tested, the visitor makes sure its geometry carries a current kd-tree,
 * kept in the geometry's shape slot together with a record of the data it was built from.
 */
#include "PickIntersectors.h"

#include <algorithm>
#include <functional>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/KdTree>
#include <osg/TemplatePrimitiveFunctor>

// Called once per triangle, so a corner shared by several triangles is stored several times.
// Without a target list it collects nothing.
void GetVertexPoint::operator()(const osg::Vec3& a, const osg::Vec3& b, const osg::Vec3& c)
{
    if (!points)
        return;
    points->push_back(a);
    points->push_back(b);
    points->push_back(c);
}

namespace osgUtil {

// Orders hits by the node addresses along their paths. Two hits with the same path are equivalent,
// so an ordered set keeps one of them. std::less is used because a plain < on unrelated pointers
// has no guaranteed order.
bool ChangePolytopeIntersector::PolytopeHit::operator<(const PolytopeHit& other) const
{
    return std::lexicographical_compare(nodePath.begin(), nodePath.end(), other.nodePath.begin(),
                                        other.nodePath.end(), std::less<const osg::Node*>());
}

ChangePolytopeIntersector::ChangePolytopeIntersector(double xMin, double yMin, double xMax,
                                                     double yMax)
    : Intersector(PROJECTION, NO_LIMIT)
{
    // The normals point inwards, so a point is inside when every plane gives it a distance of at
    // least zero. With xMin = -0.5, x = 0 gives 0.5 (inside) and x = -0.7 gives -0.2 (outside).
    polytope.add(osg::Plane(1.0, 0.0, 0.0, -xMin));
    polytope.add(osg::Plane(-1.0, 0.0, 0.0, xMax));
    polytope.add(osg::Plane(0.0, 1.0, 0.0, -yMin));
    polytope.add(osg::Plane(0.0, -1.0, 0.0, yMax));
    // Keeps z >= -1, the near side of clip space. There is no far plane, so the box is open in
    // depth.
    polytope.add(osg::Plane(0.0, 0.0, 1.0, 1.0));
}

// Takes planes already expressed in the model frame, as clone() produces them.
ChangePolytopeIntersector::ChangePolytopeIntersector(const osg::Polytope& p)
    : Intersector(MODEL, NO_LIMIT),
      polytope(p)
{
}

ChangePolytopeIntersector::~ChangePolytopeIntersector() = default;

// Returns a copy whose planes are in the local frame of the node being entered, so that vertices
// can be tested untransformed. The returned pointer carries no reference; the caller has to take
// one.
Intersector* ChangePolytopeIntersector::clone(IntersectionVisitor& iv)
{
    // A copy of a copy points straight at the first intersector, so nested transforms never form a
    // chain.
    ChangePolytopeIntersector* root = parent ? parent : this;
    osg::ref_ptr<ChangePolytopeIntersector> copy;
    // Already in the model frame with no matrix to apply: the planes can be taken as they are.
    if (_coordinateFrame == MODEL && iv.getModelMatrix() == nullptr) {
        copy = new ChangePolytopeIntersector(polytope);
    } else {
        // The matrices from the intersector's frame down to the model frame.
        osg::Matrixd matrix;
        // Each case adds its matrix and falls into the next, so the order of the cases matters. A
        // PROJECTION box skips the window matrix and ends up with model * view * projection.
        switch (_coordinateFrame) {
        case WINDOW:
            if (iv.getWindowMatrix())
                matrix.preMult(*iv.getWindowMatrix());
            // fall through
        case PROJECTION:
            if (iv.getProjectionMatrix())
                matrix.preMult(*iv.getProjectionMatrix());
            // fall through
        case VIEW:
            if (iv.getViewMatrix())
                matrix.preMult(*iv.getViewMatrix());
            // fall through
        case MODEL:
            if (iv.getModelMatrix())
                matrix.preMult(*iv.getModelMatrix());
            break;
        }
        osg::Polytope transformed;
        // The planes need the inverse of the matrix that carries them into the local frame. That
        // inverse is the local-to-box matrix gathered above, so nothing has to be inverted.
        transformed.setAndTransformProvidingInverse(polytope, matrix);
        copy = new ChangePolytopeIntersector(transformed);
    }
    // The limit and the dimension mask have to travel along, or drawables below a transform would
    // be tested under the default settings.
    copy->parent = root;
    copy->_intersectionLimit = _intersectionLimit;
    copy->dimensionMask = dimensionMask;
    return copy.release();
}

bool ChangePolytopeIntersector::enter(const osg::Node& node)
{
    if (reachedLimit())
        return false;
    // This is a coarse test: a bound that merely overlaps the box passes. Whether a drawable lies
    // wholly inside is decided in intersect().
    return !node.isCullingActive() || polytope.contains(node.getBound());
}

// enter() stores nothing, so there is nothing to undo.
void ChangePolytopeIntersector::leave() {}

void ChangePolytopeIntersector::intersect(IntersectionVisitor& iv, osg::Drawable* drawable)
{
    if (!drawable || reachedLimit())
        return;
    // The window's background quad is never a selection; a drawable outside
    // any parent is on no path of the scene and gives no hit either.
    if (drawable->getNumParents() == 0 || drawable->getParent(0)->getName() == "BlkRect")
        return;

    // A drawable counts only when it lies wholly inside the box.
    std::vector<osg::Vec3> corners;
    // The functor breaks surfaces into triangles. Lines and points yield none, so a drawable made
    // of those alone leaves the list empty and gives no hit.
    osg::TriangleFunctor<GetVertexPoint> collect;
    collect.points = &corners;
    drawable->accept(collect);
    if (corners.empty() || !polytope.containsAllOf(corners))
        return;
    // Frees the corner memory before the second pass; clear() would keep the capacity.
    corners = std::vector<osg::Vec3>();

    osg::TemplatePrimitiveFunctor<ChangePolytopeIntersectorUtils::PolytopePrimitiveIntersector>
        primitives;
    primitives.setPolytope(polytope);
    primitives.dimensionMask = dimensionMask;
    // Later code asks just whether anything was found, so one intersection is enough under these
    // limits.
    primitives.limitOne =
        _intersectionLimit == LIMIT_ONE_PER_DRAWABLE || _intersectionLimit == LIMIT_ONE;
    drawable->accept(primitives);
    if (primitives.intersections.empty())
        return;
    // However many primitives met the box, the drawable adds a single path.
    PolytopeHit hit;
    hit.nodePath = iv.getNodePath();
    getIntersections().insert(std::move(hit));
}

void ChangePolytopeIntersector::reset()
{
    Intersector::reset();
    hits.clear();
}

bool ChangePolytopeIntersector::containsIntersections() { return !getIntersections().empty(); }

ChangeLineLineSegmentIntersector::~ChangeLineLineSegmentIntersector() = default;

} // namespace osgUtil

namespace {

// What a kd-tree was built from: it is rebuilt when the geometry's vertex
// array or primitive sets changed since.
struct TreeSource {
    const osg::Array* vertices = nullptr;
    // Edits made in place show up through this count, which dirty() raises. Code that changes
    // vertices without calling dirty() leaves the old tree in use.
    unsigned vertexRevision = 0;
    // Each set with its modified count, in the geometry's order; a reordering also counts as a
    // change.
    std::vector<std::pair<const osg::PrimitiveSet*, unsigned>> primitives;

    static TreeSource of(const osg::Geometry& geometry)
    {
        TreeSource s;
        s.vertices = geometry.getVertexArray();
        s.vertexRevision = s.vertices ? s.vertices->getModifiedCount() : 0;
        for (unsigned i = 0; i < geometry.getNumPrimitiveSets(); ++i) {
            const osg::PrimitiveSet* set = geometry.getPrimitiveSet(i);
            s.primitives.emplace_back(set, set ? set->getModifiedCount() : 0);
        }
        return s;
    }
    // Whether the geometry is still what the tree was built from (asked on
    // every pick of every drawable the ray meets: it allocates nothing).
    bool describes(const osg::Geometry& geometry) const
    {
        const osg::Array* now = geometry.getVertexArray();
        // A missing array counts as revision 0, matching what of() recorded.
        if (now != vertices || (now ? now->getModifiedCount() : 0) != vertexRevision ||
            geometry.getNumPrimitiveSets() != primitives.size())
            return false;
        for (unsigned i = 0; i < geometry.getNumPrimitiveSets(); ++i) {
            const osg::PrimitiveSet* set = geometry.getPrimitiveSet(i);
            if (primitives[i].first != set ||
                primitives[i].second != (set ? set->getModifiedCount() : 0))
                return false;
        }
        return true;
    }
};

// Wraps the record so that it can hang on a tree as user data. Its presence also marks the tree as
// one built here, which prepareKdTree() relies on.
struct KdTreeSource : osg::Referenced {
    explicit KdTreeSource(TreeSource s) : source(std::move(s)) {}
    TreeSource source;
};

} // namespace

ChangeInterSectionVisitor::ChangeInterSectionVisitor(osgUtil::Intersector* intersector)
    : osgUtil::IntersectionVisitor(intersector)
{
}

ChangeInterSectionVisitor::~ChangeInterSectionVisitor() = default;

void ChangeInterSectionVisitor::apply(osg::Node& node)
{
    // leave() is called only after an enter() that succeeded; the two must stay paired.
    if (!enter(node))
        return;
    traverse(node);
    leave();
}

void ChangeInterSectionVisitor::apply(osg::Group& group)
{
    if (!enter(group))
        return;
    traverse(group);
    leave();
}

void ChangeInterSectionVisitor::apply(osg::Geode& geode)
{
    if (!enter(geode))
        return;
    for (unsigned i = 0; i < geode.getNumDrawables(); ++i) {
        // Has to come before the test, which looks for the tree in the geometry's shape.
        prepareKdTree(geode.getDrawable(i));
        intersect(geode.getDrawable(i));
    }
    leave();
}

// Nested cameras are not entered, so overlays drawn by their own camera give no hits. A walk with
// this visitor must therefore start below the view's camera.
void ChangeInterSectionVisitor::apply(osg::Camera&) {}

void ChangeInterSectionVisitor::apply(osg::Transform& transform)
{
    // An empty transform holds nothing to hit; the library would still take
    // it in (an invalid bound counts as met) and copy the intersector into
    // its frame.
    if (!transform.getBound().valid())
        return;
    osgUtil::IntersectionVisitor::apply(transform);
}

// Leaves the geometry with a tree that matches its data, or with its shape untouched if that
// belongs to someone else. The cost of building is paid on the first pick and again after a
// change.
void ChangeInterSectionVisitor::prepareKdTree(osg::Drawable* drawable)
{
    osg::Geometry* geometry = drawable ? drawable->asGeometry() : nullptr;
    if (!geometry || !getUseKdTreeWhenAvailable())
        return;
    auto* tree = dynamic_cast<osg::KdTree*>(geometry->getShape());
    if (tree) {
        const auto* built = dynamic_cast<const KdTreeSource*>(tree->getUserData());
        if (built && built->source.describes(*geometry))
            return;
        if (!built)
            return; // a tree of someone else's (a loaded file's): kept
    } else if (geometry->getShape()) {
        return; // another shape: not ours to replace
    }
    osg::ref_ptr<osg::KdTree> fresh = new osg::KdTree;
    osg::KdTree::BuildOptions options;
    // When no tree can be built, the slot is emptied so that an outdated tree does not answer for
    // the changed geometry.
    if (!fresh->build(options, geometry)) {
        geometry->setShape(nullptr);
        return;
    }
    // The record is taken right after the build, from the same data; the next pick compares
    // against it.
    fresh->setUserData(new KdTreeSource(TreeSource::of(*geometry)));
    geometry->setShape(fresh.get());
}
