#pragma once
// The left-button gestures of selection and window zoom, each active in its
// operation mode of the status table: a press picks (mode 3 toggles the
// entity, mode 16 replaces the selection by it; the left Ctrl alone toggles,
// the left Shift alone removes), a rubber band selects the entities wholly
// inside it (mode 4) or frames the view on it (mode 13). In the modes whose
// left drags move the camera or draw a band, a click without a drag picks on
// its release as in mode 16, and a click on empty space clears the
// selection. The rubber band is drawn into a frame overlay of the view, in
// normalised window coordinates (x, 0, y).
#include <osg/Camera>
#include <osg/Geometry>
#include <osg/observer_ptr>

#include "BaseHandler.h"
#include "LumevarExport.h"

class LUMEVAR_API CFPickHandler : public BaseHandler {
public:
    explicit CFPickHandler(QnGpOsgViewKernelGs* kernel) : BaseHandler(kernel) {}

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

    // startPoint: the window position (pixels) of the press of a click that
    // picks on its release.
    osg::Vec3d startPoint, endPoint, direction;
    // A left press in a mode that picks on release, not yet dragged away.
    bool clickPending = false;

protected:
    ~CFPickHandler() override;
};

class LUMEVAR_API CFrameSawHandler : public BaseHandler {
public:
    explicit CFrameSawHandler(QnGpOsgViewKernelGs* kernel) : BaseHandler(kernel) {}

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

    float startX = 0, startY = 0;
    bool selecting = false;
    osg::observer_ptr<osg::Geometry> overlay;

protected:
    ~CFrameSawHandler() override;
};

class LUMEVAR_API CFrameScaleHandler : public BaseHandler {
public:
    explicit CFrameScaleHandler(QnGpOsgViewKernelGs* kernel) : BaseHandler(kernel) {}

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

    float startX = 0, startY = 0;
    float endX = 0, endY = 0;
    float startXn = 0, startYn = 0;
    osg::observer_ptr<osg::Geometry> overlay;
    bool zooming = false;

protected:
    ~CFrameScaleHandler() override;
};

namespace lumevar {
// The frame overlay of a rubber-band handler: a post-render camera with an
// orthographic view of -1..1 looking along +y with z up, holding one yellow
// four-vertex line loop (all at the origin until a drag moves them).
LUMEVAR_API osg::ref_ptr<osg::Camera> makeFrameOverlay(osg::Geometry*& loop);
} // namespace lumevar
