// Playback: the play lists of each position, and the playback thread
// played, paused, continued, stopped and destroyed while it runs. Every wait
// is bounded; no test depends on how long anything takes.
#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>

#include "chronobar_support.h"
#include "vyplat/Folders.h"
#include "vyplat/System.h"

namespace {

constexpr auto kBound = std::chrono::seconds(60);

// Positions the playback thread reached, with a hook that can act on one.
struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> positions;
    std::function<void(int)> at;

    void reached(int p)
    {
        if (at)
            at(p);
        {
            std::lock_guard<std::mutex> lock(mutex);
            positions.push_back(p);
        }
        changed.notify_all();
    }
    bool waitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kBound, [&] { return positions.size() >= count; });
    }
    size_t size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return positions.size();
    }
};

// Tells when playback has ended (notification 16).
class EndOb : public RecordingOb {
public:
    void Update(CommandType type, QnDbEntity* entity) override
    {
        RecordingOb::Update(type, entity);
        if (type == kCurrentPosition) {
            std::lock_guard<std::mutex> lock(endMutex);
            ended = true;
            endChanged.notify_all();
        }
    }
    bool waitForEnd()
    {
        std::unique_lock<std::mutex> lock(endMutex);
        return endChanged.wait_for(lock, kBound, [&] { return ended; });
    }
    int count(int type)
    {
        int n = 0;
        for (int t : types())
            n += t == type;
        return n;
    }

    std::mutex endMutex;
    std::condition_variable endChanged;
    bool ended = false;
};

class Playback : public ChronobarTest {
protected:
    void SetUp() override
    {
        ChronobarTest::SetUp();
        entity = addEntity();
        entity->setTransparency(3);
        ids.append(entity->objectId());
        manager = std::make_unique<VySceneManager>();
        manager->SetCommandRunner([this](const wchar_t*) { ++redraws; });
        manager->SetPositionHook([this](int p) { progress.reached(p); });
        manager->RegisterOb(&ob);
    }
    void TearDown() override
    {
        manager.reset();
        ChronobarTest::TearDown();
    }
    // An axis of `actions` demo actions (four key frames over 0..240).
    void buildDemo(int actions)
    {
        auto* axis = new VyTimeAxis();
        for (int i = 0; i < actions; ++i) {
            auto* action = new VyAction();
            buildDemoAction(*action, ids);
            axis->Insert(action);
        }
        manager->AddTimeAxis(axis);
        ob.clear();
    }

    TestEntity* entity = nullptr;
    DbObjectIdArray ids;
    std::unique_ptr<VySceneManager> manager;
    Progress progress;
    EndOb ob;
    std::atomic<int> redraws{0};
};

TEST_F(Playback, TheDemoPreparesOneListPerPositionWithStatesAtTheKeyFramesOnly)
{
    buildDemo(2);
    manager->Pretreatment();
    ASSERT_EQ(manager->GetPlayFrameLength(), 240);
    for (int p = 0; p < 240; ++p) {
        const size_t expected = (p == 0 || p == 61 || p == 121 || p == 181) ? 2 : 0;
        EXPECT_EQ(manager->GetPlayList(p)->size(), expected) << p;
    }
    EXPECT_FALSE(manager->GetPlayList(121)->front()->Visible());

    // No frame at all keeps the earlier lists; a frame 0..0 prepares none.
    VyTimeAxis* axis = manager->GetTimeAxis(0);
    for (int i = 0; i < axis->GetSize(); ++i)
        axis->GetAction(i)->RemoveAll();
    manager->Pretreatment();
    EXPECT_EQ(manager->GetPlayFrameLength(), 240);
    axis->GetAction(0)->InsertCrucial(0);
    manager->Pretreatment();
    EXPECT_EQ(manager->GetPlayFrameLength(), 0);
}

TEST_F(Playback, APlaybackAppliesEachPositionTellsTheObserversAndRestoresTheScene)
{
    buildDemo(1);
    manager->Pretreatment();
    std::vector<int> visibleAt(240, -1);
    progress.at = [&](int p) { visibleAt[p] = entity->visibility() == WqDb::kVisible; };
    manager->Preview(1000);
    manager->Preview(1000); // ignored while playing
    ASSERT_TRUE(ob.waitForEnd());
    manager->Join();
    EXPECT_EQ(progress.size(), 240u);
    EXPECT_EQ(ob.count(kPlayedPosition), 240);
    EXPECT_EQ(ob.types().back(), kCurrentPosition);
    EXPECT_EQ(visibleAt[0], 1);
    EXPECT_EQ(visibleAt[120], 1);
    EXPECT_EQ(visibleAt[121], 0);
    EXPECT_EQ(visibleAt[181], 1);
    // Restored: visible, its origin transparency, nothing playing.
    EXPECT_EQ(entity->visibility(), WqDb::kVisible);
    EXPECT_EQ(entity->transparency(), 3);
    EXPECT_FALSE(manager->IsPlaying());
    EXPECT_EQ(manager->GetCurrentPlayFrame(), 0);
    EXPECT_EQ(manager->GetPalyType(), kPlaying);
    EXPECT_EQ(redraws, 1 + 240 + 1);
}

TEST_F(Playback, PauseHoldsThePositionUntilContinueAndStopEndsLikeAFinishedRun)
{
    buildDemo(1);
    manager->Pretreatment();
    progress.at = [&](int p) {
        if (p == 5)
            manager->Pause();
        if (p == 9)
            manager->Stop();
    };
    manager->Preview(1000);
    ASSERT_TRUE(progress.waitFor(6));
    EXPECT_EQ(manager->GetPalyType(), kPaused);
    EXPECT_TRUE(manager->IsPlaying());
    manager->Continue();
    ASSERT_TRUE(ob.waitForEnd());
    manager->Join();
    EXPECT_EQ(progress.positions, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(manager->GetPalyType(), kStopped);
    EXPECT_EQ(entity->visibility(), WqDb::kVisible);
    EXPECT_EQ(entity->transparency(), 3);

    // A new preview starts again at position 0.
    progress.at = nullptr;
    progress.positions.clear();
    ob.ended = false;
    manager->Preview(1000);
    ASSERT_TRUE(ob.waitForEnd());
    manager->Join();
    EXPECT_EQ(progress.size(), 240u);
}

TEST_F(Playback, AStopRightAfterThePreviewIsKeptByTheStartingThread)
{
    buildDemo(1);
    manager->Pretreatment();
    manager->Preview(2);
    manager->Stop(); // the thread may not have started yet
    ASSERT_TRUE(ob.waitForEnd());
    manager->Join();
    EXPECT_LE(progress.size(), 1u);
    EXPECT_EQ(manager->GetPalyType(), kStopped);
    EXPECT_EQ(entity->visibility(), WqDb::kVisible);
}

TEST_F(Playback, AManagerDestroyedWhilePausedOrWaitingEndsItsThreadFirst)
{
    buildDemo(1);
    manager->Pretreatment();
    progress.at = [&](int p) {
        if (p == 3)
            manager->Pause();
    };
    manager->Preview(24);
    ASSERT_TRUE(progress.waitFor(4));
    manager.reset(); // joins the paused thread
    EXPECT_EQ(progress.size(), 4u);
    EXPECT_EQ(entity->visibility(), WqDb::kVisible);
    EXPECT_EQ(entity->transparency(), 3);
}

// A queue drained by the test's own thread, as the UI thread drains its
// event queue: the playback thread hands redraws and observers over to it.
struct UiQueue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> tasks;

    void post(std::function<void()> task)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            tasks.push_back(std::move(task));
        }
        changed.notify_all();
    }
    // Runs tasks until `done` holds; false when none came within the bound.
    bool drainUntil(const std::function<bool()>& done)
    {
        while (!done()) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (!changed.wait_for(lock, kBound, [&] { return !tasks.empty(); }))
                    return false;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task();
        }
        return true;
    }
};

TEST_F(Playback, RedrawsAndObserversRunOnTheDispatchersThread)
{
    buildDemo(1);
    manager->Pretreatment();
    UiQueue ui;
    manager->SetDispatcher([&](std::function<void()> task) { ui.post(std::move(task)); });
    manager->Preview(1000);
    ASSERT_TRUE(ui.drainUntil([&] { return ob.ended; }));
    manager->Join();
    EXPECT_EQ(ob.count(kPlayedPosition), 240);
    for (const auto& call : ob.calls)
        EXPECT_EQ(call.thread, std::this_thread::get_id());

    // Stopped and destroyed by the UI thread while the playback thread waits
    // for it: no task is left that could reach the destroyed manager.
    ob.clear();
    ob.ended = false;
    manager->Preview(1000);
    ASSERT_TRUE(ui.drainUntil([&] { return ob.count(kPlayedPosition) >= 3; }));
    manager->Stop();
    manager.reset();
    std::deque<std::function<void()>> left;
    {
        std::lock_guard<std::mutex> lock(ui.mutex);
        left.swap(ui.tasks);
    }
    for (auto& task : left)
        task(); // cancelled: does nothing
    EXPECT_EQ(entity->visibility(), WqDb::kVisible);
}

// An off-screen view that paints the entity's state: red while visible (its
// transparency in the green channel), blue while hidden. Counts how many
// views are alive.
struct PaintedView {
    const TestEntity* entity;
    std::shared_ptr<int> alive;
    bool operator()(int width, int height, VyRgbImage& image) const
    {
        const bool visible = entity->visibility() == WqDb::kVisible;
        image.width = width;
        image.height = height;
        image.rgb.assign(size_t(width) * height * 3, 0);
        for (size_t i = 0; i < image.rgb.size(); i += 3) {
            image.rgb[i] = visible ? 220 : 0;
            image.rgb[i + 1] = visible ? uint8_t(entity->transparency()) : 0;
            image.rgb[i + 2] = visible ? 0 : 220;
        }
        return true;
    }
};

class Derive : public ChronobarTest {
protected:
    void SetUp() override
    {
        ChronobarTest::SetUp();
        const std::string temp = ::testing::TempDir();
        folder = vyplat::makeUniqueFolder(std::wstring(temp.begin(), temp.end()) + L"derive");
        ASSERT_FALSE(folder.empty());
        folder += L'/';
        manager.SetCommandRunner([this](const wchar_t*) { ++redraws; });
        manager.RegisterOb(&ob);
    }
    void TearDown() override
    {
        ChronobarTest::TearDown();
        vyplat::removeFolderTree(folder);
    }
    void useViewsOf(const TestEntity* painted)
    {
        manager.SetOffscreenFactory(
            [this, painted]() -> VySceneManager::OffscreenView {
                ++viewsMade;
                auto token = std::make_shared<int>(0);
                alive = token;
                return PaintedView{painted, token};
            },
            folder);
    }
    int filesWritten()
    {
        int n = 0;
        while (vyplat::pathKind(folder + L"temp-" + std::to_wstring(n) + L".bmp") ==
               vyplat::PathKind::File)
            ++n;
        return n;
    }

    std::wstring folder;
    VySceneManager manager;
    RecordingOb ob;
    int redraws = 0;
    int viewsMade = 0;
    std::weak_ptr<int> alive; // the last view made
};

TEST_F(Derive, EachPositionIsRenderedOffScreenAndSavedThenTheSceneIsRestored)
{
    TestEntity* entity = addEntity();
    entity->setTransparency(3);
    DbObjectIdArray ids;
    ids.append(entity->objectId());
    // Frames 0..2 (transparency 10), 3..4 (hidden), 5..6 (transparency 70).
    auto* axis = new VyTimeAxis();
    auto* action = new VyAction();
    const struct {
        int pos;
        bool visible;
        int transparency;
    } keys[] = {{2, true, 10}, {4, false, 10}, {6, true, 70}};
    for (const auto& k : keys) {
        action->InsertCrucial(k.pos);
        action->BindFrameData(k.pos, ids, k.visible, false, k.transparency);
    }
    axis->Insert(action);
    manager.AddTimeAxis(axis);
    manager.Pretreatment();
    ASSERT_EQ(manager.GetPlayFrameLength(), 6);
    useViewsOf(entity);
    ob.clear();
    redraws = 0;

    EXPECT_EQ(manager.PreDeriveVideo(1000), 6);
    EXPECT_EQ(filesWritten(), 6);
    EXPECT_EQ(manager.GetFramesPerSecond(), 1000);
    // Red/green/blue of the top-left pixel at each position.
    const std::vector<std::array<int, 3>> expected = {{220, 10, 0}, {220, 10, 0}, {220, 10, 0},
                                                      {0, 0, 220},  {0, 0, 220},  {220, 70, 0}};
    for (int p = 0; p < 6; ++p) {
        VyRgbImage image;
        ASSERT_TRUE(VyReadBmp(folder + L"temp-" + std::to_wstring(p) + L".bmp", image)) << p;
        EXPECT_EQ(image.width, VySceneManager::kDeriveWidth);
        EXPECT_EQ(image.height, VySceneManager::kDeriveHeight);
        EXPECT_EQ((std::array<int, 3>{image.rgb[0], image.rgb[1], image.rgb[2]}), expected[p]) << p;
    }
    // One redraw per position and one at the end; the view is released.
    EXPECT_EQ(redraws, 7);
    EXPECT_EQ(viewsMade, 1);
    EXPECT_TRUE(alive.expired());
    // Ended like a playback, but observers hear of no position.
    EXPECT_EQ(entity->visibility(), WqDb::kVisible);
    EXPECT_EQ(entity->transparency(), 3);
    EXPECT_FALSE(manager.IsPlaying());
    EXPECT_EQ(manager.GetCurrentPlayFrame(), 0);
    EXPECT_EQ(manager.GetPalyType(), kPlaying);
    EXPECT_EQ(ob.types(), std::vector<int>{kCurrentItem});
}

TEST_F(Derive, NothingIsRenderedWithoutEntitiesAViewOrAFactory)
{
    auto* axis = new VyTimeAxis();
    auto* action = new VyAction();
    action->InsertCrucial(4);
    axis->Insert(action);
    manager.AddTimeAxis(axis);
    manager.Pretreatment();
    ASSERT_EQ(manager.GetPlayFrameLength(), 4);

    // No factory.
    EXPECT_EQ(manager.PreDeriveVideo(1000), 0);

    // An empty database: the view made is released again.
    useViewsOf(nullptr);
    ob.clear();
    EXPECT_EQ(manager.PreDeriveVideo(1000), 0);
    EXPECT_EQ(viewsMade, 1);
    EXPECT_TRUE(alive.expired());

    // No view can be made.
    addEntity();
    manager.SetOffscreenFactory([] { return VySceneManager::OffscreenView(); }, folder);
    EXPECT_EQ(manager.PreDeriveVideo(1000), 0);

    EXPECT_EQ(filesWritten(), 0);
    EXPECT_EQ(redraws, 0);
    EXPECT_TRUE(ob.types().empty());
    EXPECT_FALSE(manager.IsPlaying());
    EXPECT_EQ(manager.GetPalyType(), kIdle);
}

} // namespace
