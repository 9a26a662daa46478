#include "TranslucentPasses.h"

#include <algorithm>
#include <vector>

#include <osg/CullFace>
#include <osg/Depth>
#include <osg/NodeCallback>
#include <osg/PolygonOffset>
#include <osgUtil/CullVisitor>
#include <osgUtil/RenderBin>

namespace {

const char* const kTranslucentBinName = "QnTranslucentBin";

// Above this many translucent drawables a bin keeps the plain order of
// their centres' distances: the pairwise order costs n^2.
constexpr size_t kMaxOrderedLeaves = 128;

// A drawable's bounding box seen from the eye: its corners and the
// directions of its edges in eye coordinates (the eye at the origin).
struct EyeBox {
    bool valid = false;
    osg::Vec3d corners[8];
    osg::Vec3d axes[3];
};

EyeBox eyeBox(const osgUtil::RenderLeaf& leaf)
{
    EyeBox box;
    const osg::Drawable* drawable = leaf.getDrawable();
    if (!drawable || !leaf._modelview)
        return box;
    const osg::BoundingBox& bounds = drawable->getBoundingBox();
    if (!bounds.valid())
        return box;
    const osg::Matrixd& m = *leaf._modelview;
    for (unsigned i = 0; i < 8; ++i)
        box.corners[i] = osg::Vec3d(bounds.corner(i)) * m;
    box.axes[0] = osg::Matrixd::transform3x3(osg::Vec3d(1, 0, 0), m);
    box.axes[1] = osg::Matrixd::transform3x3(osg::Vec3d(0, 1, 0), m);
    box.axes[2] = osg::Matrixd::transform3x3(osg::Vec3d(0, 0, 1), m);
    box.valid = true;
    return box;
}

void project(const EyeBox& box, const osg::Vec3d& n, double& lo, double& hi)
{
    lo = hi = box.corners[0] * n;
    for (unsigned i = 1; i < 8; ++i) {
        const double d = box.corners[i] * n;
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
}

// Which of two boxes must be drawn first: a plane along a face of either
// box that has one box on each side (touching counts) puts the box on the
// eye's side in front. -1: a first, 1: b first, 0: no such plane.
int drawingOrder(const EyeBox& a, const EyeBox& b)
{
    if (!a.valid || !b.valid)
        return 0;
    for (const EyeBox* owner : {&a, &b})
        for (const osg::Vec3d& axis : owner->axes) {
            if (axis.length2() == 0.0)
                continue;
            double aLo, aHi, bLo, bHi;
            project(a, axis, aLo, aHi);
            project(b, axis, bLo, bHi);
            const double slack = 1e-9 * std::max({std::fabs(aLo), std::fabs(aHi), std::fabs(bLo),
                                                  std::fabs(bHi), 1.0});
            // The eye projects to 0.
            if (aHi <= bLo + slack) {
                if (0.0 <= aHi)
                    return 1; // the eye is on a's side: b behind
                if (0.0 >= bLo)
                    return -1;
                return 0; // the eye between them: they never overlap
            }
            if (bHi <= aLo + slack) {
                if (0.0 <= bHi)
                    return -1;
                if (0.0 >= aLo)
                    return 1;
                return 0;
            }
        }
    return 0;
}

// Back to front: by the distance of the drawables' centres, corrected
// wherever a plane between two drawables says which one is in front (the
// centres of two overlapping layers of unequal size can lie the other way
// round). A cycle is broken at the farthest drawable.
void orderBackToFront(osgUtil::RenderBin::RenderLeafList& leaves)
{
    std::stable_sort(leaves.begin(), leaves.end(),
                     [](const osgUtil::RenderLeaf* l, const osgUtil::RenderLeaf* r) {
                         return l->_depth > r->_depth;
                     });
    const size_t n = leaves.size();
    if (n < 2 || n > kMaxOrderedLeaves)
        return;
    std::vector<EyeBox> boxes(n);
    for (size_t i = 0; i < n; ++i)
        boxes[i] = eyeBox(*leaves[i]);
    // first[i * n + j]: i must be drawn before j.
    std::vector<char> first(n * n, 0);
    std::vector<int> waiting(n, 0);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            const int order = drawingOrder(boxes[i], boxes[j]);
            if (order < 0) {
                first[i * n + j] = 1;
                ++waiting[j];
            } else if (order > 0) {
                first[j * n + i] = 1;
                ++waiting[i];
            }
        }
    std::vector<char> placed(n, 0);
    osgUtil::RenderBin::RenderLeafList ordered;
    ordered.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        size_t next = n;
        for (size_t i = 0; i < n && next == n; ++i)
            if (!placed[i] && waiting[i] == 0)
                next = i;
        for (size_t i = 0; i < n && next == n; ++i)
            if (!placed[i])
                next = i;
        placed[next] = 1;
        ordered.push_back(leaves[next]);
        for (size_t j = 0; j < n; ++j)
            if (first[next * n + j])
                --waiting[j];
    }
    leaves.swap(ordered);
}

class TranslucentBin : public osgUtil::RenderBin {
public:
    TranslucentBin() : osgUtil::RenderBin(SORT_BACK_TO_FRONT) {}
    TranslucentBin(const TranslucentBin& other, const osg::CopyOp& op = osg::CopyOp::SHALLOW_COPY)
        : osgUtil::RenderBin(other, op)
    {
    }
    META_Object(lumevar, TranslucentBin)

        void sortBackToFront() override
    {
        copyLeavesFromStateGraphListToRenderLeafList();
        orderBackToFront(_renderLeafList);
    }
};

// Registers the bin for as long as the module is loaded.
struct TranslucentBinPrototype {
    TranslucentBinPrototype() : bin(new TranslucentBin)
    {
        osgUtil::RenderBin::addRenderBinPrototype(kTranslucentBinName, bin.get());
    }
    ~TranslucentBinPrototype() { osgUtil::RenderBin::removeRenderBinPrototype(bin.get()); }
    osg::ref_ptr<TranslucentBin> bin;
};

// Each face of a translucent subtree is blended exactly once, over what
// lies behind it whatever the order of its triangles: the far faces of all
// translucent nodes first, then the near ones. Translucent faces write no
// depth, so they never hide one another, and they are drawn a little
// towards the eye, so that a translucent face lying on an opaque one (the
// bottom of one geology layer lies on the top of the next) is blended over
// it everywhere instead of fighting with it pixel by pixel.
class TranslucentPassesCallback : public osg::NodeCallback {
public:
    static TranslucentPassesCallback* instance()
    {
        static TranslucentBinPrototype prototype;
        static osg::ref_ptr<TranslucentPassesCallback> passes = new TranslucentPassesCallback;
        return passes.get();
    }

    void operator()(osg::Node* node, osg::NodeVisitor* nv) override
    {
        auto* cv = dynamic_cast<osgUtil::CullVisitor*>(nv);
        // A translucent node inside another one is drawn in its passes.
        if (!cv || insidePass(cv)) {
            traverse(node, nv);
            return;
        }
        cv->pushStateSet(m_back.get());
        traverse(node, nv);
        cv->popStateSet();
        cv->pushStateSet(m_front.get());
        traverse(node, nv);
        cv->popStateSet();
    }

private:
    TranslucentPassesCallback()
        : m_back(pass(osg::CullFace::FRONT, -1)),
          m_front(pass(osg::CullFace::BACK, 1))
    {
    }

    static osg::ref_ptr<osg::StateSet> pass(osg::CullFace::Mode culled, int bin)
    {
        osg::ref_ptr<osg::StateSet> state = new osg::StateSet;
        // Protected: a culling choice above must not let a face be drawn in
        // both passes or in none.
        state->setAttributeAndModes(new osg::CullFace(culled), osg::StateAttribute::ON |
                                                                   osg::StateAttribute::OVERRIDE |
                                                                   osg::StateAttribute::PROTECTED);
        // No depth writes; a face in the plane of an opaque one passes,
        // also where the offset is below the depth buffer's resolution.
        state->setAttributeAndModes(new osg::Depth(osg::Depth::LEQUAL, 0.0, 1.0, false),
                                    osg::StateAttribute::ON);
        state->setAttributeAndModes(new osg::PolygonOffset(-1.0f, -1.0f), osg::StateAttribute::ON);
        // Nested in the bin of the node: the far faces before, the near
        // faces after whatever else that bin holds.
        state->setRenderBinDetails(bin, kTranslucentBinName);
        return state;
    }

    bool insidePass(osgUtil::CullVisitor* cv) const
    {
        for (const osgUtil::StateGraph* g = cv->getCurrentStateGraph(); g; g = g->_parent)
            if (g->getStateSet() == m_back.get() || g->getStateSet() == m_front.get())
                return true;
        return false;
    }

    osg::ref_ptr<osg::StateSet> m_back;
    osg::ref_ptr<osg::StateSet> m_front;
};

} // namespace

bool isDrawnTranslucent(const osg::Node* node)
{
    if (!node)
        return false;
    const osg::Callback* passes = TranslucentPassesCallback::instance();
    for (const osg::Callback* c = node->getCullCallback(); c; c = c->getNestedCallback())
        if (c == passes)
            return true;
    return false;
}

void setDrawnTranslucent(osg::Node* node, bool on)
{
    if (!node || isDrawnTranslucent(node) == on)
        return;
    if (on)
        node->addCullCallback(TranslucentPassesCallback::instance());
    else
        node->removeCullCallback(TranslucentPassesCallback::instance());
}
