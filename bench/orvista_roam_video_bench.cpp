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
// 1.3 times the encoder alone.
//
// Beside them, in the same turns: the view's recording of the same pictures
// with no encoder (the JPEG files alone), and a bare scene-graph camera on a
// pixel buffer of its own rendering the view's scene along the same poses at
// the same size, each picture read back, once with nothing written and once
// with every picture written as a JPEG file of the view's quality (libjpeg
// straight from the read-back rows into a plain file). The floor of an
// export that records every picture as a JPEG file and then encodes the
// sequence is that rendering with JPEG files plus the encoder alone on the
// view's pictures; the encoder also turns the bare pictures into a video of
// their own, timed beside it. The bare pictures must show the model's
// outline where the recorded ones show it, the bare JPEG writer must give
// the bytes the view's JPEG writer gives for the same picture, and the bare
// pictures' video must hold the same codec, size and frame count, or the
// run stops. Reported: export / encoder, floor / encoder, export / floor,
// the recording / the bare rendering with JPEG files, export / bare
// rendering, bare rendering / encoder, and the encoder on the bare pictures
// / the encoder alone; beside the times of the recording and the bare
// renderings, the processor time this process spent on them (all its
// threads, the software renderer's included), which a loaded machine
// stretches less.
// Needs an X display (Xvfb) and ffmpeg with ffprobe.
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

#include <CameraPathHandler.h>
#include <QnDbExtents.h>
#include <QnGpOsgModelObject.h>
#include <QnGpOsgViewKernelGs.h>
#include <QnGsManager.h>
#include <QnGsOsgView.h>

#include <osg/AnimationPath>
#include <osg/GraphicsContext>
#include <osg/Image>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgDB/WriteFile>
#include <osgViewer/Viewer>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <time.h>
#include <unistd.h>

#include <pthread.h>
#include <sched.h>
#include <vector>

#include <jpeglib.h>

namespace {

// The processors this thread may run on.
cpu_set_t threadProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    pthread_getaffinity_np(pthread_self(), sizeof(set), &set);
    return set;
}

// Those it was given at start, before any viewer was realized: the encoder
// alone and the export's encoder are started from this thread and keep them.
const cpu_set_t kStartProcessors = threadProcessors();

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

// The camera poses the view records along a path at `perSecond` pictures a
// second: one view matrix per picture, the last pose left out as the view
// leaves it out.
std::vector<osg::Matrixd> recordedViews(const QString& pathFile, int perSecond)
{
    std::vector<osg::Matrixd> views;
    osg::ref_ptr<osg::AnimationPath> path = readCameraPath(pathFile.toStdString());
    if (!path)
        return views;
    const double first = path->getFirstTime(), last = path->getLastTime();
    for (int k = 0;; ++k) {
        const double t = first + k * (1.0 / perSecond);
        if (!(t < last))
            break;
        osg::AnimationPath::ControlPoint cp;
        path->getInterpolatedControlPoint(t, cp);
        osg::Matrixd camera;
        cp.getMatrix(camera);
        views.push_back(osg::Matrixd::inverse(camera));
    }
    if (!views.empty())
        views.pop_back();
    return views;
}

// The view's JPEG quality: its writer's default.
constexpr int kJpegQuality = 100;

// A picture read back bottom row first, encoded by libjpeg with its defaults
// at the view's quality, top row first, into memory.
std::string encodeJpeg(const osg::Image& image)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(image.s());
    info.image_height = JDIMENSION(image.t());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kJpegQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<unsigned char*>(image.data(0, image.t() - 1 - int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

// The floor's file: the bytes in a plain file.
bool writePlainFile(const std::string& file, const std::string& bytes)
{
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

// The bytes the view's JPEG writer (the scene-graph library's) gives.
std::string viewWriterJpeg(const osg::Image& image)
{
    osgDB::ReaderWriter* rw = osgDB::Registry::instance()->getReaderWriterForExtension("jpeg");
    if (!rw)
        return std::string();
    std::ostringstream bytes(std::ios::out | std::ios::binary);
    if (!rw->writeImage(image, bytes, osgDB::Registry::instance()->getOptions()).success())
        return std::string();
    return bytes.str();
}

// A bare scene-graph viewer on a small pixel buffer of its own, set out as
// the view sets out its pictures: the scene's lights under the viewer's
// camera, and below it a camera that renders the view's clipped scene (what
// its pictures show) into a frame-buffer object of the pictures' size with
// the view's projection fitted to their aspect, read back into one image
// every frame.
class BareRenderer {
public:
    bool setUp(const QSize& size, const osg::Vec4& background)
    {
        auto* view = dynamic_cast<QnGsOsgView*>(vygsGetGsView(0));
        QnGpOsgViewKernelGs* kernel = view ? view->kernel() : nullptr;
        QnGpOsgModelObject* scene = kernel ? kernel->sceneObject() : nullptr;
        if (!scene)
            return false;
        osg::Node* clipped = scene->sceneRoot();
        for (unsigned i = 0; i < scene->root()->getNumChildren(); ++i)
            if (scene->root()->getChild(i)->getName() == "clipped_subgraph")
                clipped = scene->root()->getChild(i);

        osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
        traits->readDISPLAY();
        traits->setUndefinedScreenDetailsToDefaultScreen();
        traits->width = 16;
        traits->height = 16;
        traits->pbuffer = true;
        traits->doubleBuffer = false;
        traits->alpha = 8;
        traits->depth = 24;
        osg::ref_ptr<osg::GraphicsContext> context =
            osg::GraphicsContext::createGraphicsContext(traits.get());
        if (!context)
            return false;
        m_viewer = new osgViewer::Viewer;
        m_viewer->setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
        // Realizing must not tie this thread to one processor: the encoder
        // alone, started from it, runs as from a shell.
        m_viewer->setUseConfigureAffinity(false);
        // The scene's own lights alone, as in the view.
        m_viewer->setLightingMode(osg::View::NO_LIGHT);
        osg::Camera* main = m_viewer->getCamera();
        main->setGraphicsContext(context.get());
        main->setViewport(0, 0, traits->width, traits->height);
        main->setClearMask(GL_DEPTH_BUFFER_BIT);
        // The lights stand where the view's camera places them.
        main->setViewMatrix(kernel->getCamera()->getViewMatrix());
        main->setProjectionMatrix(kernel->getCamera()->getProjectionMatrix());

        // The view's projection, widened or narrowed to the pictures' aspect
        // as the view fits it.
        const osg::Viewport* vp = kernel->getCamera()->getViewport();
        const double mainAspect = vp && vp->height() > 0 ? vp->width() / vp->height() : 1.0;
        const double aspect = double(size.width()) / size.height();
        m_camera = new osg::Camera;
        m_camera->setRenderOrder(osg::Camera::PRE_RENDER, 0);
        m_camera->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
        m_camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
        m_camera->setProjectionMatrix(kernel->getCamera()->getProjectionMatrix() *
                                      osg::Matrixd::scale(mainAspect / aspect, 1.0, 1.0));
        m_camera->setViewport(0, 0, size.width(), size.height());
        m_camera->setClearColor(background);
        m_camera->setClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m_image = new osg::Image;
        m_image->allocateImage(size.width(), size.height(), 1, GL_RGB, GL_UNSIGNED_BYTE);
        m_camera->attach(osg::Camera::COLOR_BUFFER, m_image.get());
        m_camera->addChild(clipped);

        // The root's state (its light model) over the lights and the camera.
        osg::ref_ptr<osg::Group> shown = new osg::Group;
        shown->setStateSet(scene->root()->getStateSet());
        shown->addChild(scene->lightGroup());
        shown->addChild(m_camera.get());
        m_viewer->setSceneData(shown.get());
        m_viewer->realize();
        return m_viewer->isRealized();
    }

    // Renders every pose into the image; `kept` (when given) receives a copy
    // of the pictures of the poses it names. With a `folder`, each picture
    // is written there as "frame<k>.jpeg" as soon as it is read back.
    bool render(const std::vector<osg::Matrixd>& views,
                std::vector<std::pair<size_t, osg::ref_ptr<osg::Image>>>* kept = nullptr,
                const std::string& folder = std::string())
    {
        if (!m_viewer)
            return false;
        for (size_t k = 0; k < views.size(); ++k) {
            m_camera->setViewMatrix(views[k]);
            m_viewer->frame();
            if (!folder.empty() && !writePlainFile(folder + "frame" + std::to_string(k) + ".jpeg",
                                                   encodeJpeg(*m_image)))
                return false;
            if (kept)
                for (auto& entry : *kept)
                    if (entry.first == k)
                        entry.second = new osg::Image(*m_image, osg::CopyOp::DEEP_COPY_ALL);
        }
        return true;
    }

    ~BareRenderer()
    {
        // The view's scene stays: only this viewer's own objects go.
        if (m_camera)
            m_camera->removeChildren(0, m_camera->getNumChildren());
        if (m_viewer)
            m_viewer->setSceneData(nullptr);
    }

private:
    osg::ref_ptr<osgViewer::Viewer> m_viewer;
    osg::ref_ptr<osg::Camera> m_camera;
    osg::ref_ptr<osg::Image> m_image;
};

// The processor seconds this process has used, over all its threads.
double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The mean size in bytes of the "frame<k>.jpeg" files in a folder.
double meanPictureBytes(const QString& folder, int count)
{
    double total = 0;
    for (int k = 0; k < count; ++k)
        total += double(QFileInfo(folder + QStringLiteral("frame%1.jpeg").arg(k)).size());
    return count > 0 ? total / count : 0;
}

// Where two RGB pictures of the same size show the model: the share of
// pixels that one shows as model (away from its corner, the background)
// and the other as background, and the share the first shows as model;
// -1 when the sizes differ. The view lights its pictures with the light
// state its window's frames leave behind, which a bare viewer does not
// reproduce: the shading may differ, the model's outline may not.
double outlineDifference(const osg::Image& a, const osg::Image& b, double& modelShare)
{
    if (a.s() != b.s() || a.t() != b.t() || a.getPixelFormat() != GL_RGB ||
        b.getPixelFormat() != GL_RGB)
        return -1;
    const size_t n = size_t(a.s()) * size_t(a.t());
    auto shows = [](const unsigned char* p, size_t i) {
        int away = 0;
        for (int c = 0; c < 3; ++c)
            away = std::max(away, std::abs(int(p[3 * i + c]) - int(p[c])));
        return away > 24;
    };
    size_t model = 0, differ = 0;
    for (size_t i = 0; i < n; ++i) {
        const bool inA = shows(a.data(), i), inB = shows(b.data(), i);
        model += inA ? 1 : 0;
        differ += inA != inB ? 1 : 0;
    }
    modelShare = double(model) / double(n);
    return double(differ) / double(n);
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

    // The bare camera's floor, set up on the view's scene once the view has
    // drawn it; its pictures are checked against the recorded ones.
    const std::vector<osg::Matrixd> views = recordedViews(roam, kRecordedPerSecond);
    if (int(views.size()) != frameCount())
        vybench::failLoudly("the path gave " + std::to_string(views.size()) + " poses, not " +
                            std::to_string(frameCount()));
    osg::ref_ptr<osg::Image> firstRecorded =
        osgDB::readImageFile((pictures + QStringLiteral("frame0.jpeg")).toStdString());
    if (!firstRecorded || firstRecorded->getPixelFormat() != GL_RGB)
        vybench::failLoudly("the first recorded picture cannot be read back");
    // The view's background is its own; the recorded picture's corner shows it.
    const unsigned char* corner = firstRecorded->data(0, 0);
    BareRenderer bare;
    if (!bare.setUp(size, osg::Vec4(corner[0] / 255.0f, corner[1] / 255.0f, corner[2] / 255.0f, 1)))
        vybench::failLoudly("no bare camera on a pixel buffer");
    std::vector<std::pair<size_t, osg::ref_ptr<osg::Image>>> checked = {
        {0, nullptr}, {views.size() / 2, nullptr}, {views.size() - 1, nullptr}};
    bare.render(views, &checked);
    for (const auto& entry : checked) {
        const QString file = pictures + QStringLiteral("frame%1.jpeg").arg(entry.first);
        osg::ref_ptr<osg::Image> recorded = osgDB::readImageFile(file.toStdString());
        double modelShare = 0;
        const double difference =
            recorded && entry.second ? outlineDifference(*recorded, *entry.second, modelShare) : -1;
        if (difference < 0 || difference > 0.02 || modelShare < 0.01) {
            // Both pictures stay for a look (the scratch folder goes).
            const std::string kept = "/tmp/orv-roam-video-" + std::to_string(getpid()) + "-" +
                                     std::to_string(entry.first);
            if (entry.second)
                osgDB::writeImageFile(*entry.second, kept + "-bare.png");
            if (recorded)
                osgDB::writeImageFile(*recorded, kept + "-recorded.png");
            vybench::failLoudly(
                "the bare camera's picture " + std::to_string(entry.first) +
                " differs from the recorded one (outline difference " + std::to_string(difference) +
                ", model share " + std::to_string(modelShare) +
                "; both kept in /tmp as orv-roam-video-" + std::to_string(getpid()) + "-*.png)");
        }
    }

    // The bare JPEG writer writes what the view's writer writes.
    const std::string floorBytes = encodeJpeg(*checked.front().second);
    if (floorBytes.empty() || floorBytes != viewWriterJpeg(*checked.front().second))
        vybench::failLoudly("the bare JPEG writer's bytes differ from the view's writer's");

    // Neither the view nor the bare camera has tied this thread to fewer
    // processors than it started with. A driver may widen it instead (the
    // software renderer's start-up does, under a pinned run): the pairs are
    // then put back on the processors the run was given, so both sides of
    // every pair run where the caller pinned them.
    cpu_set_t now = threadProcessors();
    cpu_set_t kept;
    CPU_AND(&kept, &now, &kStartProcessors);
    if (!CPU_EQUAL(&kept, &kStartProcessors))
        vybench::failLoudly("the main thread runs on " + std::to_string(CPU_COUNT(&now)) +
                            " processors, fewer than the " +
                            std::to_string(CPU_COUNT(&kStartProcessors)) + " it started with");
    if (!CPU_EQUAL(&now, &kStartProcessors)) {
        if (pthread_setaffinity_np(pthread_self(), sizeof(kStartProcessors), &kStartProcessors) !=
            0)
            vybench::failLoudly("the main thread could not be put back on the " +
                                std::to_string(CPU_COUNT(&kStartProcessors)) +
                                " processors it started with");
        now = threadProcessors();
        if (!CPU_EQUAL(&now, &kStartProcessors))
            vybench::failLoudly("the main thread stays on " + std::to_string(CPU_COUNT(&now)) +
                                " processors after being put back on " +
                                std::to_string(CPU_COUNT(&kStartProcessors)));
    }

    const QString ours = dir + QStringLiteral("/export.mp4"),
                  peer = dir + QStringLiteral("/alone.mp4"),
                  floorVideo = dir + QStringLiteral("/floor.mp4");
    const QString temp = dir + QStringLiteral("/work/");
    const QString again = dir + QStringLiteral("/again/");
    const QString floorPictures = dir + QStringLiteral("/floor/");
    QDir().mkpath(again);
    QDir().mkpath(floorPictures);
    // The floor's encoder runs on the floor's own pictures, there before the
    // first turn and rewritten by every bare rendering with JPEG files.
    if (!bare.render(views, nullptr, floorPictures.toStdString()))
        vybench::failLoudly("the bare camera's JPEG files could not be written");
    // Export against the encoder alone and against the floor (bare rendering
    // with JPEG files, then the encoder on them), the floor against the
    // encoder alone, the view's recording against the floor's pictures, the
    // export and the encoder against the bare rendering, and the floor's
    // encoding against the encoder alone.
    vybench::Pairs exportEncoder, floorEncoder, exportFloor, recordFloor, exportRender,
        renderEncoder, recordRender, floorEncoding, recordFloorCpu, recordRenderCpu;
    constexpr int kSides = 6;
    int turn = 0;
    for (auto _ : state) {
        // export, encoder, recording, bare rendering, bare rendering with
        // JPEG files, encoder on the bare JPEG files
        double seconds[kSides] = {-1, -1, -1, -1, -1, -1};
        // Processor time of this process (all its threads, the software
        // renderer's included) for the sides that run in it.
        double cpu[kSides] = {-1, -1, -1, -1, -1, -1};
        bool exported = false, alone = false, floorRendered = false, floorEncoded = false;
        int frames = 0, recordedAgain = 0;
        for (int i = 0; i < kSides; ++i) {
            const int side = (i + turn) % kSides;
            QElapsedTimer clock;
            clock.start();
            const double cpuStart = processSeconds();
            if (side == 0)
                exported = RoamVideoDialog::writeVideo(roam, kRate, size, temp,
                                                       QStringLiteral("ffmpeg"), ours, frames);
            else if (side == 1)
                alone = encodeAlone(pictures, peer);
            else if (side == 2)
                recordedAgain =
                    control->recordFrames(roam.toStdWString(), kRecordedPerSecond, size.width(),
                                          size.height(), again.toStdWString());
            else if (side == 3)
                bare.render(views);
            else if (side == 4)
                floorRendered = bare.render(views, nullptr, floorPictures.toStdString());
            else
                floorEncoded = encodeAlone(floorPictures, floorVideo);
            seconds[side] = clock.nsecsElapsed() * 1e-9;
            cpu[side] = processSeconds() - cpuStart;
        }
        ++turn;
        if (!exported || frames != frameCount() || !alone || recordedAgain != frameCount() ||
            !floorRendered || !floorEncoded)
            vybench::failLoudly("the export, the encoder alone, the recording or the floor failed");
        // The floor encodes the view's own pictures, as the export does: the
        // encoder alone. (Its run on the bare pictures, whose shading
        // differs, is reported beside it.)
        const double floor = seconds[4] + seconds[1];
        exportEncoder.add(seconds[0], seconds[1]);
        floorEncoder.add(floor, seconds[1]);
        exportFloor.add(seconds[0], floor);
        recordFloor.add(seconds[2], seconds[4]);
        exportRender.add(seconds[0], seconds[3]);
        renderEncoder.add(seconds[3], seconds[1]);
        recordRender.add(seconds[2], seconds[3]);
        floorEncoding.add(seconds[5], seconds[1]);
        recordFloorCpu.add(cpu[2], cpu[4]);
        recordRenderCpu.add(cpu[2], cpu[3]);
    }
    // All three videos hold the same number of frames of the same size.
    const QString expected =
        QStringLiteral("h264,%1,%2,%3").arg(size.width()).arg(size.height()).arg(frameCount());
    const QString oursProbe = probe(ours), peerProbe = probe(peer), floorProbe = probe(floorVideo);
    if (oursProbe != expected || peerProbe != expected || floorProbe != expected)
        vybench::failLoudly("probed " + oursProbe.toStdString() + ", " + peerProbe.toStdString() +
                            " and " + floorProbe.toStdString() + ", expected " +
                            expected.toStdString());
    // The same pictures went through the same encoding: every decoded frame
    // of the two videos is the same.
    const QByteArray oursFrames = frameDigests(ours);
    if (oursFrames.isEmpty() || oursFrames != frameDigests(peer))
        vybench::failLoudly("the two videos' frames differ");
    exportEncoder.report(state, "export", "ffmpeg_alone", "export_ratio");
    floorEncoder.report(state, "floor", "ffmpeg_alone", "floor_vs_ffmpeg");
    exportFloor.report(state, "export", "floor", "export_vs_floor");
    recordFloor.report(state, "pictures_alone", "floor_pictures", "pictures_vs_floor_pictures");
    floorEncoding.report(state, "bare_pictures_ffmpeg", "ffmpeg_alone",
                         "bare_pictures_ffmpeg_vs_ffmpeg");
    recordFloorCpu.report(state, "pictures_alone_cpu", "floor_pictures_cpu",
                          "pictures_vs_floor_pictures_cpu");
    recordRenderCpu.report(state, "pictures_alone_cpu", "render_only_cpu",
                           "pictures_vs_render_cpu");
    exportRender.report(state, "export", "render_only", "export_vs_render");
    renderEncoder.report(state, "render_only", "ffmpeg_alone", "render_vs_ffmpeg");
    recordRender.report(state, "pictures_alone", "render_only", "pictures_vs_render");
    state.counters["frames"] = frameCount();
    state.counters["picture_bytes"] = meanPictureBytes(pictures, frameCount());
    state.counters["floor_picture_bytes"] = meanPictureBytes(floorPictures, frameCount());
    state.counters["first_pictures_ms"] = 1e3 * recordedSeconds;
}
VY_PAIRED_BENCHMARK(BM_RoamVideoExportVsEncoderAlone, ->Unit(benchmark::kMillisecond)
                                                          ->Iterations(3)
                                                          ->UseRealTime());

} // namespace
