#pragma once
// The entities of the open model as the program holds them: triangle meshes
// with a GUID, name, layer and colour, in double precision.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvista {

struct Box3 {
    std::array<double, 3> min{{0, 0, 0}}, max{{1, 1, 1}};
    bool valid = false;
    std::array<double, 3> centre() const
    {
        return {{(min[0] + max[0]) * 0.5, (min[1] + max[1]) * 0.5, (min[2] + max[2]) * 0.5}};
    }
    void add(const double* p);
};

struct MeshEntity {
    uint64_t id = 0; // never 0 for an entity of the store
    std::wstring guid, name, code, layer;
    uint32_t colour = 0xFFF8F8; // red in the low byte, then green, then blue
    bool visible = true;
    std::vector<double> vertices;    // x, y, z per vertex, three vertices per facet
    std::vector<uint32_t> triangles; // three vertex indices per facet
    std::vector<float> normals;      // x, y, z per vertex, or empty
    // Counts the store's moves of the entity (translate, transform): what
    // was made of the entity's vertices is out of date when it changed.
    uint64_t moves = 0;
    Box3 bounds() const;
};

class ModelStore {
public:
    // Takes the entity, gives it the next id and answers that id.
    uint64_t add(MeshEntity entity);
    const MeshEntity* find(uint64_t id) const;
    MeshEntity* find(uint64_t id);
    bool erase(uint64_t id);
    void clear();
    // Hands every entity over (the store is empty afterwards).
    std::vector<MeshEntity> release();
    size_t count() const { return m_entities.size(); }
    const std::vector<MeshEntity>& entities() const { return m_entities; }
    std::vector<uint64_t> allIds() const;

    // Box of the whole model / of some entities; the box (0,0,0)-(1,1,1)
    // when there is nothing with bounds.
    Box3 extents() const;
    Box3 extents(const std::vector<uint64_t>& ids) const;
    // Moves the entities by t; ids that are unknown (or 0) are skipped.
    void translate(const std::vector<uint64_t>& ids, const std::array<double, 3>& t);
    // Applies a row-major 4x4 matrix (translation in the last column).
    void transform(const std::vector<uint64_t>& ids, const std::array<double, 16>& m);

    // Changes since the view last looked (the view rebuilds its scene then).
    uint64_t revision() const { return m_revision; }
    void touch() { ++m_revision; }

private:
    std::vector<MeshEntity> m_entities;
    uint64_t m_nextId = 1;
    uint64_t m_revision = 0;
};

} // namespace orvista
