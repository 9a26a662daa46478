// Triangle soups as CGAL surface meshes and back, shared by the adapter's
// mesh entries. Coordinates are taken relative to a local origin so that
// survey coordinates keep their precision.
#pragma once

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quorrin {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = K::Point_3;
using Mesh = CGAL::Surface_mesh<Point>;
using Status = std::pair<bool, std::string>;

struct Origin {
    double x = 0.0, y = 0.0, z = 0.0;
};

// Whole triples of finite coordinates and indices that name them.
bool soupIsSound(const std::vector<double>* coords, const std::vector<uint64_t>* idx);

// The soup as a mesh: coincident corners merged, degenerate and repeated
// triangles dropped; the orientation is kept as given unless the triangles
// do not form an oriented surface, when they are made consistent. `extra`
// (may be null) adds triangles over the same corners.
bool soupToMesh(const std::vector<double>& coords, const std::vector<uint64_t>& idx,
                const Origin& o, Mesh& mesh, const std::vector<uint64_t>* extra = nullptr);

// The soup as it stands: equal corners merged, nothing repaired or turned.
// `why` names the first fault (a triangle with a repeated or collinear
// corner, an edge used the wrong way or by more than two triangles) and the
// answer is false.
bool soupToMeshStrict(const std::vector<double>& coords, const std::vector<uint64_t>& idx,
                      const Origin& o, Mesh& mesh, std::string& why);

// The soup's points with equal corners numbered once (taken relative to
// `o`, -0 and 0 equal), and its faces naming them; `points` holds only the
// corners the faces use.
void weldSoup(const std::vector<double>& coords, const std::vector<uint64_t>& idx, const Origin& o,
              std::vector<Point>& points, std::vector<std::array<std::size_t, 3>>& faces);

// x, y, z per vertex and three vertex numbers per face.
void meshToSoup(const Mesh& mesh, const Origin& o, std::vector<double>& coords,
                std::vector<uint64_t>& idx);

// The first corner of a non-empty soup.
Origin originOf(const std::vector<double>& coords);

// One checked soup as a mesh; the reason of a refusal, or null.
const char* oneMesh(const std::vector<double>* coords, const std::vector<uint64_t>* idx, Origin& o,
                    Mesh& m);

// Both soups as meshes about the first one's first point, each then made
// ready by `ready` (when given), which answers the reason a mesh cannot be
// used, or null. The reason of a refusal, or null: a soup that is not
// sound, an empty one, a mesh that could not be made, then the first
// mesh's reason to `ready`, then the second's.
const char* twoMeshes(const std::vector<double>* coordsA, const std::vector<uint64_t>* idxA,
                      const std::vector<double>* coordsB, const std::vector<uint64_t>* idxB,
                      Origin& o, Mesh& a, Mesh& b, const std::vector<uint64_t>* extraA = nullptr,
                      const char* (*ready)(Mesh&) = nullptr);

// Runs `work(part)` for parts 0 .. parts - 1 side by side, part 0 on this
// thread (and the parts no thread could be had for); an exception of any
// part is raised again once all have ended.
void runParts(size_t parts, const std::function<void(size_t)>& work);

// Empties the output lists an entry was given (null ones are skipped).
void clearOutputs(std::vector<double>* coords, std::vector<uint64_t>* idx);

// Writes `why` to a non-null text; answers false.
bool failWith(std::string* text, const char* why);

} // namespace quorrin
