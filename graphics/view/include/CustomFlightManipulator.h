#pragma once
// Flying with the mouse: the scene-graph library's flight (left button
// speeds up, right slows down, middle stops; the mouse offset from the
// window's centre pitches and rolls) at a gentle 3 degrees a second per unit
// of normalised mouse offset.
#include <osgGA/FlightManipulator>

#include "LumevarExport.h"

class LUMEVAR_API CustomFlightManipulator : public osgGA::FlightManipulator {
public:
    // Degrees a second at the window's edge.
    static constexpr double kTurnRate = 3.0;

    CustomFlightManipulator() = default;

    // One step from the two latest events, as the library's flight does.
    bool performMovement() override;

protected:
    ~CustomFlightManipulator() override;
};
