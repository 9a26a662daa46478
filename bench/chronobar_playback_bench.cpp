// Playback drift: the demonstration's 240 positions played at 12 and 24
// frames per second; "drift_frames" is how late the last position came
// against its nominal time (239 periods after the first), in frames. The
// same positions played by a loop that sleeps a whole-millisecond delay after
// each position (the plain way) give "plain_drift_frames" in the same run.
// Goal: drift under one frame.
//
// Video export: 240 numbered bitmaps of 1024 x 768 made into an H.264 AVI
// by the media manager, and by the ffmpeg program with the same encoder
// settings; "ratio" is ours over ffmpeg's wall time. Goal: at most 1.2.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DbHostApplicationServices.h"
#include "OrvTesting.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"
#include "VySceneManager.h"
#include "VyVideo.h"
#include "vyplat/Folders.h"
#include "vyplat/Paths.h"

namespace {

using Clock = std::chrono::steady_clock;

// A working database of a few entities and the demonstration over them.
struct Demo {
    Demo()
    {
        orvtest::startForProgram();
        db = new VyDbDatabase(true);
        dbHostApplicationServices()->setWorkingDatabase(db);
        DbObjectIdArray ids;
        for (int i = 0; i < 8; ++i) {
            auto* e = new TestEntity();
            db->addWqDbEntity(e);
            ids.append(e->objectId());
        }
        auto* axis = new VyTimeAxis();
        auto* action = new VyAction();
        const int keys[] = {60, 120, 180, 240};
        for (int k : keys) {
            action->InsertCrucial(k);
            action->BindFrameData(k, ids, k != 180, false, 10);
        }
        axis->Insert(action);
        manager.AddTimeAxis(axis);
        manager.SetCommandRunner([](const wchar_t*) {});
        manager.Pretreatment();
    }
    ~Demo()
    {
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete db;
    }
    VyDbDatabase* db = nullptr;
    VySceneManager manager;
};

Demo& demo()
{
    static Demo d;
    return d;
}

void BM_PlaybackDrift(benchmark::State& state)
{
    const int fps = int(state.range(0));
    Demo& d = demo();
    const double period = 1.0 / fps;
    double drift = 0, plain = 0;
    for (auto _ : state) {
        std::vector<Clock::time_point> at;
        at.reserve(240);
        d.manager.SetPositionHook([&](int) { at.push_back(Clock::now()); });
        d.manager.Preview(fps);
        d.manager.Join();
        drift = std::chrono::duration<double>(at.back() - at.front()).count() / period - 239;

        // The plain loop: apply, then sleep the whole-millisecond delay.
        std::vector<Clock::time_point> plainAt;
        for (int i = 0; i < d.manager.GetPlayFrameLength(); ++i) {
            for (VySingleFrame* single : *d.manager.GetPlayList(i))
                single->ChangeState();
            plainAt.push_back(Clock::now());
            std::this_thread::sleep_for(std::chrono::milliseconds(1000 / fps));
        }
        plain =
            std::chrono::duration<double>(plainAt.back() - plainAt.front()).count() / period - 239;
    }
    state.counters["drift_frames"] = drift;
    state.counters["plain_drift_frames"] = plain;
}
BENCHMARK(BM_PlaybackDrift)
    ->Arg(12)
    ->Arg(24)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// 240 pictures of a moving gradient, written once.
std::wstring pictures()
{
    static std::wstring prefix;
    if (!prefix.empty())
        return prefix;
    const std::wstring folder = vyplat::tempFolder() + L"chronobar_bench/";
    vyplat::makeFolderPath(folder);
    prefix = folder + L"temp-";
    VyRgbImage image;
    image.width = 1024;
    image.height = 768;
    image.rgb.resize(1024 * 768 * 3);
    for (int n = 0; n < 240; ++n) {
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x) {
                uint8_t* p = &image.rgb[(size_t(y) * 1024 + x) * 3];
                p[0] = uint8_t(x + n * 3);
                p[1] = uint8_t(y + n);
                p[2] = uint8_t((x ^ y) + n);
            }
        VyWriteBmp(prefix + std::to_wstring(n) + L".bmp", image);
    }
    return prefix;
}

void BM_VideoExport(benchmark::State& state)
{
    const std::wstring prefix = pictures();
    const std::string fsPrefix = vyplat::toFsPath(prefix);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        VyMediaManager media;
        media.CreateVideo(prefix);
        if (!media.DeriveVideo(prefix + L"ours.avi"))
            state.SkipWithError("export failed");
        auto t1 = Clock::now();
        const std::string command = std::string(VY_FFMPEG) +
                                    " -loglevel error -y -framerate 24 -i '" + fsPrefix +
                                    "%d.bmp' -c:v libx264 -preset veryfast -crf 20 -bf 0 -g 24 "
                                    "-pix_fmt yuv420p '" +
                                    fsPrefix + "theirs.avi'";
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("ffmpeg failed");
        auto t2 = Clock::now();
        ours = std::chrono::duration<double>(t1 - t0).count();
        theirs = std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ours_s"] = ours;
    state.counters["ffmpeg_s"] = theirs;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_VideoExport)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
