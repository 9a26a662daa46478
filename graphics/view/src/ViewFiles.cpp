#include "ViewFiles.h"

#include <cerrno>
#include <cstdio>
#include <sstream>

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
    return osgDB::Registry::instance()->getReaderWriterForExtension(ext);
}

bool replaceWith(const std::string& path, const std::string& bytes)
{
    if (bytes.empty())
        return false;
    vyplat::ReplacingFile out(vyplat::utf8ToWide(path));
    if (!out.file())
        return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.file()) != bytes.size())
        return false;
    return out.commit();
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
    std::ostringstream bytes(std::ios::out | std::ios::binary);
    const osgDB::ReaderWriter::WriteResult result =
        rw->writeImage(image, bytes, osgDB::Registry::instance()->getOptions());
    if (!result.success())
        return false;
    return replaceWith(path, bytes.str());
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
