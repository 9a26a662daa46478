#pragma once
// Slope files (.slp): a text file in the GBK code page describing a
// triangulated slope surface divided into soil strips, the strips' values
// for one or more index attributes, and the triangles of the sliding
// surface. Lines in order:
//   offset x, y, z (three fields: the model is moved by it);
//   vertex count N (exactly one field, else the file holds no model);
//   N vertex lines x, y, z;
//   S, A, B: strip count and two integers of the slope entity;
//   per strip: p, q; then T, k1, k2, ...: T triangle lines follow and the
//   k-th of them (from 0) also belongs to the sliding surface;
//   attribute count K; per attribute: its name, an integer and one value
//   line per strip.
// Fields are separated by commas, trimmed, and empty fields are skipped.
// Integers are the leading integer of a field, numbers its leading decimal
// number (no number, or one that is not finite, counts as 0).
//
// Counts are never trusted: the reader takes only what the file holds, so
// a count larger than the lines left ends that part where the file ends.
#include "EntityRecords.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvista::slope {

struct SlopeFile {
    bool hasOffset = false;
    std::array<double, 3> offset{{0.0, 0.0, 0.0}};
    // The surface with its strips and attributes, as the slope entity takes
    // it; each strip's triangle count is the number of its triangles kept.
    LoadSlopeData model;
    // Triangles of the sliding surface (numbers of surface triangles), once
    // per listing.
    std::vector<int32_t> sliding;

    // What was left out and why.
    int64_t badVertexLines = 0;     // vertex lines without three fields (the vertex stays 0, 0, 0)
    int64_t skippedTriangles = 0;   // without three fields, or naming a missing vertex
    int64_t skippedSlidingRefs = 0; // positions outside the strip's triangles
    std::wstring stoppedAt;         // why reading stopped before the end ("" when it did not)
};

// Reads the text of a slope file. False, with the reason, when the second
// line does not hold exactly one field (the file then holds no model).
bool ReadSlope(const std::string& bytes, SlopeFile& file, std::wstring& error);

// The leading integer of a field (0 when there is none; saturated to 32
// bits) and its leading decimal number (0 when there is none or it is not
// finite). Exposed for the tests.
int32_t LeadingInt(const std::string& field);
double LeadingNumber(const std::string& field);

} // namespace orvista::slope
