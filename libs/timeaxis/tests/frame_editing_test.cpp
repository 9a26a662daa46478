// The animation model and the position editing of an action, against
// timelines worked out by hand.
#include <tuple>

#include "chronobar_support.h"

namespace {

using Span = std::tuple<int, int, int>; // start, end, length

std::vector<Span> spans(const VyAction& action)
{
    std::vector<Span> out;
    for (int i = 0; i < action.GetSize(); ++i) {
        const VyFrame* f = action.GetFrameByIndex(i);
        out.emplace_back(f->StartIndex(), f->EndIndex(), f->Length());
    }
    return out;
}

class FrameEditing : public ChronobarTest {};

TEST_F(FrameEditing, KeyFramesLayContiguousSpansAndBindOneSingleFramePerPosition)
{
    VyAction action;
    EXPECT_EQ(action.GetMaxPos(), -1);
    const DbObjectIdArray ids = addEntities(2);
    buildDemoAction(action, ids);
    EXPECT_EQ(spans(action),
              (std::vector<Span>{{0, 60, 61}, {61, 120, 60}, {121, 180, 60}, {181, 240, 60}}));
    EXPECT_EQ(action.GetMaxPos(), 240);
    for (int i = 0; i < action.GetSize(); ++i) {
        const VyFrame* f = action.GetFrameByIndex(i);
        EXPECT_TRUE(f->IsCrucial());
        ASSERT_EQ(f->SingleCount(), f->Length());
        EXPECT_TRUE(f->GetStart()->IsStart());
        EXPECT_TRUE(f->GetEnd()->IsEnd());
        EXPECT_EQ(f->GetStart()->GetBindData(), f->GetBindData());
        EXPECT_EQ(f->GetBindData()->size(), 2u);
    }
    // Lookup finds the frame whose end is at least the position.
    EXPECT_EQ(action.IsInFrame(61), 1);
    EXPECT_EQ(action.IsInFrame(240), 3);
    EXPECT_EQ(action.IsInFrame(241), -1);
    EXPECT_FALSE(action.GetSingle(150)->Visible());
    EXPECT_EQ(action.GetSingle(100)->Transparency(), 70);
}

TEST_F(FrameEditing, SplitMovesTheTailAndKeepsTheSharedListAliveAfterTheOwnerGoes)
{
    TestEntity* e = addEntity();
    DbObjectIdArray ids;
    ids.append(e->objectId());
    VyAction action;
    action.InsertCrucial(60);
    action.BindFrameData(60, ids, false, false, 40);
    VyFrame* first = action.GetFrameByIndex(0);
    VySingleFrame* thirtieth = first->GetSingle(30);

    VyFrame* second = action.InsertCrucial(30);
    ASSERT_EQ(action.GetFrameByIndex(1), second);
    EXPECT_EQ(spans(action), (std::vector<Span>{{0, 29, 30}, {30, 60, 31}}));
    EXPECT_EQ(first->SingleCount(), 30);
    EXPECT_EQ(second->SingleCount(), 31);
    EXPECT_EQ(second->GetSingle(30), thirtieth);
    EXPECT_TRUE(thirtieth->IsStart());
    EXPECT_TRUE(second->IsCrucial());
    EXPECT_EQ(second->GetBindData(), nullptr); // restores nothing itself

    // The moved single frames still animate the entity once the frame that
    // owned their list is gone.
    ASSERT_TRUE(action.Remove(0));
    second->ChangeState();
    EXPECT_EQ(e->transparency(), 40);
    EXPECT_NE(e->visibility(), WqDb::kVisible);
}

TEST_F(FrameEditing, SplitAtTheStartOrInAGapBeforeItMovesEverySingleFrame)
{
    const DbObjectIdArray ids = addEntities(1);
    VyAction atStart;
    atStart.InsertCrucial(60);
    atStart.BindFrameData(60, ids, true, false, 0);
    VyFrame* n = atStart.InsertCrucial(0);
    EXPECT_EQ(spans(atStart), (std::vector<Span>{{0, -1, 0}, {0, 60, 61}}));
    EXPECT_EQ(n->SingleCount(), 61);
    EXPECT_TRUE(atStart.GetFrameByIndex(0)->IsBlank());

    // A frame moved to 5..15 leaves the gap 0..4 before it; a key frame at 2
    // lands in that gap and must not read single frames before the list.
    VyAction gap;
    gap.InsertCrucial(10);
    gap.BindFrameData(10, ids, true, false, 0);
    ASSERT_TRUE(gap.MoveFrame(0, 5));
    EXPECT_EQ(spans(gap), (std::vector<Span>{{5, 15, 11}}));
    VyFrame* key = gap.InsertCrucial(2);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->StartIndex(), 2);
    EXPECT_EQ(key->EndIndex(), 15);
    EXPECT_EQ(key->SingleCount(), 11);
    EXPECT_TRUE(gap.GetFrameByIndex(0)->IsBlank());
    EXPECT_EQ(gap.GetFrame(2), key);
}

TEST_F(FrameEditing, BlankFramesLengthChangesAndRemovedPositions)
{
    const DbObjectIdArray ids = addEntities(1);
    VyAction action;
    action.InsertCrucial(60);
    action.BindFrameData(60, ids, true, true, 25);
    VyFrame* bound = action.GetFrameByIndex(0);
    VyFrame* blank = action.InsertBlank(10);
    EXPECT_EQ(spans(action), (std::vector<Span>{{0, 9, 10}, {10, 60, 51}}));
    EXPECT_TRUE(blank->IsBlank());
    EXPECT_FALSE(blank->IsCrucial());
    // The re-made single frames keep the state and refer to a copy of the
    // list; the frame keeps its own list for the origin states.
    ASSERT_EQ(bound->SingleCount(), 10);
    EXPECT_EQ(bound->GetSingle(9)->Transparency(), 25);
    EXPECT_TRUE(bound->GetEnd()->IsEnd());
    EXPECT_NE(bound->GetStart()->GetBindData(), bound->GetBindData());
    EXPECT_EQ(bound->GetStart()->GetBindData()->front().entity, ids[0]);

    // A removed last position shortens the frame and leaves a gap that the
    // lookup gives to the next frame.
    EXPECT_TRUE(action.RemoveSingleFrame(9));
    EXPECT_EQ(spans(action), (std::vector<Span>{{0, 8, 9}, {10, 60, 51}}));
    EXPECT_EQ(action.GetFrame(9), blank);
    EXPECT_FALSE(action.RemoveSingleFrame(61));

    // Re-sizing 10..60 to 5..30 makes the frames holding 5 and 30 keep those
    // positions, overlapping it.
    EXPECT_TRUE(action.ChangeFrameLength(40, 5, 30));
    EXPECT_EQ(spans(action), (std::vector<Span>{{0, 5, 6}, {5, 30, 26}}));
}

TEST_F(FrameEditing, MovesAreRefusedOntoOccupiedPositions)
{
    const struct {
        int from, to;
        bool moved;
    } rows[] = {
        {0, 200, false}, // no frame holds 200
        {0, 100, false}, // 100 + 61 lies in the last frame
        {0, 61, false},  // 61 + 61 lies in the last frame
        {70, 30, false}, // 30 + 60 lies in the second frame
        {130, 100, false},
    };
    for (const auto& row : rows) {
        VyAction action;
        action.InsertCrucial(60);
        action.InsertCrucial(120);
        action.InsertCrucial(180);
        EXPECT_EQ(action.MoveFrame(row.from, row.to), row.moved) << row.from << "->" << row.to;
        EXPECT_EQ(action.GetMaxPos(), 180);
    }
    VyAction action;
    action.InsertCrucial(60);
    action.InsertCrucial(120);
    ASSERT_TRUE(action.MoveFrame(61, 65)); // 65 + 60 lies past the last end
    EXPECT_EQ(spans(action), (std::vector<Span>{{0, 60, 61}, {65, 124, 60}}));
}

TEST_F(FrameEditing, CrucialFrameNeighboursNeedAFrameEndingBeforeThePosition)
{
    VyAction action;
    action.InsertCrucial(60);
    action.InsertCrucial(120);
    ASSERT_TRUE(action.MoveFrame(61, 70)); // 0..60, 70..129
    VyFrame* before = reinterpret_cast<VyFrame*>(1);
    VyFrame* after = before;
    EXPECT_TRUE(action.GetCrucialFrame(30, before, after));
    EXPECT_EQ(before, nullptr);
    EXPECT_EQ(after, nullptr);
    EXPECT_TRUE(action.GetCrucialFrame(65, before, after));
    EXPECT_EQ(before, action.GetFrameByIndex(0));
    EXPECT_EQ(after, action.GetFrameByIndex(1));
}

TEST_F(FrameEditing, BindingABoundFrameAgainReplacesItsSingleFrames)
{
    const DbObjectIdArray first = addEntities(1);
    const DbObjectIdArray second = addEntities(2);
    VyAction action;
    action.InsertCrucial(20);
    action.BindFrameData(20, first, true, false, 5);
    action.BindFrameData(20, second, false, true, 9);
    VyFrame* f = action.GetFrameByIndex(0);
    ASSERT_EQ(f->SingleCount(), 21);
    for (int p = 0; p <= 20; ++p) {
        EXPECT_EQ(f->GetSingle(p)->GetBindData(), f->GetBindData());
        EXPECT_EQ(f->GetSingle(p)->Transparency(), 9);
    }
    EXPECT_EQ(f->GetBindData()->size(), 2u);
}

TEST_F(FrameEditing, StatesAreAppliedAndRestoredOnlyFromKeyFramesAndLiveEntities)
{
    TestEntity* kept = addEntity();
    TestEntity* erased = addEntity();
    kept->setTransparency(7);
    DbObjectIdArray ids;
    ids.append(kept->objectId());
    ids.append(erased->objectId());

    auto* action = new VyAction();
    action->InsertCrucial(10);
    action->BindFrameData(10, ids, false, true, 60);
    const VyFrameDataList& origin = *action->GetFrameByIndex(0)->GetBindData();
    EXPECT_EQ(origin[0].transparency, 7);
    EXPECT_TRUE(origin[0].visible);
    EXPECT_FALSE(origin[0].wink);

    ASSERT_EQ(erased->erase(), Ncad::eOk);
    action->GetFrameByIndex(0)->ChangeState();
    EXPECT_EQ(kept->transparency(), 60);
    EXPECT_NE(kept->isWink(), 0);
    EXPECT_NE(kept->visibility(), WqDb::kVisible);
    EXPECT_EQ(erased->transparency(), 0);

    VyTimeAxis axis;
    axis.Insert(action);
    axis.RecoverOriginState();
    EXPECT_EQ(kept->transparency(), 7);
    EXPECT_EQ(kept->isWink(), 0);
    EXPECT_EQ(kept->visibility(), WqDb::kVisible);

    // A split-off key frame has no list and restores nothing; a single frame
    // without a list changes nothing.
    action->GetFrameByIndex(0)->ChangeState();
    action->InsertCrucial(5);
    action->Remove(0);
    axis.RecoverOriginState();
    EXPECT_EQ(kept->transparency(), 60);
    VySingleFrame loose;
    loose.Transparency(3);
    loose.ChangeState();
    EXPECT_EQ(kept->transparency(), 60);
}

TEST_F(FrameEditing, TimeAxisIndexOperationsAreBoundedByTheActionCount)
{
    VyTimeAxis axis;
    auto* a = new VyAction();
    auto* b = new VyAction();
    EXPECT_FALSE(axis.Insert(nullptr));
    EXPECT_TRUE(axis.Insert(a));
    EXPECT_FALSE(axis.InsertAt(b, 1)); // the end goes through Insert
    EXPECT_TRUE(axis.InsertAt(b, 0));
    EXPECT_EQ(axis.GetAction(0), b);
    EXPECT_EQ(axis.ActionCount(), 2);

    VyAction stranger;
    EXPECT_TRUE(axis.Remove(&stranger));
    EXPECT_EQ(axis.ActionCount(), 2);
    EXPECT_EQ(axis.GetSize(), 2);
    axis.Swap(0, 1);
    EXPECT_EQ(axis.GetAction(0), a);
    axis.Swap(0, 2);
    EXPECT_EQ(axis.GetAction(0), a);
    EXPECT_EQ(axis.GetAction(2), nullptr);
    EXPECT_EQ(axis.GetAction(-1), nullptr);

    DbObjectIdArray ids = addEntities(2);
    EXPECT_TRUE(axis.BindActionDefault(ids, 1));
    EXPECT_EQ(b->BindDefaultId().length(), 2);
    EXPECT_FALSE(axis.BindActionDefault(ids, 2));
    EXPECT_TRUE(axis.Remove(a)); // not destroyed
    EXPECT_EQ(axis.ActionCount(), 1);
    delete a;
    EXPECT_FALSE(axis.Remove(1));
    EXPECT_TRUE(axis.Remove(0));
    EXPECT_EQ(axis.ActionCount(), 0);
}

} // namespace
