// The time-axis plug-in in the program: loaded from the program's module
// list, its eight commands run through the command line while the main
// window draws, and the demonstration recorded as a video of 1024 x 768
// pictures whose frames show the animation's state at their positions.
#include "ProgramHarness.h"

#include <fstream>

#include <pthread.h>
#include <sched.h>

#include <VyEdCommand.h>
#include <QCompleter>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <VyRxDictionary.h>

using namespace harness;

namespace {

const wchar_t* const kWords[] = {L"Chronoplay",    L"SaveTimeAxis",     L"LoadTimeAxis",
                                 L"PauseTimeAxis", L"ContinueTimeAxis", L"StopTimeAxis",
                                 L"EndVFW",        L"DeriveWithFFMPEG"};

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Runs the window's events until done holds, for at most two minutes.
bool processUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// ffprobe's frame count, size and rate of a video.
std::string probe(const std::string& path)
{
    std::string out = scratchDir() + "/probe.txt";
    std::string text;
    run({"/bin/sh", "-c",
         std::string(VY_FFPROBE) + " -v error -count_frames -select_streams v:0 -show_entries "
                                   "stream=nb_read_frames,width,height,r_frame_rate -of "
                                   "default=noprint_wrappers=1 \"$0\" > "
                                   "\"$1\"",
         path, out});
    if (FILE* f = std::fopen(out.c_str(), "r")) {
        char b[256];
        while (std::fgets(b, sizeof b, f))
            text += b;
        std::fclose(f);
    }
    return text;
}

// Whether a file whose name starts with `name` is mapped into this process.
bool mapped(const std::string& name)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.compare(slash + 1, name.size(), name) == 0)
            return true;
    }
    return false;
}

// The processors the calling thread may run on.
cpu_set_t threadProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    pthread_getaffinity_np(pthread_self(), sizeof(set), &set);
    return set;
}

// Frame n of a video as a picture, extracted by the ffmpeg program.
QImage videoFrame(const std::string& video, int n)
{
    const std::string png = scratchDir() + "/frame" + std::to_string(n) + ".png";
    run({VY_FFMPEG, "-v", "error", "-y", "-i", video, "-vf",
         "select=eq(n\\," + std::to_string(n) + ")", "-vframes", "1", png});
    return QImage(QString::fromStdString(png));
}

} // namespace

class TimeAxisInProgram : public ProgramUi {
protected:
    static void SetUpTestSuite()
    {
        // The plug-in keeps its files in the user's temporary folder.
        setenv("TMPDIR", scratchDir().c_str(), 1);
        ProgramUi::SetUpTestSuite();
    }
    static MainFrame* frame() { return s_app->mainFrame(); }
};

TEST_F(TimeAxisInProgram, TheDemonstrationPlaysAndIsRecordedPositionByPosition)
{
    auto* stack = VyEdCommandStack::cast(vyrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
    ASSERT_NE(stack, nullptr);
    for (const wchar_t* word : kWords)
        ASSERT_NE(stack->lookupLocalCmd(word), nullptr);

    // Started with the plug-in and a model drawn, the program has not loaded
    // the video encoder or the codec libraries: they come with the first
    // recording.
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    waitFrames(1);
    EXPECT_TRUE(mapped("libChronobar.so"));
    EXPECT_FALSE(mapped("libChronobarVideo.so"));
    EXPECT_FALSE(mapped("libavcodec.so"));
    EXPECT_FALSE(mapped("libavformat.so"));
    s_app->command(QStringLiteral("redrawall"));
    s_app->command(QStringLiteral("operView top"));
    frame()->view()->zoomAll();
    waitFrames(2);
    const DbObjectId id = model().allIds()[0];

    const std::string folder =
        std::string(std::getenv("TMPDIR")) + "/vy-" + std::to_string(getuid()) + "/Chronoplay/";
    const std::string video = folder + "result.avi";
    // The off-screen pictures' own viewer must not tie this thread (and the
    // encoder it starts) to one processor.
    const cpu_set_t processors = threadProcessors();
    ASSERT_EQ(vyedCommand(L"Chronoplay"), kVyCmdRan);
    // Hidden by the command, shown again when the playback has ended.
    ASSERT_TRUE(processUntil([&] { return exists(folder + "temp/temp-239.bmp"); }));
    ASSERT_TRUE(processUntil([&] {
        QnDbEntity* e = nullptr;
        if (vydbOpenQnDbEntity(e, id, WqDb::kForRead) != Ncad::eOk)
            return false;
        const bool shown = e->visibility() == WqDb::kVisible;
        e->close();
        return shown && !exists(folder + "temp/temp-240.bmp");
    }));
    EXPECT_EQ(vyedCommand(L"PauseTimeAxis"), kVyCmdRan); // idle: the state only
    EXPECT_EQ(vyedCommand(L"ContinueTimeAxis"), kVyCmdRan);
    EXPECT_EQ(vyedCommand(L"SaveTimeAxis"), kVyCmdRan);
    EXPECT_TRUE(exists(folder + "Chronoplax"));
    EXPECT_EQ(vyedCommand(L"EndVFW"), kVyCmdRan); // completes the video
    EXPECT_TRUE(mapped("libChronobarVideo.so"));
    const cpu_set_t after = threadProcessors();
    EXPECT_TRUE(CPU_EQUAL(&after, &processors))
        << CPU_COUNT(&after) << " of " << CPU_COUNT(&processors) << " processors left";

    EXPECT_EQ(probe(video), "width=1024\nheight=768\nr_frame_rate=24/1\nnb_read_frames=240\n");
    // Position 120 shows the model (second key frame), 150 only the
    // background (the third key frame hides everything); the model lies in
    // the middle of the picture, the background at its corners.
    const QImage shown = videoFrame(video, 120);
    const QImage hidden = videoFrame(video, 150);
    ASSERT_EQ(shown.size(), QSize(1024, 768));
    ASSERT_EQ(hidden.size(), QSize(1024, 768));
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                   std::abs(qBlue(a) - qBlue(b)) <
               24;
    };
    // The background is the view's own (the window's grey).
    const QRgb background = hidden.pixel(4, 4);
    EXPECT_NEAR(qRed(background), 0x33, 8) << std::hex << background;
    EXPECT_NEAR(qGreen(background), 0x33, 8);
    EXPECT_NEAR(qBlue(background), 0x33, 8);
    EXPECT_TRUE(near(shown.pixel(4, 4), background));
    EXPECT_TRUE(near(hidden.pixel(512, 250), background)) << std::hex << hidden.pixel(512, 250);
    // The clay orange, somewhat mixed with the background by the key
    // frame's transparency: red clearly above green and blue.
    const QRgb clay = shown.pixel(512, 250);
    EXPECT_TRUE(qRed(clay) > qGreen(clay) + 30 && qRed(clay) > qBlue(clay) + 30)
        << std::hex << clay;

    ASSERT_EQ(vyedCommand(L"DeriveWithFFMPEG"), kVyCmdRan);
    EXPECT_EQ(probe(folder + "temp/test.avi"),
              "width=1024\nheight=768\nr_frame_rate=24/1\nnb_read_frames=240\n");

    ASSERT_EQ(vyedCommand(L"LoadTimeAxis"), kVyCmdRan);
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(vyedCommand(L"StopTimeAxis"), kVyCmdRan);
    QnDbEntity* e = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(e, id, WqDb::kForRead), Ncad::eOk);
    EXPECT_EQ(e->visibility(), WqDb::kVisible);
    e->close();
}

// The time axis as a user reaches it: its command words typed into the
// status bar's command box, which offers the registered words as the user
// types and says in the status bar how the command went.
TEST_F(TimeAxisInProgram, TheCommandBoxOffersTheWordsAndRunsTheTimeAxis)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    waitFrames(1);
    const DbObjectId id = model().allIds()[0];
    auto visible = [&] {
        QnDbEntity* e = nullptr;
        if (vydbOpenQnDbEntity(e, id, WqDb::kForRead) != Ncad::eOk)
            return false;
        const bool shown = e->visibility() == WqDb::kVisible;
        e->close();
        return shown;
    };
    ASSERT_TRUE(visible());
    QLineEdit* box = frame()->commandBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    frame()->activateWindow();
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("chrono"));
    QCompleter* completer = box->completer();
    ASSERT_NE(completer, nullptr);
    ASSERT_TRUE(processUntil([&] { return completer->popup()->isVisible(); }));
    QStringList offered;
    for (int r = 0; r < completer->completionModel()->rowCount(); ++r)
        offered << completer->completionModel()->index(r, 0).data().toString();
    EXPECT_EQ(offered, QStringList{QStringLiteral("Chronoplay")});
    if (const QByteArray dir = qgetenv("ORVISTA_SHOT_DIR"); !dir.isEmpty())
        frame()->screen()->grabWindow(0).save(QString::fromLocal8Bit(dir) +
                                              QStringLiteral("/command-box.png"));
    // The offered word is taken with the arrow key, and Enter runs it.
    QAbstractItemView* list = completer->popup();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().data().toString(), QStringLiteral("Chronoplay"));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(processUntil([&] { return !list->isVisible() && box->text().isEmpty(); }));
    EXPECT_EQ(frame()->progress().statusText(), QStringLiteral("命令 Chronoplay 已执行"));
    // The demonstration plays: its third key frame hides the model.
    EXPECT_TRUE(processUntil([&] { return !visible(); }));

    // A whole word typed runs with Enter, the offered list open or not.
    QTest::keyClicks(box, QStringLiteral("StopTimeAxis"));
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(processUntil([&] { return box->text().isEmpty(); }));
    EXPECT_EQ(frame()->progress().statusText(), QStringLiteral("命令 StopTimeAxis 已执行"));
    EXPECT_TRUE(visible()) << "stopping restores the entities";

    // A word nobody registered is named, and stays in the box to be mended.
    QTest::keyClicks(box, QStringLiteral("NoSuchWord"));
    QTest::keyClick(box, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(frame()->progress().statusText(), QStringLiteral("未知命令：NoSuchWord"));
    EXPECT_EQ(box->text(), QStringLiteral("NoSuchWord"));
    box->clear();
}
