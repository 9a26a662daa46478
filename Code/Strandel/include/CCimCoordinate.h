// Geodetic coordinates on a reference ellipsoid: geodetic (latitude,
// longitude, height) to geocentric and back, Gauss-Krueger plane coordinates
// in 3-degree zones, and the 7-parameter transformation.
#pragma once

#include "StrandelExport.h"
#include "CGeoPoint3d.h"

#include <cstdint>

namespace Vask {

// -1 a custom ellipsoid (axis and flattening given), 0 to 47 the table of
// reference ellipsoids; 47 is WGS 84, 31 Krassovsky 1940, 28 IAG 1975.
enum tagGeodeticCoord : int32_t {
    eGeodeticCustom = -1,
    eGeodeticIag1975 = 28,
    eGeodeticKrassovsky1940 = 31,
    eGeodeticWgs84 = 47,
};

// Translations in metres, rotations about X, Y and Z in arc seconds
// (coordinate-frame rotation), scale difference m (coordinates are
// multiplied by 1 + m).
struct STRANDEL_API tagCoodParams7 {
    double dx = 0.0;
    double dy = 0.0;
    double dz = 0.0;
    double rx = 0.0;
    double ry = 0.0;
    double rz = 0.0;
    double scale = 0.0;
};

// Geodetic points hold latitude B in x and longitude L in y (degrees) and
// the height in z; geocentric points X, Y, Z in metres; Gauss-Krueger points
// the easting with its zone number in the millions in x, the northing in y
// and the height in z.
class STRANDEL_API CCimCoordinate {
public:
    explicit CCimCoordinate(tagGeodeticCoord value = eGeodeticWgs84);

    // Value -1: the axis a (metres) and the flattening f; 0 to 47 the table
    // row (a and f ignored); any other value changes nothing.
    void set(tagGeodeticCoord value, double a, double f);

    CGeoPoint3d blh2xyz(const CGeoPoint3d& blh) const;
    // Longitude in [0, 360); on the polar axis latitude +-90, longitude 0.
    CGeoPoint3d xyz2blh(const CGeoPoint3d& xyz) const;
    // Zone n = floor((L + 1.5) / 3) with central meridian 3n degrees and
    // false easting n * 1000000 + 500000 metres; scale 1 on the meridian.
    // These are the standard 3-degree zones: an easting's zone prefix reads
    // as survey data writes it, and no point lies more than 1.5 degrees
    // from its meridian.
    CGeoPoint3d gaussForward(const CGeoPoint3d& blh) const;
    // The zone from the easting's millions.
    CGeoPoint3d gaussInverse(const CGeoPoint3d& en) const;
    // Small-rotation 7-parameter transformation of geocentric coordinates.
    CGeoPoint3d transformation(const CGeoPoint3d& xyz, tagCoodParams7 params) const;
    // The same for geodetic coordinates: from the source ellipsoid to
    // geocentric, transformed, back on the target ellipsoid (-1 or a value
    // outside the table stands for this object's own ellipsoid).
    CGeoPoint3d transformation(const CGeoPoint3d& blh, tagGeodeticCoord source,
                               tagGeodeticCoord target, tagCoodParams7 params) const;

    double semiMajorAxis = 0.0;
    double semiMinorAxis = 0.0;
    double axisFlattening = 0.0;
    double eccentricitySquared = 0.0;
    double secondEccentricitySquared = 0.0;
    double flattening = 0.0;

private:
    // The projection onto the given zone's meridian.
    CGeoPoint3d gaussForward(const CGeoPoint3d& blh, double zone) const;
};

} // namespace Vask
