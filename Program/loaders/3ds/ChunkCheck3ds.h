#pragma once
// The chunk tree of a 3D Studio file, checked before lib3ds reads it. lib3ds
// 1.3 trusts the file: a chunk of length 0 inside a list it walks makes it
// walk forever, a material group naming a face beyond the face list writes
// past that list, a face naming a missing vertex reads past the vertex list,
// a node that names itself as its parent sends it into endless recursion,
// and so does a hierarchy of nodes deep enough to exhaust the call stack.
// It also keeps its objects and nodes in lists it walks for each new one.
//
// The check walks every chunk list that lib3ds walks. Every chunk is at
// least a header long and ends within the chunk that holds it (the outer one
// within the file); the data before a list of chunks, and the counts of
// vertices, faces, texture coordinates, vertex flags, material groups,
// smoothing groups and animation keys, fit in their chunk's bytes; a node is
// not its own parent (a node without a header has parent 0), no node has
// more than 999 nodes above it, and there are at most 20000 named objects
// and 10000 nodes.
//
// Every name that lib3ds reads (of objects, materials, texture maps,
// material groups, spotlight projectors, background pictures, the
// animation's file, nodes, instances and morph keys) ends within its chunk
// and fits lib3ds's field for it: lib3ds gives up on a file whose name does
// not, and such a read leaves lib3ds's state behind (see Read3dsBytes).
//
// A mesh whose faces name a vertex beyond its vertex list, or whose material
// groups name a face beyond its face list, is damaged but not the file: the
// face count of its face list is set to 0 in the bytes, so lib3ds reads it as
// a mesh without faces and the reader leaves it out as such.
#include <cstdint>
#include <memory>
#include <string>

struct Lib3dsFile;

namespace orvista {

// False, with the reason, for a file lib3ds must not read; `bytes` may be
// changed as said above (`damagedMeshes` counts those meshes). `nesting`, when
// given, is how deep the chunks lib3ds reads lie inside one another (the
// outer chunk is 1).
bool Check3dsChunks(std::string& bytes, std::wstring& error, int64_t& damagedMeshes,
                    size_t* nesting = nullptr);

struct Lib3dsFileFree {
    void operator()(Lib3dsFile* file) const;
};
using Lib3dsFilePtr = std::unique_ptr<Lib3dsFile, Lib3dsFileFree>;

// A file's bytes, checked as above and then read by lib3ds from memory; null
// with the reason for a file that is refused or that lib3ds cannot read.
//
// lib3ds 1.3 keeps one 128-byte text for the whole process, two characters
// for each chunk it is inside, and a read it gives up on leaves those of the
// chunks it was inside there; the process is ended once the text would
// outgrow its bytes. Reads therefore never give up for the end of the file
// (bytes past it read as zeros, and a file read past its end is refused
// after the read), the check above refuses what else lib3ds gives up on, and
// as a last guard the characters a read that gave up may have left (at most
// two chunks of each depth) are counted: a file that could then outgrow the
// text is refused with a message. Reads are one at a time.
Lib3dsFilePtr Read3dsBytes(std::string bytes, std::wstring& error);

} // namespace orvista
