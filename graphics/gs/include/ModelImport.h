#pragma once
// Model files the scene graph has no reader for (FBX among them) are read
// through the asset importer: every mesh becomes a triangle geometry with
// its normals, first texture coordinates, diffuse colour and diffuse
// texture, placed by its node transforms.
#include <cstddef>
#include <string>

#include <osg/Image>
#include <osg/Node>
#include <osgDB/Options>
#include <osg/ref_ptr>

#include "LumevarExport.h"

namespace lumevar {

// The model of the bytes of a file or null when they cannot be read. The
// file's UTF-8 path gives the model its name, the importer its format (by
// the extension) and the textures the folder they are looked for in; the
// file itself is not read again.
LUMEVAR_API osg::ref_ptr<osg::Node> importModel(const unsigned char* bytes, size_t length,
                                                const std::string& file);

// A node or an image decoded from bytes in memory by the reader of the
// extension; null without bytes, reader or valid result. Nodes come from
// scene streams and 3DS bytes only (3DS bytes that check3dsBytes refuses
// give none), images from the picture kinds only.
LUMEVAR_API osg::ref_ptr<osg::Node> nodeFromBytes(const std::string& extension,
                                                  const unsigned char* bytes, size_t length,
                                                  const osgDB::Options* options = nullptr);
LUMEVAR_API osg::ref_ptr<osg::Image> imageFromBytes(const std::string& extension,
                                                    const unsigned char* bytes, size_t length);

// The model of the file through the reader of its kind (readModelChecked
// with every model kind).
LUMEVAR_API osg::ref_ptr<osg::Node> readModelFile(const std::string& file);

} // namespace lumevar
