#pragma once
// Picking and selection in the view: window and world coordinates, the line
// pick under the mouse and the box pick over a rubber band, the way from a
// hit's node path to its entity, selection by click and by box, and framing
// the camera on a window box. Every call runs one fresh intersection
// traversal; the callers hold the active document's mutex (event handlers run
// inside the frame, which holds it).
#include <osg/Camera>
#include <osg/Vec3d>
#include <osg/ref_ptr>
#include <osgGA/GUIEventAdapter>

#include "LumevarExport.h"
#include "PickIntersectors.h"

class QnGpOsgViewKernelGs;
namespace osgGA {
class CameraManipulator;
}

namespace lumevar {

// Window position (pixels, y upwards, origin at the viewport's lower left)
// of the centre of the pixel an event lies in.
LUMEVAR_API osg::Vec2d pickPointOf(const osgGA::GUIEventAdapter& ea);

// A window point (x, y in pixels, z depth 0 near .. 1 far) in world
// coordinates through the camera's view, projection and viewport; the point
// unchanged for a camera without a viewport.
LUMEVAR_API osg::Vec3d windowToWorld(const osg::Camera* camera, const osg::Vec3d& window);
// The reverse: a world point's window position and depth.
LUMEVAR_API osg::Vec3d worldToWindow(const osg::Camera* camera, const osg::Vec3d& world);

// The hits of the mouse ray through a window point, nearest first; only the
// model's geometry (overlays, the background, icons and nested cameras are
// left out). Null for no kernel or a camera without a viewport.
LUMEVAR_API osg::ref_ptr<osgUtil::ChangeLineLineSegmentIntersector>
pickLineAt(QnGpOsgViewKernelGs* kernel, double x, double y);
LUMEVAR_API osg::ref_ptr<osgUtil::ChangeLineLineSegmentIntersector>
pickLineAtEvent(QnGpOsgViewKernelGs* kernel, const osgGA::GUIEventAdapter& ea);

// The drawables wholly inside the box between (x0, y0) and the event's
// position (normalised window coordinates, -1..1, y up). Null for no kernel.
LUMEVAR_API osg::ref_ptr<osgUtil::ChangePolytopeIntersector>
pickBoxAtEvent(double x0, double y0, QnGpOsgViewKernelGs* kernel, const osgGA::GUIEventAdapter& ea);
LUMEVAR_API osg::ref_ptr<osgUtil::ChangePolytopeIntersector>
pickBox(double x0, double y0, double x1, double y1, QnGpOsgViewKernelGs* kernel);

// The entity group on a hit's node path (the node carrying the entity's user
// data) and its layer's outline group; false, with node null, when the path
// holds no entity.
LUMEVAR_API bool findEntityNode(const osg::NodePath& path, osg::Node*& node, osg::Group*& group);

// The nearest hit's world point under the event; false when nothing is hit.
LUMEVAR_API bool pickFirstPoint(const osgGA::GUIEventAdapter& ea, QnGpOsgViewKernelGs* kernel,
                                float point[3]);

// How a pick changes the selection.
enum class PickAction {
    Toggle, // selected entities are deselected, others selected
    Add,    // the entity is selected (a selected one stays so)
    Remove, // a selected entity is deselected, others are passed over
};

// The nearest hit entity whose selection the action changes gets it, and
// "SelectedCmds" runs once. False without any hit; true when something was
// hit, whether or not a selection changed.
LUMEVAR_API bool pickSelectAt(QnGpOsgViewKernelGs* kernel, double x, double y, PickAction action);
LUMEVAR_API bool pickSelect(QnGpOsgViewKernelGs* kernel, const osgGA::GUIEventAdapter& ea,
                            bool deselect);
// Replaces the selection by the nearest hit entity that can be selected
// (none when it lies on a locked layer), with one "SelectedCmds" when the
// selection changed. Nothing hit: the selection stays, or with clearOnMiss
// it is emptied. True when something was hit.
LUMEVAR_API bool pickReplaceAt(QnGpOsgViewKernelGs* kernel, double x, double y, bool clearOnMiss);

// Selects every entity wholly inside the box; "SelectedCmds" runs once when
// a selection changed. Answers how many entities became selected.
LUMEVAR_API int selectInBoxBetween(double x0, double y0, double x1, double y1,
                                   QnGpOsgViewKernelGs* kernel);
LUMEVAR_API void selectInBox(double x0, double y0, QnGpOsgViewKernelGs* kernel,
                             const osgGA::GUIEventAdapter& ea);

// True when the mouse ray under the event meets no model geometry.
LUMEVAR_API bool pickMisses(const osgGA::GUIEventAdapter& ea, QnGpOsgViewKernelGs* kernel);

// Frames the camera on the world box between two window points (x, y in
// pixels, z depth) through the main orbit manipulator. Null, with nothing
// changed, when the current manipulator is not the main orbit manipulator.
LUMEVAR_API osgGA::CameraManipulator* zoomToWindowBox(const osg::Vec3d& a, const osg::Vec3d& b,
                                                      QnGpOsgViewKernelGs* kernel);
// The zoom-window gesture: frames the window rectangle between two pixel
// corners at the depth of the model under its centre (the depth of the
// manipulator's centre where the centre shows no model).
LUMEVAR_API osgGA::CameraManipulator* zoomToWindowRect(double x0, double y0, double x1, double y1,
                                                       QnGpOsgViewKernelGs* kernel);

} // namespace lumevar
