#pragma once
#include "OrvandelixExport.h"
// Key texts of the mesh-building functions, shared with their tests.
#include <cstddef>
#include <cstdint>

class QnGePoint2d;

namespace vymesh {

// Room for the longest key: five numbers of at most 13 characters each,
// four separators and a terminator.
constexpr size_t kKeyChars = 96;

// Writes value as "%g" writes it in the C locale (precision 6) and answers
// the number of characters written; buf needs 16 characters. Not
// terminated.
ORVANDELIX_API size_t numberText(char* buf, double value);

// Writes the key text of a vertex, "X_Y_Z" or "X_Y_Z_U_V" with the numbers
// of 10000 times each coordinate, and answers its length; buf needs
// kKeyChars characters. roundXYZ rounds 10000 x, 10000 y and 10000 z to
// whole numbers first (halves away from zero); tex, when given, adds the
// texture coordinate unrounded. Terminated.
ORVANDELIX_API size_t vertexKey(char* buf, double x, double y, double z, const QnGePoint2d* tex,
                                bool roundXYZ);

// A number standing for the text numberText writes for value: two values
// have the same class exactly when their texts are the same, so vertices
// weld by their classes as by their key texts, without writing the texts.
ORVANDELIX_API uint64_t numberClass(double value);

} // namespace vymesh
