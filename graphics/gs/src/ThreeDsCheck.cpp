// The check of 3DS bytes before the scene graph's 3DS reader sees them. The
// reader walks the chunks of every chunk it knows as a list of further
// chunks by their lengths, without looking whether a length moves on or
// stays within its parent, and takes counts and indices as they stand. The
// check walks the same lists (the same chunks in the same places) and
// refuses what would make the reader loop, read or write outside an array,
// allocate what the file cannot hold, or link its keyframe nodes in a
// circle.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "GuardedRead.h"

namespace {

enum : uint16_t {
    kM3dMagic = 0x4D4D,
    kMlibMagic = 0x3DAA,
    kCMagic = 0xC23D,
    kMdata = 0x3D3D,
    kKfdata = 0xB000,
    kColorF = 0x0010,
    kLinColorF = 0x0013,
    kAmbientLight = 0x2100,
    kSolidBgnd = 0x1200,
    kVGradient = 0x1300,
    kFog = 0x2200,
    kDistanceCue = 0x2300,
    kLayerFog = 0x2302,
    kDefaultView = 0x3000,
    kViewportLayout = 0x7001,
    kMatEntry = 0xAFFF,
    kNamedObject = 0x4000,
    kTriObject = 0x4100,
    kPointArray = 0x4110,
    kPointFlagArray = 0x4111,
    kFaceArray = 0x4120,
    kMatGroup = 0x4130,
    kTexVerts = 0x4140,
    kSmoothGroup = 0x4150,
    kDirectLight = 0x4600,
    kSpotlight = 0x4610,
    kCamera = 0x4700,
    kNodeId = 0xB030,
    kNodeHeader = 0xB010,
    kNoParent = 0xFFFF,
};

// The material chunks read as colours, percentages or texture maps: lists
// of further chunks.
bool isMaterialList(uint16_t id)
{
    switch (id) {
    case 0xA010: // ambient, diffuse, specular
    case 0xA020:
    case 0xA030:
    case 0xA040: // shininess, its strength, transparency, fall-off, self
    case 0xA041: // illumination, reflection blur
    case 0xA050:
    case 0xA052:
    case 0xA084:
    case 0xA053:
    case 0xA200: // texture, specular, opacity, reflection and bump maps
    case 0xA204:
    case 0xA210:
    case 0xA220:
    case 0xA230:
    case 0xA33A: // second texture, shininess and self-illumination maps
    case 0xA33C:
    case 0xA33D:
    case 0xA33E: // the masks
    case 0xA340:
    case 0xA342:
    case 0xA344:
    case 0xA346:
    case 0xA348:
    case 0xA34A:
    case 0xA34C:
        return true;
    default:
        return false;
    }
}

bool isNodeTag(uint16_t id) { return id >= 0xB001 && id <= 0xB007; }
bool isTrack(uint16_t id) { return id >= 0xB020 && id <= 0xB029; }

// Deeper keyframe hierarchies than any model has are refused: the reader
// follows them by recursion.
constexpr int kMaxNodeDepth = 256;

class Checker {
public:
    Checker(const unsigned char* bytes, size_t length) : m_b(bytes), m_n(length) {}

    std::string run()
    {
        if (!m_b || m_n < 6)
            return "no 3DS data";
        const uint16_t id = u16(0);
        const uint32_t length = u32(2);
        if (id != kM3dMagic && id != kMlibMagic && id != kCMagic && id != kMdata)
            return "not a 3DS file";
        if (length < 6 || length > m_n)
            return "the file chunk does not fit the file";
        if (id == kMdata)
            chunk(0, 0, length);
        else
            list(id, 6, length);
        return m_error;
    }

private:
    struct Mesh {
        int32_t points = -1, flags = -1, texcos = -1;
        int faceArrays = 0;
        int32_t highestIndex = -1;
    };
    struct Node {
        uint16_t id = kNoParent, parent = kNoParent;
    };

    uint16_t u16(size_t at) const { return uint16_t(m_b[at] | (m_b[at + 1] << 8)); }
    uint32_t u32(size_t at) const
    {
        return uint32_t(m_b[at]) | (uint32_t(m_b[at + 1]) << 8) | (uint32_t(m_b[at + 2]) << 16) |
               (uint32_t(m_b[at + 3]) << 24);
    }
    bool fail(const char* why)
    {
        if (m_error.empty())
            m_error = why;
        return false;
    }

    // The header of the chunk at `at` of a list ending at `end`: a whole
    // header long at least and within the list.
    bool header(size_t at, size_t end, uint16_t& id, uint32_t& length)
    {
        if (end - at < 6)
            return fail("a chunk header runs past its parent");
        id = u16(at);
        length = u32(at + 2);
        if (length < 6)
            return fail("a chunk shorter than its header");
        if (length > end - at)
            return fail("a chunk runs past its parent");
        return true;
    }

    // The chunks of [begin, end) inside the parent.
    bool list(uint16_t parent, size_t begin, size_t end)
    {
        int colours = 0, linearColours = 0;
        for (size_t at = begin; at < end && m_error.empty();) {
            uint16_t id = 0;
            uint32_t length = 0;
            if (!header(at, end, id, length))
                return false;
            if (parent == kVGradient) {
                // The gradient keeps three colours of each kind.
                if ((id == kColorF && ++colours > 3) || (id == kLinColorF && ++linearColours > 3))
                    return fail("a gradient of more than three colours");
            }
            if (!chunk(parent, at, at + length))
                return false;
            at += length;
        }
        return m_error.empty();
    }

    // The bytes of a string that ends within the chunk and within the
    // reader's 64 bytes, terminator included; 0 when it does not end.
    size_t stringBytes(size_t at, size_t end) const
    {
        for (size_t i = at; i < end && i - at < 64; ++i)
            if (m_b[i] == 0)
                return i - at + 1;
        return 0;
    }

    // One chunk [at, end) as the reader takes it inside the parent.
    bool chunk(uint16_t parent, size_t at, size_t end)
    {
        const uint16_t id = u16(at);
        const size_t body = at + 6;
        const size_t size = end - body;
        const auto listAfter = [&](size_t prefix) {
            if (prefix > size)
                return fail("a chunk too short for its fields");
            return list(id, body + prefix, end);
        };
        switch (parent) {
        case kM3dMagic:
        case kMlibMagic:
        case kCMagic:
            if (id == kMdata)
                return listAfter(0);
            if (id == kKfdata)
                return keyframes(body, end);
            return true;
        case 0: // the file is the model data itself
        case kMdata:
            switch (id) {
            case kMdata:
                return parent == 0 ? listAfter(0) : true;
            case kViewportLayout:
                return listAfter(14);
            case kDefaultView:
            case kAmbientLight:
            case kSolidBgnd:
            case kMatEntry:
                return listAfter(0);
            case kVGradient:
                return listAfter(4);
            case kFog:
            case kLayerFog:
            case kDistanceCue:
                return listAfter(16);
            case kNamedObject: {
                const size_t name = stringBytes(body, end);
                if (name == 0)
                    return fail("an object name without its end");
                return listAfter(name);
            }
            default:
                return true;
            }
        case kKfdata:
            if (id == kViewportLayout)
                return listAfter(14);
            if (id == kDefaultView)
                return listAfter(0);
            return true; // node tags are walked by keyframes()
        case kNamedObject:
            if (id == kTriObject)
                return mesh(body, end);
            if (id == kCamera)
                return listAfter(32);
            if (id == kDirectLight)
                return listAfter(12);
            return true;
        case kDirectLight:
            return id == kSpotlight ? listAfter(20) : true;
        case kMatEntry:
            return isMaterialList(id) ? listAfter(0) : true;
        default:
            return true;
        }
    }

    // A triangle mesh: one array of points, flags, texture coordinates and
    // faces each at most; counts within their chunks; face indices below
    // the point count.
    bool mesh(size_t begin, size_t end)
    {
        Mesh m;
        for (size_t at = begin; at < end;) {
            uint16_t id = 0;
            uint32_t length = 0;
            if (!header(at, end, id, length))
                return false;
            const size_t body = at + 6, size = length - 6;
            const auto counted = [&](int32_t& count, size_t item) {
                if (count >= 0)
                    return fail("a mesh with two arrays of one kind");
                if (size < 2)
                    return fail("an array without its count");
                count = u16(body);
                if (size_t(count) * item > size - 2)
                    return fail("an array count past its chunk");
                return true;
            };
            bool ok = true;
            switch (id) {
            case kPointArray:
                ok = counted(m.points, 12);
                break;
            case kPointFlagArray:
                ok = counted(m.flags, 2);
                break;
            case kTexVerts:
                ok = counted(m.texcos, 8);
                break;
            case kFaceArray:
                ok = ++m.faceArrays == 1 ? faces(body, at + length, m) : fail("two face arrays");
                break;
            default:
                break;
            }
            if (!ok)
                return false;
            at += length;
        }
        if (m.highestIndex >= 0 && m.highestIndex >= m.points)
            return fail("a face index past the vertex count");
        if ((m.texcos > 0 && m.texcos > m.points) || (m.flags > 0 && m.flags > m.points))
            return fail("more texture coordinates or flags than vertices");
        return true;
    }

    bool faces(size_t body, size_t end, Mesh& m)
    {
        const size_t size = end - body;
        if (size < 2)
            return fail("a face array without its count");
        const size_t count = u16(body);
        if (count * 8 > size - 2)
            return fail("a face count past its chunk");
        for (size_t f = 0; f < count; ++f)
            for (size_t k = 0; k < 3; ++k)
                m.highestIndex = std::max<int32_t>(m.highestIndex, u16(body + 2 + f * 8 + k * 2));
        // The face lists: material groups and smoothing groups read as
        // many entries as they say or as there are faces.
        const size_t after = body + 2 + count * 8;
        for (size_t at = after; at < end;) {
            uint16_t id = 0;
            uint32_t length = 0;
            if (!header(at, end, id, length))
                return false;
            const size_t inner = at + 6, innerEnd = at + length;
            if (id == kSmoothGroup && (length - 6) / 4 < count)
                return fail("fewer smoothing groups than faces");
            if (id == kMatGroup) {
                const size_t name = stringBytes(inner, innerEnd);
                if (name == 0 || innerEnd - inner - name < 2)
                    return fail("a material group without its name or count");
                const size_t n = u16(inner + name);
                if (n * 2 > innerEnd - inner - name - 2)
                    return fail("a material group count past its chunk");
            }
            at += length;
        }
        return true;
    }

    // The keyframe data: node tags with their tracks; every node names a
    // parent listed before it (or none) and no two nodes share an id.
    bool keyframes(size_t begin, size_t end)
    {
        if (!list(kKfdata, begin, end))
            return false;
        std::vector<Node> nodes;
        std::vector<int> depth;
        for (size_t at = begin; at < end;) {
            const uint16_t id = u16(at);
            const uint32_t length = u32(at + 2);
            if (isNodeTag(id)) {
                Node node;
                node.id = uint16_t(nodes.size());
                if (!nodeFields(at + 6, at + length, node))
                    return false;
                int d = 0;
                if (node.parent != kNoParent) {
                    size_t p = 0;
                    while (p < nodes.size() && nodes[p].id != node.parent)
                        ++p;
                    if (p == nodes.size())
                        return fail("a keyframe node whose parent is not listed before it");
                    d = depth[p] + 1;
                    if (d > kMaxNodeDepth)
                        return fail("keyframe nodes nested too deep");
                }
                for (const Node& other : nodes)
                    if (other.id == node.id)
                        return fail("two keyframe nodes with one id");
                nodes.push_back(node);
                depth.push_back(d);
            }
            at += length;
        }
        return true;
    }

    bool nodeFields(size_t begin, size_t end, Node& node)
    {
        for (size_t at = begin; at < end;) {
            uint16_t id = 0;
            uint32_t length = 0;
            if (!header(at, end, id, length))
                return false;
            const size_t body = at + 6, size = length - 6;
            if (id == kNodeId) {
                if (size < 2)
                    return fail("a node id without its value");
                node.id = u16(body);
            } else if (id == kNodeHeader) {
                const size_t name = stringBytes(body, at + length);
                if (name == 0 || size - name < 6)
                    return fail("a node header without its fields");
                node.parent = u16(body + name + 4);
            } else if (isTrack(id)) {
                // Flags, two unused words, the key count; every key at
                // least a frame and its flags.
                if (size < 14)
                    return fail("a track without its key count");
                const uint64_t keys = u32(body + 10);
                if (keys * 6 > size - 14)
                    return fail("a track key count past its chunk");
            }
            at += length;
        }
        return true;
    }

    const unsigned char* m_b;
    size_t m_n;
    std::string m_error;
};

} // namespace

namespace lumevar {

std::string check3dsBytes(const unsigned char* bytes, size_t length)
{
    return Checker(bytes, length).run();
}

} // namespace lumevar
