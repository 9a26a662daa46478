// Cutting geology bodies by a plane or a grid of planes into new
// triangle-mesh entities, with the item-tree XML of the result layers.
#include "GeoCuts.h"
#include "GeoCutsImpl.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <pugixml.hpp>

#include "CGeoContext.h"
#include "CGeoExtents3d.h"
#include "CGeoMeshTrangular3d.h"
#include "CGeoPolyline3d.h"
#include "CGeoTriangle3d.h"
#include "GeoBackedVector.h"
#include "ModelSink.h"
#include "QnGeMatrix.h"
#include "VyDbDatabase.h"
#include "VyDbLayerTable.h"
#include "VyDbOpen.h"
#include "VyMulSpTriMesh.h"
#include "VySpTriMesh.h"
#include "vyplat/Text.h"

namespace geocut {

namespace {

const char* const kStartText = "<?xml version=\"1.0\" encoding=\"utf-8\"?><root/>";

bool isIdentity(const QnGeMatrix& m) { return m == QnGeMatrix::kIdentity; }

// The entity's triangles as kernel faces, each corner moved by the matrix
// (left out when it is the identity). Triangles naming a missing vertex are
// passed over. The faces are made in a parallel loop, each iteration
// writing only its own face; the ones passed over are taken out afterwards,
// the others keeping their order.
std::vector<Vask::CGeoTriangleFace> facesOf(VySpTriMesh* entity, const QnGeMatrix& matrix)
{
    const bool move = !isIdentity(matrix);
    const auto& triangles = entity->FaceIndexArray();
    const int n = triangles.length();
    std::vector<Vask::CGeoTriangleFace> faces;
    Vask::backed::resize(faces, static_cast<size_t>(std::max(n, 0)));
    std::vector<unsigned char> made(faces.size(), 0);
    Vask::CGeoTriangleFace* out = faces.data();
#pragma omp parallel for schedule(static) if (n >= 16384)
    for (int i = 0; i < n; ++i) {
        const tagGeIndex3* t = triangles[i];
        if (!t)
            continue;
        const QnGePoint* p[3] = {entity->PointByIndex(t->a), entity->PointByIndex(t->b),
                                 entity->PointByIndex(t->c)};
        if (!p[0] || !p[1] || !p[2])
            continue;
        Vask::CGeoPoint3d c[3];
        for (int k = 0; k < 3; ++k) {
            QnGePoint q = *p[k];
            if (move)
                q.transformBy(matrix);
            c[k] = Vask::CGeoPoint3d(q.x, q.y, q.z);
        }
        out[i] = Vask::CGeoTriangle3d(c[0], c[1], c[2]);
        made[static_cast<size_t>(i)] = 1;
    }
    size_t kept = 0;
    for (size_t i = 0; i < faces.size(); ++i)
        if (made[i]) {
            if (kept != i)
                faces[kept] = faces[i];
            ++kept;
        }
    faces.resize(kept);
    return faces;
}

// A body's triangles on its own points: the points the triangles use, in
// order of first use, each moved by the matrix (left out when it is the
// identity), and one triple per triangle on them. False when some triangle
// is missing, names a point the mesh does not have or names one point
// twice: such a body is taken as its faces (facesOf).
struct IndexedBody {
    std::vector<Vask::CGeoPoint3d> points;
    std::vector<std::array<int32_t, 3>> triples;
};

bool indexedOf(VySpTriMesh* entity, const QnGeMatrix& matrix, IndexedBody& out)
{
    out = IndexedBody();
    const auto& triangles = entity->FaceIndexArray();
    const int n = triangles.length();
    const int count = entity->GetPoint3dCount();
    if (n <= 0 || count <= 0)
        return false;
    std::vector<int32_t> to(static_cast<size_t>(count), -1);
    std::vector<int32_t> used;
    out.triples.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const tagGeIndex3* t = triangles[i];
        if (!t || t->a == t->b || t->b == t->c || t->a == t->c)
            return false;
        const int32_t corners[3] = {t->a, t->b, t->c};
        std::array<int32_t, 3>& triple = out.triples[static_cast<size_t>(i)];
        for (int k = 0; k < 3; ++k) {
            const int32_t v = corners[k];
            if (v < 0 || v >= count || !entity->PointByIndex(v))
                return false;
            int32_t& at = to[static_cast<size_t>(v)];
            if (at < 0) {
                at = static_cast<int32_t>(used.size());
                used.push_back(v);
            }
            triple[k] = at;
        }
    }
    const bool move = !isIdentity(matrix);
    const int m = static_cast<int>(used.size());
    Vask::backed::resize(out.points, used.size());
    Vask::CGeoPoint3d* points = out.points.data();
#pragma omp parallel for schedule(static) if (m >= 16384)
    for (int j = 0; j < m; ++j) {
        QnGePoint q = *entity->PointByIndex(used[static_cast<size_t>(j)]);
        if (move)
            q.transformBy(matrix);
        points[j] = Vask::CGeoPoint3d(q.x, q.y, q.z);
    }
    return true;
}

// A body as it was checked: its points and triples hashed (two lanes of
// 64 bits), their counts and the point tolerance the check welded at.
struct Fingerprint {
    uint64_t lane[2] = {0, 0};
    size_t points = 0, faces = 0;
    double tolerance = 0;

    bool operator==(const Fingerprint& o) const
    {
        return lane[0] == o.lane[0] && lane[1] == o.lane[1] && points == o.points &&
               faces == o.faces && tolerance == o.tolerance;
    }
};

uint64_t turned(uint64_t x, int by) { return (x << by) | (x >> (64 - by)); }

Fingerprint fingerprintOf(const IndexedBody& body)
{
    Fingerprint f;
    f.points = body.points.size();
    f.faces = body.triples.size();
    f.tolerance = Vask::CGeoContext::gTol.equalPoint();
    uint64_t a = 0x9E3779B97F4A7C15ull, b = 0x6A09E667F3BCC909ull;
    // Each lane runs through the words in order, so that their places
    // count as well as their values.
    auto take = [&](uint64_t w) {
        a = turned(a ^ w, 29) * 0x9E3779B97F4A7C15ull;
        b = (turned(b, 17) + w) * 0xC2B2AE3D27D4EB4Full ^ (b >> 31);
    };
    for (const Vask::CGeoPoint3d& p : body.points)
        for (double d : {p.x, p.y, p.z}) {
            uint64_t w = 0;
            std::memcpy(&w, &d, sizeof w);
            take(w);
        }
    for (const std::array<int32_t, 3>& t : body.triples) {
        take(static_cast<uint64_t>(static_cast<uint32_t>(t[0])) << 32 |
             static_cast<uint32_t>(t[1]));
        take(static_cast<uint32_t>(t[2]));
    }
    f.lane[0] = a;
    f.lane[1] = b;
    return f;
}

// The bodies found to be valid solids, as they were checked: the sort
// before a cut checks every body, and the cut then takes a body that is
// still, point for point, one of these without checking it again. Kept for
// the process, the latest few thousand.
class SoundBodies {
public:
    static SoundBodies& instance()
    {
        static SoundBodies bodies;
        return bodies;
    }
    void add(const Fingerprint& f)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (std::find(m_kept.begin(), m_kept.end(), f) != m_kept.end())
            return;
        if (m_kept.size() >= kMost)
            m_kept.pop_front();
        m_kept.push_back(f);
    }
    bool has(const Fingerprint& f)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return std::find(m_kept.begin(), m_kept.end(), f) != m_kept.end();
    }

private:
    static constexpr size_t kMost = 4096;
    std::mutex m_mutex;
    std::deque<Fingerprint> m_kept;
};

// The body as a solid checked now; a valid one is noted in SoundBodies.
void checkNow(IndexedBody&& body, Vask::CGeoMeshTinSolid3d& solid, const Fingerprint& print)
{
    solid.set(std::move(body.points), std::move(body.triples), true);
    if (solid.isValid())
        SoundBodies::instance().add(print);
}

// The body as a checked solid: a body found valid before (SoundBodies) is
// taken with that verdict, any other is checked now.
void checkedSolid(IndexedBody&& body, Vask::CGeoMeshTinSolid3d& solid)
{
    const Fingerprint print = fingerprintOf(body);
    if (SoundBodies::instance().has(print) &&
        solid.setChecked(std::move(body.points), std::move(body.triples)))
        return;
    checkNow(std::move(body), solid, print);
}

// A mesh's merged corners and one index triple per face, as its topology
// holds them.
struct MergedMesh {
    std::vector<Vask::CGeoPoint3d> points;
    std::vector<std::array<int32_t, 3>> triples;
};

MergedMesh mergedOf(const Vask::CGeoMeshTrangular3d& mesh)
{
    MergedMesh merged;
    mesh.mergedFaces(merged.points, merged.triples);
    return merged;
}

// Fills the entity from the merged mesh, each point moved by the matrix.
void fillEntity(const MergedMesh& mesh, VySpTriMesh* entity, const QnGeMatrix& matrix)
{
    const bool move = !isIdentity(matrix);
    WqArray<QnGePoint> vertices;
    vertices.setPhysicalLength(static_cast<int>(mesh.points.size()));
    for (const Vask::CGeoPoint3d& p : mesh.points) {
        QnGePoint q(p.x, p.y, p.z);
        if (move)
            q.transformBy(matrix);
        vertices.append(q);
    }
    WqArray<int> indices;
    indices.setPhysicalLength(static_cast<int>(3 * mesh.triples.size()));
    for (const std::array<int32_t, 3>& t : mesh.triples)
        for (int32_t k : t)
            indices.append(k);
    entity->PointArray(vertices);
    entity->FaceIndexArray(indices);
}

// A body opened for read: the triangle mesh, or null (then closed).
class OpenBody {
public:
    explicit OpenBody(const DbObjectId& id)
    {
        if (id.isNull() || vydbOpenQnDbEntity(m_entity, id, WqDb::kForRead) != Ncad::eOk)
            m_entity = nullptr;
        m_mesh = m_entity ? VySpTriMesh::cast(m_entity) : nullptr;
    }
    ~OpenBody()
    {
        if (m_entity)
            m_entity->close();
    }
    OpenBody(const OpenBody&) = delete;
    OpenBody& operator=(const OpenBody&) = delete;
    VySpTriMesh* mesh() const { return m_mesh; }

private:
    QnDbEntity* m_entity = nullptr;
    VySpTriMesh* m_mesh = nullptr;
};

// A new piece of the source body from a mesh in world coordinates: it takes
// the source's placement (its points are brought back through it), colour
// and properties under a new GUID, on the layer. Null when the database
// refuses it.
DbObjectId makePiece(ModelSink& host, VySpTriMesh* source, const QnGeMatrix& placed,
                     const MergedMesh& world, const DbObjectId& layer)
{
    VyDbDatabase* db = WorkingDatabase();
    if (!db)
        return DbObjectId();
    auto* piece = new VySpTriMesh();
    fillEntity(world, piece, isIdentity(placed) ? placed : placed.inverse());
    if (!isIdentity(placed))
        piece->SetVyDbShapeEntityMartix(source->GetVyDbShapeEntityMartix());
    if (!isIdentity(source->GetVyDbHeftEntityMartix()))
        piece->SetVyDbHeftEntityMartix(source->GetVyDbHeftEntityMartix());
    piece->SetEntColor(VyDbCmColor(source->color()));
    piece->setLayer(layer, 1, false);
    DbObjectId id;
    if (db->addWqDbEntity(id, piece) != Ncad::eOk) {
        delete piece;
        return DbObjectId();
    }
    CString guid = host.newGuid();
    piece->PropertiesForm(source, guid);
    piece->close();
    host.registerGuid(id, guid);
    return id;
}

DbObjectId newResultLayer(ModelSink& host)
{
    return GetOrCreateLayer(WorkingDatabase(), CString(L"GeoCut,") + host.newGuid());
}

CString layerName(const DbObjectId& layer)
{
    CString name;
    QnDbObject* object = nullptr;
    if (layer.isNull() || vydbOpenQnDbObject(object, layer, WqDb::kForRead) != Ncad::eOk || !object)
        return name;
    if (auto* record = VyDbLayerTableRecord::cast(object))
        name = CString(record->name() ? record->name() : L"");
    object->close();
    return name;
}

std::string utf8(const CString& s) { return vyplat::wideToUtf8(s.GetString()); }

struct TreeItem {
    const wchar_t* name;
    DbObjectId layer;
};

// The root with its ID, Type 0 and name, and one Item per layer given.
std::wstring treeXml(ModelSink& host, const wchar_t* rootName, const std::vector<TreeItem>& items)
{
    pugi::xml_document doc;
    if (!doc.load_string(kStartText, pugi::parse_default | pugi::parse_declaration))
        return vyplat::utf8ToWide(kStartText);
    pugi::xml_node root = doc.child("root");
    const std::string rootId = utf8(host.newGuid());
    root.append_attribute("ID") = rootId.c_str();
    root.append_attribute("Type") = 0;
    root.append_attribute("Name") = utf8(CString(rootName)).c_str();
    for (const TreeItem& item : items) {
        pugi::xml_node node = root.append_child("Item");
        node.append_attribute("ID") = utf8(host.newGuid()).c_str();
        node.append_attribute("Type") = 1;
        node.append_attribute("Name") = utf8(CString(item.name)).c_str();
        node.append_attribute("LayerName") = utf8(layerName(item.layer)).c_str();
        node.append_attribute("ParentID") = rootId.c_str();
    }
    struct Sink : pugi::xml_writer {
        std::string text;
        void write(const void* data, size_t size) override
        {
            text.append(static_cast<const char*>(data), size);
        }
    } sink;
    doc.save(sink, "", pugi::format_raw | pugi::format_no_declaration);
    // The declaration node parsed from the start text is written as it was.
    return vyplat::utf8ToWide(sink.text);
}

// Runs `cut` on every triangle-mesh body, given as a kernel solid where it
// is drawn with its placement; a body for which `cut` makes no piece is
// noted as skipped.
template <class Cut>
void forEachBody(const std::vector<DbObjectId>& bodies, CutResult& result, Cut cut)
{
    for (const DbObjectId& id : bodies) {
        OpenBody body(id);
        if (!body.mesh())
            continue;
        const QnGeMatrix placed = placement(body.mesh());
        Vask::CGeoMeshTinSolid3d solid;
        IndexedBody indexed;
        if (indexedOf(body.mesh(), placed, indexed))
            checkedSolid(std::move(indexed), solid);
        else
            solid.set(facesOf(body.mesh(), placed), true);
        if (!solid.isValid() || !cut(body.mesh(), placed, solid)) {
            result.skipped.push_back(id);
            result.skippedNames.push_back(body.mesh()->GetEntName());
        }
    }
}

// Whether some corner of the faces lies within the plane rectangle's box
// (grown a little: the section's points are rounded onto the plane).
bool withinReach(const std::vector<Vask::CGeoTriangleFace>& faces, const Vask::CGeoExtents3d& box)
{
    const Vask::CGeoPoint3d lo = box.minPoint(), hi = box.maxPoint();
    const double grow = 1e-9 * std::max({1.0, std::fabs(lo.x), std::fabs(lo.y), std::fabs(lo.z),
                                         std::fabs(hi.x), std::fabs(hi.y), std::fabs(hi.z)});
    for (const Vask::CGeoTriangleFace& f : faces)
        for (const Vask::CGeoPoint3d& p : {f.A(), f.B(), f.C()})
            if (p.x >= lo.x - grow && p.x <= hi.x + grow && p.y >= lo.y - grow &&
                p.y <= hi.y + grow && p.z >= lo.z - grow && p.z <= hi.z + grow)
                return true;
    return false;
}

} // namespace

bool TriMeshToGeoMesh(VySpTriMesh* entity, Vask::CGeoMeshTrangular3d& mesh)
{
    return TriMeshToGeoMesh(entity, mesh, QnGeMatrix::kIdentity);
}

bool TriMeshToGeoMesh(VySpTriMesh* entity, Vask::CGeoMeshTrangular3d& mesh,
                      const QnGeMatrix& matrix)
{
    return entity && mesh.set(facesOf(entity, matrix), true);
}

QnGeMatrix BodyPlacement(const VySpTriMesh* body) { return placement(body); }

void GeoMeshToTriMesh(const Vask::CGeoMeshTrangular3d& mesh, VySpTriMesh* entity)
{
    if (entity)
        fillEntity(mergedOf(mesh), entity, QnGeMatrix::kIdentity);
}

void GeoMeshToTriMesh(const Vask::CGeoMeshTrangular3d& mesh, VySpTriMesh* entity,
                      const QnGeMatrix& matrix)
{
    if (entity)
        fillEntity(mergedOf(mesh), entity, matrix);
}

bool AreCutSolidsValid(const std::vector<DbObjectId>& bodies)
{
    for (const DbObjectId& id : bodies) {
        OpenBody body(id);
        if (!body.mesh())
            continue;
        Vask::CGeoMeshTinSolid3d solid;
        TriMeshToGeoMesh(body.mesh(), solid);
        if (!solid.isValid())
            return false;
    }
    return true;
}

namespace {

// Whether some edge of the merged mesh bounds one triangle only.
bool hasBorder(const Vask::CGeoMeshTrangular3d& mesh)
{
    const MergedMesh merged = mergedOf(mesh);
    std::vector<uint64_t> edges;
    edges.reserve(3 * merged.triples.size());
    for (const std::array<int32_t, 3>& t : merged.triples)
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = static_cast<uint32_t>(t[k]);
            const uint32_t b = static_cast<uint32_t>(t[(k + 1) % 3]);
            edges.push_back((static_cast<uint64_t>(std::min(a, b)) << 32) | std::max(a, b));
        }
    std::sort(edges.begin(), edges.end());
    for (size_t i = 0; i < edges.size();) {
        size_t j = i;
        while (j < edges.size() && edges[j] == edges[i])
            ++j;
        if (j - i == 1)
            return true;
        i = j;
    }
    return false;
}

} // namespace

namespace {

// Whether each body is a valid solid, checked on its own points. Two bodies
// are checked at a time: part of a body's check runs on one thread
// (building the adapter's mesh, its closure and facing), which the other
// body's check fills.
std::vector<unsigned char> checkedSideBySide(const std::vector<IndexedBody>& bodies)
{
    std::vector<unsigned char> sound(bodies.size(), 0);
    std::vector<std::exception_ptr> failed(bodies.size());
    std::atomic<size_t> next(0);
    auto work = [&] {
        for (size_t i = next++; i < bodies.size(); i = next++) {
            try {
                Vask::CGeoMeshTinSolid3d probe;
                sound[i] = probe.checkTriples(bodies[i].points, bodies[i].triples);
            } catch (...) {
                failed[i] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    try {
        if (bodies.size() > 1)
            helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // No thread to be had: the bodies are checked one after another.
    }
    work();
    for (std::thread& t : helpers)
        t.join();
    for (const std::exception_ptr& e : failed)
        if (e)
            std::rethrow_exception(e);
    return sound;
}

} // namespace

CutBodies SortCutBodies(const std::vector<DbObjectId>& ids,
                        const std::function<BodyKind(const CString& guid)>& said)
{
    // The bodies are read one after another and those on their own points
    // checked side by side; they are sorted in the order given.
    enum class Sort { kPassed, kSolid, kSurface, kBroken, kChecked };
    struct Entry {
        DbObjectId id;
        CString name;
        BodyKind kind = BodyKind::kNotSaid;
        Sort sort = Sort::kPassed;
        size_t body = 0; // of kChecked: its place in `bodies`
    };
    std::vector<Entry> entries;
    std::vector<IndexedBody> bodies;
    for (const DbObjectId& id : ids) {
        OpenBody body(id);
        if (!body.mesh())
            continue;
        VySpTriMesh* mesh = body.mesh();
        Entry& entry = entries.emplace_back();
        entry.id = id;
        entry.name = mesh->GetEntName();
        entry.kind = said ? said(mesh->GetEntGUID()) : BodyKind::kNotSaid;
        if (entry.kind == BodyKind::kSurface) {
            entry.sort = Sort::kSurface;
            continue;
        }
        // A mesh without triangles has nothing to cut or to tell.
        const int listed = mesh->FaceIndexArray().length();
        if (listed <= 0)
            continue;
        IndexedBody indexed;
        if (indexedOf(mesh, QnGeMatrix::kIdentity, indexed)) {
            entry.sort = Sort::kChecked;
            entry.body = bodies.size();
            bodies.push_back(std::move(indexed));
            continue;
        }
        std::vector<Vask::CGeoTriangleFace> faces = facesOf(mesh, QnGeMatrix::kIdentity);
        // A triangle naming a corner the mesh does not have leaves a hole
        // that is no border of the body.
        const bool damaged = static_cast<int>(faces.size()) != listed;
        Vask::CGeoMeshTinSolid3d solid;
        solid.set(std::move(faces), true);
        if (!damaged && solid.isValid())
            entry.sort = Sort::kSolid;
        else if (entry.kind == BodyKind::kNotSaid && !damaged && hasBorder(solid))
            entry.sort = Sort::kSurface;
        else
            entry.sort = Sort::kBroken;
    }
    const std::vector<unsigned char> sound = checkedSideBySide(bodies);
    CutBodies sorted;
    for (Entry& entry : entries) {
        if (entry.sort == Sort::kChecked) {
            IndexedBody& body = bodies[entry.body];
            if (sound[entry.body]) {
                SoundBodies::instance().add(fingerprintOf(body));
                entry.sort = Sort::kSolid;
            } else {
                // The faces of a body that is no valid solid are asked
                // whether they have a border.
                Vask::CGeoMeshTinSolid3d solid;
                solid.set(std::move(body.points), std::move(body.triples), false);
                entry.sort = entry.kind == BodyKind::kNotSaid && hasBorder(solid) ? Sort::kSurface
                                                                                  : Sort::kBroken;
            }
        }
        switch (entry.sort) {
        case Sort::kSolid:
            sorted.solids.push_back(entry.id);
            break;
        case Sort::kSurface:
            sorted.surfaces.push_back(entry.id);
            sorted.surfaceNames.push_back(entry.name);
            break;
        case Sort::kBroken:
            sorted.broken.push_back(entry.id);
            sorted.brokenNames.push_back(entry.name);
            break;
        default:
            break;
        }
    }
    return sorted;
}

CutResult CutModelsByPlane(ModelSink& host, const std::vector<DbObjectId>& bodies,
                           const Vask::CGeoPlane& plane)
{
    CutResult result;
    const DbObjectId layers[2] = {newResultLayer(host), newResultLayer(host)};
    bool sideHasPiece[2] = {false, false};
    // The body where it is drawn meets the plane where it stands.
    forEachBody(bodies, result,
                [&](VySpTriMesh* body, const QnGeMatrix& placed, Vask::CGeoMeshTinSolid3d& solid) {
                    Vask::MergedCutSide sides[2];
                    if (!solid.cutting(plane, sides[0], sides[1], true))
                        return false;
                    bool any = false;
                    for (int s = 0; s < 2; ++s) {
                        if (!sides[s].valid)
                            continue;
                        MergedMesh merged;
                        merged.points = std::move(sides[s].points);
                        merged.triples = std::move(sides[s].triples);
                        const DbObjectId piece = makePiece(host, body, placed, merged, layers[s]);
                        if (piece.isNull())
                            continue;
                        result.pieces.push_back(piece);
                        sideHasPiece[s] = any = true;
                    }
                    return any;
                });
    for (const DbObjectId& layer : layers)
        EraseLayerIfUnused(layer);
    if (!sideHasPiece[0] && !sideHasPiece[1]) {
        result.xml = vyplat::utf8ToWide(kStartText);
        return result;
    }
    std::vector<TreeItem> items;
    if (sideHasPiece[0])
        items.push_back({L"模型1", layers[0]});
    if (sideHasPiece[1])
        items.push_back({L"模型2", layers[1]});
    result.xml = treeXml(host, L"竖直剖切1", items);
    return result;
}

CutResult CutModelsByGrid(ModelSink& host, const std::vector<DbObjectId>& bodies, DbObjectId grid)
{
    CutResult result;
    const DbObjectId layer = newResultLayer(host);
    // The grid's planes where they stand: each part's own matrix, then the
    // grid's placement as a whole. A plane is given by the corners of its
    // first triangle, as stored, and reaches as far as its rectangle's box.
    std::vector<Vask::CGeoTriangle3d> planes;
    std::vector<Vask::CGeoExtents3d> reach;
    QnDbEntity* entity = nullptr;
    if (!grid.isNull() && vydbOpenQnDbEntity(entity, grid, WqDb::kForRead) == Ncad::eOk && entity) {
        if (VyMulSpTriMesh* multi = VyMulSpTriMesh::cast(entity)) {
            const QnGeMatrix whole = placement(multi);
            for (int i = 0; i < multi->GetSubNum(); ++i) {
                VySpTriMesh* sub = multi->GetSubMesh(i);
                if (!sub)
                    continue;
                const std::vector<Vask::CGeoTriangleFace> faces =
                    facesOf(sub, sub->GetVyDbShapeMartix() * whole);
                if (faces.empty())
                    continue;
                Vask::CGeoExtents3d box;
                for (const Vask::CGeoTriangleFace& f : faces)
                    for (const Vask::CGeoPoint3d& p : {f.A(), f.B(), f.C()})
                        box.addPoint(p);
                planes.emplace_back(faces.front().A(), faces.front().B(), faces.front().C());
                reach.push_back(box);
            }
        }
        entity->close();
    }
    if (!grid.isNull() && planes.empty()) {
        result.xml = vyplat::utf8ToWide(kStartText);
        return result;
    }
    forEachBody(bodies, result,
                [&](VySpTriMesh* body, const QnGeMatrix& placed, Vask::CGeoMeshTinSolid3d& solid) {
                    // Each plane's section of the body: one piece for each
                    // connected region, its holes left open.
                    std::vector<std::vector<std::vector<Vask::CGeoTriangleFace>>> regions;
                    if (!solid.sections(planes, regions))
                        return false;
                    bool any = false;
                    for (size_t i = 0; i < regions.size(); ++i)
                        for (std::vector<Vask::CGeoTriangleFace>& faces : regions[i]) {
                            if (faces.empty() || !withinReach(faces, reach[i]))
                                continue;
                            Vask::CGeoMeshTinSurface3d face;
                            if (!face.set(std::move(faces), false))
                                continue;
                            const DbObjectId piece =
                                makePiece(host, body, placed, mergedOf(face), layer);
                            if (piece.isNull())
                                continue;
                            result.pieces.push_back(piece);
                            any = true;
                        }
                    return any;
                });
    std::vector<TreeItem> items;
    if (!result.pieces.empty())
        items.push_back({L"模型1", layer});
    result.xml = treeXml(host, L"栅格剖切1", items);
    return result;
}

} // namespace geocut
