// Video files through the encoder module, bitmap files and the media
// manager.
#include "VyVideo.h"

#include <cstdio>
#include <cstring>

#include <mutex>

#include "VyVideoEncoder.h"
#include "vyplat/Debug.h"
#include "vyplat/Folders.h"
#include "vyplat/Module.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"

namespace {

// The 14-byte file header and the 40-byte info header; the pixels written here start right after
// them, at byte 54.
constexpr uint32_t kBmpHeader = 14 + 40;
// Keeps the sizes within 32 bits: 16384 x 3 bytes x 16384 rows is 805306368.
constexpr int kMaxSide = 16384;

// Writes the low byte first, as the format demands, whatever the byte order of the machine: 0x0102
// becomes 02 01.
void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
uint32_t get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

std::string narrow(const std::wstring& path) { return vyplat::toFsPath(path); }

} // namespace

// ---- bitmaps -------------------------------------------------------------------------

bool VyWriteBmp(const std::wstring& path, const VyRgbImage& image)
{
    if (image.width <= 0 || image.height <= 0 || image.width > kMaxSide ||
        image.height > kMaxSide || image.rgb.size() != size_t(image.width) * image.height * 3)
        return false;
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    const uint32_t row = (uint32_t(image.width) * 3 + 3) & ~3u;
    const uint32_t bits = row * uint32_t(image.height);
    // The zero fill also provides the header fields not set below, among them compression 0, and
    // the padding at the end of each row.
    std::string bytes(kBmpHeader + bits, '\0');
    auto* p = reinterpret_cast<uint8_t*>(&bytes[0]);
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, kBmpHeader + bits);
    put32(p + 10, kBmpHeader);
    put32(p + 14, 40);
    put32(p + 18, uint32_t(image.width));
    put32(p + 22, uint32_t(image.height)); // positive: rows bottom-up
    put16(p + 26, 1);
    put16(p + 28, 24);
    put32(p + 34, bits);
    for (int y = 0; y < image.height; ++y) {
        // The file starts with the bottom row: for a height of 4, y = 0 takes image row 3.
        const uint8_t* src = &image.rgb[size_t(image.height - 1 - y) * image.width * 3];
        uint8_t* dst = p + kBmpHeader + size_t(y) * row;
        for (int x = 0; x < image.width; ++x) {
            // The image holds red, green, blue; the file wants blue, green, red.
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    return vyplat::writeFileAtomically(path, bytes);
}

// Reads uncompressed bitmaps of 24 or 32 bits into tightly packed RGB rows, top row first. `image`
// is replaced only on success.
bool VyReadBmp(const std::wstring& path, VyRgbImage& image)
{
    FILE* file = vyplat::openFileNoFollow(path, "rb");
    if (!file)
        return false;
    std::vector<uint8_t> bytes;
    const int64_t size = vyplat::openFileSize(file);
    if (size > 0 && size < (int64_t(1) << 31)) {
        bytes.resize(size_t(size));
        // A short read empties the buffer, so that the size check after closing the file rejects
        // it.
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
            bytes.clear();
    }
    std::fclose(file);
    if (bytes.size() < kBmpHeader || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    const uint8_t* p = bytes.data();
    const uint32_t offset = get32(p + 10);
    const int32_t width = int32_t(get32(p + 18));
    const int32_t rawHeight = int32_t(get32(p + 22));
    const uint16_t depth = get16(p + 28);
    const uint32_t compression = get32(p + 30);
    // The height range is checked before the sign is dropped, so negating it cannot overflow.
    if (get32(p + 14) < 40 || width <= 0 || width > kMaxSide || rawHeight == 0 ||
        rawHeight < -kMaxSide || rawHeight > kMaxSide || (depth != 24 && depth != 32) ||
        compression != 0)
        return false;
    const int height = rawHeight < 0 ? -rawHeight : rawHeight;
    const uint32_t pixel = depth / 8u;
    const uint64_t row = (uint64_t(width) * pixel + 3) & ~uint64_t(3);
    // Computed in 64 bits, so the sum cannot wrap. It shows that each row read below lies within
    // the buffer.
    if (offset < kBmpHeader || offset + row * uint64_t(height) > bytes.size())
        return false;
    VyRgbImage out;
    out.width = width;
    out.height = height;
    out.rgb.resize(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // A negative height means that the top row is stored first. Otherwise the order is
        // reversed: with 4 rows, y = 0 reads stored row 3.
        const int stored = rawHeight < 0 ? y : height - 1 - y;
        const uint8_t* src = p + offset + row * uint64_t(stored);
        uint8_t* dst = &out.rgb[size_t(y) * width * 3];
        for (int x = 0; x < width; ++x) {
            // Turns blue, green, red into red, green, blue; the fourth byte of a 32-bit pixel is
            // ignored.
            dst[3 * x] = src[pixel * x + 2];
            dst[3 * x + 1] = src[pixel * x + 1];
            dst[3 * x + 2] = src[pixel * x];
        }
    }
    image = std::move(out);
    return true;
}

// ---- the video writer ------------------------------------------------------------------

namespace {

// The encoder module's factory, the module loaded from the module folder on
// the first call and kept for the rest of the process; null, with the
// reason in `error`, when it cannot be loaded. A failed load is tried again
// on the next call.
VyCreateVideoEncoderFn encoderFactory(std::wstring& error)
{
    // Covers the whole load, so that threads opening their first video together do not load the
    // module twice.
    static std::mutex lock;
    static VyCreateVideoEncoderFn factory = nullptr;
    std::lock_guard<std::mutex> hold(lock);
    if (factory)
        return factory;
    const std::wstring file = vyplat::moduleFileName(kVyVideoEncoderModule);
    HMODULE module = LoadLibraryW(kVyVideoEncoderModule);
    if (!module) {
        error = L"the video encoder module " + file + L" could not be loaded from " +
                vyplat::moduleFolder() + L": " + vyplat::lastModuleError();
        return nullptr;
    }
    factory =
        reinterpret_cast<VyCreateVideoEncoderFn>(GetProcAddress(module, kVyVideoEncoderFactory));
    if (!factory) {
        // `factory` stays null here, so the next call starts over with a fresh load. After a
        // success the module must stay loaded, as the pointer leads into its code.
        FreeLibrary(module);
        error = L"the video encoder module " + file + L" has no encoder";
    }
    return factory;
}

} // namespace

struct VyVideoWriter::Impl {
    std::unique_ptr<VyVideoEncoder> encoder;
    std::wstring target;
    std::wstring temp;
    std::unique_ptr<vyplat::SideFile> side; // holds the temporary name
    std::wstring error;
    int frames = 0;
    bool failed = false;

    // A writer destroyed without Close leaves no temporary file behind.
    ~Impl() { release(true); }

    // Closes the encoder; the temporary file goes unless it was put in place.
    void release(bool removeTemp)
    {
        // The encoder goes first so that its file is closed before it is removed, and `side` goes
        // last because it holds the name until then.
        encoder.reset();
        if (removeTemp && !temp.empty())
            vyplat::removeFile(temp);
        side.reset();
        temp.clear();
    }
};

VyVideoWriter::VyVideoWriter() : m(new Impl()) {}
VyVideoWriter::~VyVideoWriter() = default;

bool VyVideoWriter::IsOpen() const { return m->encoder != nullptr; }
// The count outlives Close and is set back to zero by the next Open.
int VyVideoWriter::FrameCount() const { return m->frames; }
int VyVideoWriter::Width() const { return m->encoder ? m->encoder->Width() : 0; }
int VyVideoWriter::Height() const { return m->encoder ? m->encoder->Height() : 0; }
std::string VyVideoWriter::CodecName() const
{
    return m->encoder ? m->encoder->CodecName() : std::string();
}
std::wstring VyVideoWriter::ErrorText() const { return m->error; }

// Encodes into a temporary file beside which the target stays untouched until Close renames it.
// Opening again drops an unfinished video.
bool VyVideoWriter::Open(const std::wstring& path, int width, int height, int fps,
                         const std::string& codec)
{
    m->release(true);
    m->frames = 0;
    m->failed = false;
    m->error.clear();
    // Sides are rounded down to even numbers: 641 becomes 640, and 1 becomes 0 and is refused
    // below.
    width &= ~1;
    height &= ~1;
    if (width < 2 || height < 2 || width > kMaxSide || height > kMaxSide || fps < 1) {
        m->error = L"no video of this size or frame rate";
        return false;
    }
    const VyCreateVideoEncoderFn factory = encoderFactory(m->error);
    if (!factory) {
        vyplat::debugPrintf(L"Video \"%ls\" not written: %ls", path.c_str(), m->error.c_str());
        return false;
    }
    // The factory is given the interface version this code was built with; a null result is taken
    // as a mismatch.
    m->encoder.reset(factory(kVyVideoEncoderVersion));
    if (!m->encoder) {
        m->error = L"the video encoder module was built for another version";
        vyplat::debugPrintf(L"Video \"%ls\" not written: %ls", path.c_str(), m->error.c_str());
        return false;
    }
    m->side = std::make_unique<vyplat::SideFile>(path);
    m->temp = m->side->path();
    if (m->temp.empty() || !m->encoder->Open(narrow(m->temp), width, height, fps, codec)) {
        m->error = L"the video file could not be written or no encoder could be opened";
        // Also resets the encoder, so IsOpen is false after a failed Open.
        m->release(true);
        return false;
    }
    m->target = path;
    return true;
}

bool VyVideoWriter::AddFrame(const uint8_t* rgb, int width, int height, int stride, bool bottomUp)
{
    if (!IsOpen() || m->failed || !rgb || width < 1 || height < 1 || stride < width * 3)
        return false;
    // The number of frames so far serves as the index of this one. After a failure further frames
    // are refused, and Close discards the video.
    if (!m->encoder->AddFrame(rgb, width, height, stride, bottomUp, m->frames)) {
        m->failed = true;
        return false;
    }
    ++m->frames;
    return true;
}

// Returns true only if the encoder finished and the file was renamed to its target. In either case
// the writer is closed afterwards.
bool VyVideoWriter::Close()
{
    if (!IsOpen())
        return false;
    bool done = !m->failed && m->encoder->Finish();
    m->encoder.reset(); // the file is closed before it is renamed or removed
    if (done)
        done = vyplat::renamePath(m->temp, m->target);
    m->release(true);
    return done;
}

// ---- media manager ---------------------------------------------------------------------

VyMediaManager::VyMediaManager() = default;
VyMediaManager::~VyMediaManager() = default;

// Collects the files prefix0.bmp, prefix1.bmp and so on up to the first missing number, so files
// after a gap are left out. The result belongs to the manager and is valid until the next call.
VyVideo* VyMediaManager::CreateVideo(const std::wstring& prefix)
{
    m_video.reset();
    auto video = std::make_unique<VyVideo>();
    for (int i = 0;; ++i) {
        const std::wstring file = prefix + std::to_wstring(i) + L".bmp";
        if (vyplat::pathKind(file) != vyplat::PathKind::File)
            break;
        video->frames.push_back(file);
    }
    VyRgbImage first;
    // Only the first image is read here; its size becomes the size of the video.
    if (video->frames.empty() || !VyReadBmp(video->frames.front(), first))
        return nullptr;
    video->width = first.width;
    video->height = first.height;
    m_video = std::move(video);
    return m_video.get();
}

bool VyMediaManager::DeriveVideo(const std::wstring& path, int fps)
{
    if (!m_video)
        return false;
    VyVideoWriter writer;
    if (!writer.Open(path, m_video->width, m_video->height, fps))
        return false;
    VyRgbImage image;
    for (const std::wstring& file : m_video->frames) {
        // Leaving early destroys the writer without Close, which removes the temporary file and
        // leaves the target as it was.
        if (!VyReadBmp(file, image) || !writer.AddFrame(image))
            return false;
    }
    return writer.Close();
}
