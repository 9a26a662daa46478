// Arbitrary bytes as one of the kernel's text records. The first byte picks
// the kind (a polyline's point file, an ellipse arc, a cone, a cuboid, a
// cylinder, an ellipsoid or a sphere); the rest is the file. A refused file
// leaves the object as it was (it writes the same record); an accepted one
// writes a record that reads back to the same record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CGeoEllipArc3d.h"
#include "CGeoPolyline3d.h"
#include "CGeoQuadricSurfacEnt.h"
#include "fuzz_support.h"
#include "vyplat/CString.h"
#include "vyplat/Text.h"

using namespace Vask;

namespace {

vyfuzz::Scratch& scratch()
{
    static vyfuzz::Scratch folder("kernel_records_fuzz");
    return folder;
}

CString wide(const std::string& path) { return CString(vyplat::utf8ToWide(path)); }

// The record the object writes ("" when it writes none).
template <class T> std::string written(const T& object, const std::string& name)
{
    const std::string path = scratch().file(name);
    std::remove(path.c_str());
    return object.exportFile(wide(path)) ? vyfuzz::readFile(path) : std::string();
}

template <class T> void readOne(T object, const std::string& path)
{
    const std::string before = written(object, "before.txt");
    const bool ok = object.fromFile(wide(path));
    const std::string after = written(object, "after.txt");
    if (!ok) {
        vyfuzz::check(after == before);
        return;
    }
    if (after.empty())
        return;
    T copy;
    copy.fromFile(wide(scratch().file("after.txt")));
    vyfuzz::check(written(copy, "again.txt") == after);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || !scratch().ready())
        return 0;
    const std::string path = scratch().write("record.txt", data + 1, size - 1);
    if (path.empty())
        return 0;
    switch (data[0] % 7) {
    case 0:
        readOne(CGeoPolyline3d(), path);
        break;
    case 1:
        readOne(CGeoEllipArc3d(), path);
        break;
    case 2:
        readOne(CGeoCone(), path);
        break;
    case 3:
        readOne(CGeoCuboid(), path);
        break;
    case 4:
        readOne(CGeoCylinder(), path);
        break;
    case 5:
        readOne(CGeoEllipsoid(), path);
        break;
    default:
        readOne(CGeoSphere(), path);
        break;
    }
    return 0;
}
