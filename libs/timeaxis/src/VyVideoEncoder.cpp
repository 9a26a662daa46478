// The encoder module: AVI files through libavformat's muxer, libavcodec's
// encoders and libswscale's conversion from RGB.
#include "VyVideoEncoder.h"

#include <vector>

#include "ChronobarVideoExport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// Holds one video at a time. Open builds the muxer, encoder, stream and a single frame and packet
// that later calls reuse; AddFrame fills the frame and encodes it; Finish drains the encoder and
// closes the file. A failed Open and every Finish that had a file end in release(), so the object
// can be opened again.
class FfmpegEncoder final : public VyVideoEncoder {
public:
    ~FfmpegEncoder() override { release(); }

    bool Open(const std::string& fsPath, int width, int height, int fps,
              const std::string& codecName) override
    {
        release();
        // The encoders' statistics are not the user's business; errors still show.
        if (av_log_get_level() == AV_LOG_INFO)
            av_log_set_level(AV_LOG_ERROR);
        if (avformat_alloc_output_context2(&m_format, nullptr, "avi", fsPath.c_str()) < 0 ||
            !m_format) {
            release();
            return false;
        }
        // Candidates in order of preference. The lookups return null for an encoder this FFmpeg
        // build lacks, and the loop skips those, so an unknown codecName falls through to libx264
        // instead of failing.
        std::vector<const AVCodec*> encoders;
        if (!codecName.empty())
            encoders.push_back(avcodec_find_encoder_by_name(codecName.c_str()));
        encoders.push_back(avcodec_find_encoder_by_name("libx264"));
        encoders.push_back(avcodec_find_encoder(AV_CODEC_ID_MPEG4));
        bool opened = false;
        for (const AVCodec* found : encoders) {
            if (found && (opened = openCodec(found, width, height, fps)))
                break;
        }
        // Without an opened codec the stream stays null, and the check below stops before it reads
        // m_codec.
        m_stream = opened ? avformat_new_stream(m_format, nullptr) : nullptr;
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_stream || !m_frame || !m_packet ||
            avcodec_parameters_from_context(m_stream->codecpar, m_codec) < 0) {
            release();
            return false;
        }
        m_stream->time_base = m_codec->time_base;
        m_stream->avg_frame_rate = m_codec->framerate;
        // Format and size must be set before av_frame_get_buffer, which derives the plane sizes
        // from them.
        m_frame->format = AV_PIX_FMT_YUV420P;
        m_frame->width = width;
        m_frame->height = height;
        // The file is created only once encoder and buffers are ready, so an earlier failure
        // leaves the path untouched.
        if (av_frame_get_buffer(m_frame, 0) < 0 ||
            avio_open(&m_format->pb, fsPath.c_str(), AVIO_FLAG_WRITE) < 0 ||
            avformat_write_header(m_format, nullptr) < 0) {
            release();
            return false;
        }
        return true;
    }

    bool AddFrame(const uint8_t* rgb, int width, int height, int stride, bool bottomUp,
                  int index) override
    {
        if (!m_codec)
            return false;
        // The context is reused while the source size stays the same and rebuilt when it changes.
        m_scaler = sws_getCachedContext(m_scaler, width, height, AV_PIX_FMT_RGB24, m_codec->width,
                                        m_codec->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                        nullptr, nullptr);
        // The encoder may still hold a reference to the last frame's buffer; this gives the frame
        // a buffer of its own before it is overwritten.
        if (!m_scaler || av_frame_make_writable(m_frame) < 0)
            return false;
        // Bottom-up images are read from their last row with a negative stride: height 4 and
        // stride 12 start at byte 36 and step to 24, 12 and 0.
        const uint8_t* planes[1] = {bottomUp ? rgb + size_t(height - 1) * stride : rgb};
        const int strides[1] = {bottomUp ? -stride : stride};
        sws_scale(m_scaler, planes, strides, 0, height, m_frame->data, m_frame->linesize);
        // Counted in units of 1/fps, so index 48 at 24 fps is shown at 2 s. The index must rise
        // from call to call.
        m_frame->pts = index;
        return encode(m_frame);
    }

    bool Finish() override
    {
        if (!m_format)
            return false;
        // The trailer is written only after a successful flush.
        bool done = encode(nullptr) && av_write_trailer(m_format) >= 0;
        // The close comes first in the expression so that it runs even after a failure, and its
        // own error also makes the result false.
        done = avio_closep(&m_format->pb) >= 0 && done;
        release();
        return done;
    }

    int Width() const override { return m_codec ? m_codec->width : 0; }
    int Height() const override { return m_codec ? m_codec->height : 0; }
    std::string CodecName() const override { return m_codecName; }

private:
    // Works on a partly built state, since the free functions accept null. The file is closed
    // first because avformat_free_context does not do it; the stream belongs to the format context
    // and is only forgotten.
    void release()
    {
        if (m_format && m_format->pb)
            avio_closep(&m_format->pb);
        avformat_free_context(m_format);
        m_format = nullptr;
        avcodec_free_context(&m_codec);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        sws_freeContext(m_scaler);
        m_scaler = nullptr;
        m_stream = nullptr;
        m_codecName.clear();
    }

    bool openCodec(const AVCodec* found, int width, int height, int fps)
    {
        m_codec = avcodec_alloc_context3(found);
        if (!m_codec)
            return false;
        m_codec->width = width;
        m_codec->height = height;
        m_codec->time_base = AVRational{1, fps};
        m_codec->framerate = AVRational{fps, 1};
        m_codec->pix_fmt = AV_PIX_FMT_YUV420P;
        // At most one second of frames lies between key frames.
        m_codec->gop_size = fps;
        m_codec->max_b_frames = 0; // AVI stores no presentation times
        if (found->id == AV_CODEC_ID_H264) {
            av_opt_set(m_codec->priv_data, "preset", "veryfast", 0);
            av_opt_set(m_codec->priv_data, "crf", "20", 0);
        } else {
            m_codec->flags |= AV_CODEC_FLAG_QSCALE;
            m_codec->global_quality = FF_QP2LAMBDA * 3;
        }
        // Must be set before avcodec_open2, which then puts the codec headers in extradata for the
        // muxer.
        if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
            m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(m_codec, found, nullptr) < 0) {
            // Leaves m_codec null for the next candidate.
            avcodec_free_context(&m_codec);
            return false;
        }
        m_codecName = found->name;
        return true;
    }

    // Sends a frame (null: flush) and writes every packet the encoder hands back.
    bool encode(AVFrame* in)
    {
        if (avcodec_send_frame(m_codec, in) < 0)
            return false;
        for (;;) {
            // EAGAIN means the encoder wants more input, EOF that a flush is complete; both are
            // normal ends.
            const int got = avcodec_receive_packet(m_codec, m_packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0)
                return false;
            // avformat_write_header may have replaced the stream's time base, so the two can
            // differ.
            av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
            m_packet->stream_index = m_stream->index;
            // Takes over the packet's data and leaves it blank, ready for the next receive.
            if (av_interleaved_write_frame(m_format, m_packet) < 0)
                return false;
        }
    }

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVStream* m_stream = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scaler = nullptr;
    std::string m_codecName;
};

} // namespace

extern "C" CHRONOBARVIDEO_API VyVideoEncoder* VyCreateVideoEncoder(int version)
{
    if (version != kVyVideoEncoderVersion)
        return nullptr;
    // No exception may cross the C interface, so a failed construction becomes null.
    try {
        return new FfmpegEncoder();
    } catch (...) {
        return nullptr;
    }
}
