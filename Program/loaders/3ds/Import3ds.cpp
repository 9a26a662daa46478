/*
 * Turns the bytes of a 3DS file into entities in the model database and an item tree that mirrors
 * the file's nodes. Import3ds runs the whole path: Read3dsBytes checks the bytes and lets lib3ds
 * parse them through MemoryIo, lib3ds evaluates the node matrices, and a Loader walks the nodes
 * or, without nodes, the plain mesh list. Each usable mesh gets its corner normals from
 * CornerNormals, is placed, coloured and handed to the sink, and then gains its tree item. Reads
 * share a mutex and a count of levels left behind, because lib3ds keeps state for the whole
 * process.
 */
#include "Import3ds.h"

#include "ChunkCheck3ds.h"
#include "CornerNormals.h"

#include "../src/ReaderSupport.h"
#include "orvista/ItemTreeXml.h"
#include "orvista/Utilities.h"

#include <CGeoMatrix3d.h>
#include <VyDbEntity.h>
#include <vyplat/Locale.h>
#include <vyplat/Paths.h>
#include <vyplat/System.h>
#include <vyplat/Text.h>

#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace orvista {

namespace {

using Vask::CGeoMatrix3d;
using Vask::CGeoPoint3d;

const wchar_t* const kLayer = L"其他模型";
constexpr uint32_t kDefaultColour = 0xFFF8F8;

// A name field of the file: GBK text, terminated or filling the field.
std::wstring nameOf(const char* field, size_t size)
{
    return vyplat::ansiToWide(std::string(field, strnlen(field, size)));
}

// A colour of three floats in 0..1: each times 255, truncated, its low byte;
// red in the low byte.
uint32_t colourOf(const float* rgb)
{
    // A channel that is not finite or too large for the range test becomes 0 before the integer
    // conversion, which would otherwise be undefined. Example: (1.0, 0.5, 0.0) gives 255, 127 and
    // 0, so the result is 0x007FFF.
    uint32_t colour = 0;
    for (int i = 0; i < 3; ++i) {
        const double v = double(rgb[i]) * 255.0;
        const int64_t n = std::isfinite(v) && std::fabs(v) < 2147483648.0 ? int64_t(v) : 0;
        colour |= uint32_t(n & 0xFF) << (8 * i);
    }
    return colour;
}

// lib3ds keeps matrices in the row form the kernel's matrices use.
CGeoMatrix3d matrixOf(const Lib3dsMatrix m)
{
    CGeoMatrix3d out;
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
            out(r, c) = m[r][c];
    return out;
}

// Inverse of m, or the given substitute when m has none. Callers here pass the identity, so a
// matrix that cannot be inverted simply drops out of their product.
CGeoMatrix3d inverseOr(const CGeoMatrix3d& m, const CGeoMatrix3d& otherwise)
{
    CGeoMatrix3d inverse;
    return m.inverse(inverse) ? inverse : otherwise;
}

// Imports one parsed file. It owns neither the file, the result nor the tree, so these must
// outlive it. Call run() once: the totals and the set of visited nodes carry over from one call to
// the next. The public counters have their final values only after run() returns.
class Loader {
public:
    Loader(LoadHost host, Lib3dsFile* file, LoadResult& result, ItemTreeBuilder& tree,
           const DbObjectId& layer)
        : m_host(host),
          m_file(file),
          m_result(result),
          m_tree(tree),
          m_layer(layer)
    {
        for (Lib3dsMaterial* m = file->materials; m; m = m->next)
            m_materials.push_back(m);
    }

    void run()
    {
        // The nodes are counted in a pass of their own so that progress has its total before the
        // first import. With nodes present, a mesh that no node names is not imported.
        if (m_file->nodes) {
            for (Lib3dsNode* n = m_file->nodes; n; n = n->next)
                countNodes(n);
            m_host.context.progress(0, m_total, CString(L""));
            for (Lib3dsNode* n = m_file->nodes; n; n = n->next)
                importNode(n);
        } else {
            for (Lib3dsMesh* m = m_file->meshes; m; m = m->next)
                ++m_total;
            m_host.context.progress(0, m_total, CString(L""));
            for (Lib3dsMesh* m = m_file->meshes; m; m = m->next) {
                step();
                // Without nodes nothing places the mesh, so the identity keeps its points at the
                // coordinates stored in the file. Parent 0 is the same parent that top nodes get.
                importMesh(m, CGeoMatrix3d(), 0);
            }
        }
    }

    // Counted per placement, not per mesh: a faceless mesh named by two nodes adds two.
    int64_t skippedMeshes = 0;
    int64_t refusedMeshes = 0;
    // Set when the sink makes no entity. The import goes on with the next mesh, and the flag
    // matters only if no entity at all was added.
    bool missingClass = false;

private:
    void countNodes(Lib3dsNode* top)
    {
        std::vector<Lib3dsNode*> stack{top};
        while (!stack.empty()) {
            Lib3dsNode* n = stack.back();
            stack.pop_back();
            // A node reached a second time is neither counted nor expanded, so child links that
            // form a loop still end.
            if (!m_seen.insert(n).second)
                continue;
            ++m_total;
            for (Lib3dsNode* c = n->childs; c; c = c->next)
                stack.push_back(c);
        }
        // importNode uses the same set to decide which children to enter. Entries left here would
        // make it skip every child.
        m_seen.clear();
    }

    void step()
    {
        // The percentage counts the steps before this one, while the count passed on includes it.
        // Example: with 4 in total, the third call shows 201 / 4 = 50 and reports 3 of 4. The
        // product is taken in 64 bits so that a large count cannot overflow.
        const int percent = m_total > 0 ? int((int64_t(m_done) * 100 + 1) / m_total) : 0;
        ++m_done;
        m_host.context.progress(m_done, m_total,
                                CString(vyplat::c_wformat(L"读取3ds文件（%d%%）", percent)));
    }

    // The item name of a node with children.
    static std::wstring displayName(const Lib3dsNode* node)
    {
        // Only object nodes have instance data, so the node type is tested before that field is
        // read. The instance name wins over the node name, and a "$$$DUMMY" node shows its
        // instance name even when that is empty.
        const bool instance = node->type == LIB3DS_OBJECT_NODE;
        const std::wstring instanceName =
            instance ? nameOf(node->data.object.instance, sizeof node->data.object.instance)
                     : std::wstring();
        if (std::strncmp(node->name, "$$$DUMMY", sizeof node->name) == 0)
            return instanceName;
        return !instanceName.empty() ? instanceName : nameOf(node->name, sizeof node->name);
    }

    // The hierarchy below a top node, depth first: a node's step, its item,
    // its children, then its own mesh beside its item. Nodes deep enough to
    // exhaust a call stack are walked with a stack of their own.
    void importNode(Lib3dsNode* top)
    {
        struct Frame {
            Lib3dsNode* node;
            CGeoMatrix3d world;
            // `parent` is the item that holds this node and receives its mesh entity. `own` is the
            // item its children go under, and equals `parent` for a node without children, which
            // gets no group item.
            ItemTreeBuilder::Element parent, own;
            Lib3dsNode* next; // the child to go into next
        };
        std::vector<Frame> stack;
        const auto enter = [&](Lib3dsNode* node, const CGeoMatrix3d& parentWorld,
                               const Lib3dsNode* parentNode, ItemTreeBuilder::Element parent) {
            step();
            // node.matrix × inverse(parent's matrix) is the node's own
            // transform; lib3ds gives every node its full evaluated matrix.
            const CGeoMatrix3d own = matrixOf(node->matrix);
            // Points are rows, so the left factor applies first. As long as the parent matrices
            // can be inverted, the product telescopes: a child C of a top node P gets C ×
            // inverse(P) × P = C.
            const CGeoMatrix3d world =
                parentNode
                    ? own * inverseOr(matrixOf(parentNode->matrix), CGeoMatrix3d()) * parentWorld
                    : own * parentWorld;
            Frame f{node, world, parent, parent, node->childs};
            if (node->childs)
                f.own = m_tree.addNode(parent, m_host.sink.newGuid().GetString(), displayName(node),
                                       kLayer);
            stack.push_back(f);
        };
        // The top node is marked before its children are looked at, so a child link leading back
        // to it is not followed.
        m_seen.insert(top);
        enter(top, CGeoMatrix3d(), nullptr, 0);
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (Lib3dsNode* child = f.next) {
                // Move on to the next sibling before entering the child: enter() may reallocate
                // the stack, after which f no longer refers to a valid frame.
                f.next = child->next;
                if (m_seen.insert(child).second) {
                    const Frame parent = f; // enter() may move the stack
                    enter(child, parent.world, parent.node, parent.own);
                }
                continue;
            }
            // No child is left. The frame is copied because pop_back() destroys the one f refers
            // to, and the mesh is imported after the whole subtree.
            const Frame done = f;
            stack.pop_back();
            importNodeMesh(done.node, done.world, done.parent);
        }
    }

    // Finds the mesh by the node's name, so several nodes naming one mesh each produce an entity.
    // Nodes of other types, and object nodes without a matching mesh, end here without being
    // counted as skipped; their step and group item have already been handled.
    void importNodeMesh(Lib3dsNode* node, const CGeoMatrix3d& world,
                        ItemTreeBuilder::Element parent)
    {
        if (node->type != LIB3DS_OBJECT_NODE)
            return;
        Lib3dsMesh* mesh = lib3ds_file_mesh_by_name(m_file, node->name);
        if (!mesh)
            return;
        // The mesh's points are stored already placed by the mesh matrix. Its inverse takes them
        // back to local coordinates, the pivot is then moved to the origin, and the node's world
        // matrix comes last. Example: with pivot (10, 0, 0), the local point (10, 0, 0) lands on
        // the node's origin.
        CGeoMatrix3d m = inverseOr(matrixOf(mesh->matrix), CGeoMatrix3d());
        const float* pivot = node->data.object.pivot;
        if (pivot[0] != 0.0f || pivot[1] != 0.0f || pivot[2] != 0.0f) {
            CGeoMatrix3d shift;
            shift.setTranslation(Vask::CGeoVector3d(-pivot[0], -pivot[1], -pivot[2]));
            m = m * shift;
        }
        importMesh(mesh, m * world, parent);
    }

    void importMesh(Lib3dsMesh* mesh, const CGeoMatrix3d& m, ItemTreeBuilder::Element parent)
    {
        // Also catches the meshes Check3dsChunks found damaged, whose face count it set to 0. Past
        // this test face 0 exists, which the colour lookup below relies on.
        if (mesh->faces == 0 || !mesh->faceL || !mesh->pointL) {
            ++skippedMeshes;
            return;
        }
        // Every vertex number is checked before any point is read, so one bad face leaves out the
        // whole mesh and the loops below can index pointL directly.
        for (Lib3dsDword i = 0; i < mesh->faces; ++i)
            for (Lib3dsWord v : mesh->faceL[i].points)
                if (v >= mesh->points) {
                    ++skippedMeshes;
                    return;
                }
        const std::wstring name = nameOf(mesh->name, sizeof mesh->name);

        // Normals per face corner, smoothing groups honoured, turned with the
        // mesh (by the inverse transpose of the placement's linear part).
        std::vector<float> corners;
        CornerNormals(*mesh, corners);
        // The translation is cleared because normals are directions and must not move with the
        // mesh. If the linear part has no inverse, the normals stay unturned.
        CGeoMatrix3d linear = m;
        linear.setTranslation(Vask::CGeoVector3d(0, 0, 0));
        const CGeoMatrix3d turn = inverseOr(linear, CGeoMatrix3d()).transpose();

        LoadMeshData data;
        data.points.reserve(size_t(mesh->faces) * 3);
        data.normals.reserve(size_t(mesh->faces) * 3);
        data.triangles.reserve(mesh->faces);
        // Each face gets three points of its own, since two faces meeting at a vertex may have
        // different normals there. Example: face 2 uses points 6, 7 and 8, and the normal of its
        // corner 1 starts at float (2 * 3 + 1) * 3 = 21.
        for (Lib3dsDword i = 0; i < mesh->faces; ++i) {
            for (int k = 0; k < 3; ++k) {
                const float* p = mesh->pointL[mesh->faceL[i].points[k]].pos;
                const CGeoPoint3d q = CGeoPoint3d(p[0], p[1], p[2]) * m;
                data.points.push_back({q.x, q.y, q.z});
                const float* n = &corners[(size_t(i) * 3 + size_t(k)) * 3];
                const CGeoPoint3d t = CGeoPoint3d(n[0], n[1], n[2]) * turn;
                const double len = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
                // Scaling in the placement changes the length, so it is made 1 again. A zero
                // normal, as CornerNormals gives when the sum cancels out, or one that is not
                // finite becomes (0, 0, 1).
                data.normals.push_back(
                    len > 0 && std::isfinite(len)
                        ? std::array<double, 3>{{t.x / len, t.y / len, t.z / len}}
                        : std::array<double, 3>{{0.0, 0.0, 1.0}});
            }
            const auto first = static_cast<int32_t>(3 * i);
            data.triangles.push_back({{first, first + 1, first + 2}});
        }

        uint32_t colour = kDefaultColour;
        // The first face decides the colour of the whole entity. The default stays when that face
        // names no material or one missing from the list.
        const int material = materialIndex(mesh->faceL[0].material);
        if (material >= 0)
            materialColour(unsigned(material), colour);

        VyDbEntity* entity = m_host.sink.make(data);
        if (!entity) {
            missingClass = true;
            return;
        }
        entity->SetEntColor(static_cast<unsigned long>(colour));
        std::wstring guid;
        if (m_host.sink.add(entity, m_layer, name, name, guid, m_result.ids).isNull()) {
            ++refusedMeshes;
            return;
        }
        m_tree.addEntity(parent, guid, name, kLayer);
    }

    // A face's material is named; its number is its place in the list.
    int materialIndex(const char* name) const
    {
        // The length is bounded because a name may fill its field without a terminator. An empty
        // name means no material, and -1 also reports a name not found; among equal names the
        // first in the list wins.
        const size_t length = strnlen(name, 64);
        if (length == 0)
            return -1;
        for (size_t i = 0; i < m_materials.size(); ++i)
            if (std::strncmp(m_materials[i]->name, name, 64) == 0)
                return int(i);
        return -1;
    }

    // The first of the diffuse, specular and ambient colours that is not
    // black; false for a number beyond the list.
    bool materialColour(unsigned index, uint32_t& colour) const
    {
        if (index >= m_materials.size())
            return false;
        const Lib3dsMaterial* m = m_materials[index];
        if (!m) {
            colour = colourOf(m_file->ambient);
            if (colour == 0)
                colour = kDefaultColour;
            return true;
        }
        colour = 0;
        // Black is judged after conversion to bytes: a diffuse colour of 0.003 in every channel
        // becomes 0, so the specular colour is tried next.
        for (const float* rgb : {m->diffuse, m->specular, m->ambient})
            if ((colour = colourOf(rgb)) != 0)
                break;
        return true;
    }

    LoadHost m_host;
    Lib3dsFile* m_file;
    LoadResult& m_result;
    ItemTreeBuilder& m_tree;
    DbObjectId m_layer;
    std::vector<Lib3dsMaterial*> m_materials;
    // Nodes already reached, used first by countNodes and then by importNode.
    std::set<const Lib3dsNode*> m_seen;
    int m_total = 0;
    int m_done = 0;
};

struct IoCloser {
    void operator()(Lib3dsIo* io) const { lib3ds_io_free(io); }
};

// The file's bytes as lib3ds reads them. A read beyond the end gives zeros
// and marks the file as read past its end (lib3ds would give up on it
// mid-way, leaving its state behind); a seek beyond the end is an error.
struct MemoryIo {
    std::string bytes;
    // May lie beyond the end of bytes, since reads past the end still advance it.
    long at = 0;
    // Set by a refused seek and not cleared again. This is what lib3ds sees as an error; pastEnd
    // is kept from it so that it finishes the read.
    bool failed = false;
    bool pastEnd = false;

    static Lib3dsBool error(void* self) { return static_cast<MemoryIo*>(self)->failed; }
    static long seek(void* self, long offset, Lib3dsIoSeek origin)
    {
        auto* m = static_cast<MemoryIo*>(self);
        const long size = long(m->bytes.size());
        const long base = origin == LIB3DS_SEEK_SET ? 0 : origin == LIB3DS_SEEK_CUR ? m->at : size;
        // The limits are compared by subtraction, so base + offset cannot overflow. A position
        // already reached past the end may be sought again: with 100 bytes and the position at
        // 120, seeking to 120 works and 121 fails.
        if (offset < -base || offset > std::max(size, m->at) - base) {
            m->failed = true;
            return -1;
        }
        m->at = base + offset;
        return 0;
    }
    static long tell(void* self) { return static_cast<MemoryIo*>(self)->at; }
    static size_t read(void* self, void* buffer, size_t size)
    {
        auto* m = static_cast<MemoryIo*>(self);
        const size_t at = size_t(m->at);
        // Example: 100 bytes, position 96, 8 wanted: 4 bytes are copied, 4 are zeroed, the
        // position becomes 104, pastEnd is set and 8 is returned as if the read were whole.
        const size_t n = at < m->bytes.size() ? std::min(size, m->bytes.size() - at) : 0;
        std::memcpy(buffer, m->bytes.data() + std::min(at, m->bytes.size()), n);
        std::memset(static_cast<char*>(buffer) + n, 0, size - n);
        m->at += long(size);
        m->pastEnd = m->pastEnd || n < size;
        return size;
    }
    static size_t write(void*, const void*, size_t) { return 0; }
};

// What lib3ds 1.3 keeps of the chunks it is inside (see Read3dsBytes): room
// for 63 levels of two characters, and the levels that reads that gave up
// may have left.
constexpr size_t kLevelRoom = 63;
// Guards g_levelsLeftBehind and lib3ds's own process-wide text.
std::mutex g_readMutex;
// Grows with each read lib3ds gives up on and is not lowered while the process runs.
size_t g_levelsLeftBehind = 0;

} // namespace

void Lib3dsFileFree::operator()(Lib3dsFile* file) const { lib3ds_file_free(file); }

Lib3dsFilePtr Read3dsBytes(std::string bytes, std::wstring& error)
{
    // lib3ds keeps its offsets in a long and its chunk ends in 32 bits.
    if (bytes.size() >= size_t(std::min<uint64_t>(LONG_MAX, UINT32_MAX))) {
        error = L"文件太大，不是可读的 3DS 文件。";
        return nullptr;
    }
    int64_t damaged = 0;
    size_t nesting = 0;
    std::wstring reason;
    if (!Check3dsChunks(bytes, reason, damaged, &nesting)) {
        error = L"文件不是可读的 3DS 文件：" + reason + L"。";
        return nullptr;
    }
    // lib3ds may also be inside a chunk it does not know (one deeper), and
    // inside one chunk twice.
    const size_t levels = 2 * (nesting + 1);
    // Held until the function returns, so testing the room, reading and recording a failure form
    // one step for other threads.
    std::lock_guard<std::mutex> lock(g_readMutex);
    // Example: a nesting of 5 needs 2 * (5 + 1) = 12 levels. Five such reads may fail, the last
    // starting at 48 + 12 = 60; a sixth would need 72 and is refused before lib3ds is called.
    if (g_levelsLeftBehind + levels > kLevelRoom) {
        error = L"此前读取失败的 3DS 文件已用尽 3DS 读取库的余量，请重新启动程序后再读取此文件。";
        return nullptr;
    }
    // lib3ds gets a pointer to this object, so it is declared before `io` and destroyed after it.
    MemoryIo memory;
    memory.bytes = std::move(bytes);
    Lib3dsFilePtr file(lib3ds_file_new());
    std::unique_ptr<Lib3dsIo, IoCloser> io(lib3ds_io_new(
        &memory, MemoryIo::error, MemoryIo::seek, MemoryIo::tell, MemoryIo::read, MemoryIo::write));
    if (!file || !io) {
        error = L"文件不是可读的 3DS 文件。";
        return nullptr;
    }
    if (!lib3ds_file_read(file.get(), io.get())) {
        // How deep lib3ds was when it gave up is not known here, so the full estimate is charged.
        g_levelsLeftBehind += levels;
        error = L"文件不是可读的 3DS 文件。";
        return nullptr;
    }
    // lib3ds finished this read normally and left no levels behind, so nothing is charged; the
    // parsed file is freed on return.
    if (memory.pastEnd) {
        error = L"文件不是可读的 3DS 文件：数据超出了文件末尾。";
        return nullptr;
    }
    return file;
}

void CornerNormals(const Lib3dsMesh& mesh, std::vector<float>& normals)
{
    const size_t faces = mesh.faces, points = mesh.points;
    normals.assign(faces * 9, 0.0f);
    // The faces around every vertex, in one list.
    std::vector<uint32_t> start(points + 1, 0), around(faces * 3);
    // Counts go one place further on, so that the running sum turns start[v] into vertex v's first
    // slot and start[v + 1] into its end. Example: faces (0,1,2) and (0,2,3) give counts 0,2,1,2,1
    // and then 0,2,3,5,6, so vertex 2 owns slots 3 and 4.
    for (size_t f = 0; f < faces; ++f)
        for (Lib3dsWord v : mesh.faceL[f].points)
            if (v < points)
                ++start[size_t(v) + 1];
    for (size_t v = 0; v < points; ++v)
        start[v + 1] += start[v];
    // A separate write position per vertex, because start must keep the list bounds for the loop
    // below.
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (size_t f = 0; f < faces; ++f)
        for (Lib3dsWord v : mesh.faceL[f].points)
            if (v < points)
                around[next[v]++] = uint32_t(f);
    // Bounds the array on the stack. Once it is full, a new direction is still added to the sum
    // but later faces are not compared with it.
    constexpr int kKept = 32; // directions remembered per corner
    for (size_t f = 0; f < faces; ++f) {
        const Lib3dsFace& face = mesh.faceL[f];
        for (int j = 0; j < 3; ++j) {
            float n[3] = {face.normal[0], face.normal[1], face.normal[2]};
            const Lib3dsWord v = face.points[j];
            if (face.smoothing && v < points) {
                const float* seen[kKept];
                int kept = 0;
                n[0] = n[1] = n[2] = 0.0f;
                for (uint32_t i = start[v]; i < start[size_t(v) + 1]; ++i) {
                    const Lib3dsFace& q = mesh.faceL[around[i]];
                    // Groups are bits: masks 1 and 3 share a group, 1 and 2 do not. The face is in
                    // its own vertex's list, so its own normal takes part too.
                    if (!(face.smoothing & q.smoothing))
                        continue;
                    bool found = false;
                    for (int l = 0; l < kept && !found; ++l) {
                        const float dot = seen[l][0] * q.normal[0] + seen[l][1] * q.normal[1] +
                                          seen[l][2] * q.normal[2];
                        // For unit normals a dot product near 1 means the same direction. At a
                        // cube corner where one side has two triangles, the sum is therefore (1,
                        // 1, 1) and not (2, 1, 1), and the way a side is split does not tilt the
                        // normal.
                        found = std::fabs(dot - 1.0f) < 1e-5f;
                    }
                    if (found)
                        continue;
                    if (kept < kKept)
                        seen[kept++] = q.normal;
                    for (int k = 0; k < 3; ++k)
                        n[k] += q.normal[k];
                }
            }
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            float* out = &normals[(f * 3 + size_t(j)) * 3];
            for (int k = 0; k < 3; ++k)
                out[k] = length > 0.0f ? n[k] / length : 0.0f;
        }
    }
}

bool Import3ds(LoadHost host, const std::wstring& path, LoadResult& result)
{
    const vyplat::PathKind kind = vyplat::pathKind(path);
    if (kind != vyplat::PathKind::File) {
        result.error =
            kind == vyplat::PathKind::None ? L"文件不存在。" : L"这不是一个普通文件，无法读取。";
        return false;
    }
    // The whole file, read at once: lib3ds then reads its many small fields
    // from memory.
    std::string bytes;
    if (!vyplat::readFileBytes(path, bytes)) {
        result.error = L"无法读取文件。";
        return false;
    }
    const Lib3dsFilePtr file = Read3dsBytes(std::move(bytes), result.error);
    if (!file)
        return false;
    if (!host.sink.database()) {
        result.error = L"没有可用的模型数据库。";
        return false;
    }
    // Fills in the node matrices for frame 0. It must come before run(), which takes every node's
    // placement from them.
    lib3ds_file_eval(file.get(), 0.0f);
    const DbObjectId layer = host.sink.layer(CString(kLayer));
    // The group is named by the file's own name; a file without one by the
    // file's title.
    std::wstring name = nameOf(file->name, sizeof file->name);
    if (name.empty())
        name = GetFileTitle(path);
    ItemTreeBuilder tree(host.sink.newGuid().GetString(), name, kLayer);
    Loader loader(host, file.get(), result, tree, layer);
    loader.run();
    LogLeftOut(host, L"3DS 文件", loader.skippedMeshes,
               L"个网格没有三角面或有三角面的顶点序号超出顶点个数，已略去");
    LogLeftOut(host, L"3DS 文件", loader.refusedMeshes, L"个网格未能写入模型数据库");
    // One added entity is enough for success; meshes left out then appear only in the log. With
    // none, the error names a missing class first, then refusal by the database, then a file with
    // nothing to import.
    if (result.ids.empty()) {
        result.error = loader.missingClass ? L"无法创建三角网实体（缺少形体模块）。"
                       : loader.refusedMeshes ? L"无法把实体写入模型数据库。"
                                              : L"文件中没有可导入的网格。";
        return false;
    }
    // Taken after run(), when all items are in the tree.
    result.xml = tree.text();
    return true;
}

} // namespace orvista
