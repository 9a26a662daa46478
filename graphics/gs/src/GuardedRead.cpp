// Reads of models and pictures named by outside data: each kind through
// the reader it stands for, nothing from a server, through a script, an
// archive or a pseudo-loader.
#include "GuardedRead.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <vector>

#include <osgDB/FileNameUtils>
#include <osgDB/FileUtils>
#include <osgDB/Registry>

#include "GuardedReadCallback.h"
#include "vyplat/Module.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"
#include "ModelImport.h"

namespace {

using ReadResult = osgDB::ReaderWriter::ReadResult;

// Model files are not read past this size.
constexpr std::streamoff kMaxModelBytes = std::streamoff(1) << 31;

const std::set<std::string>& sceneExtensions()
{
    static const std::set<std::string> s{"osg", "osgt", "osgb", "osgx", "ive"};
    return s;
}

const std::set<std::string>& pictureExtensions()
{
    static const std::set<std::string> s{"png",  "jpg", "jpeg", "bmp", "gif",  "tif",
                                         "tiff", "tga", "dds",  "rgb", "rgba", "sgi"};
    return s;
}

// The fonts a text of a scene may name.
const std::set<std::string>& fontExtensions()
{
    static const std::set<std::string> s{"ttf", "ttc", "otf"};
    return s;
}

// The plug-ins that run scripts, open archives, fetch from servers or read
// another file under a changed name: never asked for anything.
const std::set<std::string>& refusedExtensions()
{
    static const std::set<std::string> s{
        "lua",  "js",   "python", "py",  "v8",    "p3d",       "osgviewer",
        "cfg",  "osga", "zip",    "gz",  "tgz",   "osgtgz",    "tar",
        "curl", "net",  "trans",  "rot", "scale", "normals",   "revisions",
        "logo", "txp",  "gdal",   "ogr", "pdf",   "osgshadow", "osgterrain"};
    return s;
}

std::string lowerExtension(const std::string& path)
{
    return osgDB::getLowerCaseFileExtension(path);
}

// A server address, or a folder or file of the path whose extension names
// a refused plug-in (an archive path such as "a.osga/b.ive" among them).
bool refusedPath(const std::string& path)
{
    if (path.empty() || lumevar::isServerAddress(path))
        return true;
    // A pipe, socket or device named like a model or picture would keep its
    // reader waiting for a writer for ever.
    if (vyplat::pathKind(vyplat::utf8ToWide(path)) == vyplat::PathKind::Other)
        return true;
    size_t begin = 0;
    while (begin <= path.size()) {
        size_t end = path.find_first_of("/\\", begin);
        if (end == std::string::npos)
            end = path.size();
        if (refusedExtensions().count(lowerExtension(path.substr(begin, end - begin))))
            return true;
        begin = end + 1;
    }
    return false;
}

bool readWhole(const std::string& file, std::vector<unsigned char>& bytes)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    if (size <= 0 || size > kMaxModelBytes)
        return false;
    bytes.resize(size_t(size));
    in.seekg(0);
    return bool(in.read(reinterpret_cast<char*>(bytes.data()), size));
}

// The process-wide guard: reads that pass the refusals go on as the scene
// graph would do them.
class RegistryGuard : public osgDB::ReadFileCallback {
public:
    ReadResult openArchive(const std::string&, osgDB::ReaderWriter::ArchiveStatus, unsigned int,
                           const osgDB::Options*) override
    {
        return ReadResult::FILE_NOT_HANDLED;
    }
    ReadResult readObject(const std::string& file, const osgDB::Options* options) override
    {
        return refusedPath(file) ? ReadResult::FILE_NOT_HANDLED
                                 : registry()->readObjectImplementation(file, options);
    }
    ReadResult readImage(const std::string& file, const osgDB::Options* options) override
    {
        return refusedPath(file) ? ReadResult::FILE_NOT_HANDLED
                                 : registry()->readImageImplementation(file, options);
    }
    ReadResult readHeightField(const std::string& file, const osgDB::Options* options) override
    {
        return refusedPath(file) ? ReadResult::FILE_NOT_HANDLED
                                 : registry()->readHeightFieldImplementation(file, options);
    }
    ReadResult readNode(const std::string& file, const osgDB::Options* options) override
    {
        return refusedPath(file) ? ReadResult::FILE_NOT_HANDLED
                                 : registry()->readNodeImplementation(file, options);
    }
    ReadResult readShader(const std::string& file, const osgDB::Options* options) override
    {
        return refusedPath(file) ? ReadResult::FILE_NOT_HANDLED
                                 : registry()->readShaderImplementation(file, options);
    }
    ReadResult readScript(const std::string&, const osgDB::Options*) override
    {
        return ReadResult::FILE_NOT_HANDLED;
    }

private:
    static osgDB::Registry* registry() { return osgDB::Registry::instance(); }
};

// The scene graph's 3DS reader carries its own lib3ds, whose functions have
// the names of the older lib3ds that a program may link for its own 3DS
// import. Loaded as the scene graph loads its readers, the reader would call
// the program's functions with its own structures; loaded here first, it
// keeps to its own, and the scene graph later takes the reader already
// there.
void keep3dsReaderApart()
{
    osgDB::Registry* registry = osgDB::Registry::instance();
    const std::string file = osgDB::findLibraryFile(registry->createLibraryNameForExtension("3ds"));
    if (!file.empty())
        vyplat::loadKeepingOwnSymbols(vyplat::utf8ToWide(file));
}

} // namespace

namespace lumevar {

// ---- the reads of further files ---------------------------------------------------------

ReadResult GuardedReadCallback::openArchive(const std::string&, osgDB::ReaderWriter::ArchiveStatus,
                                            unsigned int, const osgDB::Options*)
{
    return ReadResult::FILE_NOT_HANDLED;
}

ReadResult GuardedReadCallback::readObject(const std::string& file, const osgDB::Options* options)
{
    // The fonts of texts; nothing else is read as a bare object.
    if (refusedPath(file) || !fontExtensions().count(lowerExtension(file)))
        return ReadResult::FILE_NOT_HANDLED;
    return osgDB::Registry::instance()->readObjectImplementation(file, options);
}

ReadResult GuardedReadCallback::readImage(const std::string& file, const osgDB::Options* options)
{
    osg::ref_ptr<osg::Image> image = readPictureChecked(file, options);
    return image ? ReadResult(image.get()) : ReadResult(ReadResult::FILE_NOT_HANDLED);
}

ReadResult GuardedReadCallback::readHeightField(const std::string&, const osgDB::Options*)
{
    return ReadResult::FILE_NOT_HANDLED;
}

ReadResult GuardedReadCallback::readNode(const std::string& file, const osgDB::Options* options)
{
    // A scene names further scenes only (tiles, proxies).
    osg::ref_ptr<osg::Node> node = readModelChecked(file, kSceneModel, options);
    return node ? ReadResult(node.get()) : ReadResult(ReadResult::FILE_NOT_HANDLED);
}

ReadResult GuardedReadCallback::readShader(const std::string&, const osgDB::Options*)
{
    return ReadResult::FILE_NOT_HANDLED;
}

ReadResult GuardedReadCallback::readScript(const std::string&, const osgDB::Options*)
{
    return ReadResult::FILE_NOT_HANDLED;
}

// ---- the guarded reads ------------------------------------------------------------------

bool isServerAddress(const std::string& path) { return path.find("://") != std::string::npos; }

unsigned modelKindOf(const std::string& path)
{
    if (refusedPath(path))
        return 0;
    const std::string extension = lowerExtension(path);
    if (sceneExtensions().count(extension))
        return kSceneModel;
    if (extension == "dxf")
        return kDxfModel;
    if (extension == "3ds")
        return kThreeDsModel;
    if (extension == "fbx")
        return kFbxModel;
    return 0;
}

bool isPictureExtension(const std::string& extension)
{
    return pictureExtensions().count(osgDB::convertToLowerCase(extension)) != 0;
}

void guardSceneGraphReads()
{
    static std::once_flag once;
    std::call_once(once, [] {
        keep3dsReaderApart();
        osgDB::Registry::instance()->setReadFileCallback(new RegistryGuard);
    });
}

osgDB::ReaderWriter* readerWriterFor(const std::string& extension)
{
    // The registry loads a missing reader as it loads every plug-in: the
    // 3DS reader must be there, loaded apart, before the first look-up.
    guardSceneGraphReads();
    return osgDB::Registry::instance()->getReaderWriterForExtension(extension);
}

osg::ref_ptr<osgDB::Options> guardedOptions(const osgDB::Options* base)
{
    guardSceneGraphReads();
    osg::ref_ptr<osgDB::Options> options = base ? base->cloneOptions() : new osgDB::Options;
    // A guarded callback already there (one that answers stored pictures
    // first) stays.
    if (!dynamic_cast<const GuardedReadCallback*>(options->getReadFileCallback()))
        options->setReadFileCallback(new GuardedReadCallback);
    return options;
}

osg::ref_ptr<osg::Node> readModelChecked(const std::string& file, unsigned kinds,
                                         const osgDB::Options* base)
{
    const unsigned kind = modelKindOf(file);
    if (!(kind & kinds))
        return nullptr;
    osg::ref_ptr<osgDB::Options> options = guardedOptions(base);
    if (kind == kFbxModel) {
        // The importer reads the very bytes that were checked.
        std::vector<unsigned char> bytes;
        if (!readWhole(file, bytes) || !checkFbxBytes(bytes.data(), bytes.size()).empty())
            return nullptr;
        return importModel(bytes.data(), bytes.size(), file);
    }
    if (kind == kThreeDsModel) {
        // The bytes are checked before the reader sees them; textures are
        // looked for beside the file.
        std::vector<unsigned char> bytes;
        if (!readWhole(file, bytes))
            return nullptr;
        const std::string folder = osgDB::getFilePath(file);
        if (!folder.empty())
            options->getDatabasePathList().push_front(folder);
        osg::ref_ptr<osg::Node> node = nodeFromBytes("3ds", bytes.data(), bytes.size(), options);
        if (node)
            node->setName(file);
        return node;
    }
    osgDB::ReaderWriter* reader = readerWriterFor(lowerExtension(file));
    if (!reader)
        return nullptr;
    ReadResult result = reader->readNode(file, options.get());
    return result.validNode() ? osg::ref_ptr<osg::Node>(result.getNode()) : nullptr;
}

osg::ref_ptr<osg::Image> readPictureChecked(const std::string& file, const osgDB::Options* base)
{
    const std::string extension = lowerExtension(file);
    if (refusedPath(file) || !pictureExtensions().count(extension))
        return nullptr;
    osgDB::ReaderWriter* reader = readerWriterFor(extension);
    if (!reader)
        return nullptr;
    ReadResult result = reader->readImage(file, guardedOptions(base).get());
    osg::ref_ptr<osg::Image> image = result.validImage() ? result.getImage() : nullptr;
    if (!image || !image->data())
        return nullptr;
    if (image->getFileName().empty())
        image->setFileName(file);
    return image;
}

} // namespace lumevar
