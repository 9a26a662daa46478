#pragma once
// The entity factory of the shape library: the readers' neutral records
// (EntityRecords.h) made into the library's entities, one entry per kind,
// and the model sink whose entities they are. A new entity kind is its
// record and one entry of ShapeEntityFactory(); readers and sinks stay as
// they are.
#include <cstddef>

#include "EntityFactory.h"
#include "EntityRecords.h"
#include "ModelSink.h"
#include "OrvLoadEntitiesExport.h"

class VyDbEntity;

// The factory of the shape library's entities: triangle meshes (plain, with
// a surface image, several in one entity), inflow and monitoring points,
// chambers, slopes and model files.
ORVLOADENTITIES_API const EntityFactory& ShapeEntityFactory();

// A triangle-mesh shape entity of the mesh with one normal per vertex (the
// mesh's own when it has one per vertex, else the area-weighted mean of its
// triangles' normals); null for a mesh without triangles. Triangles naming
// missing vertices are left out.
ORVLOADENTITIES_API VyDbEntity* MakeTriMeshEntity(const LoadMeshData& mesh);

// The sink of a working database of shape entities: the shape factory, one
// GUID index for the panes, and the shapes' boxes and normals.
class ORVLOADENTITIES_API ShapeModelSink : public WorkingModelSink {
public:
    const EntityFactory& entities() const override;
    void refineEntity(const DbObjectId& id) override;
    // A shown triangle mesh: the box of its points where its placement puts
    // them, whether it was drawn yet or not; any other entity: its drawn
    // bounds.
    bool entityBox(const DbObjectId& id, QnDbExtents& box) override;
    // Room for the meshes' points and normals and their triangles as the
    // entity keeps them: as read, drawn and as normal triples.
    void expectTriMeshes(std::size_t points, std::size_t triangles) override;
};
