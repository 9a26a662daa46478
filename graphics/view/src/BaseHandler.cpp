/*
 * Keeps the kernel's camera manipulator in step with the status control's navigation mode and
 * changes the scene's lighting from the keyboard. Each event that reaches an enabled handler with
 * a kernel first goes through the navigation check; key presses then go on to Escape or the light
 * keys. The handlers here answer false on every path, so they never claim an event for themselves.
 * The mode is polled rather than announced, and currentIndex remembers the last manipulator put in
 * place.
 */
#include "BaseHandler.h"

#include <osg/LightModel>

#include "CustomManipulator.h"
#include "LumevarViewServices.h"
#include "QnGpOsgViewKernelGs.h"

BaseHandler::~BaseHandler() = default;

bool BaseHandler::handle(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&) { return false; }

BaseOperHandler::BaseOperHandler(QnGpOsgViewKernelGs* kernel) : BaseHandler(kernel) {}
BaseOperHandler::~BaseOperHandler() = default;

// Relies on the caller having checked viewKernel. A mode without a case leaves the current
// manipulator in place.
void BaseOperHandler::switchNavigation()
{
    if (!manipulators || !statusControl)
        return;
    // The navigation mode's place in the kernel's manipulator list.
    int index = -1;
    switch (statusControl->navigationMode()) {
    case lumevar::kNavigationOrbit:
        index = 0;
        break;
    case lumevar::kNavigationDrive:
        index = 2;
        break;
    case lumevar::kNavigationFlight:
        index = 1;
        break;
    case lumevar::kNavigationCameraPath:
        index = 4;
        break;
    case lumevar::kNavigationRoute:
        index = 5;
        break;
    case lumevar::kNavigationWalk:
        index = 8;
        break;
    default:
        return;
    }
    // An unchanged mode ends here, so the camera is not reset on every event. A list too short for
    // the mode also ends here with currentIndex untouched: walking needs index 8, so at least nine
    // entries.
    if (index == currentIndex || index >= static_cast<int>(manipulators->size()))
        return;
    osgGA::CameraManipulator* target = (*manipulators)[index].get();
    osgGA::CameraManipulator* current = viewKernel->getCameraManipulator();
    if (!target || !current)
        return;
    // The pose is read before the switch and set after it, because passing true sends the new
    // manipulator to its home position; in another order the view would jump.
    const osg::Matrixd matrix = current->getMatrix();
    viewKernel->setCameraManipulator(target, true);
    target->setByMatrix(matrix);
    currentIndex = index;
}

namespace {

// Changes red, green and blue alike and keeps alpha: 0.2 with a delta of 0.1 becomes 0.3.
void shift(osg::Vec4& colour, double delta)
{
    for (int i = 0; i < 3; ++i)
        colour[i] = static_cast<float>(static_cast<double>(colour[i]) + delta);
}

} // namespace

void BaseOperHandler::adjustLight(int key)
{
    osg::Camera* camera = viewKernel->getCamera();
    osg::StateSet* ss = camera->getOrCreateStateSet();
    // Null when the camera's state set holds no light model; 'a' and 'z' then do nothing.
    auto* lightModel =
        dynamic_cast<osg::LightModel*>(ss->getAttribute(osg::StateAttribute::LIGHTMODEL));
    osg::Light* light = viewKernel->getLight();
    switch (key) {
    case 'a':
    case 'z':
        if (lightModel) {
            osg::Vec4 c = lightModel->getAmbientIntensity();
            shift(c, key == 'a' ? -0.1 : 0.1);
            lightModel->setAmbientIntensity(c);
        }
        break;
    case 'b':
    case 'v':
        if (light) {
            osg::Vec4 c = light->getAmbient();
            shift(c, key == 'b' ? 0.1 : -0.1);
            light->setAmbient(c);
        }
        break;
    case 'm':
    case 'n':
        if (light) {
            osg::Vec4 c = light->getDiffuse();
            shift(c, key == 'm' ? 0.1 : -0.1);
            light->setDiffuse(c);
        }
        break;
    case 'c':
    case 'x':
        if (light) {
            osg::Vec4 c = light->getSpecular();
            shift(c, key == 'c' ? 0.1 : -0.1);
            light->setSpecular(c);
        }
        break;
    case 'o':
    case 'p':
        if (light) {
            osg::Vec4 p = light->getPosition();
            // Only y changes. With w at 0 the light is directional, so this tilts its direction
            // instead of moving it.
            p.y() = static_cast<float>(static_cast<double>(p.y()) + (key == 'o' ? 0.1 : -0.1));
            light->setPosition(p);
        }
        break;
    default:
        break;
    }
}

bool BaseOperHandler::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&)
{
    if (!enabled || !viewKernel)
        return false;
    // Done before the key test, so a mode change takes effect on any event, not just a key press.
    switchNavigation();
    if (ea.getEventType() != osgGA::GUIEventAdapter::KEYDOWN)
        return false;
    const int key = ea.getKey();
    if (key == osgGA::GUIEventAdapter::KEY_Escape) {
        if (statusControl && statusControl->escapeAction() == 8) {
            const auto& clear = lumevar::viewServices().clearSelection;
            if (clear)
                clear();
        }
        return false;
    }
    // The light keys share their letters with the walking manipulators and
    // the entity draggers: they act only while the view orbits and no
    // entity is being dragged.
    const bool orbiting =
        !statusControl || statusControl->navigationMode() == lumevar::kNavigationOrbit;
    const int* mode = statusControl ? statusControl->operationModeAddress() : nullptr;
    const bool dragging = mode && *mode == lumevar::kOperationDragEntities;
    if (orbiting && !dragging)
        adjustLight(key);
    return false;
}

ViewOperHandles::~ViewOperHandles() = default;
