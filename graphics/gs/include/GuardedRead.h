#pragma once
// Every model and picture the graphics module reads from a path named by
// outside data (a record, a model file, a picture list) is read here. A
// kind is read only through the reader it stands for: scene-graph files
// through the scene graph's own readers, DXF and 3DS through theirs, FBX
// through the asset importer, pictures through the image reader of their
// extension. Server addresses, scripts, archives and the pseudo-loaders
// that read another file under a changed name are never handed to a
// reader, neither for the file itself nor for a file it names. 3DS bytes
// are checked before any reader sees them.
#include <cstddef>
#include <string>

#include <osg/Image>
#include <osg/Node>
#include <osg/ref_ptr>
#include <osgDB/Options>
#include <osgDB/ReaderWriter>

#include "LumevarExport.h"

namespace lumevar {

// Model kinds, as a bit set.
enum ModelKind : unsigned {
    kSceneModel = 1u,   // osg, osgt, osgb, osgx, ive
    kDxfModel = 2u,     // dxf
    kThreeDsModel = 4u, // 3ds
    kFbxModel = 8u,     // fbx, through the asset importer
    kAnyModel = 15u,
};

// True when the path names a server ("scheme://...").
LUMEVAR_API bool isServerAddress(const std::string& path);

// The kind of a model file by its extension (case ignored); 0 when no
// model reader is allowed for it.
LUMEVAR_API unsigned modelKindOf(const std::string& path);

// True when the extension (without dot, case ignored) is a picture kind.
LUMEVAR_API bool isPictureExtension(const std::string& extension);

// The model of the file (UTF-8 path) when it is of one of the kinds and
// reads; null otherwise. The options, when given, are used beside the
// guard (search folders); nested reads go through the guard.
LUMEVAR_API osg::ref_ptr<osg::Node> readModelChecked(const std::string& file, unsigned kinds,
                                                     const osgDB::Options* options = nullptr);

// The picture of the file when it is a picture kind and decodes; null
// otherwise.
LUMEVAR_API osg::ref_ptr<osg::Image> readPictureChecked(const std::string& file,
                                                        const osgDB::Options* options = nullptr);

// Reader options whose reads of further files (textures a model names,
// files a scene references) go through the guard: node reads of scene
// kinds and picture reads only. A copy of the base when given, else new.
LUMEVAR_API osg::ref_ptr<osgDB::Options> guardedOptions(const osgDB::Options* base = nullptr);

// Installs, once, the scene graph's process-wide read guard: reads that do
// not come through the functions above (the paging of scene tiles, among
// others) never reach a server, a script, an archive or a pseudo-loader.
LUMEVAR_API void guardSceneGraphReads();

// The scene graph's reader and writer of the extension (without dot), the
// guard installed first: every look-up of a reader goes through here, so
// that the 3DS reader is loaded apart whichever read of the process comes
// first. Null when there is none.
LUMEVAR_API osgDB::ReaderWriter* readerWriterFor(const std::string& extension);

// Checks the bytes of a 3DS file before a reader sees them: every chunk
// lies within its parent and is at least a header long, the counts of the
// mesh arrays fit their chunks, face indices lie below the vertex count,
// each mesh has at most one array of each kind, track key counts fit their
// chunks and the keyframe nodes name parents listed before them. An empty
// text when sound, else what is wrong.
LUMEVAR_API std::string check3dsBytes(const unsigned char* bytes, size_t length);

// Checks an FBX file (binary or text) before the asset importer reads it:
// every record lies within its scope, scopes nest no deeper than 64, and
// no object is connected, directly or through others, to itself. An empty
// text when sound, else what is wrong.
LUMEVAR_API std::string checkFbxBytes(const unsigned char* bytes, size_t length);

} // namespace lumevar
