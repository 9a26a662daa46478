// Fuzz entry point of the kernel's circle record. The input is written to a
// file and read as a circle: a refused record leaves the circle as it was, an
// accepted one holds finite numbers and reads back the same after writing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "CGeoCircArc3d.h"
#include "fuzz_support.h"
#include "vyplat/Text.h"

namespace {

vyfuzz::Scratch& scratch()
{
    static vyfuzz::Scratch folder("circle_record_fuzz");
    return folder;
}

bool finite(const Vask::CGeoCircArc3d& c)
{
    const Vask::CGeoPoint3d p = c.center();
    const Vask::CGeoVector3d n = c.normal();
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(n.x) &&
           std::isfinite(n.y) && std::isfinite(n.z) && std::isfinite(c.radius());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = scratch().write("circle.txt", data, size);
    if (path.empty())
        return 0;
    const Vask::CGeoCircArc3d start(Vask::CGeoPoint3d(1, 2, 3), Vask::CGeoVector3d(0, 0, 1), 4);
    Vask::CGeoCircArc3d circle(start);
    if (!circle.fromFile(CString(vyplat::utf8ToWide(path)))) {
        vyfuzz::check(circle.center().x == 1 && circle.radius() == 4);
        return 0;
    }
    vyfuzz::check(finite(circle));
    const std::wstring again = vyplat::utf8ToWide(scratch().file("circle.again"));
    if (!circle.exportFile(CString(again)))
        return 0;
    Vask::CGeoCircArc3d copy;
    vyfuzz::check(copy.fromFile(CString(again)));
    // Written with 15 decimals: equal within that.
    const double r = circle.radius(), r2 = copy.radius();
    if (std::fabs(r) < 1e15)
        vyfuzz::check(std::fabs(r - r2) <= 1e-6 + 1e-12 * std::fabs(r));
    return 0;
}
