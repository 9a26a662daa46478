// Videos written frame by frame and from numbered bitmaps, read back through
// libavformat and checked with ffprobe as an independent reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "VyVideo.h"
#include "video_probe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

std::string tempPath(const std::string& name) { return ::testing::TempDir() + "vyvideo_" + name; }
// Widens byte by byte, which is correct for ASCII paths only.
std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A picture of one colour with a white square in the top left quarter.
VyRgbImage picture(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    // Rows run from top to bottom without padding, three bytes per pixel in the order red, green,
    // blue. The square in one corner makes a flipped or mirrored picture detectable.
    VyRgbImage image;
    image.width = w;
    image.height = h;
    image.rgb.resize(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &image.rgb[(size_t(y) * w + x) * 3];
            const bool square = x < w / 4 && y < h / 4;
            p[0] = square ? 255 : r;
            p[1] = square ? 255 : g;
            p[2] = square ? 255 : b;
        }
    return image;
}

// What libavformat and libavcodec find in a video: the frames decoded and
// one of them as RGB.
struct Decoded {
    // The defaults matter: frames counts up from 0 during decoding, and the sample stays empty if
    // the video has too few frames.
    std::string container;
    int width = 0, height = 0, frames = 0;
    AVRational rate{0, 1};
    VyRgbImage sample;
};

// Decodes the whole video to count its frames and converts only the one at sampleIndex, counted
// from 0. Returns false if the file, its video stream or a decoder cannot be opened; a packet the
// decoder rejects is skipped, which shows up as a lower frame count.
bool decode(const std::string& path, int sampleIndex, Decoded& out)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return false;
    bool ok = avformat_find_stream_info(format, nullptr) >= 0;
    const int index = ok ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) : -1;
    AVCodecContext* codec = nullptr;
    if (index >= 0) {
        AVStream* stream = format->streams[index];
        const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        codec = avcodec_alloc_context3(decoder);
        ok = decoder && avcodec_parameters_to_context(codec, stream->codecpar) >= 0 &&
             avcodec_open2(codec, decoder, nullptr) >= 0;
        out.container = format->iformat->name;
        // The average rate has a numerator of 0 when libavformat could not determine it; the
        // stream's base rate is used then.
        out.rate = stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate;
    } else {
        ok = false;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // One packet may yield no frame or several, so this takes frames until the decoder reports
    // that it needs more input or has ended.
    auto take = [&] {
        while (avcodec_receive_frame(codec, frame) >= 0) {
            out.width = frame->width;
            out.height = frame->height;
            if (out.frames == sampleIndex) {
                out.sample.width = frame->width;
                out.sample.height = frame->height;
                out.sample.rgb.resize(size_t(frame->width) * frame->height * 3);
                // Source and target have the same size, so only the pixel format is converted.
                SwsContext* sws = sws_getContext(
                    frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                    frame->height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
                uint8_t* planes[1] = {out.sample.rgb.data()};
                const int strides[1] = {frame->width * 3};
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
                sws_freeContext(sws);
            }
            ++out.frames;
        }
    };
    while (ok && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(codec, packet) >= 0)
            take();
        // Packets of other streams need this too: av_read_frame hands over a reference each time.
        av_packet_unref(packet);
    }
    if (ok) {
        // An empty packet puts the decoder into draining mode. Frames it still holds back for
        // reordering come out only now; without this the last ones would be missing from the
        // count.
        avcodec_send_packet(codec, nullptr);
        take();
    }
    // Reached on failure as well; these functions accept pointers that are still null.
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return ok;
}

// The colour of a pixel of the sample picture.
std::vector<int> pixel(const VyRgbImage& image, int x, int y)
{
    const uint8_t* p = &image.rgb[(size_t(y) * image.width + x) * 3];
    return {p[0], p[1], p[2]};
}

// Lossy compression and the conversion to YUV and back shift colours, so each channel may differ
// by up to 24.
void expectNear(const std::vector<int>& got, const std::vector<int>& want)
{
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], 24) << "channel " << i;
}

// ffprobe's view of a video.
std::string probe(const std::string& path) { return ffprobeSummary(path); }

TEST(VideoWriter, FramesReadBackInOrderWithTheirSizeRateAndColours)
{
    const std::string path = tempPath("frames.avi");
    VyVideoWriter writer;
    ASSERT_TRUE(writer.Open(wide(path), 129, 97, 12)); // cut to 128 x 96
    EXPECT_EQ(writer.Width(), 128);
    EXPECT_EQ(writer.Height(), 96);
    EXPECT_FALSE(writer.CodecName().empty());
    for (int i = 0; i < 36; ++i) {
        // A single blue frame among red ones: an off-by-one in the frame order would put red at
        // index 20.
        const VyRgbImage image =
            i == 20 ? picture(128, 96, 0, 0, 255) : picture(128, 96, 200, 40, 40);
        ASSERT_TRUE(writer.AddFrame(image)) << i;
    }
    // A frame of another size, given bottom-up, is scaled and turned upright.
    VyRgbImage big = picture(256, 192, 40, 200, 40);
    std::vector<uint8_t> flipped(big.rgb.size());
    // Row y of the copy is row 191 - y of the picture, so the first row in memory is the bottom
    // one, as the last argument of AddFrame announces.
    for (int y = 0; y < 192; ++y)
        std::copy_n(&big.rgb[size_t(191 - y) * 256 * 3], 256 * 3, &flipped[size_t(y) * 256 * 3]);
    ASSERT_TRUE(writer.AddFrame(flipped.data(), 256, 192, 256 * 3, true));
    EXPECT_EQ(writer.FrameCount(), 37);
    ASSERT_TRUE(writer.Close());

    // decode() keeps one sample per run, hence two runs. The frame added after the 36 of the loop
    // has index 36.
    Decoded blue, last;
    ASSERT_TRUE(decode(path, 20, blue));
    ASSERT_TRUE(decode(path, 36, last));
    EXPECT_EQ(blue.container, "avi");
    EXPECT_EQ(blue.frames, 37);
    EXPECT_EQ(blue.width, 128);
    EXPECT_EQ(blue.height, 96);
    // Compares the fractions by value, so 24/2 would also pass.
    EXPECT_EQ(av_cmp_q(blue.rate, AVRational{12, 1}), 0);
    // The square covers 32 x 24 pixels, so (100, 80) shows the background and (8, 8) the square.
    // The larger picture has a square of 64 x 48, which scaling by half brings to the same place.
    expectNear(pixel(blue.sample, 100, 80), {0, 0, 255});
    expectNear(pixel(blue.sample, 8, 8), {255, 255, 255});
    expectNear(pixel(last.sample, 100, 80), {40, 200, 40});
    expectNear(pixel(last.sample, 8, 8), {255, 255, 255}); // upright: square at the top

    EXPECT_EQ(probe(path), "width=128\nheight=96\nr_frame_rate=12/1\nnb_read_frames=37\n");
}

TEST(VideoWriter, AnUnfinishedOrImpossibleVideoLeavesTheEarlierFileAlone)
{
    // All writers below that reach Open with this path compete with the file finished first, whose
    // bytes are the reference.
    const std::string path = tempPath("kept.avi");
    {
        VyVideoWriter writer;
        ASSERT_TRUE(writer.Open(wide(path), 32, 32, 24, "mpeg4"));
        EXPECT_EQ(writer.CodecName(), "mpeg4");
        ASSERT_TRUE(writer.AddFrame(picture(32, 32, 9, 9, 9)));
        ASSERT_TRUE(writer.Close());
    }
    std::ifstream before(path, std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(before)), {});
    ASSERT_FALSE(good.empty());
    {
        // The destructor runs with a frame added but no Close, and must discard the new video
        // without replacing the old one.
        VyVideoWriter writer;
        ASSERT_TRUE(writer.Open(wide(path), 64, 64, 24));
        ASSERT_TRUE(writer.AddFrame(picture(64, 64, 1, 2, 3)));
    } // dropped without Close
    std::ifstream after(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), good);

    VyVideoWriter writer;
    // The folder is missing, the width of 1 is too small and the rate of 0 is no rate. After these
    // refusals the writer is not open, so AddFrame and Close fail too.
    EXPECT_FALSE(writer.Open(wide(tempPath("no_folder/x.avi")), 32, 32, 24));
    EXPECT_FALSE(writer.Open(wide(path), 1, 32, 24));
    EXPECT_FALSE(writer.Open(wide(path), 32, 32, 0));
    EXPECT_FALSE(writer.AddFrame(picture(32, 32, 0, 0, 0)));
    EXPECT_FALSE(writer.Close());
}

TEST(Bitmaps, RoundTripAndDamagedFilesAreRefused)
{
    const std::wstring path = wide(tempPath("picture.bmp"));
    const VyRgbImage image = picture(7, 5, 10, 20, 30); // rows padded to 24 bytes
    ASSERT_TRUE(VyWriteBmp(path, image));
    VyRgbImage read;
    ASSERT_TRUE(VyReadBmp(path, read));
    EXPECT_EQ(read.width, 7);
    EXPECT_EQ(read.height, 5);
    EXPECT_EQ(read.rgb, image.rgb);

    std::ifstream in(tempPath("picture.bmp"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // 54 bytes of headers, then five rows of 7 * 3 = 21 bytes, each padded to a multiple of four,
    // 24: 174 in total.
    ASSERT_EQ(bytes.size(), 54u + 24u * 5u);
    std::string wider = bytes;
    // Offset 18 is the low byte of the width. 100 pixels need 300 bytes per row, 1500 for five
    // rows, but only 120 are there.
    wider[18] = 100; // width beyond the bits the file holds
    std::string deeper = bytes;
    // Offset 28 is the number of bits per pixel, 24 in the file as written.
    deeper[28] = 8;
    // The first cut ends inside the pixel rows, the second inside the headers.
    for (const std::string& damaged : {bytes.substr(0, 100), bytes.substr(0, 40), wider, deeper}) {
        // The temporary stream closes at the end of this statement, so the file is complete when
        // it is read.
        std::ofstream(tempPath("damaged.bmp"), std::ios::binary | std::ios::trunc) << damaged;
        VyRgbImage out = image;
        EXPECT_FALSE(VyReadBmp(wide(tempPath("damaged.bmp")), out));
        EXPECT_EQ(out.rgb, image.rgb); // untouched
    }
}

TEST(MediaManager, NumberedBitmapsBecomeAVideo)
{
    const std::string prefix = tempPath("seq-");
    // The numbers start at 0 and have no leading zeros: seq-0.bmp to seq-9.bmp.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(VyWriteBmp(wide(prefix + std::to_string(i) + ".bmp"),
                               picture(48, 32, uint8_t(20 * i), 0, 0)));
    VyMediaManager media;
    // With no bitmap for the prefix there is no video, and DeriveVideo then has nothing to write.
    EXPECT_EQ(media.CreateVideo(wide(tempPath("none-"))), nullptr);
    EXPECT_FALSE(media.DeriveVideo(wide(tempPath("none.avi"))));
    VyVideo* video = media.CreateVideo(wide(prefix));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->frames.size(), 10u);
    // Writes the video created last. No rate is passed, and the result has 24 frames per second.
    ASSERT_TRUE(media.DeriveVideo(wide(tempPath("seq.avi"))));
    EXPECT_EQ(probe(tempPath("seq.avi")),
              "width=48\nheight=32\nr_frame_rate=24/1\nnb_read_frames=10\n");
}

} // namespace
