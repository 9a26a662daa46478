#pragma once
// Cutting geology bodies: the temporary cut-plane entities (one rectangle,
// horizontal, vertical or inclined, or a grid of upright rectangles sized
// from the model's box, on the layer "GeoCut-plane"), and the cuts that
// split every body by such a plane or make its section faces on every plane
// of a grid. Pieces are new triangle-mesh entities on new layers
// "GeoCut,<GUID>"; the bodies are not changed. Each cut answers the item-tree
// XML that puts its layers under the model in the classification tree.
//
// Everything works on the working database through the program's model sink
// (GUIDs and the GUID index) and runs on the calling thread. Bodies and
// planes are taken where they are drawn: a body's placement (its shape
// entity matrix) applies before it is cut, the pieces carry the same
// placement, and a grid moved as a whole moves its planes.
#include <functional>
#include <string>
#include <vector>

#include "CGeoPlane.h"
#include "DbObjectId.h"
#include "QnDbExtents.h"
#include "QnGeMatrix.h"
#include "vyplat/CString.h"

class ModelSink;
class VySpTriMesh;

namespace Vask {
class CGeoMeshTrangular3d;
}

namespace geocut {

constexpr const wchar_t* kPlaneLayer = L"GeoCut-plane";
constexpr unsigned long kPlaneColour = 0xC08000ul; // red 0, green 128, blue 192
constexpr unsigned short kPlaneTransparency = 38;

// Cut modes of the plane commands.
enum CutMode { kHorizontal = 0, kVertical = 1, kInclined = 2, kGrid = 3 };

// The single cut plane of the mode (0 horizontal at the elevation, 1 the
// upright plane x = centre, 2 rising along x through the box's diagonal; any
// other mode horizontal through the box centre), spanning twice the box.
// Named "剖面", highlighted, not in the GUID index. Null when the database
// refuses it (or there is none).
DbObjectId CreateCutPlane(ModelSink& host, QnDbExtents box, int mode, double elevation);

// The grid: upright column planes (x = const, `cellLength` apart) and row
// planes (y = const, `cellWidth` apart), symmetric about the box centre, at
// least one of each, as parts of one multi-mesh named "栅格剖面" and entered
// in the GUID index. Null for a cell length or width that is not a positive
// number, or when the database refuses the entity.
DbObjectId CreateGridCutPlane(ModelSink& host, QnDbExtents box, double cellLength,
                              double cellWidth);

// The plane through the first triangle of the single cut plane where it
// now stands; the x-y plane when the id does not open as a triangle mesh
// with a triangle.
Vask::CGeoPlane GetCutPlane(DbObjectId id);

// Erases the cut plane and every entity left on "GeoCut-plane", then the
// layer when nothing uses it, and redraws. The id becomes null when it
// opened.
void EraseCutPlane(DbObjectId& id);

// The kernel mesh of the entity's triangles over its stored vertices
// (placement not applied), self-checked; false when it has no triangle.
bool TriMeshToGeoMesh(VySpTriMesh* entity, Vask::CGeoMeshTrangular3d& mesh);
// The same with every stored vertex moved by the matrix first (one body's
// triangles in another body's coordinates).
bool TriMeshToGeoMesh(VySpTriMesh* entity, Vask::CGeoMeshTrangular3d& mesh,
                      const QnGeMatrix& matrix);
// Where the body's stored points are drawn: its heft matrix, then its shape
// entity matrix.
QnGeMatrix BodyPlacement(const VySpTriMesh* body);
// The entity's vertices and triangles replaced by the kernel mesh's.
void GeoMeshToTriMesh(const Vask::CGeoMeshTrangular3d& mesh, VySpTriMesh* entity);
// The same with every point moved by the matrix first (a mesh where the
// body is drawn taken back into the body's own coordinates).
void GeoMeshToTriMesh(const Vask::CGeoMeshTrangular3d& mesh, VySpTriMesh* entity,
                      const QnGeMatrix& matrix);

// False when some triangle-mesh body does not make a valid kernel solid
// (true for an empty list; other entities are passed over).
bool AreCutSolidsValid(const std::vector<DbObjectId>& bodies);

// What the model says a body is: a soil or rock body (a closed mesh meant
// as a solid), an open surface (a fault, the terrain, a water table), or
// nothing.
enum class BodyKind { kNotSaid, kSolid, kSurface };

// The entities of a model sorted for a cut. Only triangle meshes are
// sorted; other entities are passed over without a word.
struct CutBodies {
    // Valid closed solids: what the cut takes.
    std::vector<DbObjectId> solids;
    // Open surfaces, passed over by the cut, with their names.
    std::vector<DbObjectId> surfaces;
    std::vector<CString> surfaceNames;
    // Bodies meant as solids that are no valid solid (the model says they
    // are bodies, or they are closed, or triangles name missing corners),
    // with their names: the cut is refused while there is one.
    std::vector<DbObjectId> broken;
    std::vector<CString> brokenNames;
};

// Sorts the entities: a mesh the model calls a surface is passed over, a
// valid solid is cut, and a mesh neither is a surface when it has a border
// (some edge bounds one triangle only) and broken otherwise. `said` answers
// what the model says of the body of a GUID (unset: nothing).
CutBodies SortCutBodies(const std::vector<DbObjectId>& ids,
                        const std::function<BodyKind(const CString& guid)>& said = {});

struct CutResult {
    // The item-tree XML: a root named "竖直剖切1" (plane) or "栅格剖切1" (grid)
    // with one Item per result layer that received a piece. The start text
    // "<?xml version=\"1.0\" encoding=\"utf-8\"?><root/>" when a plane cut
    // made no piece.
    std::wstring xml;
    std::vector<DbObjectId> pieces;
    // Triangle-mesh bodies that gave no piece (no closed side, no closed
    // section), with their names, for the caller to report.
    std::vector<DbObjectId> skipped;
    std::vector<CString> skippedNames;
};

// Splits every triangle-mesh body by the plane into the closed pieces on
// either side: layer A takes the side the plane's normal faces, layer B the
// other; a layer that receives nothing is erased again.
CutResult CutModelsByPlane(ModelSink& host, const std::vector<DbObjectId>& bodies,
                           const Vask::CGeoPlane& plane);

// The flat section faces of every body with every plane of the grid (the
// entity CreateGridCutPlane made), one piece per closed section loop, on one
// result layer.
CutResult CutModelsByGrid(ModelSink& host, const std::vector<DbObjectId>& bodies, DbObjectId grid);

} // namespace geocut
