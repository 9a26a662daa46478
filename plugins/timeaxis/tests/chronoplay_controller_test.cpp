// The commands' work: the demonstration animation, its recording into a
// video (checked with ffprobe and decoded back), saving, reading and
// stopping. Pictures come from a source that paints the state of the first
// entity, so each frame of the video shows the animation's state there.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>

#include "ChronoplayController.h"
#include "VyDbDatabase.h"
#include "chronobar_support.h"
#include "video_probe.h"
#include "vyplat/Folders.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

using chronoplay::Controller;
using chronoplay::FrameSource;
using chronoplay::VideoDerive;

// Red while the entity is visible (its transparency in the green channel),
// blue while it is hidden.
class StateSource : public FrameSource {
public:
    // Keeps a plain pointer: the entity has to outlive the controller that captures from it.
    explicit StateSource(const TestEntity* e) : m_entity(e) {}
    bool Capture(int width, int height, VyRgbImage& image) override
    {
        // The state is read anew for every picture. Visible with transparency 70 paints (220, 70,
        // 0) all over; hidden paints (0, 0, 220) whatever the transparency.
        const bool visible = m_entity->visibility() == WqDb::kVisible;
        const uint8_t r = visible ? 220 : 0;
        const uint8_t g = visible ? uint8_t(m_entity->transparency()) : 0;
        const uint8_t b = visible ? 0 : 220;
        image.width = width;
        image.height = height;
        image.rgb.resize(size_t(width) * height * 3);
        for (size_t i = 0; i < image.rgb.size(); i += 3) {
            image.rgb[i] = r;
            image.rgb[i + 1] = g;
            image.rgb[i + 2] = b;
        }
        return true;
    }

private:
    const TestEntity* m_entity;
};

// ffprobe's view of a video.
std::string probe(const std::wstring& path) { return ffprobeSummary(vyplat::toFsPath(path)); }

// The centre pixel of each wanted frame of a video, decoded by libavcodec.
std::map<int, std::vector<int>> centrePixels(const std::wstring& path, std::vector<int> wanted)
{
    // Keyed by frame number, from 0. A frame the video does not have is simply missing, and the
    // empty vector a lookup then yields fails the size check in expectColour.
    std::map<int, std::vector<int>> out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, vyplat::toFsPath(path).c_str(), nullptr, nullptr) < 0)
        return out;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* decoder = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, format->streams[index]->codecpar);
    avcodec_open2(codec, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int n = 0;
    // Takes every frame the decoder has ready, since one packet may yield none or several. Each
    // frame is counted, wanted or not, so n stays the frame's number in the video.
    auto take = [&] {
        while (avcodec_receive_frame(codec, frame) >= 0) {
            if (std::find(wanted.begin(), wanted.end(), n) != wanted.end()) {
                uint8_t rgb[3];
                uint8_t* planes[1] = {rgb};
                const int strides[1] = {3};
                // One pixel: scale the centre row's centre down to 1 x 1.
                SwsContext* sws =
                    sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), 1, 1,
                                   AV_PIX_FMT_RGB24, SWS_AREA, nullptr, nullptr, nullptr);
                // All rows go into the scaler; the painted pictures have one colour throughout, so
                // the single pixel carries it.
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
                sws_freeContext(sws);
                out[n] = {rgb[0], rgb[1], rgb[2]};
            }
            ++n;
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(codec, packet) >= 0)
            take();
        // av_read_frame hands out a new reference each time, which has to be released also for
        // packets of other streams.
        av_packet_unref(packet);
    }
    // A null packet tells the decoder that no more input follows; without it, frames it still
    // holds back, such as the last one, could be missed.
    avcodec_send_packet(codec, nullptr);
    take();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return out;
}

void expectColour(const std::vector<int>& got, const std::vector<int>& want)
{
    // Stops here before the loop can read past the end of a short vector.
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], 12) << "channel " << i;
}

class ChronoplayTest : public ChronobarTest {
protected:
    void SetUp() override
    {
        ChronobarTest::SetUp();
        const std::string temp = ::testing::TempDir();
        folder = vyplat::makeUniqueFolder(std::wstring(temp.begin(), temp.end()) + L"chronoplay");
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override
    {
        // The controller goes first: its destructor ends the playback and restores the entities,
        // which needs the base fixture still standing. The folder goes last because the recorder
        // completes its video in it.
        controller.reset();
        ChronobarTest::TearDown();
        vyplat::removeFolderTree(folder);
    }
    // With a null entity the factory answers null, and the recorder ignores every notification.
    // The empty dispatcher lets the playback thread do the work, so the test needs no UI loop.
    void makeController(const TestEntity* painted)
    {
        controller = std::make_unique<Controller>(
            folder,
            [painted]() -> std::unique_ptr<FrameSource> {
                return painted ? std::make_unique<StateSource>(painted) : nullptr;
            },
            VySceneManager::Dispatcher());
        // At the usual rate of 12 the 240 positions of the demonstration would take 20 seconds.
        controller->SetPreviewRate(1000);
    }
    // Waits until the playback has ended.
    bool waitForEnd()
    {
        // Far longer than the playback should need, so that a hang ends as a failed test and not
        // as a stuck one.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (controller->Manager()->IsPlaying()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        // Waits for the thread itself, so that its last work is done before the test looks at the
        // entities.
        controller->Manager()->Join();
        return true;
    }

    std::wstring folder;
    std::unique_ptr<Controller> controller;
};

TEST_F(ChronoplayTest, WithoutEntitiesOrSceneTheCommandsDoNothing)
{
    makeController(nullptr);
    // The database has no entities, so Chronoplay returns before it makes a manager, and the calls
    // below find nothing to act on.
    controller->Chronoplay();
    EXPECT_EQ(controller->Manager(), nullptr);
    controller->SaveTimeAxis();
    EXPECT_EQ(vyplat::pathKind(controller->ScenePath()), vyplat::PathKind::None);
    controller->Stop();
    controller->Stop();
    controller->Pause();
    EXPECT_FALSE(controller->DeriveWithFFMPEG());
    EXPECT_EQ(controller->Manager(), nullptr);
}

TEST_F(ChronoplayTest, TheDemoIsRecordedFramePerPositionAndMadeIntoVideos)
{
    TestEntity* first = addEntity();
    // A value none of the key frames uses, so the restored state can be told from an animated one.
    first->setTransparency(5);
    addEntities(2);
    makeController(first);
    controller->Chronoplay();
    VySceneManager* manager = controller->Manager();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(manager->GetPlayFrameLength(), 240);
    VideoDerive* recorder = controller->Recorder();
    ASSERT_NE(recorder, nullptr);
    // One frame per position: the length is that of the last key frame, 240, and the pictures are
    // numbered 0 to 239.
    EXPECT_EQ(recorder->FrameCount(), 240);
    recorder->Update(kCurrentPosition, nullptr); // other kinds record nothing
    recorder->Update(kStructure, nullptr);
    EXPECT_EQ(recorder->FrameCount(), 240);
    const std::wstring video = recorder->VideoPath();
    EXPECT_EQ(vyplat::pathKind(recorder->ImagePath(239)), vyplat::PathKind::File);
    EXPECT_EQ(vyplat::pathKind(recorder->ImagePath(240)), vyplat::PathKind::None);

    controller->EndVFW(); // completes the video, keeps the animation
    EXPECT_EQ(controller->Recorder(), nullptr);
    ASSERT_EQ(controller->Manager(), manager);
    // EndVFW put the entity back to its state from before the animation, although the manager
    // stays.
    EXPECT_EQ(first->visibility(), WqDb::kVisible);
    EXPECT_EQ(first->transparency(), 5);
    // The video keeps its own rate of 24, whatever rate the preview ran at, so 240 frames last 10
    // seconds.
    EXPECT_EQ(probe(video), "width=1024\nheight=768\nr_frame_rate=24/1\nnb_read_frames=240\n");
    // Position 120 shows the second key frame (visible, transparency 70),
    // 150 the third (hidden); 0 the first (transparency 10).
    auto pixels = centrePixels(video, {0, 120, 150, 239});
    expectColour(pixels[0], {220, 10, 0});
    expectColour(pixels[120], {220, 70, 0});
    expectColour(pixels[150], {0, 0, 220});
    // A position shows the key frame at or next after it: 239 belongs to the key at 240, visible
    // with transparency 10.
    expectColour(pixels[239], {220, 10, 0});

    // The recorder is gone by now; the numbered bitmaps it left are enough.
    ASSERT_TRUE(controller->DeriveWithFFMPEG());
    EXPECT_EQ(probe(controller->DerivedVideoPath()),
              "width=1024\nheight=768\nr_frame_rate=24/1\nnb_read_frames=240\n");

    // Played again without a recorder; the earlier video stays as it was.
    controller->Chronoplay();
    // The same manager shows that the demonstration was replayed and not built again, which is why
    // no recorder appears below.
    EXPECT_EQ(controller->Manager(), manager);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(controller->Recorder(), nullptr);
    EXPECT_EQ(probe(video), "width=1024\nheight=768\nr_frame_rate=24/1\nnb_read_frames=240\n");
}

TEST_F(ChronoplayTest, ASavedSceneIsReadBackIntoANewManagerAndStoppedEarly)
{
    const DbObjectIdArray ids = addEntities(2);
    TestEntity* e = static_cast<TestEntity*>(ids[0].objectPtr());
    makeController(nullptr);
    // Without a scene file: an empty scene previewed, which hides every
    // entity and shows them again at its end.
    controller->LoadTimeAxis();
    ASSERT_NE(controller->Manager(), nullptr);
    EXPECT_EQ(controller->Manager()->GetTimeAxisSize(), 0);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(e->visibility(), WqDb::kVisible);
    // Drops the empty manager; otherwise Chronoplay would replay it and not build the
    // demonstration.
    controller->Stop();

    controller->Chronoplay();
    ASSERT_TRUE(waitForEnd());
    controller->Manager()->Pause(); // idle: only the state changes
    EXPECT_EQ(controller->Manager()->GetPalyType(), kPaused);
    controller->SaveTimeAxis();
    ASSERT_EQ(vyplat::pathKind(controller->ScenePath()), vyplat::PathKind::File);

    // At one position a second the 240 positions would take four minutes, so the loaded preview is
    // still running when the checks below look at it and Stop has to break it off.
    controller->SetPreviewRate(1);
    controller->LoadTimeAxis();
    VySceneManager* loaded = controller->Manager();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(controller->Recorder(), nullptr);
    ASSERT_EQ(loaded->GetTimeAxisSize(), 1);
    // The four key frames of the demonstration came back from the file.
    EXPECT_EQ(loaded->GetTimeAxis(0)->GetAction(0)->GetSize(), 4);
    EXPECT_EQ(loaded->GetPlayFrameLength(), 240);
    EXPECT_TRUE(loaded->IsPlaying());
    controller->Pause();
    controller->Continue();
    controller->Stop(); // joins the thread at one position a second
    // From here on `loaded` points to a destroyed manager, so only the controller is asked.
    EXPECT_EQ(controller->Manager(), nullptr);
    // The entity is restored even though the playback was cut short.
    EXPECT_EQ(e->visibility(), WqDb::kVisible);
}

} // namespace
