#pragma once
// QnImage: the picture behind a texture record. Holds the image file's path
// and name, the file's encoded bytes (so that the picture travels inside the
// object-database file), the decoded picture with a 2D texture made from it,
// the picture's size and a resolution percentage. Every decode, scale and
// texture step goes through the graphics module's image operations
// (QnGiImageOperate); without them the image only stores and files its data.
#include <cstdint>
#include <string>

#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"

class QnDbFiler;
class QnGiImageOperate;

class ORVANDELIX_API QnImage final {
public:
    static constexpr int kFileNameUnits = 260;  // terminator included
    static constexpr int kImagePathUnits = 262; // terminator included
    // Largest encoded image accepted from a stream.
    static constexpr uint32_t kMaxStreamBytes = 1u << 30;

    // Resolution percentage applied to the decoded picture (1 to 100).
    struct Definition {
        int32_t value = 100;
    };

    QnImage();
    explicit QnImage(const wchar_t* path);
    // Releases the texture, the picture and the bytes.
    ~QnImage();
    // The picture, texture and bytes belong to one image: duplicate an image
    // with CopyImage.
    QnImage(const QnImage&) = delete;
    QnImage& operator=(const QnImage&) = delete;

    virtual Ncad::ErrorStatus fileInFields(QnDbFiler* filer);
    virtual Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const;

    // Also sets the file name: the text after the last backslash, else after
    // the last slash, else the whole path. Longer texts are cut to fit.
    void SetImagePath(const wchar_t* path);
    const wchar_t* GetImagePath() const { return m_imagePath; }
    wchar_t* FileName() { return m_fileName; }
    const wchar_t* FileName() const { return m_fileName; }
    void FileName(const wchar_t* name);
    void SetDefinition(Definition& definition) { m_definition = definition.value; }
    Definition GetDefinition() const { return Definition{m_definition}; }
    int S() const { return m_s; }
    int T() const { return m_t; }

    // Loads the picture from the image path, makes its texture, applies the
    // definition and keeps the file's bytes.
    void InitData();
    // The picture (texture), loading on demand when there is none.
    void* GetImage();
    void* GetTexture2D();
    // Decodes the picture again from the stored bytes.
    void* GetStreamImage();
    // A new image (definition 100) of the same path, loaded; the caller owns it.
    QnImage* CopyImage();
    bool scaleImage(int size);
    // Same file name, compared case-sensitively.
    bool IsCheckSame(QnImage& other) const;
    bool saveImageToNative(std::string path);
    void Release(void* handle);

    const unsigned char* bytes() const { return m_bytes; }
    uint32_t byteLength() const { return m_byteLength; }
    uint32_t storedDefinition() const { return m_storedDefinition; }
    QnGiImageOperate* imageOperate() const { return m_imageOperate; }

protected:
    void InitData_member();
    void* LoadReSource();
    void* LoadImageByPath();
    void* ReadImage(const wchar_t* name);
    void CreateImageByDefinition();
    void* Stream2Image(void*& bytes, int length);
    void* InitText2dByImage();

private:
    void lookUpOperations();
    void freeBytes();
    void setSizeFromPicture();
    void decodeStoredBytes();

    int32_t m_definition = 100;
    uint32_t m_byteLength = 0;
    unsigned char* m_bytes = nullptr;
    wchar_t m_fileName[kFileNameUnits] = {};
    uint16_t m_s = 0;
    uint16_t m_t = 0;
    wchar_t m_imagePath[kImagePathUnits] = {};
    QnGiImageOperate* m_imageOperate = nullptr;
    void* m_picture = nullptr;
    void* m_texture = nullptr;
    mutable uint32_t m_storedDefinition = 0; // last filed definition
};
