/*
 * Moves pictures between files, memory blocks, a filer's stream and OSG images, which callers hold
 * as untyped pointers. Images and textures handed out carry one reference that the caller must
 * give back, while byte blocks come from malloc and go back through freeBytes. Files are read
 * whole into such a block, and pictures are written by encoding them first and replacing the
 * target only once that has worked. Decoding from memory prefers the format shown by the first
 * bytes and falls back on the extension of the work path.
 */
#include "QnLumevarImageOperate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <osg/Image>
#include <osg/Texture2D>
#include <osgDB/FileNameUtils>
#include <osgDB/Registry>
#include <osgDB/WriteFile>

#include "GuardedRead.h"
#include "ModelImport.h"
#include "QnDbFiler.h"
#include "vyplat/Folders.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

namespace {

constexpr int kEmptyFile = 503;

// A file-system path from an ANSI (GBK) one.
std::string fsPath(const char* ansi)
{
    // Null becomes an empty path, which readImage, readFileBytes and writeReplacing each turn away
    // before touching the disk.
    return ansi ? vyplat::toFsPath(vyplat::ansiToWide(ansi)) : "";
}

// The cast is only valid for a pointer that was an osg::Image* when it became void*; what
// texture2D returns must not come through here.
osg::Image* imageOf(void* image) { return static_cast<osg::Image*>(image); }

// The object with one reference held for the caller (released through
// releaseImage or releaseObject).
template <class T> T* handedOut(const osg::ref_ptr<T>& object)
{
    // The local ref_ptr of the calling method drops its reference on return, so without this extra
    // one the object would be deleted before the caller saw it.
    if (object)
        object->ref();
    return object.get();
}

// The text after the last full stop, or the whole text without one.
std::string extensionOf(const std::string& path)
{
    // A bare "png" passes through unchanged, and "scan.PNG" gives "PNG" with its case kept.
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(dot + 1);
}

// The whole file in a malloc block; 0, 503 for an empty file, or
// Ncad::eCantOpenFile.
int readWholeFile(const std::string& file, unsigned char*& bytes, uint32_t& length)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in)
        return Ncad::eCantOpenFile;
    const std::streamoff end = in.tellg();
    // The stream was opened at its end, so the position is the file's size; a failed tellg gives
    // -1, which must not count as an empty file.
    if (end <= 0)
        return end == 0 ? kEmptyFile : Ncad::eCantOpenFile;
    // Tested while the size is still 64 bits wide, before it is allocated and narrowed to
    // uint32_t.
    if (static_cast<uint64_t>(end) > QnLumevarImageOperate::kMaxBlockBytes)
        return Ncad::eCantOpenFile;
    in.seekg(0);
    auto* block = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(end)));
    if (!block)
        return Ncad::eCantOpenFile;
    if (!in.read(reinterpret_cast<char*>(block), end)) {
        std::free(block);
        return Ncad::eCantOpenFile;
    }
    // The outputs are set only after a complete read, so on any failure the caller's pointer and
    // length stay as they were.
    bytes = block;
    length = static_cast<uint32_t>(end);
    return 0;
}

// Writes the picture in the format of the path's extension without leaving
// a half-written file in the path's place.
bool writeReplacing(const osg::Image& image, const std::string& file)
{
    if (file.empty())
        return false;
    const std::string extension = osgDB::getLowerCaseFileExtension(file);
    osgDB::ReaderWriter* writer = lumevar::readerWriterFor(extension);
    if (writer) {
        // Encoding goes to memory first, so a writer that fails leaves the existing target
        // untouched.
        std::ostringstream out(std::ios::binary);
        osg::ref_ptr<osgDB::Options> options = new osgDB::Options;
        // A stream has no file name from which a writer could tell the format, so the extension is
        // passed along.
        options->setPluginStringData("fileExtension", extension);
        if (writer->writeImage(image, out, options.get()).success() && !out.str().empty())
            return vyplat::writeFileAtomically(vyplat::utf8ToWide(file), out.str());
    }
    // A writer without a stream form writes a temporary file of the same
    // extension beside the target, which then takes the target's place.
    const std::string temp = osgDB::getNameLessExtension(file) + ".part" +
                             std::to_string(vyplat::currentProcessId()) + "." + extension;
    // For map.png in process 42 the temporary file is map.part42.png; the extension stays last
    // because writeImageFile picks its writer by it.
    if (!osgDB::writeImageFile(image, temp, osgDB::Registry::instance()->getOptions()))
        return false;
    if (!vyplat::renamePath(vyplat::utf8ToWide(temp), vyplat::utf8ToWide(file))) {
        vyplat::removeFile(vyplat::utf8ToWide(temp));
        return false;
    }
    return true;
}

// The extension of an image by its first bytes; empty when unknown.
std::string signatureExtension(const unsigned char* b, uint32_t n)
{
    const auto starts = [&](const char* magic, uint32_t size) {
        // The length is tested first so that memcmp never reads past a block shorter than the
        // signature.
        return n >= size && std::memcmp(b, magic, size) == 0;
    };
    if (starts("\x89PNG\r\n\x1a\n", 8))
        return "png";
    if (starts("\xff\xd8\xff", 3))
        return "jpg";
    if (starts("BM", 2))
        return "bmp";
    if (starts("GIF8", 4))
        return "gif";
    // Both TIFF byte orders contain a zero byte, at which a string comparison would stop, hence
    // the explicit sizes.
    if (starts("II*\0", 4) || starts("MM\0*", 4))
        return "tif";
    if (starts("DDS ", 4))
        return "dds";
    return std::string();
}

} // namespace

void* QnLumevarImageOperate::readImage(const char* path)
{
    const std::string file = fsPath(path);
    if (file.empty())
        return nullptr;
    osg::ref_ptr<osg::Image> image =
        lumevar::readPictureChecked(file, osgDB::Registry::instance()->getOptions());
    return handedOut(image);
}

bool QnLumevarImageOperate::writeImage(void* image, const char* path)
{
    return image && writeReplacing(*imageOf(image), fsPath(path));
}

bool QnLumevarImageOperate::saveImage(void* image, const std::string& path)
{
    return writeImage(image, path.c_str());
}

void QnLumevarImageOperate::scaleImage(void* image, int width, int height, int depth)
{
    osg::Image* picture = imageOf(image);
    if (!picture || width <= 0 || height <= 0 || !picture->data())
        return;
    // Scales in place, so everyone holding this image sees the new size; a depth of zero or less
    // keeps the present one.
    picture->scaleImage(width, height, depth > 0 ? depth : picture->r());
}

bool QnLumevarImageOperate::imageSize(void* image, int& width, int& height, int& depth)
{
    const osg::Image* picture = imageOf(image);
    if (!picture)
        return false;
    width = picture->s();
    height = picture->t();
    depth = picture->r();
    return true;
}

void QnLumevarImageOperate::imageSizeShort(void* image, uint16_t& width, uint16_t& height)
{
    width = height = 0;
    const osg::Image* picture = imageOf(image);
    if (!picture)
        return;
    width = static_cast<uint16_t>(picture->s());
    height = static_cast<uint16_t>(picture->t());
}

void* QnLumevarImageOperate::copySubImage(void* image, int x, int y, int width, int height)
{
    const osg::Image* source = imageOf(image);
    // Compressed pictures have no separately addressable pixels to copy row by row, and only
    // single-layer images are handled.
    if (!source || !source->data() || source->isCompressed() || source->r() != 1)
        return nullptr;
    // The rectangle is clipped to the picture: x = -2 and width = 10 on a picture 5 wide give x0 =
    // 0 and x1 = min(8, 5) = 5, so five columns are copied.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + std::max(width, 0), source->s());
    const int y1 = std::min(y + std::max(height, 0), source->t());
    if (x1 <= x0 || y1 <= y0)
        return nullptr;
    osg::ref_ptr<osg::Image> part = new osg::Image;
    part->allocateImage(x1 - x0, y1 - y0, 1, source->getPixelFormat(), source->getDataType(),
                        source->getPacking());
    part->setInternalTextureFormat(source->getInternalTextureFormat());
    const size_t pixel = source->getPixelSizeInBits() / 8;
    const size_t rowBytes = size_t(x1 - x0) * pixel;
    // Each row is addressed through data() on both sides, because the two images differ in width
    // and so in the distance between rows.
    for (int row = y0; row < y1; ++row)
        std::memcpy(part->data(0, row - y0), source->data(x0, row), rowBytes);
    return handedOut(part);
}

Ncad::ErrorStatus QnLumevarImageOperate::readBytesFromFiler(QnDbFiler* filer, unsigned char*& bytes,
                                                            uint32_t& length)
{
    if (!filer)
        return Ncad::eInvalidInput;
    uint32_t size = 0;
    Ncad::ErrorStatus es = filer->readUInt32(&size);
    if (es != Ncad::eOk)
        return es;
    // A size the stream cannot hold is refused before anything is
    // allocated.
    if (size > kMaxBlockBytes)
        return Ncad::eInvalidInput;
    // A size of zero still allocates one byte, so success always yields a non-null block for
    // freeBytes.
    auto* block = static_cast<unsigned char*>(std::malloc(size ? size : 1));
    if (!block)
        return Ncad::eInvalidInput;
    es = size ? filer->readBytes(block, size) : Ncad::eOk;
    if (es != Ncad::eOk) {
        std::free(block);
        return es;
    }
    bytes = block;
    length = size;
    return Ncad::eOk;
}

Ncad::ErrorStatus QnLumevarImageOperate::writeBytesToFiler(QnDbFiler* filer,
                                                           const unsigned char* bytes,
                                                           uint32_t length)
{
    // Null bytes with a length of zero are accepted: only the count is written, which
    // readBytesFromFiler reads back as an empty block.
    if (!filer || (!bytes && length))
        return Ncad::eInvalidInput;
    Ncad::ErrorStatus es = filer->writeUInt32(length);
    if (es == Ncad::eOk && length)
        es = filer->writeBytes(bytes, length);
    return es;
}

int QnLumevarImageOperate::readFileBytes(const char* path, unsigned char*& bytes, uint32_t& length)
{
    const std::string file = fsPath(path);
    return file.empty() ? Ncad::eCantOpenFile : readWholeFile(file, bytes, length);
}

int QnLumevarImageOperate::readStreamBytes(void* image, unsigned char*& bytes, uint32_t& length)
{
    const osg::Image* picture = imageOf(image);
    if (!picture)
        return Ncad::eInvalidInput;
    // The picture's file name is the one it was read under (file-system
    // form already).
    return readWholeFile(picture->getFileName(), bytes, length);
}

void QnLumevarImageOperate::setFileName(void* image, const char* name)
{
    // This name decides which file readStreamBytes opens later; it is stored as given, without the
    // conversion fsPath makes.
    if (osg::Image* picture = imageOf(image))
        picture->setFileName(name ? name : "");
}

void* QnLumevarImageOperate::decodeWith(const std::string& extension, const unsigned char* bytes,
                                        uint32_t length)
{
    osg::ref_ptr<osg::Image> image = lumevar::imageFromBytes(extension, bytes, length);
    if (!image)
        return nullptr;
    image->setFileName(m_workPath);
    return handedOut(image);
}

bool QnLumevarImageOperate::writeImageBytesToFile(const unsigned char* bytes, uint32_t length,
                                                  const char* path)
{
    if (!bytes || length == 0 || !path)
        return false;
    // The path's extension chooses the decoder as well as the output format, so the bytes must
    // already be in the format the path names.
    osg::ref_ptr<osg::Image> image = lumevar::imageFromBytes(extensionOf(path), bytes, length);
    return image && image->data() && writeReplacing(*image, fsPath(path));
}

void* QnLumevarImageOperate::imageFromMemory(const unsigned char* bytes, uint32_t length)
{
    // The signature wins over the name: PNG bytes are decoded as png even when the work path ends
    // in .jpg.
    const std::string byBytes = bytes ? signatureExtension(bytes, length) : std::string();
    if (!byBytes.empty())
        return decodeWith(byBytes, bytes, length);
    return imageFromMemoryEx(bytes, length);
}

void* QnLumevarImageOperate::imageFromMemoryEx(const unsigned char* bytes, uint32_t length)
{
    return decodeWith(extensionOf(m_workPath), bytes, length);
}

void QnLumevarImageOperate::releaseImage(void* image)
{
    if (osg::Image* picture = imageOf(image))
        picture->unref();
}

void QnLumevarImageOperate::releaseObject(void* object)
{
    // The pointer must return to osg::Object*, the type texture2D gave it before it became void*,
    // before it is converted to the base class.
    if (object)
        static_cast<osg::Referenced*>(static_cast<osg::Object*>(object))->unref();
}

void QnLumevarImageOperate::freeBytes(unsigned char*& bytes)
{
    std::free(bytes);
    // Clearing the caller's pointer makes a second call harmless, as free accepts null.
    bytes = nullptr;
}

void QnLumevarImageOperate::forwardImageRequest(void*) {}

void* QnLumevarImageOperate::texture2D(void* image)
{
    osg::Image* picture = imageOf(image);
    if (!picture)
        return nullptr;
    // The texture keeps its own reference to the image, so the caller may release the image
    // independently.
    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(picture);
    return static_cast<osg::Object*>(handedOut(texture));
}
