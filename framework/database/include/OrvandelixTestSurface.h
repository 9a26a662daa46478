// The database library's test surface: the few internals that its own test
// programs drive directly (start-up's path set-up and the colour ramp's
// release without a whole start-up, the mesh builders' key texts). Outside
// the library nothing else calls these: programs and other libraries go
// through start-up and the ordinary headers.
#pragma once

#include "OrvandelixExport.h"

#include <cstddef>
#include <cstdint>

class QnGePoint2d;

// What start-up gives the path manager: the manager's folders derived from
// the framework folder (which ends in '/'), the test data folder
// "<folder>/../data/" and the framework's module list file
// "<folder><file name>.dlcfg". False when the manager cannot be made.
ORVANDELIX_API bool vyInitFrameworkPaths(const wchar_t* frameworkFolder,
                                         const wchar_t* frameworkFileName);

// The process's colour ramp is held by the library until the framework
// client takes it over: vygsGetOrCreateRibbonColorData creates it on first
// use, and vyReleaseRibbonColorData deletes it (the client's shutdown calls
// it; it also runs when the library is unloaded). A call after the release
// creates a fresh ramp with the defaults.
// Deletes the ramp when there is one; the next request creates a new one.
ORVANDELIX_API void vyReleaseRibbonColorData();

// Key texts of the mesh-building functions.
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
