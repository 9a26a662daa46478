// Arbitrary bytes read as an STL file. What a read gives is three finite
// vertices per facet with finite normals, one per vertex or none; a binary
// read accounts for every whole 50 bytes after the header, as a facet kept or
// skipped. The import into a model that holds an entity adds exactly one
// sound entity of the facets read, or nothing at all.
#include "fuzz_support.h"
#include "orvista/FormatTable.h"
#include "orvista/StlReader.h"

#include <vyplat/Text.h>

#include <cmath>

using namespace orvista;
using vyfuzz::check;

namespace {

template <class T> bool allFinite(const std::vector<T>& values)
{
    for (const T& v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

void checkRead(const stl::StlData& d)
{
    check(d.vertices.size() % 3 == 0 && allFinite(d.vertices));
    check(d.normals.size() % 3 == 0 && allFinite(d.normals));
    check(d.skippedFacets >= 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vyfuzz::Scratch scratch("stl_import_fuzz");
    if (!scratch.ready())
        return 0;
    const std::string path = scratch.write("model.stl", data, size);
    if (path.empty())
        return 0;

    stl::StlData binary;
    const bool binaryRead = stl::ReadStlBinary(path, binary);
    check(binaryRead == (size >= 84));
    if (binaryRead) {
        checkRead(binary);
        check(binary.vertices.size() % 9 == 0 && binary.normals.size() == binary.vertices.size());
        check(static_cast<int64_t>(binary.vertices.size() / 9) + binary.skippedFacets ==
              static_cast<int64_t>((size - 84) / 50));
    }

    stl::StlData any;
    if (stl::ReadStl(path, any))
        checkRead(any);

    // The import: one entity more, or the model as it was.
    ModelStore store;
    MeshEntity first;
    first.name = L"first";
    first.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    first.triangles = {0, 1, 2};
    store.add(first);
    LoadResult result;
    const bool imported = FormatTable::Instance().findExtension(L"STL")->reader(
        store, vyplat::utf8ToWide(path), result, LoadHooks());
    check(store.entities().front().vertices == first.vertices);
    if (!imported) {
        check(store.count() == 1 && result.ids.empty() && !result.error.empty());
        return 0;
    }
    check(store.count() == 2 && result.ids.size() == 1 && !result.xml.empty());
    const MeshEntity* e = store.find(result.ids[0]);
    check(e != nullptr && !e->triangles.empty() && e->triangles.size() % 3 == 0);
    check(e->vertices.size() == 3 * e->triangles.size() && allFinite(e->vertices));
    check(e->normals.empty() || e->normals.size() == e->vertices.size());
    for (size_t i = 0; i < e->triangles.size(); ++i)
        check(e->triangles[i] == i);
    return 0;
}
