#include "orvista/LoadWorker.h"
#include "orvista/StlReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <unistd.h>

using namespace orvista;

namespace {

// A strip of facets at x = x0 .. x0 + n, written as a binary STL.
std::wstring writeStrip(const char* name, double x0, int n)
{
    std::vector<float> v;
    for (int i = 0; i < n; ++i) {
        const float x = static_cast<float>(x0 + i);
        v.insert(v.end(), {x, 0, 0, x + 1, 0, 0, x, 1, 1});
    }
    const std::string path = std::string("/tmp/") + name + std::to_string(getpid()) + ".stl";
    EXPECT_TRUE(stl::WriteStlBinary(path, v, 0x00FF00));
    return std::wstring(path.begin(), path.end());
}

// Waits for the worker with a bound: a read that hangs fails the test.
bool waitBounded(LoadWorker& worker)
{
    for (int i = 0; i < 600; ++i)
        if (worker.waitFor(std::chrono::milliseconds(100)))
            return true;
    return false;
}

} // namespace

TEST(LoadWorker, ReadsOnItsOwnThreadAndHandsOverItsRequestsWhenFinished)
{
    const std::wstring path = writeStrip("orv-worker", 100, 20000);
    ModelStore store;
    MeshEntity earlier;
    earlier.vertices = {0, 0, 0, 10, 0, 0, 0, 10, 10};
    earlier.triangles = {0, 1, 2};
    store.add(earlier);

    std::mutex lock;
    std::vector<std::thread::id> progressThreads;
    int ends = 0;
    LoadHooks hooks;
    hooks.progress = [&](int64_t step, int64_t, const std::wstring&) {
        std::lock_guard<std::mutex> g(lock);
        progressThreads.push_back(std::this_thread::get_id());
        ends += step == -1;
    };
    std::atomic<bool> woken{false};
    LoadWorker worker(store, path, 3, hooks);
    worker.start([&] { woken = true; });
    ASSERT_TRUE(waitBounded(worker));
    const LoadResult result = worker.finish();
    EXPECT_TRUE(woken);
    ASSERT_EQ(result.ids.size(), 1u);
    EXPECT_EQ(store.count(), 2u);

    // Manual placement by one point: asked for, not carried out.
    const LoadWorker::Placement& placement = worker.placement();
    EXPECT_TRUE(placement.requested);
    EXPECT_TRUE(placement.singlePoint);
    EXPECT_EQ(placement.ids, result.ids);
    EXPECT_EQ(placement.added.min[0], 100.0);
    EXPECT_EQ(placement.current.max[0], 10.0);
    EXPECT_EQ(store.extents(result.ids).min[0], 100.0);
    // The view's commands wait for the caller: a model was open, so no
    // standard view.
    EXPECT_EQ(worker.commands(), (std::vector<std::wstring>{L"redrawall", L"redrawall"}));

    // Every progress report came from the worker's thread, the end once.
    ASSERT_FALSE(progressThreads.empty());
    for (const std::thread::id& id : progressThreads)
        EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(ends, 1);
    unlink(std::string(path.begin(), path.end()).c_str());
}

TEST(LoadWorker, RefusedFilesHandOverTheirReasonAndUnfinishedWorkersAreWaitedFor)
{
    ModelStore store;
    {
        // Destroyed without being asked for its result: it waits for the read.
        LoadWorker left(store, L"/nonexistent/x.stl", 0, {});
        left.start();
    }
    LoadWorker worker(store, L"/tmp/model.unknown", 0, {});
    worker.start();
    ASSERT_TRUE(waitBounded(worker));
    const LoadResult result = worker.finish();
    EXPECT_EQ(result.error, L"不支持的文件格式。");
    EXPECT_TRUE(result.ids.empty());
    EXPECT_EQ(store.count(), 0u);
    // Into an empty model the view turns to the standard view.
    EXPECT_EQ(worker.commands(), (std::vector<std::wstring>{L"redrawall", L"operView leftfront"}));
    EXPECT_FALSE(worker.placement().requested);
}
