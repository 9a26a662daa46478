// The scene manager: forwarding to the current items, notifications, the
// transaction table and the current items of destroyed objects.
#include "chronobar_support.h"

namespace {

// Each test gets a fresh manager and recorder. The recorder is not registered until populate() or
// the test does so.
class SceneManagerTest : public ChronobarTest {
protected:
    // Two named actions in one time axis, both current.
    void populate()
    {
        auto* axis = new VyTimeAxis();
        ASSERT_TRUE(manager.AddTimeAxis(axis));
        manager.SetCurrentTimeAxis(0);
        auto* walk = new VyAction();
        walk->SetName(L"Walk");
        auto* dig = new VyAction();
        dig->SetName(L"Dig");
        manager.AddAction(walk);
        // New actions go to the end of the current axis, so Walk has index 0 and Dig index 1.
        manager.AddAction(dig);
        manager.SetCurrentAction(0);
        manager.RegisterOb(&ob);
    }

    VySceneManager manager;
    RecordingOb ob;
};

TEST_F(SceneManagerTest, AFreshManagerWorksOnItsDefaultAxisOutsideTheList)
{
    // The default axis can be current and hold an action while the list is empty, so a size of 0
    // does not mean there is no current axis. Index 0 is then still invalid for removal.
    EXPECT_EQ(manager.GetTimeAxisSize(), 0);
    ASSERT_NE(manager.GetCurrentTimeAxis(), nullptr);
    EXPECT_EQ(manager.GetCurrentTimeAxis()->ActionCount(), 1);
    EXPECT_NE(manager.GetCurrentAction(), nullptr);
    EXPECT_EQ(manager.GetCurretFrame(), nullptr);
    EXPECT_FALSE(manager.RemoveTimeAxis(0));
    EXPECT_EQ(manager.GetPalyType(), kIdle);
    EXPECT_FALSE(manager.IsPlaying());
}

TEST_F(SceneManagerTest, ImmediateNotificationsCarryTheCurrentAxisExceptTheAllForms)
{
    populate();
    VyTimeAxis* axis = manager.GetCurrentTimeAxis();
    manager.LockAction(true);
    manager.LockAction_All(false);
    manager.SwapAction(0, 0); // nothing exchanged, still a structure change
    // Removing a frame that is not there returns false but still sends the structure notification,
    // the second 32 below.
    EXPECT_FALSE(manager.RemoveSingleFrame(7));
    manager.SetCurrentAction(5); // none, flag of the previous cleared
    ASSERT_EQ(ob.calls.size(), 5u);
    // One entry per call above, in call order: 64 for the two locks and the change of current
    // action, 32 for the swap and the removal.
    EXPECT_EQ(ob.types(), (std::vector<int>{64, 64, 32, 32, 64}));
    EXPECT_EQ(ob.calls[0].entity, axis);
    EXPECT_EQ(ob.calls[1].entity, nullptr);
    EXPECT_EQ(manager.GetCurrentAction(), nullptr);
    EXPECT_FALSE(manager.GetCurrentTimeAxis()->GetAction(0)->IsCurrent());
    // The name lookup ignores case and gives -1 when no action matches.
    EXPECT_EQ(manager.GetActionIndex(L"dIG"), 1);
    EXPECT_EQ(manager.GetActionIndex(L"Run"), -1);
}

TEST_F(SceneManagerTest, ACommitDeliversEveryKindRecordedInItsOrder)
{
    populate();
    const struct {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, which lets one table
        // hold all the cases.
        void (*run)(VySceneManager&);
        std::vector<int> delivered;
    } rows[] = {
        {"nothing", [](VySceneManager&) {}, {}},
        {"structure", [](VySceneManager& m) { m.AddAction(new VyAction()); }, {32}},
        {"current frame", [](VySceneManager& m) { m.SetCurrentFrame(3); }, {64, 16}},
        {"structure and current",
         [](VySceneManager& m) {
             m.AddAction(new VyAction());
             m.SetCurrentAction(0);
         },
         {64, 32}},
        {"all three",
         [](VySceneManager& m) {
             // Recorded as structure first and current items later, yet delivered as 64, 16, 32.
             // The order of delivery is fixed, and a kind recorded more than once is sent once.
             m.InsertCrucialFrame(10);
             m.SetCurrentFrame(4);
             m.LockAction_All(true);
         },
         {64, 16, 32}},
    };
    // The manager is not reset between rows, so actions added by one row are still there in the
    // next; only the recorder is cleared.
    for (const auto& row : rows) {
        ob.clear();
        manager.BeginTransaction();
        // A second Begin does not nest, so the single Commit below ends the transaction.
        manager.BeginTransaction(); // not counted
        row.run(manager);
        // Nothing may reach the observers before the commit.
        EXPECT_TRUE(ob.calls.empty()) << row.what;
        manager.CommitTransaction();
        EXPECT_FALSE(manager.InTransaction());
        EXPECT_EQ(ob.types(), row.delivered) << row.what;
        ob.clear();
        manager.CommitTransaction(); // nothing left pending
        EXPECT_TRUE(ob.calls.empty()) << row.what;
    }
}

TEST_F(SceneManagerTest, FramesAreEditedThroughTheCurrentActionAndFollowTheCurrentPosition)
{
    populate();
    const DbObjectIdArray ids = addEntities(2);
    EXPECT_NE(manager.InsertCrucialFrame(60), nullptr);
    EXPECT_TRUE(manager.BindFrameData(60, ids, true, false, 10));
    // The key frame at 60 covers 0..60 and the blank one continues with 61..90, so position 70
    // falls in frame 1 and position 10 in frame 0.
    EXPECT_NE(manager.InsertBlankFrame(90), nullptr);
    EXPECT_EQ(manager.GetFrameSize(), 2);
    manager.SetCurrentFrame(70);
    VyFrame* current = manager.GetCurretFrame();
    ASSERT_EQ(current, manager.GetFrameByIndex(1));
    EXPECT_TRUE(current->IsCurrent());
    EXPECT_EQ(manager.GetCurrentPos(), 70u);
    manager.SetCurrentFrame(10);
    // Moving on must clear the flag of the frame left behind, which still exists in the action.
    EXPECT_FALSE(current->IsCurrent());
    EXPECT_EQ(manager.GetCurretFrame(), manager.GetFrameByIndex(0));
}

TEST_F(SceneManagerTest, DestroyingTheCurrentItemsLeavesNoPointerToThem)
{
    populate();
    manager.InsertCrucialFrame(10);
    manager.InsertCrucialFrame(20);
    // The frames cover 0..10 and 11..20, so position 15 makes frame 1 current, the one removed
    // next.
    manager.SetCurrentFrame(15);
    ASSERT_NE(manager.GetCurretFrame(), nullptr);
    EXPECT_TRUE(manager.RemoveFrame(1));
    EXPECT_EQ(manager.GetCurretFrame(), nullptr);

    manager.SetCurrentFrame(5);
    EXPECT_TRUE(manager.RemoveAction(0)); // holds the current frame
    EXPECT_EQ(manager.GetCurrentAction(), nullptr);
    EXPECT_EQ(manager.GetCurretFrame(), nullptr);
    // Without a current action there is nothing to insert into, and the call returns null.
    EXPECT_EQ(manager.InsertCrucialFrame(5), nullptr);

    // Dig has moved up to index 0 after the removal of Walk.
    manager.SetCurrentAction(0);
    ASSERT_NE(manager.GetCurrentAction(), nullptr);
    EXPECT_TRUE(manager.RemoveAllAction());
    EXPECT_EQ(manager.GetCurrentAction(), nullptr);

    manager.SetCurrentAction(0);
    EXPECT_TRUE(manager.RemoveTimeAxis(0));
    // The manager does not fall back to its default axis once the current one is removed.
    EXPECT_EQ(manager.GetCurrentTimeAxis(), nullptr);
    ob.clear();
    // A local object is possible here because the call is refused and the action stays with the
    // test.
    VyAction spare;
    EXPECT_FALSE(manager.AddAction(&spare));
    EXPECT_EQ(manager.GetActionSize(), 0);
    manager.RecoverOriginState();
    EXPECT_TRUE(ob.calls.empty()); // nothing to act on, nothing told
}

TEST_F(SceneManagerTest, ObserversAreCalledInOrderAndRemovedByTheirFirstEntry)
{
    RecordingOb second;
    manager.RegisterOb(&ob);
    manager.RegisterOb(nullptr);
    manager.RegisterOb(&second);
    manager.RegisterOb(&ob);
    // The null entry is skipped and the observer registered twice is called twice, which gives 2
    // and 1 calls.
    manager.NotifyOb(kPlayedPosition, nullptr);
    EXPECT_EQ(ob.calls.size(), 2u);
    EXPECT_EQ(second.calls.size(), 1u);
    // Takes out one of the two entries, so the next notification adds one call for each observer:
    // 3 and 2.
    manager.RemoveOb(&ob);
    manager.RemoveOb(nullptr);
    manager.NotifyOb(kPlayedPosition, nullptr);
    EXPECT_EQ(ob.calls.size(), 3u);
    EXPECT_EQ(second.calls.size(), 2u);
}

} // namespace
