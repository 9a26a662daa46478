#pragma once
// Image operations of the graphics module. The framework only declares the
// interface; the graphics module implements it and hands its one object out
// through QnGsUtils::GetImageOperate. Pictures and textures are opaque
// handles of the graphics module (reference-counted); byte blocks come from
// the ordinary allocator (malloc/free) so that any library can free them.
// Paths and names are in the ANSI code page.
#include <cstdint>
#include <string>

#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"

class QnDbFiler;

class ORVANDELIX_API QnGiImageOperate {
public:
    // A decoded picture with one reference held for the caller, or null.
    virtual void* readImage(const char* path) = 0;
    virtual bool writeImage(void* image, const char* path) = 0;
    // Scales the picture in place; nothing for null.
    virtual void scaleImage(void* image, int width, int height, int depth) = 0;
    // False for null (outputs untouched).
    virtual bool imageSize(void* image, int& width, int& height, int& depth) = 0;
    virtual void* copySubImage(void* image, int x, int y, int width, int height) = 0;
    // UInt32 length, then the bytes; 0, or 3 for a null filer.
    virtual Ncad::ErrorStatus readBytesFromFiler(QnDbFiler* filer, unsigned char*& bytes,
                                                 uint32_t& length) = 0;
    virtual Ncad::ErrorStatus writeBytesToFiler(QnDbFiler* filer, const unsigned char* bytes,
                                                uint32_t length) = 0;
    // The whole file in a new block; an empty file gives 503, no block.
    virtual int readFileBytes(const char* path, unsigned char*& bytes, uint32_t& length) = 0;
    // The whole file named by the picture; 0, or 3 for null.
    virtual int readStreamBytes(void* image, unsigned char*& bytes, uint32_t& length) = 0;
    virtual void setFileName(void* image, const char* name) = 0;
    virtual void* imageFromMemory(const unsigned char* bytes, uint32_t length) = 0;
    // Decodes by the extension of the work path; null without bytes or
    // without a decoder for the extension.
    virtual void* imageFromMemoryEx(const unsigned char* bytes, uint32_t length) = 0;
    virtual bool saveImage(void* image, const std::string& path) = 0;
    // Drop one reference; nothing for null.
    virtual void releaseImage(void* image) = 0;
    virtual void releaseObject(void* object) = 0;
    // Frees the block and nulls the pointer; nothing for null.
    virtual void freeBytes(unsigned char*& bytes) = 0;
    // Both 0 for null.
    virtual void imageSizeShort(void* image, uint16_t& width, uint16_t& height) = 0;
    virtual void forwardImageRequest(void* image) = 0;
    virtual const char* workPath() = 0;
    virtual void setWorkPath(const char* path) = 0;
    // A new 2D texture of the picture, one reference held; null for null.
    virtual void* texture2D(void* image) = 0;
    virtual bool isNonNull(const void* value) = 0;

protected:
    // Owned by the graphics utilities; never deleted through this interface.
    QnGiImageOperate() = default;
    ~QnGiImageOperate() = default;
};
