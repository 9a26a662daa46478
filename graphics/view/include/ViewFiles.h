#pragma once
// Files that a view writes: images and scene files through the scene-graph
// library's reader-writers, always to a temporary file beside the target that
// replaces it only when complete, and the paged level-of-detail export.
#include <string>

#include "LumevarExport.h"

namespace osg {
class Image;
class Node;
} // namespace osg

namespace lumevar {

// Writes the image in the format of the file's extension (png, jpg, jpeg,
// bmp, ...); false, with an existing file left as it was, when there is no
// writer for the extension or the write failed. An 8-bit RGB image goes to
// JPEG through libjpeg directly, byte for byte as the library's JPEG writer
// writes it (its quality option "JPEG_QUALITY <n>" included, 100 without).
LUMEVAR_API bool writeImageReplacing(const osg::Image& image, const std::string& path);
// The same for a scene file (osg, osgt, osgb, ive, ...).
LUMEVAR_API bool writeNodeReplacing(const osg::Node& node, const std::string& path);

// Paged level-of-detail export of `count` levels of the folder F (last
// component S): reads F/S_1.osg .. F/S_count.osg (1 the coarsest) and writes
// F/S.osg, a paged node holding level 1 and linking level/S_2.osg; for
// 2 <= i < count, F/level/S_i.osg holding level i and linking S_(i+1).osg;
// and F/level/S_count.osg, the finest level as read. Each paged node is
// centred on its level's bounds; with r = (count - i) * 100 the level shows
// from r (to 100000 for level 1, to r + 100 otherwise) and the next one from
// 0 to r. A level that cannot be read yields an empty bound and is not
// written itself. Answers the number of files written.
LUMEVAR_API int exportPagedLod(const std::string& folder, int count);

} // namespace lumevar
