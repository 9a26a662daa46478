/*
 * Saves a list of mesh entities as one binary file and loads it back. Writer and Reader mirror
 * each other: integers go low byte first, text as a byte count plus UTF-8, arrays as an element
 * count plus raw values. The order of calls in WriteMeshSet and ReadMeshSet is the format itself,
 * so the two must change together. Both helpers keep a flag that stays false after the first
 * failure, which lets callers run several calls before testing it. Loaded entities reach the
 * caller's list only after the whole set has passed its checks.
 */
#include "orvista/MeshSetFile.h"

#include <vyplat/Paths.h>
#include <vyplat/System.h>
#include <vyplat/Text.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace orvista {

namespace {

const char kMagic[8] = {'O', 'R', 'V', 'M', 'E', 'S', 'H', '1'};

class Writer {
public:
    explicit Writer(FILE* f) : m_f(f) {}
    void bytes(const void* p, size_t n) { m_ok = m_ok && std::fwrite(p, 1, n, m_f) == n; }
    void u32(uint32_t v)
    {
        unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        bytes(b, 4);
    }
    void u64(uint64_t v)
    {
        u32(uint32_t(v));
        u32(uint32_t(v >> 32));
    }
    void text(const std::wstring& t)
    {
        std::string s = vyplat::wideToUtf8(t);
        u32(static_cast<uint32_t>(s.size()));
        bytes(s.data(), s.size());
    }
    // Values travel as raw bits, so a double or float comes back exactly as it was. For 4-byte
    // types memcpy fills the first four bytes of bits, which the cast to uint32_t takes to be the
    // low half, as on a little-endian host.
    template <class T> void array(const std::vector<T>& a)
    {
        static_assert(sizeof(T) == 4 || sizeof(T) == 8, "fixed-width values");
        u64(a.size());
        for (const T& v : a) {
            uint64_t bits = 0;
            std::memcpy(&bits, &v, sizeof(T));
            if (sizeof(T) == 8)
                u64(bits);
            else
                u32(static_cast<uint32_t>(bits));
        }
    }
    bool ok() const { return m_ok; }

private:
    FILE* m_f;
    bool m_ok = true;
};

// m_left starts at the file size and counts down, so a length found in the file can be tested
// before memory is reserved for it. Once a read has failed, u32 and u64 return 0 without touching
// the file.
class Reader {
public:
    Reader(FILE* f, uint64_t size) : m_f(f), m_left(size) {}
    bool bytes(void* p, size_t n)
    {
        if (!m_ok || n > m_left || std::fread(p, 1, n, m_f) != n)
            return m_ok = false;
        m_left -= n;
        return true;
    }
    uint32_t u32()
    {
        unsigned char b[4] = {};
        bytes(b, 4);
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    uint64_t u64()
    {
        // The low half is read in its own statement because C++ does not fix the order of two
        // calls inside one expression.
        uint64_t lo = u32();
        return lo | uint64_t(u32()) << 32;
    }
    std::wstring text()
    {
        uint32_t n = u32();
        if (n > m_left) {
            m_ok = false;
            return {};
        }
        std::string s(n, '\0');
        bytes(&s[0], n);
        return vyplat::utf8ToWide(s);
    }
    template <class T> void array(std::vector<T>& a)
    {
        uint64_t n = u64();
        // Dividing m_left avoids the overflow that n * sizeof(T) could give. With 80 bytes left, a
        // vector of doubles may claim at most 10 elements.
        if (!m_ok || n > m_left / sizeof(T)) {
            m_ok = false;
            return;
        }
        a.resize(static_cast<size_t>(n));
        for (T& v : a) {
            uint64_t bits = sizeof(T) == 8 ? u64() : u32();
            std::memcpy(&v, &bits, sizeof(T));
        }
    }
    bool ok() const { return m_ok; }

private:
    FILE* m_f;
    uint64_t m_left;
    bool m_ok = true;
};

} // namespace

bool WriteMeshSet(const std::wstring& path, const std::vector<MeshEntity>& meshes,
                  std::wstring& error)
{
    vyplat::ReplacingFile out(path);
    if (!out.file()) {
        error = L"无法写入 " + path;
        return false;
    }
    Writer w(out.file());
    w.bytes(kMagic, 8);
    w.u64(meshes.size());
    for (const MeshEntity& e : meshes) {
        w.text(e.guid);
        w.text(e.name);
        w.text(e.code);
        w.text(e.layer);
        w.u32(e.colour);
        w.u32(e.visible ? 1 : 0);
        w.array(e.vertices);
        w.array(e.triangles);
        w.array(e.normals);
    }
    // The commit is reached only when all writes succeeded.
    if (!w.ok() || !out.commit()) {
        error = L"无法写入 " + path;
        return false;
    }
    return true;
}

bool ReadMeshSet(const std::wstring& path, std::vector<MeshEntity>& meshes, std::wstring& error)
{
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(vyplat::toFsPath(path).c_str(), "rb"),
                                            &std::fclose);
    // A file that did not open gets -1 too, so both failures share the branch below.
    const int64_t size = f ? vyplat::openFileSize(f.get()) : -1;
    if (size < 0) {
        error = L"无法打开 " + path;
        return false;
    }
    Reader r(f.get(), static_cast<uint64_t>(size));
    char magic[8] = {};
    if (!r.bytes(magic, 8) || std::memcmp(magic, kMagic, 8) != 0) {
        error = L"模型数据不是可识别的格式。";
        return false;
    }
    uint64_t count = r.u64();
    std::vector<MeshEntity> read;
    // count comes unchecked from the file. The loop still ends, because an entity takes at least
    // 48 bytes and r.ok() turns false when they run out.
    for (uint64_t i = 0; r.ok() && i < count; ++i) {
        MeshEntity e;
        e.guid = r.text();
        e.name = r.text();
        e.code = r.text();
        e.layer = r.text();
        e.colour = r.u32();
        e.visible = r.u32() != 0;
        r.array(e.vertices);
        r.array(e.triangles);
        r.array(e.normals);
        // Three values make one point: 12 values are 4 points, so triangle indices 0 to 3 pass and
        // 4 is refused. Normals may be absent, otherwise there must be one value for each vertex
        // value.
        const size_t vertexCount = e.vertices.size() / 3;
        bool sound = e.vertices.size() % 3 == 0 && e.triangles.size() % 3 == 0 &&
                     (e.normals.empty() || e.normals.size() == e.vertices.size());
        for (uint32_t t : e.triangles)
            sound = sound && t < vertexCount;
        for (double v : e.vertices)
            sound = sound && std::isfinite(v);
        for (float v : e.normals)
            sound = sound && std::isfinite(v);
        if (!sound) {
            error = L"模型数据已损坏。";
            return false;
        }
        read.push_back(std::move(e));
    }
    // An entity cut short still lands in read, with its unread arrays empty. Returning here drops
    // it together with those before it.
    if (!r.ok()) {
        error = L"模型数据已损坏（文件被截断）。";
        return false;
    }
    // Entities are appended, so whatever the caller already had in meshes stays.
    for (auto& e : read)
        meshes.push_back(std::move(e));
    return true;
}

} // namespace orvista
