#pragma once
// The shape library's side of a load: the entities it makes are the shape
// library's triangle meshes, inflow points and chambers, and GUIDs go to one
// index that the classification tree and the properties pane look entities
// up in. The user-facing parts (messages, progress, configuration, log) are
// those of GeoLoadHost (nothing) until the program overrides them.
#include <map>
#include <vector>

#include "GeoModelLoader.h"

class GeoShapeHost : public GeoLoadHost {
public:
    VyDbDatabase* database() override;
    CString constructionDbPath() override { return constructionPath; }
    void refineEntity(const DbObjectId& id) override;
    // A shown triangle mesh: the box of its points where its placement puts
    // them, whether it was drawn yet or not; any other entity: its drawn
    // bounds.
    bool entityBox(const DbObjectId& id, QnDbExtents& box) override;

    VyDbEntity* createTriMesh(const GeoMeshData& mesh) override;
    // Room for the meshes' points and normals and their triangles as the
    // entity keeps them: as read, drawn and as normal triples.
    void expectTriMeshes(std::size_t points, std::size_t triangles) override;
    // The mesh (its normals as createTriMesh gives them) with the surface's
    // image and texture coordinates.
    VyDbEntity* createSurfaceMesh(const GeoMeshData& mesh, const LoadMeshSurface& surface) override;
    // A multi-mesh of the triangle-mesh parts; parts of another class stay
    // in the list.
    VyDbEntity* createMultiMesh(std::vector<VyDbEntity*>& parts) override;
    std::wstring imageFolder() override { return keptImageFolder; }
    VyDbEntity* createInflowPoint(const QnGePoint& centre, double radius,
                                  const CString& label) override;
    VyDbEntity* createMonitoringPoint(const QnGePoint& centre, double radius, const CString& label,
                                      bool inclinometer, double depth) override;
    VyDbEntity* createChamber(const std::vector<QnGePoint>& section,
                              const std::vector<QnGePoint>& axis) override;
    VyDbEntity* createSlope(const LoadSlopeData& slope) override;
    // A DXF or FBX entity of the path (which its reader made sure the
    // entity's filed path can hold); null for an empty path.
    VyDbEntity* createModelFile(ModelFileKind kind, const std::wstring& path) override;

    // The entity a GUID names (null when none, or when it was erased).
    DbObjectId findEntity(const CString& guid) const;
    // Forgets every GUID (the model was closed).
    void clearIndex();

    VyDbDatabase* targetDatabase = nullptr; // null: the working database
    // The project's construction database ("" keeps chambers in memory).
    CString constructionPath;
    // Where the images of textured meshes that a load brings are kept ("":
    // such meshes get no image).
    std::wstring keptImageFolder;
};

// A triangle-mesh shape entity of the mesh with one normal per vertex (the
// mesh's own when it has one per vertex, else the area-weighted mean of its
// triangles' normals); null for a mesh without triangles. Triangles naming
// missing vertices are left out.
VyDbEntity* MakeGeoTriMeshEntity(const GeoMeshData& mesh);
