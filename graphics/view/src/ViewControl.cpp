// The module's view control: what a program that hosts the view asks of it,
// always about the graphics view of the framework's active document.
#include "LumevarViewControl.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>
#include <utility>

#include <osg/DisplaySettings>
#include <osg/Matrixd>
#include <osg/Quat>
#include <osgUtil/LineSegmentIntersector>
#include <vyplat/Paths.h>

#include <QnDbEntity.h>
#include <QnGePoint.h>
#include <QnGeVector.h>
#include <QnGsManager.h>

#include "CQnGpViewBaseUtils.h"
#include "CameraPathHandler.h"
#include "CustomManipulator.h"
#include "LumevarExport.h"
#include "LumevarViewServices.h"
#include "PickSelect.h"
#include "QnGpOsgModelObject.h"
#include "QnGpOsgViewKernelGs.h"
#include "QnGsOsgNode.h"
#include "QnGsOsgUtils.h"
#include "QnGsOsgView.h"
#include "TravelFollowHandler.h"

namespace {

// Looked up anew on each call, so requests follow a change of the active document. Null when there
// is no view or it is of another class.
QnGsOsgView* currentView() { return dynamic_cast<QnGsOsgView*>(vygsGetGsView(0)); }

QnGpOsgViewKernelGs* currentKernel()
{
    QnGsOsgView* view = currentView();
    return view ? view->kernel() : nullptr;
}

// A viewport without area counts as none, so callers that get one can rely on a positive width and
// height.
const osg::Viewport* currentViewport(QnGpOsgViewKernelGs* kernel)
{
    const osg::Viewport* viewport = kernel ? kernel->getCamera()->getViewport() : nullptr;
    return viewport && viewport->width() > 0 && viewport->height() > 0 ? viewport : nullptr;
}

// The database entity whose scene group lies on a hit's node path: the
// innermost group with a graphics node (overlays such as the axes, the
// pivot marker and the sky carry none); null when none or erased.
DbObjectId entityOnPath(const osg::NodePath& path)
{
    // A node path runs from the root to the leaf, so walking it backwards meets the innermost
    // group first.
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const auto* data = dynamic_cast<const OsgNodeUserData*>((*it)->getUserData());
        QnGsOsgNode* node = data ? data->GetQnGsOsgNode() : nullptr;
        // A graphics node whose drawable is no database entity does not end the search; the walk
        // goes on outwards.
        QnDbEntity* entity = node ? QnDbEntity::cast(node->drawable()) : nullptr;
        // An erased entity's group may stay in the scene until the next
        // hand-over: it is not there to be picked.
        if (entity)
            return entity->isErased() ? DbObjectId() : entity->objectId();
    }
    return DbObjectId();
}

// Keeps the order of first appearance, which for a pick is nearest first, and drops null ids.
void addOnce(std::vector<DbObjectId>& ids, const DbObjectId& id)
{
    if (!id.isNull() && std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
}

osg::Vec3d toVec(const lumevar::Point3& p) { return osg::Vec3d(p.x, p.y, p.z); }
lumevar::Point3 toPoint(const osg::Vec3d& v) { return lumevar::Point3{v.x(), v.y(), v.z()}; }

// The scene roots of the active view, where the clip requests of the
// graphics utilities find the scene they cut.
class ActiveViewSceneUtils : public CQnGpViewBaseUtils {
public:
    void setViewKernel(CQNGPViewKernelBase*) override {}
    // Passed on as a void pointer: the receiver has to cast it back to this same kernel class, not
    // to one of its bases.
    void* getOsgViewer() override { return currentKernel(); }
    void initViewer(void*, void*) override {}
    int onWindowMessage(UINT, WPARAM, LPARAM, LRESULT*) override { return 0; }
    void* getDataSubset() override { return nullptr; }
    void setDataSubset(void*) override {}
    CQnGpOsgModelObjectBase* getOsgModel() override
    {
        QnGpOsgViewKernelGs* kernel = currentKernel();
        return kernel ? kernel->sceneObject() : nullptr;
    }
    void zoomAll() override {}
    void invalidate(int) override {}
};

// Holds no state of its own: the requests about the view look it up again each time, and without
// one they do nothing or answer false, zero or an empty result.
class ViewControlImpl final : public lumevar::ViewControl {
public:
    bool hasView() override { return currentView() != nullptr; }

    void setStatusTable(lumevar::ViewStatus* table) override
    {
        // Only the pointer is captured: the table stays the caller's and must live until another
        // table or null is set here.
        if (table)
            lumevar::viewServices().statusTable = [table] { return table; };
        else
            lumevar::viewServices().statusTable = nullptr;
    }

    void preferBufferObjects() override
    {
        // These display settings are shared by the whole process, so this needs no view and is not
        // bound to the active one.
        osg::DisplaySettings::instance()->setVertexBufferHint(
            osg::DisplaySettings::VERTEX_BUFFER_OBJECT);
    }

    void redraw() override
    {
        if (QnGsOsgView* view = currentView())
            view->update();
    }

    bool framesDrawn() override
    {
        QnGpOsgViewKernelGs* kernel = currentKernel();
        return kernel && kernel->framesDrawn();
    }

    void setFramesDrawn(bool drawn) override
    {
        if (QnGpOsgViewKernelGs* kernel = currentKernel())
            kernel->setFramesDrawn(drawn);
    }

    bool modelInScene() override
    {
        // The model hangs below the scene switch alone: an empty model
        // (layer groups without drawn entities) has no bound.
        QnGpOsgViewKernelGs* kernel = currentKernel();
        QnGpOsgModelObject* scene = kernel ? kernel->sceneObject() : nullptr;
        osg::Switch* model = scene ? scene->sceneRoot() : nullptr;
        if (!model)
            return false;
        const osg::BoundingSphere& bound = model->getBound();
        // The radius is tested as well because a bound around a single point is valid but has no
        // extent; such a model counts as not in the scene.
        return bound.valid() && bound.radius() > 0.0;
    }

    void setBackgroundColor(int r, int g, int b) override
    {
        if (QnGsOsgView* view = currentView()) {
            // Packed with red in the low byte: (255, 128, 0) becomes 0x0080FF. The masks keep a
            // component above 255 from spilling into its neighbour; 256 wraps to 0.
            view->setBackgroundColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
            view->update();
        }
    }

    void setRenderMode(int mode) override
    {
        if (QnGsOsgView* view = currentView()) {
            view->setRenderMode(mode);
            view->update();
        }
    }

    void setLightingMode(unsigned char value, int mode) override
    {
        if (QnGsOsgView* view = currentView())
            view->setLightingMode(value, mode);
    }

    bool setSkyBox(const std::wstring& folder) override
    {
        QnGsOsgView* view = currentView();
        return view && view->setSkyBox(folder);
    }

    void removeSkyBox() override
    {
        if (QnGsOsgView* view = currentView())
            view->removeSkyBox();
    }

    void zoomAll() override
    {
        if (QnGsOsgView* view = currentView()) {
            view->zoomAll();
            view->update();
        }
    }

    void zoomExtents(const lumevar::Point3& lo, const lumevar::Point3& hi) override
    {
        if (QnGsOsgView* view = currentView())
            view->zoomExtents(QnGePoint(lo.x, lo.y, lo.z), QnGePoint(hi.x, hi.y, hi.z));
    }

    bool centreOn(const lumevar::Point3& point) override
    {
        QnGsOsgView* view = currentView();
        // When the view cannot centre on the point, the pivot is left where it was.
        if (!view || !view->centerOn(point.x, point.y, point.z))
            return false;
        // The main manipulator's pivot is moved along to the point now centred. A view without
        // that manipulator still counts as centred.
        if (QnGpOsgViewKernelGs* kernel = view->kernel())
            if (CustomManipulator* main = kernel->mainManipulator())
                main->setPivotPoint(toVec(point));
        return true;
    }

    bool cameraPose(lumevar::Point3& eye, lumevar::Point3& centre, lumevar::Point3& up) override
    {
        QnGpOsgViewKernelGs* kernel = currentKernel();
        if (!kernel || !kernel->getCameraManipulator())
            return false;
        osg::Vec3d e, c, u;
        // The manipulator's inverse matrix is the view matrix. With a look distance of 1 the
        // centre lies one unit ahead of the eye: from (0,0,10) looking straight down it is
        // (0,0,9). It gives a direction, not the distance to what is looked at.
        kernel->getCameraManipulator()->getInverseMatrix().getLookAt(e, c, u, 1.0);
        eye = toPoint(e);
        centre = toPoint(c);
        up = toPoint(u);
        return true;
    }

    double sceneRadius() override
    {
        QnGpOsgViewKernelGs* kernel = currentKernel();
        osg::Node* scene = kernel ? kernel->getSceneData() : nullptr;
        // A scene with nothing in it has an invalid bound, whose radius is -1 in OpenSceneGraph,
        // while a missing scene gives 0; a usable radius is one above zero.
        return scene ? scene->getBound().radius() : 0.0;
    }

    bool viewportSize(double& width, double& height) override
    {
        // On false, width and height keep the caller's values.
        const osg::Viewport* viewport = currentViewport(currentKernel());
        if (!viewport)
            return false;
        width = viewport->width();
        height = viewport->height();
        return true;
    }

    bool frustum(double& left, double& right, double& bottom, double& top, double& zNear,
                 double& zFar) override
    {
        QnGsOsgView* view = currentView();
        if (!view)
            return false;
        // What the camera really draws with; a projection that is no
        // perspective frustum (an orthographic one) answers the volume last
        // handed to the view.
        QnGpOsgViewKernelGs* kernel = view->kernel();
        // getProjectionMatrixAsFrustum() answers false for a matrix that is no perspective
        // frustum; the view's own answer then takes the place of all six values.
        if (!kernel || !kernel->getCamera()->getProjectionMatrixAsFrustum(left, right, bottom, top,
                                                                          zNear, zFar))
            view->frustum(left, right, bottom, top, zNear, zFar);
        return true;
    }

    void setFrustum(double left, double right, double bottom, double top, double zNear,
                    double zFar) override
    {
        // The camera takes the volume in the next frame, with whatever else
        // the caller changes before it (a viewpoint's camera): no frame of
        // its own.
        if (QnGpOsgViewKernelGs* kernel = currentKernel())
            kernel->postValueEvent(left, right, bottom, top, zNear, zFar);
    }

    int projectionFlag() override
    {
        QnGsOsgView* view = currentView();
        // Zero is also the answer when there is no view.
        return view ? view->projectionFlag() : 0;
    }

    bool pickPoint(double x, double y, lumevar::Point3& hit) override
    {
        QnGpOsgViewKernelGs* kernel = currentKernel();
        const osg::Viewport* viewport = currentViewport(kernel);
        if (!viewport)
            return false;
        std::vector<osg::Vec3d> hits;
        {
            // The scene is not changed by a hand-over while it is searched.
            lumevar::DocumentLockGuard lock;
            // The caller counts y from the top, the scene graph from the bottom: in a viewport 600
            // high, y = 100 is searched at 500. front() below relies on a true answer bringing at
            // least one hit.
            if (!lumevar::pickScenePoints(kernel, x, viewport->height() - y, hits))
                return false;
        }
        hit = toPoint(hits.front());
        return true;
    }

    std::vector<DbObjectId> pickEntities(double x, double y) override
    {
        QnGpOsgViewKernelGs* kernel = currentKernel();
        const osg::Viewport* viewport = currentViewport(kernel);
        if (!viewport)
            return {};
        // The view's own mouse ray: the model's geometry alone, nearest first.
        std::vector<DbObjectId> ids;
        // Held until the return, since the hits' node paths point into the scene and
        // entityOnPath() still reads its nodes and their entities.
        lumevar::DocumentLockGuard lock;
        osg::ref_ptr<osgUtil::ChangeLineLineSegmentIntersector> line =
            lumevar::pickLineAt(kernel, x, viewport->height() - y);
        // An entity the ray meets several times is listed once, at the place of its nearest hit.
        // No intersector gives an empty list.
        if (line)
            for (const auto& hit : line->getIntersections())
                addOnce(ids, entityOnPath(hit.nodePath));
        return ids;
    }

    void setPathFile(const std::wstring& file) override
    {
        if (QnGsOsgView* view = currentView())
            view->setCameraPathFile(file);
    }

    bool startPathRecording() override
    {
        QnGsOsgView* view = currentView();
        return view && view->startCameraPathRecording();
    }

    void stopPathRecording() override
    {
        if (QnGsOsgView* view = currentView())
            view->stopCameraPathRecording();
    }

    bool isRecordingPath() override
    {
        QnGsOsgView* view = currentView();
        return view && view->isRecordingCameraPath();
    }

    bool loadPath(const std::wstring& file) override
    {
        QnGpOsgViewKernelGs* kernel = currentKernel();
        TravelFollowHandler* route = kernel ? kernel->travelFollowHandler() : nullptr;
        if (!route)
            return false;
        // Read before the lock is taken, so frames do not wait for the file. A file that gives no
        // path leaves the present route in place.
        osg::ref_ptr<osg::AnimationPath> path = readCameraPath(vyplat::toFsPath(file));
        if (!path)
            return false;
        // The frames read the route's path.
        lumevar::DocumentLockGuard lock;
        // setPath() also marks the route as not started, so the next start command hands this path
        // to the player.
        route->setPath(path.get());
        return true;
    }

    void setPathTimeSource(std::function<double()> source) override
    {
        // Without a view the source is dropped; it is not kept for a view opened later.
        if (QnGpOsgViewKernelGs* kernel = currentKernel())
            kernel->setPathTimeSource(std::move(source));
    }

    std::string cameraPathAlong(const std::vector<lumevar::Point3>& route) override
    {
        if (route.size() < 2)
            return std::string();
        // The route follower's own path: level looks along each leg, timed
        // by horizontal length.
        osg::ref_ptr<TravelFollowHandler> follower = new TravelFollowHandler(nullptr, nullptr);
        // Built without a kernel or player, since only its path building is used; no open view is
        // needed and the view's own route is not touched.
        std::vector<osg::Vec3d> points;
        for (const lumevar::Point3& p : route)
            points.push_back(toVec(p));
        follower->buildPath(points);
        const osg::AnimationPath* path = follower->path();
        // Two or more points can still give no path: when every leg is vertical or of zero length,
        // there is no heading and no pose is inserted.
        if (!path || path->getTimeControlPointMap().size() < 2)
            return std::string();
        std::ostringstream out;
        // The classic locale writes a decimal point and no digit grouping whatever the program's
        // locale is; 17 digits bring each double back exactly when read again.
        out.imbue(std::locale::classic());
        out.precision(17);
        // The map is ordered by time, so the lines come in playing order: time, position, then the
        // quaternion x y z w. The route (0,0,0), (0,10,0) gives two lines, at 0 and at 10 times
        // secondsPerUnit, both with a turn of about 0.7071 0 0 0.7071.
        for (const auto& [time, pose] : path->getTimeControlPointMap()) {
            const osg::Vec3d& p = pose.getPosition();
            const osg::Quat& turn = pose.getRotation();
            out << time << ' ' << p.x() << ' ' << p.y() << ' ' << p.z() << ' ' << turn.x() << ' '
                << turn.y() << ' ' << turn.z() << ' ' << turn.w() << '\n';
        }
        return out.str();
    }

    int recordFrames(const std::wstring& pathFile, int framesPerSecond, int width, int height,
                     const std::wstring& folder,
                     const std::function<bool(const std::string&)>& written) override
    {
        QnGsOsgView* view = currentView();
        // Without a view the answer is 0 and `written` is not called.
        return view ? view->recordFrames(pathFile, framesPerSecond, width, height, folder, written)
                    : 0;
    }

    void recalcNormals(QnGsNode* node) override
    {
        // The cast also gives null for a null node, so null and nodes of another class are passed
        // over.
        if (auto* osgNode = dynamic_cast<QnGsOsgNode*>(node))
            osgNode->recalcNormals();
    }

    bool readOutline(QnGsNode* node) override
    {
        auto* osgNode = dynamic_cast<QnGsOsgNode*>(node);
        QnEntityGraphInfo* info = nullptr;
        // True only when the call succeeds and also hands back an outline; the outline itself is
        // not passed on to the caller.
        return osgNode && osgNode->readOutlineInfo(info, true) && info;
    }

    void shareViewScene() override
    {
        auto* utils = dynamic_cast<QnGsOsgUtils*>(vygsGetGsUtils(nullptr));
        // Installed only when the utilities have none yet, so repeated calls neither replace nor
        // leak one. The deleter goes with the object so that it is deleted by the module that
        // created it.
        if (utils && !utils->GetGpViewBaseUtils())
            utils->setGpViewBaseUtils(new ActiveViewSceneUtils,
                                      [](CQnGpViewBaseUtils* u) { delete u; });
    }
};

} // namespace

extern "C" LUMEVAR_API lumevar::ViewControl* GetViewControl()
{
    // One object for the whole process, created on the first call. It belongs to the module:
    // callers must not delete it.
    static ViewControlImpl control;
    return &control;
}
