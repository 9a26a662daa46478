// Video files through libavformat's AVI muxer and libavcodec's encoders,
// bitmap files and the media manager.
#include "VyVideo.h"

#include <cstdio>
#include <cstring>

#include "vyplat/Folders.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr uint32_t kBmpHeader = 14 + 40;
constexpr int kMaxSide = 16384;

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
    const uint32_t row = (uint32_t(image.width) * 3 + 3) & ~3u;
    const uint32_t bits = row * uint32_t(image.height);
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
        const uint8_t* src = &image.rgb[size_t(image.height - 1 - y) * image.width * 3];
        uint8_t* dst = p + kBmpHeader + size_t(y) * row;
        for (int x = 0; x < image.width; ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    return vyplat::writeFileAtomically(path, bytes);
}

bool VyReadBmp(const std::wstring& path, VyRgbImage& image)
{
    FILE* file = vyplat::openFileNoFollow(path, "rb");
    if (!file)
        return false;
    std::vector<uint8_t> bytes;
    const int64_t size = vyplat::openFileSize(file);
    if (size > 0 && size < (int64_t(1) << 31)) {
        bytes.resize(size_t(size));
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
    if (get32(p + 14) < 40 || width <= 0 || width > kMaxSide || rawHeight == 0 ||
        rawHeight < -kMaxSide || rawHeight > kMaxSide || (depth != 24 && depth != 32) ||
        compression != 0)
        return false;
    const int height = rawHeight < 0 ? -rawHeight : rawHeight;
    const uint32_t pixel = depth / 8u;
    const uint64_t row = (uint64_t(width) * pixel + 3) & ~uint64_t(3);
    if (offset < kBmpHeader || offset + row * uint64_t(height) > bytes.size())
        return false;
    VyRgbImage out;
    out.width = width;
    out.height = height;
    out.rgb.resize(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const int stored = rawHeight < 0 ? y : height - 1 - y;
        const uint8_t* src = p + offset + row * uint64_t(stored);
        uint8_t* dst = &out.rgb[size_t(y) * width * 3];
        for (int x = 0; x < width; ++x) {
            dst[3 * x] = src[pixel * x + 2];
            dst[3 * x + 1] = src[pixel * x + 1];
            dst[3 * x + 2] = src[pixel * x];
        }
    }
    image = std::move(out);
    return true;
}

// ---- the video writer ------------------------------------------------------------------

struct VyVideoWriter::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    std::wstring target;
    std::wstring temp;
    std::unique_ptr<vyplat::SideFile> side; // holds the temporary name
    std::string codecName;
    int frames = 0;
    bool failed = false;

    ~Impl() { release(true); }

    // Frees everything; the temporary file goes unless it was put in place.
    void release(bool removeTemp)
    {
        if (format && format->pb)
            avio_closep(&format->pb);
        avformat_free_context(format);
        format = nullptr;
        avcodec_free_context(&codec);
        av_frame_free(&frame);
        av_packet_free(&packet);
        sws_freeContext(scaler);
        scaler = nullptr;
        stream = nullptr;
        if (removeTemp && !temp.empty())
            vyplat::removeFile(temp);
        side.reset();
        temp.clear();
        codecName.clear();
    }

    bool openCodec(const AVCodec* found, int width, int height, int fps)
    {
        codec = avcodec_alloc_context3(found);
        if (!codec)
            return false;
        codec->width = width;
        codec->height = height;
        codec->time_base = AVRational{1, fps};
        codec->framerate = AVRational{fps, 1};
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        codec->gop_size = fps;
        codec->max_b_frames = 0; // AVI stores no presentation times
        if (found->id == AV_CODEC_ID_H264) {
            av_opt_set(codec->priv_data, "preset", "veryfast", 0);
            av_opt_set(codec->priv_data, "crf", "20", 0);
        } else {
            codec->flags |= AV_CODEC_FLAG_QSCALE;
            codec->global_quality = FF_QP2LAMBDA * 3;
        }
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(codec, found, nullptr) < 0) {
            avcodec_free_context(&codec);
            return false;
        }
        codecName = found->name;
        return true;
    }

    // Sends a frame (null: flush) and writes every packet the encoder hands back.
    bool encode(AVFrame* in)
    {
        if (avcodec_send_frame(codec, in) < 0)
            return false;
        for (;;) {
            const int got = avcodec_receive_packet(codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0)
                return false;
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0)
                return false;
        }
    }
};

VyVideoWriter::VyVideoWriter() : m(new Impl()) {}
VyVideoWriter::~VyVideoWriter() = default;

bool VyVideoWriter::IsOpen() const { return m->format != nullptr; }
int VyVideoWriter::FrameCount() const { return m->frames; }
int VyVideoWriter::Width() const { return m->codec ? m->codec->width : 0; }
int VyVideoWriter::Height() const { return m->codec ? m->codec->height : 0; }
std::string VyVideoWriter::CodecName() const { return m->codecName; }

bool VyVideoWriter::Open(const std::wstring& path, int width, int height, int fps,
                         const std::string& codec)
{
    m->release(true);
    m->frames = 0;
    m->failed = false;
    // The encoders' statistics are not the user's business; errors still show.
    if (av_log_get_level() == AV_LOG_INFO)
        av_log_set_level(AV_LOG_ERROR);
    width &= ~1;
    height &= ~1;
    if (width < 2 || height < 2 || width > kMaxSide || height > kMaxSide || fps < 1)
        return false;
    m->side = std::make_unique<vyplat::SideFile>(path);
    m->temp = m->side->path();
    if (m->temp.empty()) {
        m->release(true);
        return false;
    }
    m->target = path;
    const std::string temp = narrow(m->temp);
    if (avformat_alloc_output_context2(&m->format, nullptr, "avi", temp.c_str()) < 0 ||
        !m->format) {
        m->release(true);
        return false;
    }
    std::vector<const AVCodec*> encoders;
    if (!codec.empty())
        encoders.push_back(avcodec_find_encoder_by_name(codec.c_str()));
    encoders.push_back(avcodec_find_encoder_by_name("libx264"));
    encoders.push_back(avcodec_find_encoder(AV_CODEC_ID_MPEG4));
    bool opened = false;
    for (const AVCodec* found : encoders) {
        if (found && (opened = m->openCodec(found, width, height, fps)))
            break;
    }
    m->stream = opened ? avformat_new_stream(m->format, nullptr) : nullptr;
    m->frame = av_frame_alloc();
    m->packet = av_packet_alloc();
    if (!m->stream || !m->frame || !m->packet ||
        avcodec_parameters_from_context(m->stream->codecpar, m->codec) < 0) {
        m->release(true);
        return false;
    }
    m->stream->time_base = m->codec->time_base;
    m->stream->avg_frame_rate = m->codec->framerate;
    m->frame->format = AV_PIX_FMT_YUV420P;
    m->frame->width = width;
    m->frame->height = height;
    if (av_frame_get_buffer(m->frame, 0) < 0 ||
        avio_open(&m->format->pb, temp.c_str(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(m->format, nullptr) < 0) {
        m->release(true);
        return false;
    }
    return true;
}

bool VyVideoWriter::AddFrame(const uint8_t* rgb, int width, int height, int stride, bool bottomUp)
{
    if (!IsOpen() || m->failed || !rgb || width < 1 || height < 1 || stride < width * 3)
        return false;
    m->scaler = sws_getCachedContext(m->scaler, width, height, AV_PIX_FMT_RGB24, m->codec->width,
                                     m->codec->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                     nullptr, nullptr);
    if (!m->scaler || av_frame_make_writable(m->frame) < 0) {
        m->failed = true;
        return false;
    }
    const uint8_t* planes[1] = {bottomUp ? rgb + size_t(height - 1) * stride : rgb};
    const int strides[1] = {bottomUp ? -stride : stride};
    sws_scale(m->scaler, planes, strides, 0, height, m->frame->data, m->frame->linesize);
    m->frame->pts = m->frames;
    if (!m->encode(m->frame)) {
        m->failed = true;
        return false;
    }
    ++m->frames;
    return true;
}

bool VyVideoWriter::Close()
{
    if (!IsOpen())
        return false;
    bool done = !m->failed && m->encode(nullptr) && av_write_trailer(m->format) >= 0;
    done = avio_closep(&m->format->pb) >= 0 && done;
    if (done)
        done = vyplat::renamePath(m->temp, m->target);
    m->release(true);
    return done;
}

// ---- media manager ---------------------------------------------------------------------

VyMediaManager::VyMediaManager() = default;
VyMediaManager::~VyMediaManager() = default;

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
        if (!VyReadBmp(file, image) || !writer.AddFrame(image))
            return false;
    }
    return writer.Close();
}
