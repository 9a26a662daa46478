// The textures of a loaded model: pictures saved with a model stand in for
// its picture files, and the model's texture images are handed out as
// pixels and put back.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <osg/NodeVisitor>
#include <osg/Texture2D>
#include <osgDB/FileNameUtils>
#include <osgDB/Registry>

#include "GuardedReadCallback.h"
#include "ModelImport.h"
#include "ModelTextures.h"
#include "QnLumevarGeometry.h"
#include "vyplat/Text.h"

namespace {

// The name with "/" between folders, lower case (ASCII letters only).
std::string normalName(const std::string& file)
{
    std::string name = osgDB::convertFileNameToUnixStyle(file);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

// The pictures kept with a model in the order given, each under its name
// as the model's folder holds it ("tex.png", "wood/tex.png"), normalised.
class StoredPictures {
public:
    void add(std::string name, std::string bytes)
    {
        m_entries.emplace_back(normalName(name), std::move(bytes));
    }
    bool empty() const { return m_entries.empty(); }

    // The bytes of the picture a model names: the stored name that ends
    // the file's path at a folder boundary, the longest such; else the
    // first picture of the same bare name. Pictures of one name in two
    // folders stay apart. Null when none is stored.
    const std::string* find(const std::string& file) const
    {
        const std::string wanted = normalName(file);
        const std::string* best = nullptr;
        size_t bestLength = 0;
        for (const auto& [name, bytes] : m_entries) {
            const bool ends =
                wanted.size() >= name.size() &&
                wanted.compare(wanted.size() - name.size(), name.size(), name) == 0 &&
                (wanted.size() == name.size() || wanted[wanted.size() - name.size() - 1] == '/');
            if (ends && name.size() > bestLength) {
                best = &bytes;
                bestLength = name.size();
            }
        }
        if (best)
            return best;
        const std::string bare = osgDB::getSimpleFileName(wanted);
        for (const auto& [name, bytes] : m_entries)
            if (osgDB::getSimpleFileName(name) == bare)
                return &bytes;
        return nullptr;
    }

private:
    std::vector<std::pair<std::string, std::string>> m_entries;
};

class StoredFileFinder : public osgDB::FindFileCallback {
public:
    explicit StoredFileFinder(std::shared_ptr<const StoredPictures> pictures)
        : m_pictures(std::move(pictures))
    {
    }
    std::string findDataFile(const std::string& file, const osgDB::Options* options,
                             osgDB::CaseSensitivity sensitivity) override
    {
        const std::string found =
            osgDB::Registry::instance()->findDataFileImplementation(file, options, sensitivity);
        if (!found.empty())
            return found;
        // A stored picture is found under its own name.
        return m_pictures->find(file) ? file : std::string();
    }

private:
    std::shared_ptr<const StoredPictures> m_pictures;
};

// Stored pictures first; every other read goes through the guard.
class StoredImageReader : public lumevar::GuardedReadCallback {
public:
    explicit StoredImageReader(std::shared_ptr<const StoredPictures> pictures)
        : m_pictures(std::move(pictures))
    {
    }
    osgDB::ReaderWriter::ReadResult readImage(const std::string& file,
                                              const osgDB::Options* options) override
    {
        if (const std::string* stored = m_pictures->find(file)) {
            const std::string& bytes = *stored;
            osg::ref_ptr<osg::Image> image = lumevar::imageFromBytes(
                osgDB::getLowerCaseFileExtension(file),
                reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
            if (image) {
                image->setFileName(file);
                return image.get();
            }
        }
        return GuardedReadCallback::readImage(file, options);
    }

private:
    std::shared_ptr<const StoredPictures> m_pictures;
};

// The (texture, image) pairs of a model's state sets, in the order met,
// each pair once.
class TextureImages : public osg::NodeVisitor {
public:
    TextureImages() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Node& node) override
    {
        collect(node.getStateSet());
        traverse(node);
    }
    void apply(osg::Drawable& drawable) override { collect(drawable.getStateSet()); }

    std::vector<std::pair<osg::Texture2D*, osg::Image*>> pairs;

private:
    void collect(osg::StateSet* state)
    {
        if (!state)
            return;
        for (unsigned unit = 0; unit < state->getNumTextureAttributeLists(); ++unit) {
            auto* texture = dynamic_cast<osg::Texture2D*>(
                state->getTextureAttribute(unit, osg::StateAttribute::TEXTURE));
            osg::Image* image = texture ? texture->getImage() : nullptr;
            if (image && image->data() && m_seen.insert({texture, image}).second)
                pairs.emplace_back(texture, image);
        }
    }
    std::set<std::pair<osg::Texture2D*, osg::Image*>> m_seen;
};

} // namespace

namespace lumevar {

void useStoredTextures(osgDB::Options& options, unsigned char* const* data, const size_t* sizes,
                       const wchar_t* const* names, int32_t count)
{
    if (!data || !sizes || !names || count <= 0)
        return;
    auto pictures = std::make_shared<StoredPictures>();
    for (int32_t i = 0; i < count; ++i)
        if (data[i] && sizes[i] > 0 && names[i] && *names[i])
            pictures->add(vyplat::wideToUtf8(names[i]),
                          std::string(reinterpret_cast<const char*>(data[i]), sizes[i]));
    if (pictures->empty())
        return;
    options.setFindFileCallback(new StoredFileFinder(pictures));
    options.setReadFileCallback(new StoredImageReader(pictures));
}

} // namespace lumevar

// ---- the texture images of the model loaded last -------------------------------------------
//
// Images travel as RGBA pixels, four bytes each, rows from the bottom.

int QnLumevarGeometry::getTextureInfo(int32_t& count, int32_t& width, int32_t& height)
{
    count = width = height = 0;
    if (!m_lastModel)
        return 0;
    TextureImages textures;
    m_lastModel->accept(textures);
    count = int32_t(textures.pairs.size());
    for (const auto& pair : textures.pairs) {
        width = std::max(width, pair.second->s());
        height = std::max(height, pair.second->t());
    }
    return 1;
}

int QnLumevarGeometry::getTextureImages(unsigned char** images, size_t* sizes, int32_t* widths,
                                        int32_t* heights)
{
    if (!m_lastModel || !images || !sizes || !widths || !heights)
        return 0;
    TextureImages textures;
    m_lastModel->accept(textures);
    for (size_t i = 0; i < textures.pairs.size(); ++i) {
        const osg::Image& image = *textures.pairs[i].second;
        const int w = image.s(), h = image.t();
        const size_t bytes = size_t(w) * size_t(h) * 4;
        auto* pixels = new unsigned char[bytes];
        for (int row = 0; row < h; ++row)
            for (int column = 0; column < w; ++column) {
                const osg::Vec4 c = image.getColor(unsigned(column), unsigned(row));
                unsigned char* p = pixels + (size_t(row) * size_t(w) + size_t(column)) * 4;
                for (int k = 0; k < 4; ++k) {
                    const float v = std::isfinite(c[k]) ? std::clamp(c[k], 0.0f, 1.0f) : 0.0f;
                    p[k] = static_cast<unsigned char>(v * 255.0f + 0.5f);
                }
            }
        images[i] = pixels;
        sizes[i] = bytes;
        widths[i] = w;
        heights[i] = h;
    }
    return 1;
}

int QnLumevarGeometry::setTextureImages(unsigned char* const* images, const size_t* sizes,
                                        const int32_t* widths, const int32_t* heights,
                                        int32_t count)
{
    if (!m_lastModel || !images || !sizes || !widths || !heights)
        return 0;
    osg::StateSet* state = m_lastModel->getOrCreateStateSet();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t w = widths[i], h = heights[i];
        // Pixels that do not fill the size given are passed over.
        if (!images[i] || w <= 0 || h <= 0 || w > 65536 || h > 65536 ||
            sizes[i] < size_t(w) * size_t(h) * 4)
            continue;
        osg::ref_ptr<osg::Image> image = new osg::Image;
        image->allocateImage(w, h, 1, GL_RGBA, GL_UNSIGNED_BYTE, 1);
        image->setInternalTextureFormat(GL_RGBA);
        std::memcpy(image->data(), images[i], size_t(w) * size_t(h) * 4);
        osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(image.get());
        texture->setWrap(osg::Texture::WRAP_S, osg::Texture::REPEAT);
        texture->setWrap(osg::Texture::WRAP_T, osg::Texture::REPEAT);
        texture->setWrap(osg::Texture::WRAP_R, osg::Texture::REPEAT);
        texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR_MIPMAP_LINEAR);
        texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
        // Every texture goes to stage 0 of the model: the last one stays.
        state->setTextureAttributeAndModes(0, texture.get(), osg::StateAttribute::ON);
    }
    return 1;
}
