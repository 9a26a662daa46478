// Clipping of the whole scene: a clip box, one clip plane or none. The
// planes live on the clip node of the view's scene roots, placed by the
// transform above it; they act on the scene switch that holds the model.
#include <osg/ClipNode>
#include <osg/MatrixTransform>
#include <osg/Switch>

#include "CQnGpViewBaseUtils.h"
#include "QnGeMatrix.h"
#include "QnGePoint.h"
#include "QnGsManager.h"
#include "QnGsUtils.h"
#include "QnLumevarDraw.h"
#include "QnLumevarGeometry.h"
#include "ViewSide.h"

namespace {

// The clip state of the current view's scene; all null without a view.
lumevar::ClipState currentClip()
{
    QnGsUtils* utils = vygsGetGsUtils(nullptr);
    CQnGpViewBaseUtils* viewUtils = utils ? utils->GetGpViewBaseUtils() : nullptr;
    lumevar::ViewSide* side = lumevar::viewSide();
    return side && viewUtils ? side->clipState(viewUtils) : lumevar::ClipState();
}

// The clip planes numbered from GL_CLIP_PLANE0 that a clip box can use.
constexpr unsigned kClipPlaneSlots = 6;

// Switches on, in the state set of the scene switch, exactly the planes the
// clip node now holds.
void applyClipModes(const lumevar::ClipState& scene)
{
    osg::Switch* clipped = scene.clipped;
    if (!clipped)
        return;
    osg::StateSet* state = clipped->getOrCreateStateSet();
    for (unsigned i = 0; i < kClipPlaneSlots; ++i)
        state->removeMode(GL_CLIP_PLANE0 + i);
    scene.clip->setStateSetModes(*state, osg::StateAttribute::ON);
}

// Switches the clip node's planes on and places them by the matrix; 0 when
// the scene has no clip transform (the planes stay as they are).
int placeClip(const lumevar::ClipState& scene, const osg::Matrixd& place)
{
    applyClipModes(scene);
    osg::MatrixTransform* transform = scene.place;
    if (!transform)
        return 0;
    transform->setMatrix(place);
    return 1;
}

void removeAllPlanes(osg::ClipNode& clip)
{
    const unsigned n = clip.getNumClipPlanes();
    for (unsigned i = 0; i < n; ++i)
        clip.removeClipPlane(0u);
}

} // namespace

osg::Matrixd QnLumevarGeometry::clipFrame(const QnGeMatrix& matrix) const
{
    // The clip node's coordinates are relative to the scene origin; the
    // transform moves them back to the world and applies the matrix there,
    // in double precision.
    const osg::Vec3d origin = m_draw ? m_draw->origin() : osg::Vec3d();
    return osg::Matrixd::translate(origin) * osg::Matrixd(static_cast<const double*>(matrix));
}

int QnLumevarGeometry::clipBox(const QnGePoint& minPoint, const QnGePoint& maxPoint,
                               const QnGeMatrix& matrix)
{
    const lumevar::ClipState scene = currentClip();
    osg::ClipNode* clip = scene.clip;
    if (!clip)
        return 0;
    // A hair larger than asked, so that faces lying on the box stay. The
    // box is kept relative to its low corner, which the frame carries in
    // double precision: a box at survey coordinates far from the scene
    // origin keeps its millimetres.
    const osg::Vec3d margin(0.001, 0.001, 0.001);
    const osg::Vec3d corner = localPoint(minPoint);
    const osg::Vec3d lo = -margin;
    const osg::Vec3d hi = localPoint(maxPoint) - corner + margin;
    clip->createClipBox(osg::BoundingBox(osg::Vec3(lo), osg::Vec3(hi)), 0);
    return placeClip(scene, osg::Matrixd::translate(corner) * clipFrame(matrix));
}

int QnLumevarGeometry::clipPlane(const double* h, const QnGeMatrix& matrix)
{
    const lumevar::ClipState scene = currentClip();
    osg::ClipNode* clip = scene.clip;
    if (!clip || !h)
        return 0;
    removeAllPlanes(*clip);
    // The plane -x + h + 0.001 >= 0 keeps x <= h, a hair more so that faces
    // lying on it stay, in the matrix's frame; in the clip node's frame,
    // relative to the scene origin, its constant falls by the origin's x.
    const osg::Vec3d origin = m_draw ? m_draw->origin() : osg::Vec3d();
    clip->addClipPlane(new osg::ClipPlane(0, -1.0, 0.0, 0.0, *h + 0.001 - origin.x()));
    return placeClip(scene, clipFrame(matrix));
}

int QnLumevarGeometry::removeClip()
{
    const lumevar::ClipState scene = currentClip();
    osg::ClipNode* clip = scene.clip;
    if (!clip)
        return 0;
    removeAllPlanes(*clip);
    return placeClip(scene, osg::Matrixd::identity());
}
