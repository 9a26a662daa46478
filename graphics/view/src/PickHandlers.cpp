#include "PickHandlers.h"

#include <algorithm>
#include <cmath>

#include <osg/Geode>

#include "LumevarViewServices.h"
#include "PickSelect.h"
#include "QnGpOsgViewKernelGs.h"

namespace {

// Pixels a zoom band must span each way to be framed.
constexpr float kSmallestBand = 3.0f;

int operationMode(lumevar::ViewStatus* status)
{
    const int* mode = status ? status->operationModeAddress() : nullptr;
    return mode ? *mode : lumevar::kOperationNone;
}

bool leftPushAlone(const osgGA::GUIEventAdapter& ea)
{
    return ea.getEventType() == osgGA::GUIEventAdapter::PUSH &&
           ea.getButtonMask() == osgGA::GUIEventAdapter::LEFT_MOUSE_BUTTON;
}

// The lock keys change no gesture.
constexpr int kLockKeys =
    osgGA::GUIEventAdapter::MODKEY_NUM_LOCK | osgGA::GUIEventAdapter::MODKEY_CAPS_LOCK;

// Pixels a click may move between press and release and still pick.
constexpr double kClickSlack = 3.0;

// How a click's modifiers change the pick: exactly the left Ctrl toggles the
// entity, exactly the left Shift removes it; any other state (none, the right
// Ctrl, Ctrl with Shift, Alt) leaves the mode's own action. A key whose side
// the host cannot tell (both side bits) counts as the left one.
enum class ClickKeys { ModeAction, Toggle, Remove };

ClickKeys clickKeysOf(const osgGA::GUIEventAdapter& ea)
{
    using G = osgGA::GUIEventAdapter;
    const int mask = ea.getModKeyMask() & ~kLockKeys;
    if (mask == G::MODKEY_LEFT_CTRL || mask == G::MODKEY_CTRL)
        return ClickKeys::Toggle;
    if (mask == G::MODKEY_LEFT_SHIFT || mask == G::MODKEY_SHIFT)
        return ClickKeys::Remove;
    return ClickKeys::ModeAction;
}

// The operation modes in which a left click without a drag picks on its
// release, as in mode 16, and a click on empty space clears the selection:
// those of the main manipulator's camera moves and of the box selection,
// whose drags do something else.
bool clickPicksOnRelease(int mode)
{
    switch (mode) {
    case lumevar::kOperationNone:
    case lumevar::kOperationPan:
    case lumevar::kOperationBoxSelect:
    case lumevar::kOperationDolly:
    case lumevar::kOperationOrbit:
    case lumevar::kOperationTurnVertical:
        return true;
    default:
        return false;
    }
}

// Picks at the event as a click of the mode gives it.
void pickByClick(QnGpOsgViewKernelGs* kernel, const osgGA::GUIEventAdapter& ea, bool toggleMode,
                 bool clearOnMiss)
{
    const osg::Vec2d at = lumevar::pickPointOf(ea);
    switch (clickKeysOf(ea)) {
    case ClickKeys::Toggle:
        lumevar::pickSelectAt(kernel, at.x(), at.y(), lumevar::PickAction::Toggle);
        return;
    case ClickKeys::Remove:
        lumevar::pickSelectAt(kernel, at.x(), at.y(), lumevar::PickAction::Remove);
        return;
    case ClickKeys::ModeAction:
        break;
    }
    if (toggleMode)
        lumevar::pickSelectAt(kernel, at.x(), at.y(), lumevar::PickAction::Toggle);
    else
        lumevar::pickReplaceAt(kernel, at.x(), at.y(), clearOnMiss);
}

void placeLoop(osg::Geometry* loop, float x0, float y0, float x1, float y1, bool newArray)
{
    if (!loop)
        return;
    osg::ref_ptr<osg::Vec3Array> vertices =
        newArray ? new osg::Vec3Array(4) : dynamic_cast<osg::Vec3Array*>(loop->getVertexArray());
    if (!vertices || vertices->size() < 4)
        vertices = new osg::Vec3Array(4);
    (*vertices)[0].set(x0, 0, y0);
    (*vertices)[1].set(x0, 0, y1);
    (*vertices)[2].set(x1, 0, y1);
    (*vertices)[3].set(x1, 0, y0);
    if (loop->getVertexArray() != vertices.get())
        loop->setVertexArray(vertices.get());
    vertices->dirty();
    loop->dirtyBound();
}

void clearLoop(osg::Geometry* loop, bool newArray) { placeLoop(loop, 0, 0, 0, 0, newArray); }

} // namespace

CFPickHandler::~CFPickHandler() = default;

bool CFPickHandler::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&)
{
    const int mode = operationMode(statusControl);
    if (!enabled || !viewKernel)
        return false;
    if (mode == lumevar::kOperationPick || mode == lumevar::kOperationPickReplace) {
        clickPending = false;
        // The press picks; a click on empty space changes nothing.
        if (leftPushAlone(ea) && !lumevar::pickMisses(ea, viewKernel))
            pickByClick(viewKernel, ea, mode == lumevar::kOperationPick, false);
        return false;
    }
    if (!clickPicksOnRelease(mode)) {
        clickPending = false;
        return false;
    }
    // The left button's drags move the camera or draw a band here: only a
    // press and release at one place picks.
    const osg::Vec2d at = lumevar::pickPointOf(ea);
    switch (ea.getEventType()) {
    case osgGA::GUIEventAdapter::PUSH:
        clickPending = ea.getButtonMask() == osgGA::GUIEventAdapter::LEFT_MOUSE_BUTTON;
        startPoint.set(at.x(), at.y(), 0.0);
        break;
    case osgGA::GUIEventAdapter::DRAG:
        if (clickPending && (osg::Vec3d(at.x(), at.y(), 0.0) - startPoint).length() > kClickSlack)
            clickPending = false;
        break;
    case osgGA::GUIEventAdapter::RELEASE:
        if (clickPending && ea.getButton() == osgGA::GUIEventAdapter::LEFT_MOUSE_BUTTON &&
            (osg::Vec3d(at.x(), at.y(), 0.0) - startPoint).length() <= kClickSlack)
            pickByClick(viewKernel, ea, false, true);
        clickPending = false;
        break;
    default:
        break;
    }
    return false;
}

CFrameSawHandler::~CFrameSawHandler() = default;

bool CFrameSawHandler::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&)
{
    if (!enabled || !viewKernel || operationMode(statusControl) != lumevar::kOperationBoxSelect)
        return false;
    if (leftPushAlone(ea)) {
        selecting = true;
        startX = ea.getXnormalized();
        startY = ea.getYnormalized();
        return false;
    }
    if (!selecting)
        return false;
    if (ea.getEventType() == osgGA::GUIEventAdapter::DRAG) {
        osg::ref_ptr<osg::Geometry> loop;
        if (overlay.lock(loop))
            placeLoop(loop.get(), startX, startY, ea.getXnormalized(), ea.getYnormalized(), false);
    } else if (ea.getEventType() == osgGA::GUIEventAdapter::RELEASE) {
        selecting = false;
        lumevar::selectInBox(startX, startY, viewKernel, ea);
        osg::ref_ptr<osg::Geometry> loop;
        if (overlay.lock(loop))
            clearLoop(loop.get(), false);
    }
    return false;
}

CFrameScaleHandler::~CFrameScaleHandler() = default;

bool CFrameScaleHandler::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&)
{
    if (!enabled || !viewKernel || operationMode(statusControl) != lumevar::kOperationZoomWindow)
        return false;
    if (leftPushAlone(ea)) {
        zooming = true;
        startXn = ea.getXnormalized();
        startYn = ea.getYnormalized();
        const osg::Vec2d at = lumevar::pickPointOf(ea);
        startX = static_cast<float>(at.x());
        startY = static_cast<float>(at.y());
        return false;
    }
    if (!zooming)
        return false;
    if (ea.getEventType() == osgGA::GUIEventAdapter::DRAG) {
        osg::ref_ptr<osg::Geometry> loop;
        if (overlay.lock(loop))
            placeLoop(loop.get(), startXn, startYn, ea.getXnormalized(), ea.getYnormalized(), true);
    } else if (ea.getEventType() == osgGA::GUIEventAdapter::RELEASE) {
        osg::ref_ptr<osg::Geometry> loop;
        if (overlay.lock(loop))
            clearLoop(loop.get(), true);
        const osg::Vec2d at = lumevar::pickPointOf(ea);
        endX = static_cast<float>(at.x());
        endY = static_cast<float>(at.y());
        zooming = false;
        // A click, or a band without area, frames nothing: a box of no size
        // would only move the orbit centre under the cursor.
        if (std::fabs(endX - startX) < kSmallestBand || std::fabs(endY - startY) < kSmallestBand)
            return false;
        lumevar::zoomToWindowRect(std::min(startX, endX), std::min(startY, endY),
                                  std::max(startX, endX), std::max(startY, endY), viewKernel);
    }
    return false;
}

namespace lumevar {

osg::ref_ptr<osg::Camera> makeFrameOverlay(osg::Geometry*& loop)
{
    osg::ref_ptr<osg::Camera> camera = new osg::Camera;
    camera->setProjectionMatrixAsOrtho2D(-1, 1, -1, 1);
    camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    camera->setViewMatrixAsLookAt(osg::Vec3d(0, -1, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
    camera->setClearMask(GL_DEPTH_BUFFER_BIT);
    camera->setRenderOrder(osg::Camera::POST_RENDER);
    camera->setAllowEventFocus(false);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setDataVariance(osg::Object::DYNAMIC);
    geometry->setUseDisplayList(false);
    geometry->setVertexArray(new osg::Vec3Array(4));
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    colours->push_back(osg::Vec4(1, 1, 0, 1));
    geometry->setColorArray(colours.get(), osg::Array::BIND_OVERALL);
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    normals->push_back(osg::Vec3(0, -1, 0));
    geometry->setNormalArray(normals.get(), osg::Array::BIND_OVERALL);
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_LINE_LOOP, 0, 4));
    geometry->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    geode->addDrawable(geometry.get());
    camera->addChild(geode.get());
    loop = geometry.get();
    return camera;
}

} // namespace lumevar
