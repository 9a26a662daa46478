#include "ViewFiles.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <jpeglib.h>

#include <osg/ComputeBoundsVisitor>
#include <osg/PagedLOD>
#include <osgDB/FileNameUtils>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>
#include <osgDB/Registry>
#include <vyplat/Folders.h>
#include <vyplat/Paths.h>

#include "GuardedRead.h"
#include <vyplat/Text.h>

namespace lumevar {

namespace {

osgDB::ReaderWriter* writerFor(const std::string& path)
{
    const std::string ext = osgDB::getLowerCaseFileExtension(path);
    if (ext.empty())
        return nullptr;
    return lumevar::readerWriterFor(ext);
}

bool replaceWith(const std::string& path, const char* bytes, std::size_t size)
{
    if (size == 0)
        return false;
    vyplat::ReplacingFile out(vyplat::utf8ToWide(path));
    if (!out.file())
        return false;
    if (std::fwrite(bytes, 1, size, out.file()) != size)
        return false;
    return out.commit();
}

// The quality the scene-graph library's JPEG writer takes from the options
// ("JPEG_QUALITY <n>"), 100 without one.
int jpegQuality(const osgDB::Options* options)
{
    if (options) {
        std::istringstream words(options->getOptionString());
        std::string word;
        while (words >> word)
            if (word == "JPEG_QUALITY") {
                int quality = 100;
                return words >> quality ? quality : 100;
            }
    }
    return 100;
}

// libjpeg reports a failure by a jump back out of the encoder.
struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

[[noreturn]] void jpegFailed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->back, 1);
}

// An RGB image, bottom row first, as a baseline JPEG with libjpeg's defaults
// at `quality`, top row first: the bytes the scene-graph library's writer
// gives, without its flipped copy of the picture and its stream. The
// encoded bytes are malloc'ed into `out`, which the caller frees (also when
// the answer is false).
bool encodeJpeg(const osg::Image& image, int quality, unsigned char*& out, unsigned long& size)
{
    jpeg_compress_struct info;
    JpegFailure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpegFailed;
    out = nullptr;
    size = 0;
    if (setjmp(failure.back)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(image.s());
    info.image_height = static_cast<JDIMENSION>(image.t());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(
            image.data(0, image.t() - 1 - static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

bool isJpegFile(const std::string& path)
{
    const std::string ext = osgDB::getLowerCaseFileExtension(path);
    return ext == "jpg" || ext == "jpeg";
}

bool makeFolder(const std::string& folder)
{
    const std::wstring wide = vyplat::utf8ToWide(folder);
    return vyplat::makeFolder(wide) || vyplat::isFolder(wide);
}

} // namespace

bool writeImageReplacing(const osg::Image& image, const std::string& path)
{
    osgDB::ReaderWriter* rw = writerFor(path);
    if (!rw || !image.data() || image.s() <= 0 || image.t() <= 0)
        return false;
    const osgDB::Options* options = osgDB::Registry::instance()->getOptions();
    // 8-bit RGB pictures (those the view renders) go to JPEG straight from
    // their rows; every other kind through the library's writer.
    if (isJpegFile(path) && image.getPixelFormat() == GL_RGB &&
        image.getDataType() == GL_UNSIGNED_BYTE && image.r() == 1) {
        unsigned char* out = nullptr;
        unsigned long size = 0;
        const bool encoded = encodeJpeg(image, jpegQuality(options), out, size);
        const bool written = encoded && replaceWith(path, reinterpret_cast<const char*>(out), size);
        std::free(out);
        return written;
    }
    std::ostringstream bytes(std::ios::out | std::ios::binary);
    const osgDB::ReaderWriter::WriteResult result = rw->writeImage(image, bytes, options);
    if (!result.success())
        return false;
    const std::string written = bytes.str();
    return replaceWith(path, written.data(), written.size());
}

bool writeNodeReplacing(const osg::Node& node, const std::string& path)
{
    // Through a file of the same extension beside the target, since not every
    // scene format writes all of a scene to a stream (shapes of the classic
    // text format are lost there); renamed over the target when complete.
    const std::string ext = osgDB::getFileExtension(path);
    if (ext.empty() || !writerFor(path))
        return false;
    const std::string temp = path.substr(0, path.size() - ext.size() - 1) + ".part" +
                             std::to_string(vyplat::currentProcessId()) + "." + ext;
    if (!osgDB::writeNodeFile(node, temp, osgDB::Registry::instance()->getOptions())) {
        vyplat::removeFile(vyplat::utf8ToWide(temp));
        return false;
    }
    if (!vyplat::renamePath(vyplat::utf8ToWide(temp), vyplat::utf8ToWide(path))) {
        vyplat::removeFile(vyplat::utf8ToWide(temp));
        return false;
    }
    return true;
}

int exportPagedLod(const std::string& folderIn, int count)
{
    if (count < 1 || folderIn.empty())
        return 0;
    std::string folder = folderIn;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    const std::string::size_type slash = folder.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
    folder += '/';
    const std::string levelFolder = folder + "level/";
    auto levelFile = [&](int i) { return name + "_" + std::to_string(i) + ".osg"; };

    // Levels are read as they are written: no picking trees (a tree would
    // take the place of a shape drawable's own shape).
    osg::ref_ptr<osgDB::Options> options =
        osgDB::Registry::instance()->getOptions()
            ? osgDB::Registry::instance()->getOptions()->cloneOptions()
            : new osgDB::Options;
    options->setBuildKdTreesHint(osgDB::Options::DO_NOT_BUILD_KDTREES);
    int written = 0;
    for (int i = 1; i <= count; ++i) {
        osg::ref_ptr<osg::Node> level =
            lumevar::readModelChecked(folder + levelFile(i), lumevar::kSceneModel, options.get());
        osg::BoundingBox box;
        if (level) {
            osg::ComputeBoundsVisitor bounds;
            level->accept(bounds);
            box = bounds.getBoundingBox();
        }
        if (i == count) {
            // The level folder is made here too, so that a single level is
            // written at all.
            if (level && makeFolder(levelFolder) &&
                writeNodeReplacing(*level, levelFolder + levelFile(i)))
                ++written;
            break;
        }
        osg::ref_ptr<osg::PagedLOD> paged = new osg::PagedLOD;
        paged->setCenterMode(osg::LOD::USER_DEFINED_CENTER);
        paged->setCenter(box.valid() ? box.center() : osg::Vec3());
        paged->setRangeMode(osg::LOD::DISTANCE_FROM_EYE_POINT);
        const float r = static_cast<float>(count - i) * 100.0f;
        if (level)
            paged->addChild(level.get());
        paged->setRange(0, r, i == 1 ? 100000.0f : r + 100.0f);
        paged->setFileName(0, "");
        paged->setRange(1, 0.0f, r);
        paged->setFileName(1, i == 1 ? "level/" + levelFile(2) : levelFile(i + 1));
        if (!makeFolder(levelFolder))
            continue;
        if (writeNodeReplacing(*paged,
                               i == 1 ? folder + name + ".osg" : levelFolder + levelFile(i)))
            ++written;
    }
    return written;
}

} // namespace lumevar
