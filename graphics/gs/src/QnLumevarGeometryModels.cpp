// The world geometry's model files: scene nodes read from files or streams,
// placed under the entity's group, and the texture files a model names.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <set>
#include <sstream>

#include <osg/NodeVisitor>
#include <osg/PositionAttitudeTransform>
#include <osg/Texture>
#include <osgDB/FileNameUtils>
#include <osgDB/FileUtils>
#include <osgDB/Registry>

#include "GuardedRead.h"
#include "ModelImport.h"
#include "ModelTextures.h"
#include "QnGePoint.h"
#include "QnGeVector.h"
#include "QnLumevarDraw.h"
#include "QnLumevarGeometry.h"

#include "QnDbEntity.h"
#include "QnGsAnimationManager.h"
#include "VyDbAppend.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

namespace {

// Model and texture files are not read past this size.
constexpr size_t kMaxFileBytes = size_t(1) << 31;

std::string utf8Path(const wchar_t* path)
{
    return path ? vyplat::wideToUtf8(path) : std::string();
}

// Reader options that look for textures in the model file's folder.
osg::ref_ptr<osgDB::Options> optionsBeside(const std::string& file)
{
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options;
    const std::string folder = osgDB::getFilePath(file);
    if (!folder.empty())
        options->getDatabasePathList().push_back(folder);
    return options;
}

bool fileSize(const std::string& file, size_t& size)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff end = in.tellg();
    if (end < 0)
        return false;
    size = static_cast<size_t>(end);
    return true;
}

// The image files the textures of a model name, each once, in the order
// met.
class TextureFileNames : public osg::NodeVisitor {
public:
    TextureFileNames() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Node& node) override
    {
        collect(node.getStateSet());
        traverse(node);
    }
    void apply(osg::Drawable& drawable) override { collect(drawable.getStateSet()); }

    std::vector<std::string> names;

private:
    void collect(const osg::StateSet* state)
    {
        if (!state)
            return;
        for (unsigned unit = 0; unit < state->getNumTextureAttributeLists(); ++unit) {
            const auto* texture = dynamic_cast<const osg::Texture*>(
                state->getTextureAttribute(unit, osg::StateAttribute::TEXTURE));
            if (!texture)
                continue;
            for (unsigned i = 0; i < texture->getNumImages(); ++i) {
                const osg::Image* image = texture->getImage(i);
                if (image && !image->getFileName().empty() &&
                    seen.insert(image->getFileName()).second)
                    names.push_back(image->getFileName());
            }
        }
    }
    std::set<std::string> seen;
};

// The folder of a model file, symbolic links resolved; empty when there
// is none.
std::string modelFolder(const std::string& file)
{
    if (file.empty())
        return std::string();
    const size_t slash = file.find_last_of('/');
    const std::string parent = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : file.substr(0, slash);
    return vyplat::wideToUtf8(vyplat::resolvedPath(vyplat::utf8ToWide(parent)));
}

// The picture file a model names, as a regular file inside the folder
// (links resolved, "..", absolute paths elsewhere and server addresses
// refused): the name as given (relative to the folder), else its bare
// name in the folder; empty when neither is there.
std::string pictureInFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty() || lumevar::isServerAddress(name) ||
        !lumevar::isPictureExtension(osgDB::getLowerCaseFileExtension(name)))
        return std::string();
    const std::string slashed = osgDB::convertFileNameToUnixStyle(name);
    const std::string inside = folder == "/" ? folder : folder + "/";
    for (const std::string& candidate :
         {!slashed.empty() && slashed[0] == '/' ? slashed : inside + slashed,
          inside + osgDB::getSimpleFileName(slashed)}) {
        const std::wstring real = vyplat::resolvedPath(vyplat::utf8ToWide(candidate));
        if (vyplat::pathKind(real) != vyplat::PathKind::File)
            continue;
        const std::string found = vyplat::wideToUtf8(real);
        if (found.size() > inside.size() && found.compare(0, inside.size(), inside) == 0)
            return found;
    }
    return std::string();
}

// Position, rotation as axis x angle, scale on each axis.
osg::Quat quatOfRotationVector(const QnGeVector& v)
{
    osg::Vec3d axis(v.x, v.y, v.z);
    const double angle = axis.length();
    if (!(angle > 0) || !std::isfinite(angle))
        return osg::Quat();
    return osg::Quat(angle, axis / angle);
}

} // namespace

osg::ref_ptr<osg::Node> QnLumevarGeometry::atFileCoordinates(osg::Node* model)
{
    // A model file's coordinates are those of the world (or of the frame
    // the entity draws in), while the entity group lies below the scene
    // origin: a transform takes the origin off again, in double precision,
    // so that the model does not stand moved by it. The model fixes the
    // origin near itself when nothing has yet.
    osg::Vec3d origin;
    if (m_draw) {
        const osg::BoundingSphere& bound = model->getBound();
        if (bound.valid())
            m_draw->fixOrigin(osg::Vec3d(bound.center()));
        origin = m_draw->origin();
    }
    osg::ref_ptr<osg::MatrixTransform> placed =
        new osg::MatrixTransform(osg::Matrixd::translate(-origin));
    // Named as the model, whose place below the entity group it takes.
    placed->setName(model->getName());
    placed->addChild(model);
    return placed;
}

void* QnLumevarGeometry::addModel(osg::ref_ptr<osg::Node> node, const wchar_t* path,
                                  bool atFileFrame)
{
    if (!node)
        return nullptr;
    if (path)
        node->setName(utf8Path(path));
    m_lastModel = node;
    if (m_geode && m_group)
        drawnGroup()->addChild(atFileFrame ? atFileCoordinates(node.get()) : node);
    // Animations the model brings play through the entity's binding.
    if (m_entity && m_animations)
        m_animations->bind(m_entity->objectId(), node.get());
    return node.get();
}

void* QnLumevarGeometry::loadPosed(const wchar_t* path, const QnGePoint& position,
                                   const osg::Quat& rotation, const osg::Vec3d& scale)
{
    const std::string file = utf8Path(path);
    osg::ref_ptr<osg::Node> model = file.empty() ? nullptr : lumevar::readModelFile(file);
    if (!model)
        return nullptr;
    model->setName(file);
    osg::ref_ptr<osg::PositionAttitudeTransform> pose = new osg::PositionAttitudeTransform;
    pose->setPosition(localPoint(position));
    pose->setAttitude(rotation);
    pose->setScale(scale.valid() ? scale : osg::Vec3d(1, 1, 1));
    pose->addChild(model);
    addModel(pose.get(), nullptr, false);
    return model.get();
}

void* QnLumevarGeometry::loadModelFile(const wchar_t* path)
{
    const std::string file = utf8Path(path);
    osg::ref_ptr<osg::Node> node = file.empty() ? nullptr : lumevar::readModelFile(file);
    if (!node)
        return nullptr;
    // The caller keeps the node to hand it back later.
    m_handedOut.insert(node);
    return addModel(node, path);
}

void* QnLumevarGeometry::loadModelFromBuffer(const unsigned char* data, size_t length)
{
    osg::ref_ptr<osg::Node> node = lumevar::nodeFromBytes("osgt", data, length, nullptr);
    if (!node)
        return nullptr;
    m_handedOut.insert(node);
    return addModel(node, nullptr);
}

unsigned char* QnLumevarGeometry::saveModelToBuffer(void* node, size_t& length)
{
    length = 0;
    auto found = std::find_if(m_handedOut.begin(), m_handedOut.end(),
                              [node](const osg::ref_ptr<osg::Node>& n) { return n.get() == node; });
    if (found == m_handedOut.end())
        return nullptr;
    osgDB::ReaderWriter* writer = lumevar::readerWriterFor("osgt");
    if (!writer)
        return nullptr;
    std::ostringstream out(std::ios::binary);
    if (!writer->writeNode(**found, out).success())
        return nullptr;
    const std::string bytes = out.str();
    if (bytes.empty())
        return nullptr;
    auto* buffer = new unsigned char[bytes.size()];
    std::memcpy(buffer, bytes.data(), bytes.size());
    length = bytes.size();
    return buffer;
}

int QnLumevarGeometry::addModelNode(void* node)
{
    // Only a node this geometry handed out is taken back.
    for (const osg::ref_ptr<osg::Node>& n : m_handedOut)
        if (n.get() == node)
            return addNode(atFileCoordinates(n.get()).get());
    return 0;
}

int QnLumevarGeometry::getFileSize(const wchar_t* path, size_t& length)
{
    length = 0;
    const std::string file = utf8Path(path);
    return !file.empty() && fileSize(file, length) ? 1 : 0;
}

int QnLumevarGeometry::readFileToBuffer(const wchar_t* path, size_t& length, unsigned char* buffer)
{
    const std::string file = utf8Path(path);
    const size_t capacity = length;
    length = 0;
    if (file.empty() || !buffer)
        return 0;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return 0;
    in.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(capacity));
    length = static_cast<size_t>(in.gcount());
    // The same bytes make the model, textures found beside the file.
    osg::ref_ptr<osg::Node> node =
        lumevar::nodeFromBytes("3ds", buffer, length, optionsBeside(file).get());
    return addModel(node, path) ? 1 : 0;
}

void* QnLumevarGeometry::load3dsStream(const wchar_t* path, const unsigned char* data,
                                       size_t length)
{
    osg::ref_ptr<osg::Node> node =
        lumevar::nodeFromBytes("3ds", data, length, optionsBeside(utf8Path(path)).get());
    return addModel(node, path);
}

void* QnLumevarGeometry::load3dsFromBuffer(const wchar_t* path, size_t length,
                                           const unsigned char* bytes, unsigned char** textureData,
                                           const size_t* textureSizes, const wchar_t** textureNames,
                                           int32_t textureCount)
{
    // The pictures saved with the model stand in for the files it names.
    osg::ref_ptr<osgDB::Options> options = optionsBeside(utf8Path(path));
    lumevar::useStoredTextures(*options, textureData, textureSizes, textureNames, textureCount);
    return addModel(lumevar::nodeFromBytes("3ds", bytes, length, options.get()), path);
}

int QnLumevarGeometry::collectTextureFiles(int32_t& count, unsigned char** fileData,
                                           size_t* dataSizes, wchar_t** fileNames,
                                           size_t* nameSizes)
{
    // Without a capacity the caller's count says how many entries it has.
    return collectTextureFilesBounded(count, count, fileData, dataSizes, fileNames, nameSizes);
}

int QnLumevarGeometry::collectTextureFilesBounded(int32_t capacity, int32_t& count,
                                                  unsigned char** fileData, size_t* dataSizes,
                                                  wchar_t** fileNames, size_t* nameSizes)
{
    count = 0;
    if (!m_lastModel || capacity <= 0 || !fileData || !dataSizes || !fileNames || !nameSizes)
        return 0;
    TextureFileNames names;
    m_lastModel->accept(names);
    const std::string folder = modelFolder(m_lastModel->getName());
    for (const std::string& name : names.names) {
        if (count >= capacity)
            break;
        const int32_t i = count++;
        fileData[i] = nullptr;
        dataSizes[i] = 0;
        // Only a picture file of the model's own folder (or below it) is
        // kept with the model.
        const std::string found = pictureInFolder(folder, name);
        size_t size = 0;
        if (!found.empty() && fileSize(found, size) && size > 0 && size <= kMaxFileBytes) {
            std::ifstream in(found, std::ios::binary);
            auto* data = static_cast<unsigned char*>(acdbAlloc(size));
            if (data &&
                in.read(reinterpret_cast<char*>(data), static_cast<std::streamsize>(size))) {
                fileData[i] = data;
                dataSizes[i] = size;
            } else if (data) {
                acdbFree(data);
            }
        }
        // The picture's path in the model's folder, so that pictures of one
        // name in two folders stay apart; the bare name when it was not found.
        const size_t slash = name.find_last_of("/\\");
        const std::string inside = folder == "/" ? folder : folder + "/";
        const std::wstring stored = vyplat::utf8ToWide(
            !found.empty() ? found.substr(inside.size())
                           : (slash == std::string::npos ? name : name.substr(slash + 1)));
        auto* text = static_cast<wchar_t*>(acdbAlloc((stored.size() + 1) * sizeof(wchar_t)));
        if (text) {
            std::wmemcpy(text, stored.c_str(), stored.size() + 1);
            nameSizes[i] = stored.size();
        } else {
            nameSizes[i] = 0;
        }
        fileNames[i] = text;
    }
    return 1;
}

void* QnLumevarGeometry::loadModelFileAt(const wchar_t* path, const QnGePoint& position,
                                         const QnGeVector& rotation, const QnGeVector& scale)
{
    return loadPosed(path, position, quatOfRotationVector(rotation),
                     osg::Vec3d(scale.x, scale.y, scale.z));
}

void* QnLumevarGeometry::loadModelFileWithPose(const wchar_t* path, const QnGePoint& position,
                                               const QnGeVector& rotation, const QnGeVector& scale)
{
    return loadModelFileAt(path, position, rotation, scale);
}

void* QnLumevarGeometry::loadSmoothedModelFile(const wchar_t* path)
{
    const std::string file = utf8Path(path);
    return addModel(file.empty() ? nullptr : lumevar::readModelFile(file), path);
}

void* QnLumevarGeometry::loadModelFileBounded(const wchar_t* path)
{
    return loadSmoothedModelFile(path);
}

void* QnLumevarGeometry::loadDxf(const wchar_t* path) { return loadSmoothedModelFile(path); }

void* QnLumevarGeometry::loadIve(const wchar_t* path) { return loadSmoothedModelFile(path); }

void* QnLumevarGeometry::loadDxfWithPose(const wchar_t* path, const QnGePoint& position,
                                         const QnGeVector& direction, const QnGeVector& scale)
{
    return loadModelFileAt(path, position, direction, scale);
}

void* QnLumevarGeometry::loadIveWithPose(const wchar_t* path, const QnGePoint& position,
                                         const QnGeVector& direction, const QnGeVector& scale)
{
    return loadModelFileAt(path, position, direction, scale);
}

void* QnLumevarGeometry::loadDxfAxisAngle(const wchar_t* path, const QnGePoint& position,
                                          const QnGeVector& axis, double angle, double scale)
{
    osg::Vec3d a(axis.x, axis.y, axis.z);
    const osg::Quat rotation =
        a.valid() && a.normalize() > 0 && std::isfinite(angle) ? osg::Quat(angle, a) : osg::Quat();
    return loadPosed(path, position, rotation, osg::Vec3d(scale, scale, scale));
}

void* QnLumevarGeometry::loadIveAxisAngle(const wchar_t* path, const QnGePoint& position,
                                          const QnGeVector& axis, double angle, double scale)
{
    return loadDxfAxisAngle(path, position, axis, angle, scale);
}
