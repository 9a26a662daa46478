// Position editing of an action and its frames: lookup, key and blank
// frames, splitting, moving, re-sizing, binding and removing positions.
#include <algorithm>

#include "VyTimeAxis.h"

// ---- VyFrame ----------------------------------------------------------------------

void VyFrame::SplitFrame(VyFrame* n, int pos)
{
    // n must be a fresh, empty frame, because its single frames are appended and its range is
    // overwritten. Splitting 5..9 at 7 leaves this frame 5..6 and gives n 7..9.
    if (!n)
        return;
    // A position before the start (a position in the gap before this frame)
    // splits at the start: every single frame moves, and this frame is left
    // empty at pos so that pos itself finds the new frame.
    if (pos < m_start) {
        m_start = pos;
    }
    const int count = m_singles.length();
    // k is the number of single frames that stay. Splitting 5..9 at 7 gives k = 2, so entries 2, 3
    // and 4 move. The clamp covers a blank frame, which holds fewer single frames than positions:
    // nothing moves and only the ranges change.
    const int k = std::clamp(pos - m_start, 0, count);
    if (k < count) {
        for (int i = k; i < count; ++i)
            n->m_singles.append(m_singles[i]);
        n->m_singles[0]->IsStart(true);
        n->m_singles.last()->IsEnd(true);
        // Shortens the list without deleting anything: the cut entries now belong to n.
        m_singles.setLogicalLength(k);
    }
    // n takes its end and length from m_end, so this must come before m_end is cut to pos - 1. A
    // split at the start leaves this frame with length 0.
    n->m_start = pos;
    n->m_end = m_end;
    n->m_length = m_end - pos + 1;
    n->m_crucial = true;
    m_end = pos - 1;
    m_length = pos - m_start;
}

// Gives the frame a new range and rebuilds its single frames to match, one per position. All of
// them take the transparency, wink and visibility of the first old one, so differences between
// single frames are lost. A frame without single frames only gets the new range.
void VyFrame::ChangeFrameLength(int newStart, int newEnd)
{
    if (!m_singles.isEmpty()) {
        VySingleFrame* first = m_singles[0];
        if (!first->GetBindData())
            return;
        // The new single frames share a copy of the list they referred to.
        auto copy = std::make_shared<VyFrameDataList>(*first->GetBindData());
        // Read before ClearSingleFrame, since first belongs to the list being emptied.
        const int transparency = first->Transparency();
        const bool wink = first->Wink();
        const bool visible = first->Visible();
        ClearSingleFrame();
        InitFrame(newStart, newEnd, true);
        for (int i = 0; i < m_length; ++i) {
            auto* single = new VySingleFrame();
            single->Transparency(transparency);
            single->Wink(wink);
            single->Visible(visible);
            single->BindData(copy);
            single->IsStart(i == 0);
            single->IsEnd(i == m_length - 1);
            m_singles.append(single);
        }
        return;
    }
    InitFrame(newStart, newEnd, true);
}

// Takes one position out of the frame: the start stays and the end moves down by one. Removing 7
// from 5..9 deletes entry 2 and leaves 5..8.
bool VyFrame::RemoveSingleFrame(int pos)
{
    // Computed in 64 bits so that the difference of two distant positions cannot overflow.
    const int64_t k = int64_t(pos) - m_start;
    if (k < 0)
        return false;
    // A blank frame has no single frame at this position; it is shortened all the same.
    if (k < m_singles.length()) {
        VySingleFrame* single = m_singles[static_cast<int>(k)];
        m_singles.removeAt(static_cast<int>(k));
        delete single;
    }
    --m_length;
    --m_end;
    return true;
}

// Binds the entities to every position of the frame. The frame and its single frames share one
// list, whose records get only the entity here; visibility, wink and transparency are set on the
// single frames.
void VyFrame::CreateSingle(const DbObjectIdArray& ids, bool visible, bool wink, int transparency)
{
    auto list = std::make_shared<VyFrameDataList>();
    list->reserve(ids.length());
    for (int i = 0; i < ids.length(); ++i) {
        VyFrameData record;
        record.entity = ids[i];
        list->push_back(record);
    }
    // Single frames of an earlier binding would refer to the list being
    // replaced and double the frame's positions: they go first.
    ClearSingleFrame();
    BindData(list);
    for (int i = 0; i < m_length; ++i) {
        auto* single = new VySingleFrame();
        single->Transparency(transparency);
        single->Wink(wink);
        single->Visible(visible);
        single->BindData(list);
        single->IsStart(i == 0);
        single->IsEnd(i == m_length - 1);
        m_singles.append(single);
    }
}

// ---- VyAction ---------------------------------------------------------------------

int VyAction::IsInFrame(int pos) const
{
    // The first match in list order wins, and the list need not be sorted.
    for (int i = 0; i < m_frames.length(); ++i) {
        if (m_frames[i] && m_frames[i]->IsIn(pos))
            return i;
    }
    return -1;
}

VyFrame* VyAction::GetFrame(int pos) const
{
    const int i = IsInFrame(pos);
    return i < 0 ? nullptr : m_frames[i];
}

// Selection sort by start position, swapping pointers only. It changes the list order, so an index
// taken before the call may name another frame afterwards. No entry may be null.
bool VyAction::SortByStart()
{
    const int n = m_frames.length();
    for (int i = 0; i < n; ++i) {
        int smallest = i;
        for (int j = i + 1; j < n; ++j) {
            if (m_frames[j]->StartIndex() < m_frames[smallest]->StartIndex())
                smallest = j;
        }
        if (smallest != i)
            std::swap(m_frames[i], m_frames[smallest]);
    }
    return true;
}

// The end of the frame that starts last, or -1 without frames. Asking also sorts the list.
int VyAction::GetMaxPos()
{
    SortByStart();
    return m_frames.isEmpty() ? -1 : m_frames.last()->EndIndex();
}

VySingleFrame* VyAction::GetSingle(int pos) const
{
    VyFrame* frame = GetFrame(pos);
    return frame ? frame->GetSingle(pos) : nullptr;
}

// Finds the last frame that ends before pos and the first one after it that starts beyond pos.
// With frames 0..4 and 10..14, position 7 gives both; position 12 gives only before. The answer is
// true even when both stay null, so callers must test the pointers.
bool VyAction::GetCrucialFrame(int pos, VyFrame*& before, VyFrame*& after)
{
    SortByStart();
    before = nullptr;
    after = nullptr;
    for (int i = 0; i < m_frames.length(); ++i) {
        VyFrame* frame = m_frames[i];
        if (frame->EndIndex() < pos)
            before = frame;
        if (before && pos < frame->StartIndex()) {
            after = frame;
            break;
        }
    }
    return true;
}

// The new frame is not in the list yet; the caller has to insert it, as InsertCrucial does.
VyFrame* VyAction::SplitFrame(VyFrame* f, int pos)
{
    if (!f || !f->IsIn(pos))
        return nullptr;
    auto* n = new VyFrame();
    f->SplitFrame(n, pos);
    return n;
}

VyFrame* VyAction::InsertCrucial(int pos)
{
    const int i = IsInFrame(pos);
    if (i >= 0) {
        VyFrame* n = SplitFrame(m_frames[i], pos);
        // Placed directly behind the frame it was cut from, which keeps the two halves in order of
        // position.
        m_frames.insertAt(i + 1, n);
        return n;
    }
    auto* n = new VyFrame();
    if (!m_frames.isEmpty()) {
        SortByStart();
        // The new frame also covers the positions between the last end and pos: with a last end of
        // 9 and pos 14 it spans 10..14. Sorting first makes the last entry the one that starts
        // latest.
        n->InitFrame(m_frames.last()->EndIndex() + 1, pos, false);
        m_frames.append(n);
    } else {
        n->InitFrame(0, pos, false);
        m_frames.insertAt(0, n);
    }
    return n;
}

VyFrame* VyAction::InsertBlank(int pos)
{
    auto* n = new VyFrame();
    const int i = IsInFrame(pos);
    if (i >= 0) {
        VyFrame* f = m_frames[i];
        // Must read the end of f before the next line cuts f back to pos - 1.
        n->InitFrame(pos, f->EndIndex(), true);
        f->ChangeFrameLength(f->StartIndex(), pos - 1);
        m_frames.insertAt(i + 1, n);
    } else if (!m_frames.isEmpty()) {
        SortByStart();
        n->InitFrame(m_frames.last()->EndIndex() + 1, pos, true);
        m_frames.append(n);
    } else {
        n->InitFrame(0, pos, true);
        m_frames.insertAt(0, n);
    }
    return n;
}

// Shifts the frame holding from by to - from, keeping its length. Both positions must lie in a
// frame, and to + Length() must lie in none.
bool VyAction::MoveFrame(int from, int to)
{
    const int i = IsInFrame(from);
    const int j = IsInFrame(to);
    if (i < 0 || j < 0 || !m_frames[i])
        return false;
    VyFrame* frame = m_frames[i];
    if (IsInFrame(to + frame->Length()) >= 0)
        return false;
    const int d = to - from;
    frame->StartIndex(frame->StartIndex() + d);
    frame->EndIndex(frame->EndIndex() + d);
    // The start has changed, so the list order may no longer follow the positions.
    SortByStart();
    return true;
}

bool VyAction::ChangeFrameLength(int pos, int newStart, int newEnd)
{
    const int i = IsInFrame(pos);
    if (i < 0)
        return false;
    if (VyFrame* g = GetFrame(newStart))
        g->ChangeFrameLength(g->StartIndex(), newStart);
    if (VyFrame* h = GetFrame(newEnd))
        h->ChangeFrameLength(newEnd, h->EndIndex());
    // The index i still fits, because the resizing above does not reorder the list.
    m_frames[i]->ChangeFrameLength(newStart, newEnd);
    return true;
}

// Only the frame holding pos is shortened; the frames behind it keep their positions.
bool VyAction::RemoveSingleFrame(int pos)
{
    VyFrame* frame = GetFrame(pos);
    return frame ? frame->RemoveSingleFrame(pos) : false;
}

bool VyAction::BindFrameData(int pos, const DbObjectIdArray& ids, bool visible, bool wink,
                             int transparency)
{
    VyFrame* frame = GetFrame(pos);
    if (!frame)
        return false;
    frame->CreateSingle(ids, visible, wink, transparency);
    return true;
}
