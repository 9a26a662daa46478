// Arbitrary bytes read as a 3D Studio file. A file is refused with a reason
// or read; what is read has meshes whose faces name their own vertices, and
// it can be evaluated, walked and given corner normals without a fault.
#include "fuzz_support.h"

#include "ChunkCheck3ds.h"
#include "CornerNormals.h"

#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <set>
#include <vector>

using vyfuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wstring error;
    const orvista::Lib3dsFilePtr file =
        orvista::Read3dsBytes(std::string(reinterpret_cast<const char*>(data), size), error);
    if (!file) {
        check(!error.empty());
        return 0;
    }
    std::vector<float> normals;
    for (Lib3dsMesh* m = file->meshes; m; m = m->next) {
        check(m->faces == 0 || m->faceL);
        for (Lib3dsDword i = 0; i < m->faces; ++i)
            for (Lib3dsWord v : m->faceL[i].points)
                check(v < m->points);
        orvista::CornerNormals(*m, normals);
        check(normals.size() == size_t(m->faces) * 9);
    }
    lib3ds_file_eval(file.get(), 0.0f);
    // Every node once: the hierarchy is a tree.
    std::set<const Lib3dsNode*> seen;
    std::vector<const Lib3dsNode*> stack;
    for (const Lib3dsNode* n = file->nodes; n; n = n->next)
        stack.push_back(n);
    while (!stack.empty()) {
        const Lib3dsNode* n = stack.back();
        stack.pop_back();
        check(seen.insert(n).second);
        for (const Lib3dsNode* c = n->childs; c; c = c->next)
            stack.push_back(c);
    }
    return 0;
}
