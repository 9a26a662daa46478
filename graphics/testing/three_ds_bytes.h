#pragma once
// 3DS files written chunk by chunk, so that tests can make sound models
// and models damaged in one place.
#include <cstdint>
#include <string>
#include <vector>

namespace three_ds {

using Bytes = std::vector<unsigned char>;

inline void put16(Bytes& b, unsigned v)
{
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

inline void put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
}

inline void putFloat(Bytes& b, float f)
{
    uint32_t v;
    static_assert(sizeof v == sizeof f, "float is 32 bits");
    __builtin_memcpy(&v, &f, sizeof v);
    put32(b, v);
}

inline void putString(Bytes& b, const std::string& s)
{
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

// A chunk of the id around the body; the length written is the true one
// unless one is given.
inline Bytes chunk(unsigned id, const Bytes& body, int64_t length = -1)
{
    Bytes b;
    put16(b, id);
    put32(b, length < 0 ? static_cast<uint32_t>(body.size() + 6) : static_cast<uint32_t>(length));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

inline Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes b;
    for (const Bytes& p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

struct Face {
    unsigned a, b, c;
};

// A counted array of float tuples (points: 3, texture coordinates: 2).
inline Bytes floatArray(unsigned id, size_t tuple, const std::vector<float>& values)
{
    Bytes b;
    put16(b, static_cast<unsigned>(values.size() / tuple));
    for (float f : values)
        putFloat(b, f);
    return chunk(id, b);
}

inline Bytes points(const std::vector<float>& xyz) { return floatArray(0x4110, 3, xyz); }
inline Bytes texcos(const std::vector<float>& uv) { return floatArray(0x4140, 2, uv); }

// A face array with its sub-chunks (material groups) after the faces.
inline Bytes faces(const std::vector<Face>& fs, const Bytes& after = {})
{
    Bytes b;
    put16(b, static_cast<unsigned>(fs.size()));
    for (const Face& f : fs) {
        put16(b, f.a);
        put16(b, f.b);
        put16(b, f.c);
        put16(b, 7);
    }
    b.insert(b.end(), after.begin(), after.end());
    return chunk(0x4120, b);
}

inline Bytes materialGroup(const std::string& material, unsigned faceCount)
{
    Bytes b;
    putString(b, material);
    put16(b, faceCount);
    for (unsigned i = 0; i < faceCount; ++i)
        put16(b, i);
    return chunk(0x4130, b);
}

// A named triangle object of the mesh chunks.
inline Bytes object(const std::string& name, const Bytes& meshChunks)
{
    Bytes b;
    putString(b, name);
    const Bytes mesh = chunk(0x4100, meshChunks);
    b.insert(b.end(), mesh.begin(), mesh.end());
    return chunk(0x4000, b);
}

// A material of the name whose texture map names the file.
inline Bytes texturedMaterial(const std::string& name, const std::string& picture)
{
    Bytes n, mapName, diffuse;
    putString(n, name);
    putString(mapName, picture);
    Bytes colour;
    for (int i = 0; i < 3; ++i)
        colour.push_back(200);
    diffuse = chunk(0xA020, chunk(0x0011, colour));
    Bytes percent;
    put16(percent, 100);
    const Bytes map = chunk(0xA200, join({chunk(0x0030, percent), chunk(0xA300, mapName)}));
    return chunk(0xAFFF, join({chunk(0xA000, n), diffuse, map}));
}

// The whole file around the model data (materials and objects).
inline Bytes file(const Bytes& mdata, const Bytes& keyframes = {})
{
    Bytes version;
    put32(version, 3);
    return chunk(0x4D4D, join({chunk(0x0002, version), chunk(0x3D3D, mdata),
                               keyframes.empty() ? Bytes() : chunk(0xB000, keyframes)}));
}

// A unit square of two triangles, textured when a picture is named.
inline Bytes square(const std::string& picture = std::string())
{
    const Bytes corners = points({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    const std::vector<Face> two{{0, 1, 2}, {0, 2, 3}};
    if (picture.empty())
        return file(object("square", join({corners, faces(two)})));
    return file(join({texturedMaterial("paint", picture),
                      object("square", join({corners, texcos({0, 0, 1, 0, 1, 1, 0, 1}),
                                             faces(two, materialGroup("paint", 2))}))}));
}

// A keyframe node of the id, naming its parent (0xFFFF: none).
inline Bytes node(unsigned id, unsigned parent, const std::string& name)
{
    Bytes idBody, header;
    put16(idBody, id);
    putString(header, name);
    put16(header, 0);
    put16(header, 0);
    put16(header, parent);
    return chunk(0xB002, join({chunk(0xB030, idBody), chunk(0xB010, header)}));
}

} // namespace three_ds
