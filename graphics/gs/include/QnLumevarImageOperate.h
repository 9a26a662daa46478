#pragma once
// The module's image operations for the framework's texture images: image
// files read and written through the scene graph's plug-ins, pictures
// decoded from bytes in memory, sizes, scaling, 2D textures, and raw bytes
// between files, memory and filers. Pictures (osg::Image) and textures
// (osg::Texture2D) are handed out with one reference for the caller; byte
// blocks come from malloc. Paths arrive in the ANSI code page. Owned by the
// graphics utilities.
#include <string>

#include "LumevarExport.h"
#include "QnGiImageOperate.h"
#include "VyHeapOperators.h"

class LUMEVAR_API QnLumevarImageOperate final : public QnGiImageOperate, public VyHeapOperators {
public:
    // Blocks read from files or filers are not made larger than this.
    static constexpr uint32_t kMaxBlockBytes = 1u << 30;

    QnLumevarImageOperate() = default;
    ~QnLumevarImageOperate() = default;
    QnLumevarImageOperate(const QnLumevarImageOperate&) = delete;
    QnLumevarImageOperate& operator=(const QnLumevarImageOperate&) = delete;

    void* readImage(const char* path) override;
    // Writes through a temporary file beside the target, so a failed write
    // leaves an existing file as it was.
    bool writeImage(void* image, const char* path) override;
    // Depth 0 or less keeps the picture's depth.
    void scaleImage(void* image, int width, int height, int depth) override;
    bool imageSize(void* image, int& width, int& height, int& depth) override;
    // A new picture of the width x height region at (x, y), cut to the
    // picture; null when nothing of it lies inside.
    void* copySubImage(void* image, int x, int y, int width, int height) override;
    Ncad::ErrorStatus readBytesFromFiler(QnDbFiler* filer, unsigned char*& bytes,
                                         uint32_t& length) override;
    Ncad::ErrorStatus writeBytesToFiler(QnDbFiler* filer, const unsigned char* bytes,
                                        uint32_t length) override;
    // 0; 503 for an empty file; Ncad::eCantOpenFile when it cannot be read.
    int readFileBytes(const char* path, unsigned char*& bytes, uint32_t& length) override;
    int readStreamBytes(void* image, unsigned char*& bytes, uint32_t& length) override;
    void setFileName(void* image, const char* name) override;
    // Decodes by the bytes' own signature (PNG, JPEG, BMP, GIF, TIFF, DDS),
    // else by the work path's extension.
    void* imageFromMemory(const unsigned char* bytes, uint32_t length) override;
    void* imageFromMemoryEx(const unsigned char* bytes, uint32_t length) override;
    bool saveImage(void* image, const std::string& path) override;
    void releaseImage(void* image) override;
    void releaseObject(void* object) override;
    void freeBytes(unsigned char*& bytes) override;
    void imageSizeShort(void* image, uint16_t& width, uint16_t& height) override;
    // Nothing to forward to in this module.
    void forwardImageRequest(void* image) override;
    const char* workPath() override { return m_workPath.c_str(); }
    void setWorkPath(const char* path) override { m_workPath = path ? path : ""; }
    void* texture2D(void* image) override;
    bool isNonNull(const void* value) override { return value != nullptr; }

    // Decodes the bytes with the reader of the path's extension and writes
    // the picture to the path (through a temporary file, as writeImage).
    // False for null or empty bytes, an extension no reader knows, bytes
    // that do not decode or a failed write.
    bool writeImageBytesToFile(const unsigned char* bytes, uint32_t length, const char* path);

private:
    void* decodeWith(const std::string& extension, const unsigned char* bytes, uint32_t length);

    std::string m_workPath;
};
