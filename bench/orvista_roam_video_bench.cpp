// A roam exported as an H.264 video end to end, as the roam video dialog
// does it after its questions: the view flies the roam's camera path into
// 240 JPEG pictures of 1280 x 720 (29 a second of path time), each handed
// to the encoder program through its input as soon as it is written, the
// encoder turns them into the video at 29.97 frames a second, the video is
// moved to its place and the pictures go. Against it, the ffmpeg program
// alone encoding the same 240 pictures with the same codec arguments (read
// from the files instead of its input), started and waited for the same
// way. The two sides take turns in each repetition; both videos are probed
// with ffprobe and must hold the same codec, size and frame count, and
// decode to the same frames, or the run stops. The goal: the export at most
// 1.3 times the encoder alone; the pictures' recording alone is reported
// beside them. Needs an X display (Xvfb) and ffmpeg with ffprobe.
#include <benchmark/benchmark.h>

#include "bench_pairs.h"
#include "orvista_bench_program.h"

#include "EntityHelpers.h"
#include "GraphicsModule.h"
#include "RoamVideoDialog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <QnDbExtents.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

bool small() { return std::getenv("ORV_ROAM_VIDEO_BENCH_SMALL") != nullptr; }

// 240 frames at 1280 x 720; the smoke run 24 at 640 x 360.
int frameCount() { return small() ? 24 : 240; }
QSize pictureSize() { return small() ? QSize(640, 360) : QSize(1280, 720); }

// The dialog's default rate; the view records 29 pictures a second of path.
constexpr double kRate = 29.97;
constexpr int kRecordedPerSecond = 29;

std::string scratch() { return orvbench::programScratch(); }

OrvistaApp* program()
{
    return orvbench::startProgram("OrvistaRoamVideoBench", "orv-roam-video", GeoFixtureOptions());
}

// A camera path that sinks from high above the model towards it, looking
// down, long enough for frameCount() pictures: the view records one per
// 1/29 s while the time lies before the path's last one, and writes all
// but the last.
QString writeRoamPath()
{
    const QnDbExtents box = GetModelExtents();
    const QnGePoint lo = box.minPoint(), hi = box.maxPoint();
    const double x = (lo.x + hi.x) / 2, y = (lo.y + hi.y) / 2;
    const double height = std::max(hi.x - lo.x, hi.y - lo.y) * 2;
    const double last = (frameCount() + 0.5) / kRecordedPerSecond;
    const QString file = QString::fromStdString(scratch()) + QStringLiteral("/sink.path");
    QFile path(file);
    if (!path.open(QIODevice::WriteOnly))
        return QString();
    path.write(QString::asprintf("0 %.6f %.6f %.6f 0 0 0 1\n%.6f %.6f %.6f %.6f 0 0 0 1\n", x, y,
                                 hi.z + height, last, x, y, hi.z + height * 0.4)
                   .toLatin1());
    return file;
}

// The codec, size and frame count of a video, as ffprobe reads them.
QString probe(const QString& video)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
             QStringLiteral("-select_streams"), QStringLiteral("v:0"),
             QStringLiteral("-show_entries"),
             QStringLiteral("stream=codec_name,width,height,nb_read_frames"), QStringLiteral("-of"),
             QStringLiteral("csv=p=0"), video});
    if (!p.waitForFinished(600000))
        return QString();
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

// A digest of every decoded frame of a video, one line a frame.
QByteArray frameDigests(const QString& video)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), video,
             QStringLiteral("-f"), QStringLiteral("framemd5"), QStringLiteral("-")});
    if (!p.waitForFinished(600000))
        return QByteArray();
    return p.readAllStandardOutput();
}

// The peer: the encoder program on the pictures, with the dialog's
// arguments, started and waited for as the export does.
bool encodeAlone(const QString& folder, const QString& output)
{
    QProcess encoder;
    encoder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    encoder.setStandardOutputFile(QProcess::nullDevice());
    encoder.start(QStringLiteral("ffmpeg"),
                  RoamVideoDialog::encoderArguments(kRate, folder + QStringLiteral("frame%d.jpeg"),
                                                    pictureSize(), output));
    return encoder.waitForStarted() && encoder.waitForFinished(-1) &&
           encoder.exitStatus() == QProcess::NormalExit && encoder.exitCode() == 0;
}

void BM_RoamVideoExportVsEncoderAlone(benchmark::State& state)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()) {
        state.SkipWithError("ffmpeg and ffprobe are needed (tools/install-deps.sh installs them)");
        return;
    }
    OrvistaApp* app = program();
    lumevar::ViewControl* control = graphicsControl();
    const QString roam = app ? writeRoamPath() : QString();
    if (!app || !control || roam.isEmpty()) {
        state.SkipWithError("the program, its view or the model did not start");
        return;
    }
    const QString dir = QString::fromStdString(scratch());
    const QSize size = pictureSize();
    // The peer's pictures: the same roam recorded once, outside the pairs
    // (its time is reported: the export's share beside the encoder).
    const QString pictures = dir + QStringLiteral("/pictures/");
    QDir().mkpath(pictures);
    QElapsedTimer recording;
    recording.start();
    const int recorded =
        control->recordFrames(roam.toStdWString(), kRecordedPerSecond, size.width(), size.height(),
                              pictures.toStdWString());
    const double recordedSeconds = recording.nsecsElapsed() * 1e-9;
    if (recorded != frameCount())
        vybench::failLoudly("the roam gave " + std::to_string(recorded) + " pictures, not " +
                            std::to_string(frameCount()));

    const QString ours = dir + QStringLiteral("/export.mp4"),
                  peer = dir + QStringLiteral("/alone.mp4");
    const QString temp = dir + QStringLiteral("/work/");
    vybench::Pairs pairs;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        int frames = 0;
        const bool exported = RoamVideoDialog::writeVideo(roam, kRate, size, temp,
                                                          QStringLiteral("ffmpeg"), ours, frames);
        const double oursSeconds = clock.nsecsElapsed() * 1e-9;
        clock.restart();
        const bool alone = encodeAlone(pictures, peer);
        const double peerSeconds = clock.nsecsElapsed() * 1e-9;
        if (!exported || frames != frameCount() || !alone)
            vybench::failLoudly("the export or the encoder alone failed");
        pairs.add(oursSeconds, peerSeconds);
    }
    // Both videos hold the same frames of the same size.
    const QString expected =
        QStringLiteral("h264,%1,%2,%3").arg(size.width()).arg(size.height()).arg(frameCount());
    const QString oursProbe = probe(ours), peerProbe = probe(peer);
    if (oursProbe != expected || peerProbe != expected)
        vybench::failLoudly("probed " + oursProbe.toStdString() + " and " +
                            peerProbe.toStdString() + ", expected " + expected.toStdString());
    // The same pictures went through the same encoding: every decoded frame
    // of the two videos is the same.
    const QByteArray oursFrames = frameDigests(ours);
    if (oursFrames.isEmpty() || oursFrames != frameDigests(peer))
        vybench::failLoudly("the two videos' frames differ");
    pairs.report(state, "export", "ffmpeg_alone", "export_ratio");
    state.counters["frames"] = frameCount();
    state.counters["pictures_alone_ms"] = 1e3 * recordedSeconds;
}
BENCHMARK(BM_RoamVideoExportVsEncoderAlone)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace
