// Images of texture records.
#include "QnImage.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "GsUtilsLookup.h"
#include "QnDbFiler.h"
#include "QnGiImageOperate.h"
#include "QnGsUtils.h"
#include "vyplat/Text.h"

namespace {
// Version 2 adds the image path and the size to version 1; fileInFields reads both.
constexpr int16_t kImageStreamVersion = 2;

// Clearing the whole buffer and copying at most units - 1 characters keeps the text terminated.
// The source must not lie inside out, because out is wiped first.
void copyText(wchar_t* out, size_t units, const wchar_t* text)
{
    std::wmemset(out, 0, units);
    if (text)
        std::wcsncpy(out, text, units - 1);
}

// The file-name part of a path: after the last backslash, else after the
// last slash, else the whole path.
const wchar_t* fileNamePart(const wchar_t* path)
{
    if (!path)
        return L"";
    if (const wchar_t* back = std::wcsrchr(path, L'\\'))
        return back + 1;
    if (const wchar_t* slash = std::wcsrchr(path, L'/'))
        return slash + 1;
    return path;
}

// Callers pass c_str() of this temporary, which lives only until the end of the full call
// expression.
std::string ansi(const wchar_t* text) { return vyplat::wideToAnsi(text ? text : L""); }
} // namespace

QnImage::QnImage() { lookUpOperations(); }

QnImage::QnImage(const wchar_t* path)
{
    // The path alone is stored here; m_fileName is filled later by SetImagePath, FileName or a
    // read.
    lookUpOperations();
    copyText(m_imagePath, kImagePathUnits, path);
}

QnImage::~QnImage()
{
    // The operations are looked up again because the graphics utilities may have changed or gone
    // since the last lookup, and a stale pointer must not be called.
    lookUpOperations();
    if (m_imageOperate) {
        m_imageOperate->releaseObject(m_texture);
        m_imageOperate->releaseImage(m_picture);
    }
    freeBytes();
    m_texture = nullptr;
    m_picture = nullptr;
    m_imageOperate = nullptr;
}

void QnImage::lookUpOperations()
{
    QnGsUtils* utils = orv::currentGsUtils();
    m_imageOperate = utils ? utils->GetImageOperate() : nullptr;
}

void QnImage::freeBytes()
{
    // The blocks come from the ordinary allocator whoever made them.
    if (m_imageOperate)
        m_imageOperate->freeBytes(m_bytes);
    else
        std::free(m_bytes);
    m_bytes = nullptr;
    m_byteLength = 0;
}

void QnImage::SetImagePath(const wchar_t* path)
{
    copyText(m_imagePath, kImagePathUnits, path);
    copyText(m_fileName, kFileNameUnits, fileNamePart(path));
}

void QnImage::FileName(const wchar_t* name) { copyText(m_fileName, kFileNameUnits, name); }

// Callers must have checked m_imageOperate. Both values start at 0, so a call that writes nothing
// gives the size 0 by 0.
void QnImage::setSizeFromPicture()
{
    uint16_t w = 0, h = 0;
    m_imageOperate->imageSizeShort(m_picture, w, h);
    m_s = w;
    m_t = h;
}

// The pixels come from m_imagePath; the argument only supplies the file name to remember.
void* QnImage::ReadImage(const wchar_t* name)
{
    if (!m_imageOperate)
        return m_picture;
    m_imageOperate->releaseImage(m_picture);
    m_picture = nullptr;
    m_picture = m_imageOperate->readImage(ansi(m_imagePath).c_str());
    copyText(m_fileName, kFileNameUnits, fileNamePart(name));
    setSizeFromPicture();
    return m_picture;
}

void* QnImage::LoadImageByPath() { return ReadImage(m_imagePath); }

void QnImage::InitData() { InitData_member(); }

// Rebuilds everything from the file. The texture is made before CreateImageByDefinition scales the
// picture, and the bytes are taken after it, so the stored bytes follow the scaled picture.
void QnImage::InitData_member()
{
    lookUpOperations();
    if (!ReadImage(m_imagePath))
        return;
    if (m_imageOperate) {
        m_imageOperate->releaseObject(m_texture);
        m_texture = m_imageOperate->texture2D(m_picture);
    }
    if (!m_texture)
        return;
    CreateImageByDefinition();
    freeBytes();
    unsigned char* block = nullptr;
    uint32_t length = 0;
    // Status 0 means success; the block then belongs to this object until freeBytes.
    if (m_imageOperate->readStreamBytes(m_picture, block, length) == 0 && block) {
        m_bytes = block;
        m_byteLength = length;
    }
    // Scaling may have changed the size that ReadImage stored.
    setSizeFromPicture();
}

void QnImage::CreateImageByDefinition()
{
    // 100 stands for the full size and needs no scaling. Other values are percentages, held to 1
    // to 100 below.
    if (m_definition == 100 || !m_picture || !m_imageOperate)
        return;
    if (m_definition < 1)
        m_definition = 1;
    if (m_definition > 100)
        m_definition = 100;
    int w = 0, h = 0, d = 0;
    if (!m_imageOperate->imageSize(m_picture, w, h, d))
        return;
    // With a definition of 50, a picture of 1025 by 300 becomes 512 by 150: the fraction of 512.5
    // is cut off.
    const int width = static_cast<int>(w * m_definition / 100.0);
    const int height = static_cast<int>(h * m_definition / 100.0);
    m_imageOperate->scaleImage(m_picture, width, height, d);
}

// Needs both m_imageOperate and m_bytes; LoadReSource checks them before calling.
void QnImage::decodeStoredBytes()
{
    m_imageOperate->setWorkPath(ansi(m_fileName).c_str());
    m_picture = m_imageOperate->imageFromMemoryEx(m_bytes, m_byteLength);
}

// Fills in only what is absent, in the order bytes, picture, texture, as each can be made from the
// one before. A path is preferred over the present picture as the source of the bytes.
void* QnImage::LoadReSource()
{
    if (!m_imageOperate)
        return nullptr;
    if (!m_bytes) {
        unsigned char* block = nullptr;
        uint32_t length = 0;
        // Starting at -1 means that with neither path nor picture no block is adopted.
        int status = -1;
        if (m_imagePath[0] != 0)
            status = m_imageOperate->readFileBytes(ansi(m_imagePath).c_str(), block, length);
        else if (m_picture)
            status = m_imageOperate->readStreamBytes(m_picture, block, length);
        if (status == 0 && block) {
            m_bytes = block;
            m_byteLength = length;
        } else if (block) {
            // A failed read may still have handed out a block, which goes back to the operations
            // that made it.
            m_imageOperate->freeBytes(block);
        }
    }
    if (!m_picture && m_bytes)
        decodeStoredBytes();
    if (m_picture && !m_texture)
        m_texture = m_imageOperate->texture2D(m_picture);
    return m_picture;
}

void* QnImage::GetImage()
{
    if (!m_picture)
        LoadReSource();
    return m_picture;
}

void* QnImage::GetTexture2D()
{
    // A texture that could not be made stays null, so the next call tries again.
    if (!m_texture)
        LoadReSource();
    return m_texture;
}

void* QnImage::Stream2Image(void*& bytes, int length)
{
    // The length is tested before the cast, which would turn -1 into 4294967295.
    if (!m_imageOperate || !bytes || length <= 0)
        return nullptr;
    m_imageOperate->setWorkPath(ansi(m_fileName).c_str());
    // This overwrites m_picture, so the old picture has to be released beforehand, as
    // GetStreamImage does.
    m_picture = m_imageOperate->imageFromMemoryEx(static_cast<unsigned char*>(bytes),
                                                  static_cast<uint32_t>(length));
    return m_picture;
}

// Forces a fresh decode of the stored bytes; LoadReSource steps in when there are none or they do
// not decode.
void* QnImage::GetStreamImage()
{
    if (m_imageOperate)
        m_imageOperate->releaseImage(m_picture);
    m_picture = nullptr;
    if (m_bytes) {
        void* block = m_bytes;
        Stream2Image(block, static_cast<int>(m_byteLength));
    }
    if (!m_picture)
        LoadReSource();
    return m_picture;
}

void* QnImage::InitText2dByImage()
{
    if (!m_imageOperate || !m_picture)
        return nullptr;
    // The new texture is not kept in m_texture, so the destructor does not release it and the
    // caller has to.
    return m_imageOperate->texture2D(m_picture);
}

QnImage* QnImage::CopyImage()
{
    if (!m_picture)
        GetImage();
    QnImage* copy = new QnImage();
    // The copy is read again from the file, so scaling done in memory does not carry over, and a
    // missing file gives a copy without a picture. The caller owns the copy.
    copy->SetImagePath(m_imagePath);
    copy->InitData();
    return copy;
}

bool QnImage::scaleImage(int size)
{
    if (!m_imageOperate || !GetImage())
        return false;
    // Both sides get the same length: 800 by 400 with size 64 becomes 64 by 64.
    m_imageOperate->scaleImage(m_picture, size, size, 0);
    return true;
}

bool QnImage::IsCheckSame(QnImage& other) const
{
    // Folders are ignored, so "a/wood.png" and "b/wood.png" count as the same image.
    return std::wcscmp(m_fileName, other.m_fileName) == 0;
}

bool QnImage::saveImageToNative(std::string path)
{
    if (!m_imageOperate || !m_bytes)
        return false;
    return m_imageOperate->saveImage(m_picture, path);
}

void QnImage::Release(void* handle)
{
    if (m_imageOperate)
        m_imageOperate->releaseImage(handle);
}

Ncad::ErrorStatus QnImage::fileOutFields(QnDbFiler* filer) const
{
    filer->writeInt16(kImageStreamVersion);
    filer->writeInt32(m_definition);
    m_storedDefinition = static_cast<uint32_t>(m_definition);
    filer->writeUInt32(m_byteLength);
    // No bytes are written for a length of 0, and the reader skips them by the same test.
    if (m_byteLength > 0)
        filer->writeBytes(m_bytes, m_byteLength);
    filer->writeString(m_fileName);
    filer->writeString(m_imagePath);
    // The 1 tells the reader that two size values follow; the 0 after them is the closing byte it
    // reads and ignores.
    filer->writeUInt8(1);
    filer->writeUInt16(m_s);
    filer->writeUInt16(m_t);
    filer->writeUInt8(0);
    return filer->filerStatus();
}

Ncad::ErrorStatus QnImage::fileInFields(QnDbFiler* filer)
{
    int16_t version = 0;
    filer->readInt16(&version);
    Ncad::ErrorStatus es = filer->filerStatus();
    if (es != Ncad::eOk)
        return es;
    if (version == 0)
        return Ncad::eBadVersion;
    if (version != 1 && version != kImageStreamVersion)
        return es;

    // Everything is read aside and stored only when the whole stream was
    // there.
    int32_t definition = 0;
    uint32_t length = 0;
    filer->readInt32(&definition);
    filer->readUInt32(&length);
    unsigned char* block = nullptr;
    // The block is allocated only for a length that checkCount accepted, so a damaged count does
    // not decide the allocation alone.
    if (filer->checkCount(length, 1, kMaxStreamBytes) && length > 0) {
        block = static_cast<unsigned char*>(std::malloc(length));
        if (block)
            filer->readBytes(block, length);
        else
            filer->setFilerStatus(Ncad::eStreamTooLarge);
    }
    wchar_t fileName[kFileNameUnits] = {};
    wchar_t imagePath[kImagePathUnits] = {};
    // Starting from the present size keeps it when the stream carries none.
    uint16_t s = m_s, t = m_t;
    filer->readString(fileName, kFileNameUnits);
    if (version == 2) {
        filer->readString(imagePath, kImagePathUnits);
        uint8_t sizeFollows = 0, tail = 0;
        filer->readUInt8(&sizeFollows);
        if (sizeFollows == 1) {
            filer->readUInt16(&s);
            filer->readUInt16(&t);
        }
        filer->readUInt8(&tail);
    }
    es = filer->filerStatus();
    if (es != Ncad::eOk) {
        // The block is still local and came from malloc, so it is freed here and the image keeps
        // its old contents.
        std::free(block);
        return es;
    }
    m_definition = definition;
    m_storedDefinition = static_cast<uint32_t>(definition);
    freeBytes();
    m_bytes = block;
    // Without a block the length is 0, which fileOutFields relies on when it writes m_bytes for
    // any length above 0.
    m_byteLength = block ? length : 0;
    std::wmemcpy(m_fileName, fileName, kFileNameUnits);
    // A version 1 stream has no path or size, so the present ones stay.
    if (version == 2) {
        std::wmemcpy(m_imagePath, imagePath, kImagePathUnits);
        m_s = s;
        m_t = t;
    }
    return Ncad::eOk;
}
