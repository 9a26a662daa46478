#pragma once
// Shared fixture of the animation library's tests: a working database of
// plain entities and an observer that records what it is told.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "OrvTesting.h"
#include "VySceneManager.h"

class VyDbDatabase;
class VyDbDocumentLink;

class ChronobarTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new entity of the working database (visible, transparency 0).
    TestEntity* addEntity();
    // n entities and their ids.
    DbObjectIdArray addEntities(int n);
    // The entity's state as the model records it.
    static VyFrameData stateOf(const TestEntity* e);

    VyDbDatabase* db = nullptr;
    TestDocumentLink link;
    VyDbDocumentLink* previousLink = nullptr;
};

// The four key frames of the plug-in's demonstration, bound to ids in one
// action: 0..60, 61..120, 121..180 (hidden), 181..240.
void buildDemoAction(VyAction& action, const DbObjectIdArray& ids);

// Records every notification with the entity passed and the thread it came on.
class RecordingOb : public VyTimeAxisOb {
public:
    struct Call {
        CommandType type;
        QnDbEntity* entity;
        std::thread::id thread;
    };
    void Update(CommandType type, QnDbEntity* entity) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({type, entity, std::this_thread::get_id()});
    }
    std::vector<int> types()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<int> out;
        for (const Call& c : calls)
            out.push_back(c.type);
        return out;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.clear();
    }

    std::mutex mutex;
    std::vector<Call> calls;
};
