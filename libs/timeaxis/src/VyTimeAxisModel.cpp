// The animation model's lists, flags and entity-state operations.
#include "VyTimeAxis.h"

#include "VyDbOpen.h"

VYRX_DEFINE_FULL_MEMBERS(VySingleFrame, QnDbEntity, 1u);
VYRX_DEFINE_FULL_MEMBERS(VyFrame, QnDbEntity, 1u);
VYRX_DEFINE_FULL_MEMBERS(VyAction, QnDbEntity, 1u);
VYRX_DEFINE_FULL_MEMBERS(VyTimeAxis, QnDbEntity, 1u);

namespace {

// Gives every entity of the list the state; entities that cannot be opened
// (erased, unresolved, on a locked layer) are skipped.
void applyState(const VyFrameData& record, int transparency, bool wink, bool visible)
{
    QnDbEntity* entity = nullptr;
    if (vydbOpenQnDbEntity(entity, record.entity, WqDb::kForWrite) != Ncad::eOk || !entity)
        return;
    entity->setTransparency(static_cast<uint16_t>(transparency), 1);
    if (wink)
        entity->wink();
    else
        entity->unwink();
    entity->setVisibility(visible ? WqDb::kVisible : WqDb::kInvisible, 1);
    entity->close();
}

} // namespace

// ---- VySingleFrame ---------------------------------------------------------------

VySingleFrame::VySingleFrame() = default;
VySingleFrame::~VySingleFrame() = default;

// Gives all entities of the list this single frame's own transparency, wink and visibility. The
// values stored in the records are the original state and are used only by
// VyFrame::RecoverOriginState.
void VySingleFrame::ChangeState() const
{
    if (!m_data)
        return;
    for (const VyFrameData& record : *m_data)
        applyState(record, m_transparency, m_wink, m_visible);
}

// ---- VyFrame ----------------------------------------------------------------------

VyFrame::VyFrame() = default;

VyFrame::~VyFrame() { ClearSingleFrame(); }

// Item k of m_singles belongs to position m_start + k: with a start of 10, position 12 is item 2.
// The difference is taken in 64 bits so that extreme positions cannot overflow.
VySingleFrame* VyFrame::GetSingle(int pos) const
{
    const int64_t k = int64_t(pos) - m_start;
    if (k < 0 || k >= m_singles.length())
        return nullptr;
    return m_singles[static_cast<int>(k)];
}

VySingleFrame* VyFrame::GetStart() const { return m_singles.isEmpty() ? nullptr : m_singles[0]; }

// Looks the end up by position, not as the last item: a frame from 10 to 14 with only three
// singles gives null.
VySingleFrame* VyFrame::GetEnd() const { return m_singles.isEmpty() ? nullptr : GetSingle(m_end); }

// Both ends count, so 10 to 14 has length 5. The range is set without creating any single frames,
// and `blank` leaves an m_crucial that is already set as it is.
void VyFrame::InitFrame(int start, int end, bool blank)
{
    m_start = start;
    m_end = end;
    m_length = end - start + 1;
    if (!blank)
        m_crucial = true;
}

// The frame owns its single frames. Play lists made by VySceneManager::Pretreatment point to them
// and must be rebuilt before they are used again.
void VyFrame::ClearSingleFrame()
{
    for (int i = 0; i < m_singles.length(); ++i)
        delete m_singles[i];
    m_singles.removeAll();
}

// Binding also records the present state of the entities as their original one, so it has to
// happen before playback changes them. A null or empty list does not clear m_crucial.
void VyFrame::BindData(const VyFrameDataPtr& list)
{
    m_data = list;
    if (m_data && !m_data->empty())
        m_crucial = true;
    if (m_data)
        BindDataOriginState(*m_data);
}

// Overwrites the state in each record with what the entity shows now. Where an entity cannot be
// opened, the record keeps its earlier values.
void VyFrame::BindDataOriginState(VyFrameDataList& list)
{
    for (VyFrameData& record : list) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, record.entity, WqDb::kForWrite) != Ncad::eOk || !entity)
            continue;
        record.transparency = entity->transparency();
        record.wink = entity->isWink() != 0;
        record.visible = entity->visibility() == WqDb::kVisible;
        entity->close();
    }
}

void VyFrame::RecoverOriginState() const
{
    if (!m_data)
        return;
    for (const VyFrameData& record : *m_data)
        applyState(record, record.transparency, record.wink, record.visible);
}

// Applies the single frames in order, so for an entity they share the last one wins.
void VyFrame::ChangeState() const
{
    for (int i = 0; i < m_singles.length(); ++i)
        m_singles[i]->ChangeState();
}

// ---- VyAction ---------------------------------------------------------------------

VyAction::VyAction() = default;

VyAction::~VyAction() { RemoveAll(); }

// The action takes over the frame and deletes it in RemoveAll. Frames stay in the order of
// insertion; nothing sorts them by position.
bool VyAction::Insert(VyFrame* frame)
{
    if (!frame)
        return false;
    m_frames.append(frame);
    return true;
}

// An index equal to the length is allowed and appends.
bool VyAction::InsertAt(VyFrame* frame, int i)
{
    if (!frame || i < 0 || i > m_frames.length())
        return false;
    m_frames.insertAt(i, frame);
    return true;
}

int VyAction::GetFrameIndex(const VyFrame* frame) const
{
    for (int i = 0; i < m_frames.length(); ++i) {
        if (m_frames[i] == frame)
            return i;
    }
    return -1;
}

VyFrame* VyAction::GetFrameByIndex(int i) const
{
    return i >= 0 && i < m_frames.length() ? m_frames[i] : nullptr;
}

// Removing by index also deletes the frame, so pointers to it are invalid afterwards.
bool VyAction::Remove(int i)
{
    if (i < 0 || i >= m_frames.length())
        return false;
    VyFrame* frame = m_frames[i];
    m_frames.removeAt(i);
    delete frame;
    return true;
}

// Removing by pointer only takes the frame out of the list: it is not deleted and the caller has
// to look after it. The result does not tell whether the frame was in the list.
bool VyAction::Remove(VyFrame* frame)
{
    if (!frame || m_frames.isEmpty())
        return false;
    m_frames.remove(frame);
    return true;
}

bool VyAction::RemoveAll()
{
    for (int i = 0; i < m_frames.length(); ++i)
        delete m_frames[i];
    m_frames.removeAll();
    return true;
}

void VyAction::Swap(int i, int j)
{
    const int n = m_frames.length();
    if (i < 0 || j < 0 || i >= n || j >= n || i == j)
        return;
    VyFrame* a = m_frames[i];
    m_frames[i] = m_frames[j];
    m_frames[j] = a;
}

// Only frames marked crucial are restored; BindData sets that mark when it gets a list with
// entries.
void VyAction::RecoverOriginState() const
{
    for (int i = 0; i < m_frames.length(); ++i) {
        if (m_frames[i] && m_frames[i]->IsCrucial())
            m_frames[i]->RecoverOriginState();
    }
}

// ---- VyTimeAxis -------------------------------------------------------------------

VyTimeAxis::VyTimeAxis() = default;

VyTimeAxis::~VyTimeAxis() { RemoveAll(); }

// The axis takes over the action. m_count is kept beside the list and has to change with each
// insertion and removal, because InsertAt checks its index against it.
bool VyTimeAxis::Insert(VyAction* action)
{
    if (!action)
        return false;
    m_actions.append(action);
    ++m_count;
    return true;
}

// The index must be below m_count: with three actions 0 to 2 are accepted, and adding at the end
// goes through Insert.
bool VyTimeAxis::InsertAt(VyAction* action, int i)
{
    if (!action || i < 0 || i >= m_count || i > m_actions.length())
        return false;
    m_actions.insertAt(i, action);
    ++m_count;
    return true;
}

// Deletes the action, whereas the overload that takes a pointer leaves it to the caller.
bool VyTimeAxis::Remove(int i)
{
    if (!inCount(i))
        return false;
    VyAction* action = m_actions[i];
    m_actions.removeAt(i);
    delete action;
    --m_count;
    return true;
}

bool VyTimeAxis::Remove(VyAction* action)
{
    if (!action)
        return false;
    // The count drops only if the action was really in the list.
    if (m_actions.remove(action))
        --m_count;
    return true;
}

bool VyTimeAxis::RemoveAll()
{
    for (int i = 0; i < m_actions.length(); ++i)
        delete m_actions[i];
    m_actions.removeAll();
    m_count = 0;
    return true;
}

void VyTimeAxis::Swap(int i, int j)
{
    if (!inCount(i) || !inCount(j) || i == j)
        return;
    VyAction* a = m_actions[i];
    m_actions[i] = m_actions[j];
    m_actions[j] = a;
}

VyAction* VyTimeAxis::GetAction(int i) const { return inCount(i) ? m_actions[i] : nullptr; }

// Restores by the length of the list. Where several frames recorded the same entity, the one
// restored last decides its state.
void VyTimeAxis::RecoverOriginState() const
{
    for (int i = 0; i < m_actions.length(); ++i) {
        if (m_actions[i])
            m_actions[i]->RecoverOriginState();
    }
}

bool VyTimeAxis::BindActionDefault(const DbObjectIdArray& ids, int i)
{
    VyAction* action = GetAction(i);
    if (!action)
        return false;
    action->BindDefaultId(ids);
    return true;
}
