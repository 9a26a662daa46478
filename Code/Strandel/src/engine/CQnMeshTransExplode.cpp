// Dividing a mesh into its edge-connected parts: closed shells with the
// inward shells they hold, and every other part on its own.
#include "CQnMeshTrans.h"

#include "CGeoContext.h"
#include "CGeoTriangle3d.h"
#include "CQnMeshQuery.h"

#include <algorithm>

namespace QmdTriMesh {

namespace {

struct Part {
    std::vector<MeshTriangle*> triangles;
    bool closed = true;
    double volume = 0.0;
    std::unique_ptr<CQnMeshData> store;
    bool taken = false; // an inward shell given to the shell holding it
};

// The signed volume the triangles enclose, about the middle of their box
// so that far coordinates keep their digits.
double signedVolume(const std::vector<MeshTriangle*>& tris)
{
    double lo[3] = {tris[0]->v[0]->x, tris[0]->v[0]->y, tris[0]->v[0]->z};
    double hi[3] = {lo[0], lo[1], lo[2]};
    for (const MeshTriangle* t : tris)
        for (const MeshVertex* v : t->v) {
            const double c[3] = {v->x, v->y, v->z};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], c[k]);
                hi[k] = std::max(hi[k], c[k]);
            }
        }
    const double o[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    double sum = 0.0;
    for (const MeshTriangle* t : tris) {
        double p[3][3];
        for (int i = 0; i < 3; ++i) {
            p[i][0] = t->v[i]->x - o[0];
            p[i][1] = t->v[i]->y - o[1];
            p[i][2] = t->v[i]->z - o[2];
        }
        sum += p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) -
               p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
               p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0]);
    }
    return sum / 6.0;
}

std::vector<Vask::CGeoTriangle3d> trianglesOf(const std::vector<MeshTriangle*>& tris)
{
    std::vector<Vask::CGeoTriangle3d> out;
    out.reserve(tris.size());
    for (const MeshTriangle* t : tris)
        out.emplace_back(t->v[0]->point(), t->v[1]->point(), t->v[2]->point());
    return out;
}

// Every triangle of the inward shell (in its store's order) lies inside
// the shell's store.
bool liesInside(const CQnMeshData& shell, const CQnMeshData& inner)
{
    const CQnMeshQuery query(&shell);
    for (const MeshTriangle* t : inner.triangles())
        if (query.ubietyOfTriangle(t->v[0]->point(), t->v[1]->point(), t->v[2]->point()) != 2)
            return false;
    return !inner.triangles().empty();
}

} // namespace

void CQnMeshTrans::explode(std::vector<std::unique_ptr<CQnMeshData>>& out)
{
    const double radius = Vask::CGeoContext::gTol.equalPoint();
    for (MeshTriangle* t : m_store->triangles())
        t->mark2 = -1;
    std::vector<Part> parts;
    std::vector<MeshTriangle*> stack;
    for (MeshTriangle* seed : m_store->triangles()) {
        if (seed->mark2 != -1)
            continue;
        parts.emplace_back();
        Part& part = parts.back();
        seed->mark2 = 1;
        stack.push_back(seed);
        // An explicit stack: a walk over millions of triangles needs no
        // deep calls.
        while (!stack.empty()) {
            MeshTriangle* t = stack.back();
            stack.pop_back();
            part.triangles.push_back(t);
            for (const MeshEdge* e : t->e) {
                MeshTriangle* n = e ? e->other(t) : nullptr;
                if (!n) {
                    part.closed = false;
                    continue;
                }
                if (n->mark2 == -1) {
                    n->mark2 = 1;
                    stack.push_back(n);
                }
            }
        }
        part.volume = signedVolume(part.triangles);
    }
    for (Part& p : parts) {
        p.store = std::make_unique<CQnMeshData>();
        p.store->setTriangles(trianglesOf(p.triangles), true, radius);
    }
    m_store->resetMarks();
    // Inward shells go to the first shell that is larger and holds them;
    // they join it once every one has been placed.
    std::vector<std::pair<size_t, size_t>> placed;
    for (size_t c = 0; c < parts.size(); ++c) {
        const Part& cavity = parts[c];
        if (!cavity.closed || cavity.volume > 0.0)
            continue;
        for (size_t s = 0; s < parts.size(); ++s) {
            const Part& shell = parts[s];
            if (shell.closed && shell.volume > 0.0 && shell.volume > -cavity.volume &&
                liesInside(*shell.store, *cavity.store)) {
                placed.emplace_back(c, s);
                break;
            }
        }
    }
    for (const auto& cs : placed) {
        parts[cs.first].taken = true;
        std::vector<Vask::CGeoTriangle3d> tris;
        parts[cs.first].store->getTriangles(tris);
        parts[cs.second].store->setTriangles(tris, false, radius);
    }
    for (Part& p : parts)
        if (!p.taken)
            out.push_back(std::move(p.store));
}

} // namespace QmdTriMesh
