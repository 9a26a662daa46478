#pragma once
// Driving along the ground: the arrow keys (or 9 and 6) drive forward and
// back at speedFactor * height^2 a second and turn one degree a step, the
// eye follows the terrain at its height, and with checkAhead the drive stops
// short of obstacles. q takes the speed from the mouse's height in the
// window, a from the keys; i, o and p set the key speed factor (10, 100,
// 500) and leave the key to later handlers.
#include <osgGA/DriveManipulator>

#include "LumevarExport.h"

class LUMEVAR_API CustomDriveManipulator : public osgGA::DriveManipulator {
public:
    CustomDriveManipulator() = default;

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

    bool moveForward = false;
    bool moveBackward = false;
    bool turnLeft = false;
    bool turnRight = false;
    bool checkAhead = true;
    double speedFactor = 100.0;

    double buffer() const { return _buffer; }

protected:
    ~CustomDriveManipulator() override;

private:
    bool handleKey(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa, bool down);
    bool hits(const osg::Vec3d& start, const osg::Vec3d& end, osg::Vec3d& point,
              osg::Vec3d& normal) const;
    // One step from the two latest events.
    bool step();
};
