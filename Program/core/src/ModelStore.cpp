/*
 * Holds mesh entities in a list, gives them ids and computes boxes and moves for chosen ids.
 * Lookups walk the list from the start, and ids that are not found are skipped by extents and
 * transform. Adding, erasing, clearing, releasing and transforming raise m_revision, so a changed
 * number tells that the content may differ. Clearing and releasing leave the id counter alone, so
 * old ids are not given out again.
 */
#include "orvista/ModelStore.h"

#include <algorithm>
#include <cmath>

namespace orvista {

void Box3::add(const double* p)
{
    // The first point becomes both corners. Adding (2,5,1) and then (4,3,1) gives min (2,3,1) and
    // max (4,5,1).
    if (!valid) {
        for (int k = 0; k < 3; ++k)
            min[k] = max[k] = p[k];
        valid = true;
        return;
    }
    for (int k = 0; k < 3; ++k) {
        min[k] = std::min(min[k], p[k]);
        max[k] = std::max(max[k], p[k]);
    }
}

Box3 MeshEntity::bounds() const
{
    Box3 box;
    for (size_t i = 0; i + 2 < vertices.size(); i += 3)
        box.add(&vertices[i]);
    return box;
}

uint64_t ModelStore::add(MeshEntity entity)
{
    // An id already set on the incoming entity is overwritten.
    entity.id = m_nextId++;
    m_entities.push_back(std::move(entity));
    ++m_revision;
    return m_entities.back().id;
}

const MeshEntity* ModelStore::find(uint64_t id) const
{
    for (const auto& e : m_entities)
        if (e.id == id)
            return &e;
    return nullptr;
}

// The pointer goes stale when the list grows or loses entities, and changes made through it do not
// raise m_revision.
MeshEntity* ModelStore::find(uint64_t id)
{
    for (auto& e : m_entities)
        if (e.id == id)
            return &e;
    return nullptr;
}

bool ModelStore::erase(uint64_t id)
{
    auto it = std::find_if(m_entities.begin(), m_entities.end(),
                           [id](const MeshEntity& e) { return e.id == id; });
    if (it == m_entities.end())
        return false;
    m_entities.erase(it);
    ++m_revision;
    return true;
}

void ModelStore::clear()
{
    m_entities.clear();
    ++m_revision;
}

std::vector<MeshEntity> ModelStore::release()
{
    std::vector<MeshEntity> out = std::move(m_entities);
    m_entities.clear();
    ++m_revision;
    return out;
}

std::vector<uint64_t> ModelStore::allIds() const
{
    std::vector<uint64_t> ids;
    for (const auto& e : m_entities)
        ids.push_back(e.id);
    return ids;
}

namespace {
// With no points at all the result is the unit cube from 0 to 1, while valid stays false so a
// caller can still tell.
Box3 finish(Box3 box)
{
    if (!box.valid) {
        box.min = {{0, 0, 0}};
        box.max = {{1, 1, 1}};
    }
    return box;
}
void merge(Box3& into, const Box3& b)
{
    // An invalid box holds no point, so its corners must not stretch the result.
    if (!b.valid)
        return;
    into.add(b.min.data());
    into.add(b.max.data());
}
} // namespace

Box3 ModelStore::extents() const
{
    Box3 box;
    for (const auto& e : m_entities)
        merge(box, e.bounds());
    return finish(box);
}

Box3 ModelStore::extents(const std::vector<uint64_t>& ids) const
{
    Box3 box;
    for (uint64_t id : ids)
        if (const MeshEntity* e = find(id))
            merge(box, e->bounds());
    return finish(box);
}

void ModelStore::translate(const std::vector<uint64_t>& ids, const std::array<double, 3>& t)
{
    // The matrix is stored row by row, with the shift in elements 3, 7 and 11. A shift of (10,0,0)
    // takes (1,2,3) to (11,2,3).
    std::array<double, 16> m{{1, 0, 0, t[0], 0, 1, 0, t[1], 0, 0, 1, t[2], 0, 0, 0, 1}};
    transform(ids, m);
}

void ModelStore::transform(const std::vector<uint64_t>& ids, const std::array<double, 16>& m)
{
    // An id listed twice is transformed twice.
    for (uint64_t id : ids) {
        MeshEntity* e = find(id);
        if (!e)
            continue;
        ++e->moves;
        for (size_t i = 0; i + 2 < e->vertices.size(); i += 3) {
            // The old coordinates are copied first, since all three rows need them while the
            // vertex is being overwritten.
            double x = e->vertices[i], y = e->vertices[i + 1], z = e->vertices[i + 2];
            for (int r = 0; r < 3; ++r)
                e->vertices[i + r] =
                    m[4 * r] * x + m[4 * r + 1] * y + m[4 * r + 2] * z + m[4 * r + 3];
        }
        // Normals are directions, so the shift column is left out and the result is scaled back to
        // length 1. A zero-length result is stored undivided.
        if (!e->normals.empty()) {
            for (size_t i = 0; i + 2 < e->normals.size(); i += 3) {
                double x = e->normals[i], y = e->normals[i + 1], z = e->normals[i + 2];
                double n[3];
                for (int r = 0; r < 3; ++r)
                    n[r] = m[4 * r] * x + m[4 * r + 1] * y + m[4 * r + 2] * z;
                double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                for (int r = 0; r < 3; ++r)
                    e->normals[i + r] = static_cast<float>(len > 0 ? n[r] / len : n[r]);
            }
        }
    }
    ++m_revision;
}

} // namespace orvista
