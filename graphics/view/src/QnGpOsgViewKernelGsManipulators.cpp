/*
 * Builds the kernel's camera manipulators and its chain of event handlers, and swaps manipulators
 * while keeping the camera's pose. createManipulators should run before installHandlers, which
 * casts the animation-path player out of a member filled there and hands the manipulator list on
 * by address. The status table is settled in createManipulators and then shared by the main
 * manipulator and the handlers; setStatusControl repoints them later. Handlers that need scene
 * nodes are created only with a scene object, so their members may be null. The cursor read-out
 * joins the chain only if it was created before the handlers are installed.
 */
#include <sstream>

#include <osg/Timer>
#include <osgGA/AnimationPathManipulator>
#include <osgGA/DriveManipulator>
#include <osgGA/FirstPersonManipulator>
#include <osgGA/FlightManipulator>
#include <osgGA/KeySwitchMatrixManipulator>
#include <osgText/Text>

#include "BaseHandler.h"
#include "CameraPathHandler.h"
#include "CustomDriveManipulator.h"
#include "CustomFlightManipulator.h"
#include "CustomManipulator.h"
#include "CustomManipulatorOrtho3D.h"
#include "DragClipHandler.h"
#include "DragHandler.h"
#include "LumevarViewServices.h"
#include "MeasureHandler.h"
#include "PickHandlers.h"
#include "QnGpOsgModelObject.h"
#include "QnFirstPersonCamera.h"
#include "QnGpOsgViewKernelGs.h"
#include "TravelFollowHandler.h"

namespace {

// Read-out of the world point under the cursor into a text, when it has one.
class PagedPickHandler : public osgGA::GUIEventHandler {
public:
    // Target of the read-out; while it is null, handle ignores the event.
    osg::ref_ptr<osgText::Text> text;

    // Runs one scene pick per event and writes the first hit with the time the pick took. It
    // returns false on every path, so the handlers after it still see the event.
    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override
    {
        // Frame events come with each drawn frame, so picking on them would repeat the
        // intersection even while the cursor rests.
        if (ea.getEventType() == osgGA::GUIEventAdapter::FRAME || !text)
            return false;
        // In osgViewer the action adapter is the view itself; with another kind of adapter there
        // is no scene to pick in.
        auto* view = dynamic_cast<osgViewer::View*>(&aa);
        if (!view)
            return false;
        const osg::Timer_t start = osg::Timer::instance()->tick();
        std::vector<osg::Vec3d> hits;
        const osg::Vec2d at = lumevar::windowPointOf(ea);
        // On a miss the text keeps its previous reading. A true result must mean at least one hit,
        // since hits[0] is read below without a test.
        if (!lumevar::pickScenePoints(view, at.x(), at.y(), hits))
            return false;
        const double ms = osg::Timer::instance()->delta_m(start, osg::Timer::instance()->tick());
        std::ostringstream out;
        // The stream prints six significant digits by default, so 123456.789 shows as 123457.
        out << "X = " << static_cast<float>(hits[0].x()) << "; "
            << "Y = " << static_cast<float>(hits[0].y()) << "; "
            << "Z = " << static_cast<float>(hits[0].z()) << "; "
            << "Delta time = " << ms << "ms" << std::endl;
        text->setText(out.str());
        return false;
    }

protected:
    // Protected because OSG counts references: the handler must live on the heap and go with its
    // last ref_ptr.
    ~PagedPickHandler() override = default;
};

} // namespace

// Keeps the pointer for handlers created later and passes it to those that exist now. Each member
// is tested first, so the call works before and after installHandlers. Ownership stays with the
// caller.
void QnGpOsgViewKernelGs::setStatusControl(lumevar::ViewStatus* status)
{
    statusControl_ = status;
    if (mainManipulator_)
        mainManipulator_->setStatusControl(status);
    if (baseOperHandler_)
        baseOperHandler_->statusControl = status;
    if (viewOperHandler_)
        viewOperHandler_->statusControl = status;
    // The casts give the list one element type. A null pointer stays null when cast to its base,
    // so the test in the loop catches handlers that were not created.
    for (BaseHandler* handler : {static_cast<BaseHandler*>(pickHandler_.get()),
                                 static_cast<BaseHandler*>(travelFollowHandler_.get()),
                                 static_cast<BaseHandler*>(measureHandler_.get()),
                                 static_cast<BaseHandler*>(clipHandler_.get()),
                                 static_cast<BaseHandler*>(dragHandler_.get()),
                                 static_cast<BaseHandler*>(frameSawHandler_.get()),
                                 static_cast<BaseHandler*>(frameScaleHandler_.get())})
        if (handler)
            handler->statusControl = status;
}

void QnGpOsgViewKernelGs::createManipulators()
{
    // A table set earlier through setStatusControl wins, then the one from the view services. Both
    // the service and its result may be null, which leads to the local table below.
    if (!statusControl_) {
        const auto& table = lumevar::viewServices().statusTable;
        statusControl_ = table ? table() : nullptr;
    }
    if (!statusControl_) {
        // A view without the graphics utilities keeps a table of its own, so
        // that it navigates with the defaults.
        ownStatus_ = std::make_unique<lumevar::LocalViewStatus>();
        statusControl_ = ownStatus_.get();
    }
    using Flags = osgGA::StandardManipulator::UserInteractionFlags;
    const int trackballFlags = Flags::UPDATE_MODEL_SIZE | Flags::PROCESS_MOUSE_WHEEL;
    mainManipulator_ = new CustomManipulator;
    trackballManipulator_ = new osgGA::TrackballManipulator(trackballFlags);
    osg::ref_ptr<osgGA::KeySwitchMatrixManipulator> keySwitch =
        new osgGA::KeySwitchMatrixManipulator;
    keySwitch->addMatrixManipulator('1', "Trackball",
                                    new osgGA::TrackballManipulator(trackballFlags));
    // The argument is a position, not the key: 0 is the trackball registered just above under '1'.
    keySwitch->selectMatrixManipulator(0);
    keySwitchManipulator_ = keySwitch;
    flightManipulator_ = new CustomFlightManipulator;
    osg::ref_ptr<CameraPathPlayer> player = new CameraPathPlayer;
    // The route player below and the recorder in installHandlers take the same source, so
    // recording and playback run on one clock.
    player->setTimeSource(pathTimeSource_);
    cameraPathManipulator_ = player;
    driveManipulator_ = new CustomDriveManipulator;
    osg::ref_ptr<CustomAnimationPathManipulator> route = new CustomAnimationPathManipulator;
    route->setTimeSource(pathTimeSource_);
    animationPathManipulator_ = route;
    offscreenManipulator_ = new OffScreenManipulator;
    osg::ref_ptr<CustomManipulatorOrtho3D> ortho = new CustomManipulatorOrtho3D;
    ortho->setViewer(this);
    // The camera may have no viewport yet; the orthographic manipulator is then left with the
    // window size it was built with.
    if (const osg::Viewport* viewport = getCamera()->getViewport())
        ortho->setWindow(int(viewport->width()), int(viewport->height()));
    orthoManipulator_ = ortho;
    firstPersonManipulator_ = new QnFirstPersonCamera;

    // The order matters: switchToFlightManipulator takes index 1 as the flight manipulator, and
    // the base operation handler receives this list. Insert new entries at the end.
    manipulators_ = {mainManipulator_,      flightManipulator_,     driveManipulator_,
                     keySwitchManipulator_, cameraPathManipulator_, animationPathManipulator_,
                     offscreenManipulator_, orthoManipulator_,      firstPersonManipulator_};
    installMainManipulator();
}

// Does nothing until createManipulators has run. Passing true sends the manipulator to its home
// position during installation, so its viewer and status table are set first.
void QnGpOsgViewKernelGs::installMainManipulator()
{
    if (!mainManipulator_)
        return;
    mainManipulator_->setViewer(this);
    mainManipulator_->setStatusControl(statusControl_);
    setCameraManipulator(mainManipulator_.get(), true);
}

CustomManipulator* QnGpOsgViewKernelGs::mainManipulator() const { return mainManipulator_.get(); }

BaseOperHandler* QnGpOsgViewKernelGs::baseOperHandler() const { return baseOperHandler_.get(); }
CFPickHandler* QnGpOsgViewKernelGs::pickHandler() const { return pickHandler_.get(); }
CFrameSawHandler* QnGpOsgViewKernelGs::frameSawHandler() const { return frameSawHandler_.get(); }
CFrameScaleHandler* QnGpOsgViewKernelGs::frameScaleHandler() const
{
    return frameScaleHandler_.get();
}

// Returns false when flight is already the navigation state, which leaves the running manipulator
// and its pose alone.
bool QnGpOsgViewKernelGs::switchToFlightManipulator()
{
    if (navigationState_ == lumevar::kNavigationFlight)
        return false;
    if (manipulators_.size() >= 2 && getCameraManipulator()) {
        // The pose is copied before the swap, because installing with true moves the new
        // manipulator to its home position. setByMatrix must therefore come after
        // setCameraManipulator, or the camera would jump.
        const osg::Matrixd matrix = getCameraManipulator()->getMatrix();
        setCameraManipulator(manipulators_[1].get(), true);
        manipulators_[1]->setByMatrix(matrix);
        navigationState_ = lumevar::kNavigationFlight;
    }
    return true;
}

// Reinstalls the manipulator now in use, without its fixed matrix, and puts the camera back where
// it was. Manipulators not derived from CustomManipulatorBase are left untouched.
void QnGpOsgViewKernelGs::restoreMainManipulator()
{
    auto* current = dynamic_cast<CustomManipulatorBase*>(getCameraManipulator());
    // Read before the reinstall, which homes the manipulator and would lose the present view.
    const osg::Matrixd view = getCamera()->getViewMatrix();
    if (!current)
        return;
    current->clearFixedMatrix();
    // Holds a reference so that the manipulator survives while the view replaces its own pointer.
    osg::ref_ptr<CustomManipulatorBase> keep = current;
    setCameraManipulator(current, true);
    // The view matrix maps world to camera, while a manipulator's matrix is the camera's pose in
    // the world, hence the inverse.
    current->setByMatrix(osg::Matrixd::inverse(view));
}

// The new handler has no text and stays passive until one is assigned.
void QnGpOsgViewKernelGs::createPagedPickHandler() { pagedPickHandler_ = new PagedPickHandler; }

// Call once per kernel, since each call creates and appends the handlers anew. Events are offered
// to handlers in the order they are added, so moving a block changes which handler sees an event
// first.
void QnGpOsgViewKernelGs::installHandlers(int)
{
    // The rubber band of box selection, drawn over the view.
    osg::Geometry* loop = nullptr;
    frameSawHandler_ = new CFrameSawHandler(this);
    frameSawHandler_->enabled = true;
    frameSawHandler_->statusControl = statusControl_;
    if (sceneObject_) {
        // The call hands the overlay's geometry back through loop, and adding the node to the root
        // keeps it alive. Without a scene object the handler gets no overlay.
        sceneObject_->root()->addChild(lumevar::makeFrameOverlay(loop).get());
        frameSawHandler_->overlay = loop;
    }
    addEventHandler(frameSawHandler_.get());

    pickHandler_ = new CFPickHandler(this);
    pickHandler_->enabled = true;
    pickHandler_->statusControl = statusControl_;
    addEventHandler(pickHandler_.get());

    baseOperHandler_ = new BaseOperHandler(this);
    // A pointer to the member, not a copy, so the handler sees later changes to the list.
    baseOperHandler_->manipulators = &manipulators_;
    // Outside the list's indices 0 to 8, so no entry counts as current at the start.
    baseOperHandler_->currentIndex = -1;
    baseOperHandler_->enabled = true;
    baseOperHandler_->statusControl = statusControl_;
    addEventHandler(baseOperHandler_.get());

    viewOperHandler_ = new ViewOperHandles(this);
    viewOperHandler_->enabled = true;
    viewOperHandler_->statusControl = statusControl_;
    addEventHandler(viewOperHandler_.get());

    // The rubber band of the zoom window.
    frameScaleHandler_ = new CFrameScaleHandler(this);
    frameScaleHandler_->enabled = true;
    frameScaleHandler_->statusControl = statusControl_;
    if (sceneObject_) {
        // loop is reused here, but the call makes a second overlay, so the two frame handlers do
        // not share geometry.
        sceneObject_->root()->addChild(lumevar::makeFrameOverlay(loop).get());
        frameScaleHandler_->overlay = loop;
    }
    addEventHandler(frameScaleHandler_.get());

    // Route playback in the route navigation mode, on the animation-path
    // player.
    travelFollowHandler_ = new TravelFollowHandler(
        this, dynamic_cast<CustomAnimationPathManipulator*>(animationPathManipulator_.get()));
    travelFollowHandler_->enabled = true;
    travelFollowHandler_->statusControl = statusControl_;
    addEventHandler(travelFollowHandler_.get());

    // Moving the selected entities in operation mode 15.
    if (sceneObject_) {
        dragHandler_ = new DragHandler(this, sceneObject_->root(), sceneObject_->transformRoot());
        dragHandler_->enabled = true;
        dragHandler_->statusControl = statusControl_;
        addEventHandler(dragHandler_.get());
    }

    // Distance measuring in operation mode 18.
    measureHandler_ = new measureHandler(this);
    measureHandler_->enabled = true;
    measureHandler_->statusControl = statusControl_;
    addEventHandler(measureHandler_.get());

    cameraPathRecorder_ = new CameraPathHandler;
    cameraPathRecorder_->setTimeSource(pathTimeSource_);
    addEventHandler(cameraPathRecorder_.get());

    // The scene switch, and with it the model, goes under the root inside
    // the group that clip planes act on; the clip handler cuts it open in
    // operation modes 19 to 22.
    if (sceneObject_) {
        clipHandler_ = new DragCliphandler(this, sceneObject_->root(), sceneObject_->sceneRoot());
        clipHandler_->enabled = true;
        clipHandler_->statusControl = statusControl_;
        addEventHandler(clipHandler_.get());
    }
    if (pagedPickHandler_)
        addEventHandler(pagedPickHandler_.get());
    createPosterCamera();
}
