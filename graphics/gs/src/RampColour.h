#pragma once
// The colour the client's ramp gives a value.
#include <cmath>

#include <osg/Vec4>

#include "VydbRibbonColor.h"

namespace lumevar {

// White when the ramp holds no values (or the value is not a number).
inline osg::Vec4 rampColour(const VydbRibbonColor* ramp, double value)
{
    if (!ramp || !ramp->isEnabledColor() || std::isnan(value))
        return osg::Vec4(1.0f, 1.0f, 1.0f, 1.0f);
    VyDbCmColor c;
    ramp->GetColorByVal(c, value);
    return osg::Vec4(c.red() / 255.0f, c.green() / 255.0f, c.blue() / 255.0f, 1.0f);
}

} // namespace lumevar
