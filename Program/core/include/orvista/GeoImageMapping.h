#pragma once
// Draping a picture over a surface by two reference points: the side-car
// text file beside the picture gives its size in pixels and, for two
// points, their pixel and world coordinates. The world-to-picture map is the
// similarity (scale, signed turn, move) that carries each reference point
// exactly onto its pixel.
#include <array>
#include <string>
#include <vector>

namespace orvista {

struct GeoImageReference {
    int width = 100, height = 100; // W, H
    double px1 = 0, py1 = 0, x1 = 0, y1 = 0;
    double px2 = 0, py2 = 0, x2 = 0, y2 = 0;
};

// "<folder><name without extension>.txt" beside the picture.
std::wstring GeoImageSideCarPath(const std::wstring& imagePath);

// Reads up to three lines: "W,H", "px1,py1,X1,Y1", "px2,py2,X2,Y2", each
// number read from the start of its piece in the C locale ("12.5m" is 12.5,
// "abc" 0); a line that does not fit (wrong number of pieces, a number out
// of range) leaves its defaults (100 x 100, zeros). False when the file does
// not open.
bool ReadGeoImageReference(const std::wstring& path, GeoImageReference& ref);

// The two points differ in every coordinate (pixel x, pixel y, world x,
// world y), every coordinate is a finite number and so is the scale between
// their pixel and world distances.
bool GeoImageReferenceUsable(const GeoImageReference& ref);

// One (u, v) per point (x, y): u = pixel x / W, v = pixel y / H (pixel y not
// flipped). When the scale is below 0.0001 the picture's width spans the
// points' x extent instead.
std::vector<std::array<double, 2>>
ComputeGeoImageTexCoords(const GeoImageReference& ref,
                         const std::vector<std::array<double, 2>>& points, double xExtent);

} // namespace orvista
