// Relative-position codes returned by the kernel's ubietyAbout operations.
// Every value is a fixed number; 7, 15, 16 and 31..34 belong to operations
// outside these names and are never reused.
#pragma once

namespace Vask {

enum _Geo_Ubiety_Enum : int {
    GEO_UBIETY_NONE = -1,
    GEO_UBIETY_INTERSECT = 0,
    GEO_UBIETY_APART = 1,
    GEO_UBIETY_PARALLEL = 2,
    GEO_UBIETY_PERPENDICULAR = 3, // a line along a plane's normal
    GEO_UBIETY_ON = 4,
    GEO_UBIETY_INSIDE = 5,
    GEO_UBIETY_OUTSIDE = 6,
    GEO_UBIETY_COPLANAR = 8, // a line or plane lying in a plane
    GEO_UBIETY_SKEW = 9,
    GEO_UBIETY_COINCIDE = 10,
    GEO_UBIETY_OVERLAP = 11,
    GEO_UBIETY_CROSS = 12,
    GEO_UBIETY_TOUCH = 13,
    GEO_UBIETY_JOINT = 14,
    GEO_UBIETY_VERTEX0 = 17,
    GEO_UBIETY_VERTEX1 = 18,
    GEO_UBIETY_VERTEX2 = 19,
    GEO_UBIETY_EDGE0 = 20,
    GEO_UBIETY_EDGE1 = 21,
    GEO_UBIETY_EDGE2 = 22,
    GEO_UBIETY_OUTSIDE_EDGE0 = 23,
    GEO_UBIETY_OUTSIDE_EDGE1 = 24,
    GEO_UBIETY_OUTSIDE_EDGE2 = 25,
    GEO_UBIETY_LEFT = 26,
    GEO_UBIETY_RIGHT = 27,
    GEO_UBIETY_OFF = 28,
    GEO_UBIETY_ON_VERTEX = 29,
    GEO_UBIETY_ON_SEGMENT = 30,
    GEO_UBIETY_BELOW = 31,
    GEO_UBIETY_ABOVE = 32,
    GEO_UBIETY_ON_SURFACE_OUTWARD = 33, // on a closed mesh, the direction pointing out
    GEO_UBIETY_ON_SURFACE_INWARD = 34,  // on it, the direction pointing in or along it
    GEO_UBIETY_UNDETERMINED = 255,

    // The names the polyline operations use for 28..30.
    Geo_Ubiety_Off = GEO_UBIETY_OFF,
    Geo_Ubiety_OnVertex = GEO_UBIETY_ON_VERTEX,
    Geo_Ubiety_OnEdge = GEO_UBIETY_ON_SEGMENT,
    Geo_Ubiety_Inside = GEO_UBIETY_INSIDE,
    Geo_Ubiety_Outside = GEO_UBIETY_OUTSIDE,
    Geo_Ubiety_OnSurfaceOutward = GEO_UBIETY_ON_SURFACE_OUTWARD,
    Geo_Ubiety_OnSurfaceInward = GEO_UBIETY_ON_SURFACE_INWARD,
};

} // namespace Vask
