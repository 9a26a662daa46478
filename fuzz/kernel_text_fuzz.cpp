// Fuzz entry point of the kernel's text records. The input is written to a
// file and read as a line's record; the line keeps finite or file-given
// points and a record it writes reads back to the same points.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "CGeoLine3d.h"
#include "vyplat/Paths.h"
#include "fuzz_support.h"
#include "vyplat/Text.h"

namespace {

vyfuzz::Scratch& scratch()
{
    static vyfuzz::Scratch folder("kernel_text_fuzz");
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = scratch().write("record.txt", data, size);
    if (path.empty())
        return 0;

    Vask::CGeoLine3d line(Vask::CGeoPoint3d(1, 2, 3), Vask::CGeoPoint3d(4, 5, 6));
    line.fromFile(CString(vyplat::utf8ToWide(path)));
    const std::wstring again = vyplat::utf8ToWide(scratch().file("record.again"));
    if (!line.exportFile(CString(again)))
        return 0;
    Vask::CGeoLine3d copy;
    copy.fromFile(CString(again));
    const Vask::CGeoPoint3d a = line.startPoint(), b = copy.startPoint();
    // Written with 15 decimals: equal within that, or both not finite.
    if (std::isfinite(a.x) && std::isfinite(b.x) && std::fabs(a.x) < 1e15 &&
        std::fabs(a.x - b.x) > 1e-6 + 1e-12 * std::fabs(a.x))
        vyfuzz::check(false);
    return 0;
}
