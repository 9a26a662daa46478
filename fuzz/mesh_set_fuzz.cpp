// Arbitrary bytes as a mesh-set file, read into a model that holds an
// entity. A refused file leaves the model as it was; an accepted one adds
// sound entities (finite coordinates and normals, indices within the
// vertices), which write and read back the same.
#include "fuzz_support.h"
#include "orvista/MeshSetFile.h"

#include <vyplat/Text.h>

#include <cmath>

using namespace orvista;
using vyfuzz::check;

namespace {

bool same(const MeshEntity& a, const MeshEntity& b)
{
    return a.guid == b.guid && a.name == b.name && a.code == b.code && a.layer == b.layer &&
           a.colour == b.colour && a.visible == b.visible && a.vertices == b.vertices &&
           a.triangles == b.triangles && a.normals == b.normals;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vyfuzz::Scratch scratch("mesh_set_fuzz");
    if (!scratch.ready())
        return 0;
    const std::string path = scratch.write("model.bin", data, size);
    if (path.empty())
        return 0;
    std::vector<MeshEntity> store;
    MeshEntity first;
    first.name = L"first";
    first.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    first.triangles = {0, 1, 2};
    store.push_back(first);
    std::wstring error;
    if (!ReadMeshSet(vyplat::utf8ToWide(path), store, error)) {
        check(!error.empty() && store.size() == 1 && same(store[0], first));
        return 0;
    }
    check(same(store[0], first));
    for (const MeshEntity& e : store) {
        check(e.vertices.size() % 3 == 0 && e.triangles.size() % 3 == 0);
        check(e.normals.empty() || e.normals.size() == e.vertices.size());
        for (double v : e.vertices)
            check(std::isfinite(v));
        for (float v : e.normals)
            check(std::isfinite(v));
        for (uint32_t t : e.triangles)
            check(t < e.vertices.size() / 3);
    }
    const std::wstring copy = vyplat::utf8ToWide(scratch.file("copy.bin"));
    check(WriteMeshSet(copy, store, error));
    std::vector<MeshEntity> back;
    check(ReadMeshSet(copy, back, error) && back.size() == store.size());
    for (size_t i = 0; i < back.size(); ++i)
        check(same(back[i], store[i]));
    return 0;
}
