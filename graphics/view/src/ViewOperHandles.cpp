/*
 * Applies camera poses and projection volumes that arrive as USER events to the kernel's current
 * manipulator, then calls the kernel's home() after each change. It answers false in every case,
 * so the event is not claimed from other handlers.
 */
#include "BaseHandler.h"
#include "CustomManipulator.h"
#include "QnGpOsgViewKernelGs.h"

bool ViewOperHandles::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&)
{
    if (ea.getEventType() != osgGA::GUIEventAdapter::USER || !viewKernel)
        return false;
    const auto* payload = dynamic_cast<const UserDefineExtendsEventReference*>(ea.getUserData());
    if (!payload)
        return false;
    if (!viewKernel->getCamera()->getViewport())
        return false;
    osgGA::CameraManipulator* current = viewKernel->getCameraManipulator();
    auto* main = dynamic_cast<CustomManipulatorBase*>(current);
    if (payload->isCameraEvent) {
        // An identity matrix stands for "no matrix given": the pose is then taken from eye, center
        // and up.
        if (!payload->matrix.isIdentity()) {
            if (main) {
                main->setFixedViewMatrix(payload->matrix);
                viewKernel->home();
            }
            return false;
        }
        if (main) {
            main->setViewByLookAt(payload->eye, payload->center, payload->up);
            viewKernel->home();
        } else if (auto* offscreen = dynamic_cast<OffScreenManipulator*>(current)) {
            // The off-screen manipulator takes poses in this form only; matrices and projection
            // volumes pass it by.
            offscreen->setHomePosition(payload->eye, payload->center, payload->up, false);
            viewKernel->home();
        }
        return false;
    }
    if (main) {
        main->setProjectionAsFrustum(payload->valueA, payload->valueB, payload->valueC,
                                     payload->valueD, payload->valueE, payload->valueF);
        viewKernel->home();
    }
    return false;
}
