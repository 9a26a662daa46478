// How near two triangle meshes come: the smallest distance between their
// faces and the vertex of one mesh nearest to the faces of the other, found
// through box trees over the faces.
#include "CGeoMeshTrangular3d.h"

#include "GeoTriangleNearest.h"
#include "GeoBoxDistance.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace Vask {

namespace {

// A bounding-volume tree over faces: median splits of the face centres
// along the longest side of the box, at most four faces in a leaf.
class FaceBoxTree {
public:
    explicit FaceBoxTree(const std::vector<CGeoTriangleFace>& faces) : m_faces(faces)
    {
        m_order.resize(faces.size());
        for (uint32_t i = 0; i < m_order.size(); ++i)
            m_order[i] = i;
        m_nodes.reserve(2 * faces.size() / kLeaf + 2);
        m_nodes.resize(1);
        build(0, 0, static_cast<uint32_t>(faces.size()));
    }

    // The point of the faces nearest to p when it lies nearer than
    // sqrt(bound): true with `point` and `bound` (squared) updated.
    bool nearest(const CGeoPoint3d& p, double& bound, CGeoPoint3d& point) const
    {
        bool found = false;
        uint32_t stack[64];
        unsigned top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& n = m_nodes[stack[--top]];
            if (!(boxDistance(p, n) < bound))
                continue;
            if (n.count > 0) {
                for (uint32_t k = n.first; k < n.first + n.count; ++k)
                    found |= faceNearest(m_faces[m_order[k]], p, bound, point);
                continue;
            }
            const uint32_t a = n.first, b = n.first + 1;
            // The nearer child is looked at first (pushed last).
            if (boxDistance(p, m_nodes[a]) <= boxDistance(p, m_nodes[b])) {
                stack[top++] = b;
                stack[top++] = a;
            } else {
                stack[top++] = a;
                stack[top++] = b;
            }
        }
        return found;
    }

    // The smallest distance between a face of `a` and a face of `b` (0 where
    // they touch or cross): pairs of nodes are opened nearest box first and
    // left when their boxes lie no nearer than the best so far.
    static double nearestPair(const FaceBoxTree& a, const FaceBoxTree& b)
    {
        struct Pair {
            double d2;
            uint32_t x, y;
        };
        double best = std::numeric_limits<double>::infinity();
        std::vector<Pair> stack;
        stack.push_back({boxGap(a.m_nodes[0], b.m_nodes[0]), 0, 0});
        while (!stack.empty()) {
            const Pair p = stack.back();
            stack.pop_back();
            if (!(p.d2 < best * best))
                continue;
            const Node& x = a.m_nodes[p.x];
            const Node& y = b.m_nodes[p.y];
            if (x.count > 0 && y.count > 0) {
                for (uint32_t i = x.first; i < x.first + x.count; ++i)
                    for (uint32_t j = y.first; j < y.first + y.count; ++j) {
                        const CGeoTriangleFace& u = b.m_faces[b.m_order[j]];
                        best = std::min(best, a.m_faces[a.m_order[i]].distanceTo(
                                                  static_cast<const CGeoTriangle3d&>(u)));
                        if (best == 0.0)
                            return 0.0;
                    }
                continue;
            }
            // The larger box (an inner node) is opened; the nearer child
            // pair is looked at first (pushed last).
            const bool openX = y.count > 0 || (x.count == 0 && span(x) >= span(y));
            const uint32_t c = openX ? x.first : y.first;
            Pair first = openX ? Pair{boxGap(a.m_nodes[c], y), c, p.y}
                               : Pair{boxGap(x, b.m_nodes[c]), p.x, c};
            Pair second = openX ? Pair{boxGap(a.m_nodes[c + 1], y), c + 1, p.y}
                                : Pair{boxGap(x, b.m_nodes[c + 1]), p.x, c + 1};
            if (first.d2 < second.d2)
                std::swap(first, second);
            stack.push_back(first);
            stack.push_back(second);
        }
        return best;
    }

private:
    static constexpr uint32_t kLeaf = 4;

    struct Node {
        double lo[3];
        double hi[3];
        uint32_t first = 0; // leaf: first of m_order; inner: first child
        uint32_t count = 0; // faces in a leaf, 0 for an inner node
    };

    static double boxGap(const Node& p, const Node& q)
    {
        double d = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double e = std::max({0.0, q.lo[k] - p.hi[k], p.lo[k] - q.hi[k]});
            d += e * e;
        }
        return d;
    }
    static double span(const Node& n)
    {
        return (n.hi[0] - n.lo[0]) + (n.hi[1] - n.lo[1]) + (n.hi[2] - n.lo[2]);
    }

    static double boxDistance(const CGeoPoint3d& p, const Node& b)
    {
        return squaredDistanceToBox(p, b);
    }

    // Worked relative to the face's first corner, so that survey coordinates
    // keep their digits.
    static bool faceNearest(const CGeoTriangleFace& f, const CGeoPoint3d& p, double& bound,
                            CGeoPoint3d& point)
    {
        const CGeoPoint3d o(0, 0, 0);
        const CGeoPoint3d x = o + (p - f[0]);
        const CGeoPoint3d c = closestOnTriangle(x, o, o + (f[1] - f[0]), o + (f[2] - f[0]));
        const double d = (x - c).lengthSqrd();
        if (!(d < bound))
            return false;
        bound = d;
        point = f[0] + c.asVector();
        return true;
    }

    double centre(uint32_t face, int axis) const
    {
        const CGeoTriangleFace& f = m_faces[face];
        double s = 0.0;
        for (unsigned k = 0; k < 3; ++k)
            s += axis == 0 ? f[k].x : (axis == 1 ? f[k].y : f[k].z);
        return s;
    }

    // Fills node `at` with the faces [first, end); an inner node's two
    // children take the next two free slots, side by side.
    void build(uint32_t at, uint32_t first, uint32_t end)
    {
        Node box;
        std::fill(box.lo, box.lo + 3, std::numeric_limits<double>::infinity());
        std::fill(box.hi, box.hi + 3, -std::numeric_limits<double>::infinity());
        for (uint32_t i = first; i < end; ++i) {
            const CGeoTriangleFace& f = m_faces[m_order[i]];
            for (unsigned k = 0; k < 3; ++k) {
                const double c[3] = {f[k].x, f[k].y, f[k].z};
                for (int a = 0; a < 3; ++a) {
                    box.lo[a] = std::min(box.lo[a], c[a]);
                    box.hi[a] = std::max(box.hi[a], c[a]);
                }
            }
        }
        if (end - first <= kLeaf) {
            box.first = first;
            box.count = end - first;
            m_nodes[at] = box;
            return;
        }
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (box.hi[a] - box.lo[a] > box.hi[axis] - box.lo[axis])
                axis = a;
        const uint32_t mid = first + (end - first) / 2;
        std::nth_element(m_order.begin() + first, m_order.begin() + mid, m_order.begin() + end,
                         [&](uint32_t u, uint32_t v) { return centre(u, axis) < centre(v, axis); });
        box.first = static_cast<uint32_t>(m_nodes.size());
        box.count = 0;
        m_nodes[at] = box;
        m_nodes.resize(m_nodes.size() + 2);
        build(box.first, first, mid);
        build(box.first + 1, mid, end);
    }

    const std::vector<CGeoTriangleFace>& m_faces;
    std::vector<uint32_t> m_order;
    std::vector<Node> m_nodes;
};

// The vertex of `mine` nearest to the faces of `theirs` and, in `fit`, the
// point of those faces nearest to it. Vertices are taken face by face in
// corner order; a later one replaces the best only when strictly nearer.
// Both are the origin when either list has no face.
CGeoPoint3d nearestVertexPair(const std::vector<CGeoTriangleFace>& mine,
                              const std::vector<CGeoTriangleFace>& theirs, CGeoPoint3d& fit)
{
    CGeoPoint3d best(0, 0, 0);
    fit = best;
    if (mine.empty() || theirs.empty())
        return best;
    const FaceBoxTree tree(theirs);
    double bound = std::numeric_limits<double>::infinity();
    for (const CGeoTriangleFace& f : mine)
        for (unsigned k = 0; k < 3; ++k)
            if (tree.nearest(f[k], bound, fit))
                best = f[k];
    return best;
}

} // namespace

double CGeoMeshTrangular3d::distanceTo(const CGeoMeshTrangular3d& other) const
{
    if (m_faces.empty() || other.m_faces.empty())
        return 0.0;
    return FaceBoxTree::nearestPair(FaceBoxTree(m_faces), FaceBoxTree(other.m_faces));
}

CGeoPoint3d CGeoMeshTrangular3d::closestPointTo(const CGeoMeshTrangular3d& other) const
{
    CGeoPoint3d fit;
    return nearestVertexPair(m_faces, other.m_faces, fit);
}

CGeoPoint3d CGeoMeshTrangular3d::closestFitPointTo(const CGeoMeshTrangular3d& other,
                                                   CGeoPoint3d& fit) const
{
    return nearestVertexPair(m_faces, other.m_faces, fit);
}

} // namespace Vask
