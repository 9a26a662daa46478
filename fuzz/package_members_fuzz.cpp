// Arbitrary bytes as the JSON members of a package: the base information,
// the geometry index and the material table read what they can and never
// end the program. Whatever they read holds finite placements; every
// sub-geometry name splits into a file name without a dash and numbers
// that stand in the name.
#include "fuzz_support.h"
#include "orvista/PackageImport.h"

#include <ElementGeometry.h>
#include <PackageWriter.h>

#include <json/value.h>
#include <vyplat/Text.h>

#include <cmath>

using namespace orvista;
using vyfuzz::check;

namespace {

bool finite(const PackagePlacement& m)
{
    for (double v : m)
        if (!std::isfinite(v))
            return false;
    return true;
}

void checkName(const std::string& text)
{
    const SubGeometryName name = SplitSubGeometryName(text);
    check(name.file.find('-') == std::string::npos);
    check(text.compare(0, name.file.size(), name.file) == 0);
    if (name.index != -1 || name.kind != -1)
        check(text.size() > name.file.size() && text[name.file.size()] == '-');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    checkName(bytes);
    // The same bytes as an OpenCTM mesh: a mesh is never longer than its bytes.
    check(CtmMeshExtent(bytes.data(), bytes.size()) <= bytes.size());
    PackageMatrix m;
    if (ParsePackageMatrixText(bytes, m))
        check(finite(m));

    Json::Value root;
    if (!ParsePackageJson(bytes, root))
        return 0;
    PackagePlan plan;
    if (ReadPackageBase(root, plan)) {
        check(finite(plan.base));
        check(plan.baseIsIdentity == (plan.base == PackageIdentity()));
        check(!plan.hasOffset || finite(plan.offset));
    }
    PackagePlan elements;
    if (ReadPackageElements(root, elements)) {
        check(elements.elements.size() <= size_t(elements.total));
        for (const PackageElement& element : elements.elements)
            for (const PackageSubGeometry& part : element.parts)
                for (const PackagePlacement& trs : part.trs)
                    check(finite(trs));
        if (root.isObject())
            for (const std::string& key : root.getMemberNames())
                checkName(key);
    }
    // The material table of a reader (its work folder made once).
    static vyfuzz::Scratch scratch("package_members");
    static CqnPublishVNP reader(vyplat::utf8ToWide(scratch.folder() + "/p.vnp"), 1,
                                vyplat::utf8ToWide(scratch.folder()));
    reader.materials.clear();
    reader.ReadMaterials(root);
    if (!root.isObject())
        check(reader.materials.empty());
    return 0;
}
