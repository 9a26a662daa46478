#pragma once
// The interaction handlers' common base and the two handlers every view
// installs: the base operation handler (navigation mode, light keys, Escape)
// and the camera user-event handler. Handlers never consume an event: the
// camera manipulator sees every event after them.
#include <vector>

#include <osgGA/CameraManipulator>
#include <osgGA/GUIEventHandler>

#include "LumevarExport.h"

class QnGpOsgViewKernelGs;
namespace lumevar {
class ViewStatus;
}

class LUMEVAR_API BaseHandler : public osgGA::GUIEventHandler {
public:
    explicit BaseHandler(QnGpOsgViewKernelGs* kernel = nullptr) : viewKernel(kernel) {}

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

    bool enabled = false;
    QnGpOsgViewKernelGs* viewKernel = nullptr;
    lumevar::ViewStatus* statusControl = nullptr;

protected:
    ~BaseHandler() override;
};

class LUMEVAR_API BaseOperHandler : public BaseHandler {
public:
    explicit BaseOperHandler(QnGpOsgViewKernelGs* kernel);

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

    std::vector<osg::ref_ptr<osgGA::CameraManipulator>>* manipulators = nullptr;
    int currentIndex = -1;

protected:
    ~BaseOperHandler() override;

private:
    void switchNavigation();
    void adjustLight(int key);
};

class LUMEVAR_API ViewOperHandles : public BaseHandler {
public:
    explicit ViewOperHandles(QnGpOsgViewKernelGs* kernel) : BaseHandler(kernel) {}

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

protected:
    ~ViewOperHandles() override;
};
