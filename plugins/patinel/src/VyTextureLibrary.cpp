// The system textures: the generator's images and the library that finds them.
#include "VyTextureLibrary.h"

#include "DbObjectId.h"
#include "QnImage.h"
#include "vyplat/Folders.h"
#include "vyplat/Module.h"
#include "vyplat/Paths.h"

#include <cstdint>

// Builds small checkered BMP images from a number, writes them to files and serves them back by
// that number. systemTextureBytes makes the bytes and writeSystemTexture stores them under a path
// the caller gives. The library looks for the files once, in its constructor, so they must be in
// the folder before it is built; that object does not notice files added later. Find then picks an
// entry by number, and GetCompleteImage makes an image from the entry's path.
CPrimitiveTexture::CPrimitiveTexture(int number, std::wstring path)
    : m_number(number),
      m_path(std::move(path))
{
}

// Each call makes a new image that the caller must delete; the entry keeps no pointer to it.
QnImage* CPrimitiveTexture::GetCompleteImage() const
{
    auto* image = new QnImage;
    image->SetImagePath(m_path.c_str());
    image->InitData();
    return image;
}

VyTextureLibrary::VyTextureLibrary(const std::wstring& folder)
{
    for (int number : patinel::systemTextureNumbers()) {
        const std::wstring path = folder + patinel::systemTextureFileName(number);
        // An empty file gets no entry, so Find returns null for its number.
        if (vyplat::regularFileSize(path) > 0)
            m_textures.push_back(new CPrimitiveTexture(number, path));
    }
}

VyTextureLibrary::~VyTextureLibrary()
{
    for (CPrimitiveTexture* texture : m_textures)
        delete texture;
}

CPrimitiveTexture* VyTextureLibrary::Find(DbObjectId& id)
{
    for (CPrimitiveTexture* texture : m_textures)
        if (texture->number() == id.asIntId())
            return texture;
    return nullptr;
}

VyTextureLibraryServices* systemTextureLibraryServices(VyDbDatabase*)
{
    // Built on the first call and shared by every later one, whichever database is passed.
    static VyTextureLibraryServices services(vyplat::moduleFolder() + L"textures/");
    return &services;
}

namespace patinel {

const std::vector<int>& systemTextureNumbers()
{
    static const std::vector<int> numbers{13, 15, 16, 24, 26, 27};
    return numbers;
}

std::wstring systemTextureFileName(int number)
{
    return L"texture" + std::to_wstring(number) + L".bmp";
}

namespace {

void put16(std::string& out, uint16_t v)
{
    // Low byte first, as BMP requires whatever the host's byte order: 0x1234 goes out as 34 12.
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, uint32_t v)
{
    put16(out, static_cast<uint16_t>(v & 0xffff));
    put16(out, static_cast<uint16_t>(v >> 16));
}

} // namespace

std::string systemTextureBytes(int number)
{
    constexpr int kSide = 64;
    constexpr uint32_t kRowBytes = kSide * 3; // a multiple of 4: no row padding
    constexpr uint32_t kPixelBytes = kRowBytes * kSide;
    std::string out;
    // A 14-byte file header and a 40-byte info header come before the 12288 pixel bytes.
    out.reserve(54 + kPixelBytes);
    out += "BM";
    put32(out, 54 + kPixelBytes);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, kSide);
    put32(out, kSide); // bottom-up rows
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, kPixelBytes);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    // Two colours from the number, so each texture looks different.
    const uint8_t r = static_cast<uint8_t>(number * 37 % 256);
    // For number 13, r is 481 % 256 = 225, g is 159, b is 177 and a cell is 7 pixels wide.
    const uint8_t g = static_cast<uint8_t>(number * 91 % 256);
    const uint8_t b = static_cast<uint8_t>(number * 53 % 256);
    const int cell = 4 + number % 5;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool first = ((x / cell) + (y / cell)) % 2 == 0;
            const bool stripe = y < 4; // a bar along the bottom shows the orientation
            const uint8_t pr = stripe ? 255 : first ? r : static_cast<uint8_t>(255 - r);
            const uint8_t pg = stripe ? 255 : first ? g : static_cast<uint8_t>(255 - g);
            const uint8_t pb = stripe ? 255 : first ? b : static_cast<uint8_t>(255 - b);
            // BMP stores each pixel as blue, green, red.
            out.push_back(static_cast<char>(pb));
            out.push_back(static_cast<char>(pg));
            out.push_back(static_cast<char>(pr));
        }
    }
    return out;
}

bool writeSystemTexture(int number, const std::wstring& path)
{
    return vyplat::writeFileAtomically(path, systemTextureBytes(number));
}

} // namespace patinel
