#include "ChunkCheck3ds.h"

#include <vyplat/Locale.h>

#include <lib3ds/chunk.h>
#include <lib3ds/tcb.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace orvista {

namespace {

constexpr size_t kHeader = 6;          // chunk id (16 bits) and length (32 bits)
constexpr size_t kNameField = 64;      // lib3ds's longest name, terminator included
constexpr size_t kFileNameField = 13;  // the animation's file name
constexpr size_t kMorphNameField = 11; // the object a morph key names
constexpr size_t kTrackHeader = 14;    // flags, two unused words, key count
constexpr size_t kSmallestKey = 6;     // frame and spline flags
constexpr uint16_t kNoParent = 0xFFFF;
constexpr size_t kDeepestNode = 1000; // nodes above a node, itself included
// lib3ds keeps objects and nodes in lists sorted by name, each one found by
// walking the list, so its time grows with the square of their number.
constexpr size_t kMostObjects = 20000;
constexpr size_t kMostNodes = 10000;

// What a chunk holds, as far as lib3ds reads it as a list of chunks.
enum class List {
    Leaf,      // no list
    Plain,     // a list of chunks lib3ds reads without looking inside
    Top,       // the outer chunk of a 3DS, material library or project file
    Data,      // the model's data
    Object,    // a named object
    Mesh,      // a triangle mesh
    Faces,     // a mesh's face list
    Light,     // a light
    Material,  // a material
    Map,       // a material's texture map
    Spotlight, // a light's spotlight
    Keyframes, // the animation
    Node,      // an animation node
};

uint16_t word(const std::string& b, size_t at)
{
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

uint32_t dword(const std::string& b, size_t at)
{
    return uint32_t(word(b, at)) | uint32_t(word(b, at + 2)) << 16;
}

bool isTextureMap(uint16_t id)
{
    switch (id) {
    case LIB3DS_MAT_TEXMAP:
    case LIB3DS_MAT_TEXMASK:
    case LIB3DS_MAT_TEX2MAP:
    case LIB3DS_MAT_TEX2MASK:
    case LIB3DS_MAT_OPACMAP:
    case LIB3DS_MAT_OPACMASK:
    case LIB3DS_MAT_BUMPMAP:
    case LIB3DS_MAT_BUMPMASK:
    case LIB3DS_MAT_SPECMAP:
    case LIB3DS_MAT_SPECMASK:
    case LIB3DS_MAT_SHINMAP:
    case LIB3DS_MAT_SHINMASK:
    case LIB3DS_MAT_SELFIMAP:
    case LIB3DS_MAT_SELFIMASK:
    case LIB3DS_MAT_REFLMAP:
    case LIB3DS_MAT_REFLMASK:
        return true;
    default:
        return false;
    }
}

// How lib3ds reads a chunk `id` met in a list of kind `parent`, and the bytes
// of data before the chunk's own list (a name's bytes are found later).
List kindOf(List parent, uint16_t id, size_t& prefix)
{
    prefix = 0;
    switch (parent) {
    case List::Top:
        return id == LIB3DS_MDATA ? List::Data : id == LIB3DS_KFDATA ? List::Keyframes : List::Leaf;
    case List::Data:
        switch (id) {
        case LIB3DS_NAMED_OBJECT:
            return List::Object;
        case LIB3DS_MAT_ENTRY:
            return List::Material;
        case LIB3DS_VIEWPORT_LAYOUT:
            prefix = 14;
            return List::Plain;
        case LIB3DS_V_GRADIENT:
            prefix = 4;
            return List::Plain;
        case LIB3DS_FOG:
        case LIB3DS_LAYER_FOG:
        case LIB3DS_DISTANCE_CUE:
            prefix = 16;
            return List::Plain;
        case LIB3DS_DEFAULT_VIEW:
        case LIB3DS_AMBIENT_LIGHT:
        case LIB3DS_SOLID_BGND:
            return List::Plain;
        default:
            return List::Leaf;
        }
    case List::Object:
        switch (id) {
        case LIB3DS_N_TRI_OBJECT:
            return List::Mesh;
        case LIB3DS_N_DIRECT_LIGHT:
            prefix = 12;
            return List::Light;
        case LIB3DS_N_CAMERA:
            prefix = 32;
            return List::Plain;
        default:
            return List::Leaf;
        }
    case List::Light:
        prefix = id == LIB3DS_DL_SPOTLIGHT ? 20 : 0;
        return id == LIB3DS_DL_SPOTLIGHT ? List::Spotlight : List::Leaf;
    case List::Material:
        switch (id) {
        case LIB3DS_MAT_AMBIENT:
        case LIB3DS_MAT_DIFFUSE:
        case LIB3DS_MAT_SPECULAR:
        case LIB3DS_MAT_SHININESS:
        case LIB3DS_MAT_SHIN2PCT:
        case LIB3DS_MAT_TRANSPARENCY:
        case LIB3DS_MAT_XPFALL:
        case LIB3DS_MAT_REFBLUR:
        case LIB3DS_MAT_SELF_ILPCT:
            return List::Plain;
        default:
            return isTextureMap(id) ? List::Map : List::Leaf;
        }
    case List::Keyframes:
        switch (id) {
        case LIB3DS_VIEWPORT_LAYOUT:
            prefix = 14;
            return List::Plain;
        case LIB3DS_DEFAULT_VIEW:
            return List::Plain;
        case LIB3DS_AMBIENT_NODE_TAG:
        case LIB3DS_OBJECT_NODE_TAG:
        case LIB3DS_CAMERA_NODE_TAG:
        case LIB3DS_TARGET_NODE_TAG:
        case LIB3DS_LIGHT_NODE_TAG:
        case LIB3DS_L_TARGET_NODE_TAG:
        case LIB3DS_SPOTLIGHT_NODE_TAG:
            return List::Node;
        default:
            return List::Leaf;
        }
    default:
        return List::Leaf;
    }
}

bool isTrack(uint16_t id) { return id >= LIB3DS_POS_TRACK_TAG && id <= LIB3DS_HIDE_TRACK_TAG; }

class Checker {
public:
    explicit Checker(std::string& bytes) : m_b(bytes) {}

    bool run()
    {
        if (m_b.size() < kHeader)
            return fail(L"文件短于一个块头", 0);
        const uint16_t id = word(m_b, 0);
        const uint32_t size = dword(m_b, 2);
        if (size < kHeader || size > m_b.size())
            return fail(L"最外层的块长度超出了文件", 0);
        if (id == LIB3DS_MDATA)
            return list(List::Data, kHeader, size);
        if (id != LIB3DS_M3DMAGIC && id != LIB3DS_MLIBMAGIC && id != LIB3DS_CMAGIC)
            return fail(L"文件不以 3DS 文件的块开始", 0);
        return list(List::Top, kHeader, size);
    }

    std::wstring error;
    int64_t damagedMeshes = 0;
    size_t deepest = 1; // the outer chunk

private:
    // A face list of the mesh being read: where its count is, and whether
    // its faces and material groups name only what exists.
    struct FaceList {
        size_t countAt;
        uint16_t highestPoint;
        bool badGroup;
    };

    bool fail(const wchar_t* what, size_t at)
    {
        error = vyplat::c_wformat(L"%ls（第 %zu 字节）", what, at);
        return false;
    }

    // The bytes of a name at `at` within [at, end), terminator included; 0
    // when it does not end within them or is longer than lib3ds reads into
    // its field (lib3ds then gives up on the whole file).
    size_t nameLength(size_t at, size_t end, size_t field = kNameField) const
    {
        if (at >= end)
            return 0;
        const size_t most = std::min(end - at, field);
        const void* zero = std::memchr(m_b.data() + at, 0, most);
        return zero ? size_t(static_cast<const char*>(zero) - (m_b.data() + at)) + 1 : 0;
    }

    // The chunks of a list in [at, end), as lib3ds walks them: a chunk of
    // id 0 ends the list.
    bool list(List kind, size_t at, size_t end)
    {
        struct Deeper {
            size_t& depth;
            explicit Deeper(size_t& d) : depth(++d) {}
            ~Deeper() { --depth; }
        } deeper(m_depth);
        deepest = std::max(deepest, m_depth + 1);
        // A node is numbered by its place unless it says its number, and
        // its parent is 0 until its header says otherwise.
        uint16_t nodeId = kNoParent, nodeParent = 0;
        if (kind == List::Node)
            nodeId = m_nodeNumber++;
        while (at < end) {
            if (end - at < kHeader)
                return fail(L"块头超出了它所在的块", at);
            const uint16_t id = word(m_b, at);
            const uint32_t size = dword(m_b, at + 2);
            if (id == 0)
                break;
            if (size < kHeader)
                return fail(L"块的长度短于块头", at);
            if (size > end - at)
                return fail(L"块的长度超出了它所在的块", at);
            if (!chunk(kind, id, at, at + size, nodeId, nodeParent))
                return false;
            at += size;
        }
        if (kind == List::Node) {
            if (nodeId != kNoParent && nodeId == nodeParent)
                return fail(L"动画节点以自身为父节点", end);
            m_nodes.push_back({nodeId, nodeParent});
            if (++m_allNodes > kMostNodes)
                return fail(L"动画节点太多（多于 10000 个）", end);
        }
        return true;
    }

    // One chunk [begin, end) of a list of kind `parent`.
    bool chunk(List parent, uint16_t id, size_t begin, size_t end, uint16_t& nodeId,
               uint16_t& nodeParent)
    {
        const size_t data = begin + kHeader, bytes = end - data;
        if (parent == List::Mesh)
            return meshChunk(id, data, end);
        if (parent == List::Faces)
            return faceChunk(id, data, end);
        if (parent == List::Node) {
            if (id == LIB3DS_NODE_ID) {
                if (bytes < 2)
                    return fail(L"动画节点的编号超出了块", begin);
                nodeId = word(m_b, data);
            }
            if (id == LIB3DS_NODE_HDR) {
                const size_t name = nameLength(data, end);
                if (name == 0 || bytes - name < 6)
                    return fail(L"动画节点的名称或父节点超出了块", begin);
                nodeParent = word(m_b, data + name + 4);
            }
            if (id == LIB3DS_INSTANCE_NAME && nameLength(data, end) == 0)
                return fail(L"动画节点的实例名称超出了块", begin);
            if (isTrack(id)) {
                if (bytes < kTrackHeader)
                    return fail(L"动画轨迹短于轨迹头", begin);
                const auto keys = int32_t(dword(m_b, data + 10));
                if (keys > 0 && uint64_t(keys) > (bytes - kTrackHeader) / kSmallestKey)
                    return fail(L"动画轨迹的关键帧个数超出了块的长度", begin);
                if (id == LIB3DS_MORPH_TRACK_TAG && !morphKeys(data, end))
                    return fail(L"变形轨迹的关键帧或其名称超出了块", begin);
            }
            return true;
        }
        if (!leafNames(parent, id, begin, end))
            return false;
        size_t prefix = 0;
        const List kind = kindOf(parent, id, prefix);
        if (kind == List::Leaf)
            return true;
        if (kind == List::Object) {
            if (++m_objects > kMostObjects)
                return fail(L"对象太多（多于 20000 个）", begin);
            prefix = nameLength(data, end);
            if (prefix == 0)
                return fail(L"对象的名称超出了块", begin);
        }
        if (prefix > bytes)
            return fail(L"块的数据超出了块的长度", begin);
        if (kind == List::Keyframes)
            return keyframes(data, end);
        return kind == List::Mesh ? mesh(data, end) : list(kind, data + prefix, end);
    }

    // The names that lib3ds reads from a chunk of a list other than a node's
    // or a mesh's.
    bool leafNames(List parent, uint16_t id, size_t begin, size_t end)
    {
        const size_t data = begin + kHeader;
        size_t at = data, field = kNameField;
        if (parent == List::Keyframes && id == LIB3DS_KFHDR) {
            at = data + 2; // after the revision
            field = kFileNameField;
        } else if (!(parent == List::Data && id == LIB3DS_BIT_MAP) &&
                   !(parent == List::Material && id == LIB3DS_MAT_NAME) &&
                   !(parent == List::Map && id == LIB3DS_MAT_MAPNAME) &&
                   !(parent == List::Spotlight && id == LIB3DS_DL_SPOT_PROJECTOR)) {
            return true;
        }
        return nameLength(at, end, field) != 0 || fail(L"名称超出了块或超出了它的长度", begin);
    }

    // The keys of a morph track, each with the spline values its flags name
    // and the name of an object.
    bool morphKeys(size_t data, size_t end) const
    {
        const auto keys = int32_t(dword(m_b, data + 10));
        size_t at = data + kTrackHeader;
        for (int32_t k = 0; k < keys; ++k) {
            if (end - at < kSmallestKey)
                return false;
            const uint16_t flags = word(m_b, at + 4);
            at += kSmallestKey;
            for (unsigned bit = LIB3DS_USE_TENSION; bit <= LIB3DS_USE_EASE_FROM; bit <<= 1)
                at += (flags & bit) ? 4 : 0;
            const size_t name = nameLength(at, end, kMorphNameField);
            if (name == 0)
                return false;
            at += name;
        }
        return true;
    }

    // A chunk of a triangle mesh; a mesh's end settles its face lists.
    bool meshChunk(uint16_t id, size_t data, size_t end)
    {
        const size_t bytes = end - data;
        const auto counted = [&](size_t each) {
            return bytes >= 2 && 2 + size_t(word(m_b, data)) * each <= bytes;
        };
        switch (id) {
        case LIB3DS_POINT_ARRAY:
            if (!counted(12))
                return fail(L"顶点个数超出了块的长度", data - kHeader);
            m_points = word(m_b, data);
            return true;
        case LIB3DS_POINT_FLAG_ARRAY:
            return counted(2) || fail(L"顶点标志个数超出了块的长度", data - kHeader);
        case LIB3DS_TEX_VERTS:
            return counted(8) || fail(L"纹理坐标个数超出了块的长度", data - kHeader);
        case LIB3DS_MESH_MATRIX:
            return bytes >= 48 || fail(L"网格的矩阵超出了块的长度", data - kHeader);
        case LIB3DS_FACE_ARRAY: {
            if (!counted(8))
                return fail(L"三角面个数超出了块的长度", data - kHeader);
            const uint16_t faces = word(m_b, data);
            if (faces == 0)
                return true; // lib3ds reads nothing more of it
            FaceList f{data, 0, false};
            for (size_t i = 0; i < faces; ++i)
                for (size_t k = 0; k < 3; ++k)
                    f.highestPoint = std::max(f.highestPoint, word(m_b, data + 2 + 8 * i + 2 * k));
            m_faceLists.push_back(f);
            m_faces = faces;
            return list(List::Faces, data + 2 + 8 * size_t(faces), end);
        }
        default:
            return true;
        }
    }

    bool faceChunk(uint16_t id, size_t data, size_t end)
    {
        const size_t bytes = end - data;
        if (id == LIB3DS_SMOOTH_GROUP && 4 * size_t(m_faces) > bytes)
            return fail(L"平滑组个数超出了块的长度", data - kHeader);
        if (id != LIB3DS_MSH_MAT_GROUP)
            return true;
        const size_t name = nameLength(data, end);
        if (name == 0 || bytes - name < 2)
            return fail(L"材质组的名称或个数超出了块", data - kHeader);
        const size_t count = word(m_b, data + name);
        if (2 * count > bytes - name - 2)
            return fail(L"材质组的三角面个数超出了块的长度", data - kHeader);
        for (size_t i = 0; i < count; ++i)
            if (word(m_b, data + name + 2 + 2 * i) >= m_faces)
                m_faceLists.back().badGroup = true;
        return true;
    }

    // The animation: its nodes, numbered anew, and their hierarchy, which
    // lib3ds builds and walks by recursion, no deeper than kDeepestNode.
    bool keyframes(size_t data, size_t end)
    {
        m_nodeNumber = 0;
        m_nodes.clear();
        if (!list(List::Keyframes, data, end))
            return false;
        // The first node of a number is the one a child finds.
        std::unordered_map<uint16_t, uint16_t> parentOf;
        for (const auto& [id, parent] : m_nodes)
            parentOf.emplace(id, parent);
        std::unordered_map<uint16_t, size_t> depthOf;
        std::vector<uint16_t> chain;
        std::unordered_set<uint16_t> onChain;
        for (const auto& node : m_nodes) {
            // Up from the node until a known depth, the top or a loop (which
            // lib3ds breaks at the top).
            chain.clear();
            onChain.clear();
            size_t depth = 0;
            for (uint16_t id = node.first; chain.size() <= kDeepestNode;) {
                if (const auto known = depthOf.find(id); known != depthOf.end()) {
                    depth = known->second;
                    break;
                }
                const auto up = parentOf.find(id);
                if ((id == kNoParent && !chain.empty()) || up == parentOf.end() ||
                    !onChain.insert(id).second)
                    break;
                chain.push_back(id);
                id = up->second;
            }
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                depthOf[*it] = ++depth;
            if (depth > kDeepestNode)
                return fail(L"动画节点的层次太深", data - kHeader);
        }
        return true;
    }

    // A mesh chunk: its list, then its face lists set to no faces where they
    // name a vertex or a face that is missing.
    bool mesh(size_t data, size_t end)
    {
        m_points = 0;
        m_faceLists.clear();
        if (!list(List::Mesh, data, end))
            return false;
        bool damaged = false;
        for (const FaceList& f : m_faceLists)
            if (f.badGroup || f.highestPoint >= m_points) {
                m_b[f.countAt] = m_b[f.countAt + 1] = 0;
                damaged = true;
            }
        damagedMeshes += damaged ? 1 : 0;
        return true;
    }

    std::string& m_b;
    size_t m_depth = 0; // lists inside one another
    uint16_t m_nodeNumber = 0;
    size_t m_objects = 0, m_allNodes = 0;
    std::vector<std::pair<uint16_t, uint16_t>> m_nodes; // number and parent
    uint16_t m_points = 0, m_faces = 0;
    std::vector<FaceList> m_faceLists;
};

} // namespace

bool Check3dsChunks(std::string& bytes, std::wstring& error, int64_t& damagedMeshes,
                    size_t* nesting)
{
    Checker checker(bytes);
    const bool ok = checker.run();
    error = checker.error;
    damagedMeshes = ok ? checker.damagedMeshes : 0;
    if (nesting)
        *nesting = ok ? checker.deepest : 0;
    return ok;
}

} // namespace orvista
