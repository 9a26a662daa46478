// Arbitrary bytes as a geometry file of a package being read: split into its
// OpenCTM meshes (the reading stops at the first mesh that does not load),
// every mesh's arrays checked against its counts and its vertices placed in
// the world through a placement text.
#include "fuzz_support.h"

#include <openctm.h>

#include <cmath>
#include <string>

#include <json/value.h>

#include "ElementGeometry.h"
#include "PackageWriter.h"
#include "vyplat/System.h"
#include "vyplat/Paths.h"
#include "vyplat/Text.h"

using vyfuzz::check;

namespace {

vyfuzz::Scratch& scratch()
{
    static vyfuzz::Scratch folder("package_geometry_fuzz");
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!scratch().ready())
        return 0;
    CqnPublishVNP reader(vyplat::utf8ToWide(scratch().file("input.vnp")), 1);
    if (!reader.ok())
        return 0;
    // The reader's work folder with the geometry file "1" in it.
    if (!vyplat::makeFolder(reader.geometryFolder, 0700))
        return 0;
    const std::string file = vyplat::wideToUtf8(reader.geometryFolder) + "1";
    FILE* f = std::fopen(file.c_str(), "wb");
    if (f) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    Json::Value metadata(Json::arrayValue);
    metadata.append(Json::Value(Json::objectValue))["Gfn"] = "1";
    int meshes = -1;
    reader.LoadGeometryFiles(metadata, meshes);
    check(meshes >= 0);
    for (int k = 0; k < meshes; ++k) {
        void* mesh = reader.FindCtmContext("1", uint32_t(k));
        check(mesh != nullptr);
        CTMcontext context = static_cast<CTMcontext>(mesh);
        const CTMuint vertices = ctmGetInteger(context, CTM_VERTEX_COUNT);
        const CTMuint triangles = ctmGetInteger(context, CTM_TRIANGLE_COUNT);
        const CTMuint* indices = ctmGetIntegerArray(context, CTM_INDICES);
        check(!triangles || indices);
        for (CTMuint i = 0; i < triangles * 3; ++i)
            check(indices[i] < vertices);
        std::vector<double> world;
        if (PackageMeshWorldVertices(mesh, PackageMatrixText(PackageIdentity()), world)) {
            check(world.size() == size_t(vertices) * 3);
            for (double v : world)
                check(std::isfinite(v));
        }
    }
    check(reader.FindCtmContext("1", uint32_t(meshes)) == nullptr);
    return 0; // the reader removes its work folder
}
