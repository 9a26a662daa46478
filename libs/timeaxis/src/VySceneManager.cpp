// The scene manager's editing, current items, observers and transactions.
#include "VySceneManager.h"

#include <cwctype>

#include "QnDbVybFiler.h"
#include "VyEdCommand.h"

VYRX_DEFINE_CREATABLE_MEMBERS(VyTimeAxisObSubject, QnDbEntity, 29, 6, 1u, L"VyTimeAxis", L"\"\"");
VYRX_DEFINE_CREATABLE_MEMBERS(VySceneManager, VyTimeAxisObSubject, 29, 6, 1u, L"VyTimeAxis",
                              L"\"\"");

VyTimeAxisOb::~VyTimeAxisOb() = default;
// Does nothing by default, so an observer that does not override it ignores every notification.
void VyTimeAxisOb::Update(CommandType, QnDbEntity*) {}

VyTimeAxisObSubject::VyTimeAxisObSubject() = default;
VyTimeAxisObSubject::~VyTimeAxisObSubject() = default;

namespace {

// Compares addresses only; action itself is never read.
bool axisHolds(const VyTimeAxis* axis, const VyAction* action)
{
    if (!axis || !action)
        return false;
    for (int i = 0; i < axis->GetSize(); ++i) {
        if (axis->GetAction(i) == action)
            return true;
    }
    return false;
}

// Compares unit by unit with towlower, which follows the C locale. Names of different length never
// match, so no case rule that changes the length applies.
bool equalNoCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    }
    return true;
}

} // namespace

VySceneManager::VySceneManager()
    : m_defaultAxis(new VyTimeAxis()),
      m_defaultAction(new VyAction()),
      m_filer(new QnDbVybFiler())
{
    // The default axis and action make editing possible before any axis is added. They stay
    // outside m_axes, so saving a scene does not write them.
    m_defaultAxis->Insert(m_defaultAction);
    m_currentAxis = m_defaultAxis;
    m_currentAction = m_defaultAction;
}

VySceneManager::~VySceneManager()
{
    {
        // The closing flag is set under the state lock before Stop and Join, and the axes are
        // deleted only after both have returned.
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_closing = true;
    }
    Stop();
    Join();
    for (VyTimeAxis* axis : m_axes)
        delete axis;
    // The default axis is not in m_axes and needs its own delete. m_defaultAction gets none here,
    // because it was inserted into that axis.
    delete m_defaultAxis;
}

// The manager does not own observers. One registered twice is told twice and has to be removed
// twice, since RemoveOb erases only the first match.
void VySceneManager::RegisterOb(VyTimeAxisOb* ob)
{
    std::lock_guard<std::mutex> lock(m_obMutex);
    m_observers.push_back(ob);
}

void VySceneManager::RemoveOb(VyTimeAxisOb* ob)
{
    if (!ob)
        return;
    std::lock_guard<std::mutex> lock(m_obMutex);
    for (auto it = m_observers.begin(); it != m_observers.end(); ++it) {
        if (*it == ob) {
            m_observers.erase(it);
            return;
        }
    }
}

void VySceneManager::NotifyOb(CommandType type, QnDbEntity* entity) { notifyAll(type, entity); }

void VySceneManager::notifyAll(CommandType type, QnDbEntity* entity)
{
    // The list is copied under the lock and the observers are called without it, so an Update may
    // itself register or remove observers without locking the mutex twice. An observer removed
    // during a round can still be called in that round and must live until it ends.
    std::vector<VyTimeAxisOb*> observers;
    {
        std::lock_guard<std::mutex> lock(m_obMutex);
        observers = m_observers;
    }
    for (VyTimeAxisOb* ob : observers) {
        if (ob)
            ob->Update(type, entity);
    }
}

// Inside a transaction the kind is only recorded as a bit, so ten structure changes become one
// notification at the commit. The entity is then the axis current at the commit, not at the
// change.
void VySceneManager::notify(CommandType type)
{
    if (m_inTransaction)
        m_pending |= type;
    else
        notifyAll(type, m_currentAxis);
}

void VySceneManager::CommitTransaction()
{
    // The flag and the recorded bits are cleared before any observer is called. A change made from
    // within an Update is thus told at once instead of being added to the set being delivered.
    m_inTransaction = false;
    const int32_t pending = m_pending;
    m_pending = 0;
    // Every kind recorded is delivered: a structure change together with a
    // change of the current items is not lost.
    if (pending & kCurrentItem)
        notifyAll(kCurrentItem, m_currentAxis);
    if (pending & kCurrentPosition)
        notifyAll(kCurrentPosition, m_currentAxis);
    if (pending & kStructure)
        notifyAll(kStructure, m_currentAxis);
    if (pending & kPlayedPosition)
        notifyAll(kPlayedPosition, nullptr);
}

// ---- current items of destroyed objects ------------------------------------------------

void VySceneManager::forgetRemoved(const VyTimeAxis* axis, const VyAction* action,
                                   const VyFrame* frame)
{
    // Clears the current pointers that would dangle once the given objects are destroyed. It must
    // run before the delete, because it still reads the axis and the action. Null arguments are
    // skipped, so callers pass just the object that goes.
    if (axis) {
        if (m_currentAxis == axis)
            m_currentAxis = nullptr;
        // Tested apart from m_currentAxis: SetCurrentTimeAxis leaves the current action alone, so
        // that action may belong to an axis that is no longer current. The nested call then clears
        // the current frame too if it lies in that action.
        if (axisHolds(axis, m_currentAction))
            forgetRemoved(nullptr, m_currentAction, nullptr);
    }
    if (action) {
        if (m_currentAction == action)
            m_currentAction = nullptr;
        if (m_currentFrame && action->GetFrameIndex(m_currentFrame) >= 0)
            m_currentFrame = nullptr;
    }
    if (frame && m_currentFrame == frame)
        m_currentFrame = nullptr;
}

// ---- time axes --------------------------------------------------------------------------

VyTimeAxis* VySceneManager::GetTimeAxis(int i) const
{
    return i >= 0 && i < GetTimeAxisSize() ? m_axes[i] : nullptr;
}

// The manager takes ownership and deletes the axis on removal or in its destructor, so the same
// axis must not be added twice. The new axis does not become current.
bool VySceneManager::AddTimeAxis(VyTimeAxis* axis)
{
    if (!axis)
        return false;
    m_axes.push_back(axis);
    notify(kStructure);
    return true;
}

bool VySceneManager::RemoveTimeAxis(int i)
{
    VyTimeAxis* axis = GetTimeAxis(i);
    if (!axis)
        return false;
    // Has to come before the delete, since it looks through the actions of the axis.
    forgetRemoved(axis, nullptr, nullptr);
    m_axes.erase(m_axes.begin() + i);
    delete axis;
    notify(kStructure);
    return true;
}

bool VySceneManager::RemoveAllTimeAxis()
{
    for (VyTimeAxis* axis : m_axes) {
        forgetRemoved(axis, nullptr, nullptr);
        delete axis;
    }
    m_axes.clear();
    notify(kStructure);
    return true;
}

// The current axis is held by pointer and stays the same one after the swap. Observers are told
// even when an index was invalid and nothing changed.
void VySceneManager::SwapTimeAxis(int i, int j)
{
    if (GetTimeAxis(i) && GetTimeAxis(j) && i != j)
        std::swap(m_axes[i], m_axes[j]);
    notify(kStructure);
}

// An invalid index keeps the current axis and tells nobody, whereas SetCurrentAction ends up with
// no current action when GetAction finds none.
void VySceneManager::SetCurrentTimeAxis(int i)
{
    VyTimeAxis* axis = GetTimeAxis(i);
    if (!axis)
        return;
    // The old flag is cleared before the new one is set; in the other order, choosing the current
    // axis again would leave it unmarked.
    if (m_currentAxis)
        m_currentAxis->SetCurrent(false);
    m_currentAxisIndex = i;
    m_currentAxis = axis;
    axis->SetCurrent(true);
    notify(kCurrentItem);
}

// ---- actions ------------------------------------------------------------------------------

bool VySceneManager::AddAction(VyAction* action)
{
    if (!m_currentAxis)
        return false;
    // The notification follows whether or not the axis accepted the action; callers learn the
    // outcome from the return value.
    const bool done = m_currentAxis->Insert(action);
    notify(kStructure);
    return done;
}

bool VySceneManager::InsertAction(VyAction* action, int i)
{
    if (!m_currentAxis)
        return false;
    const bool done = m_currentAxis->InsertAt(action, i);
    notify(kStructure);
    return done;
}

bool VySceneManager::RemoveAction(int i)
{
    if (!m_currentAxis)
        return false;
    // The current action and frame are released first, while the action still exists to be
    // searched for the current frame.
    if (VyAction* action = m_currentAxis->GetAction(i))
        forgetRemoved(nullptr, action, nullptr);
    const bool done = m_currentAxis->Remove(i);
    notify(kStructure);
    return done;
}

bool VySceneManager::RemoveAllAction()
{
    if (!m_currentAxis)
        return false;
    // Each action is checked while the axis still holds it; after RemoveAll the pointers could no
    // longer be read.
    for (int i = 0; i < m_currentAxis->GetSize(); ++i)
        forgetRemoved(nullptr, m_currentAxis->GetAction(i), nullptr);
    m_currentAxis->RemoveAll();
    notify(kStructure);
    return true;
}

void VySceneManager::SwapAction(int i, int j)
{
    if (!m_currentAxis)
        return;
    m_currentAxis->Swap(i, j);
    notify(kStructure);
}

int VySceneManager::GetActionSize() const { return m_currentAxis ? m_currentAxis->GetSize() : 0; }

void VySceneManager::SetCurrentAction(int i)
{
    if (!m_currentAxis)
        return;
    if (m_currentAction)
        m_currentAction->SetCurrent(false);
    m_currentAction = m_currentAxis->GetAction(i);
    if (m_currentAction)
        m_currentAction->SetCurrent(true);
    notify(kCurrentItem);
}

// Finds the first action of the current axis with that name, ignoring case, so with names
// differing only in case the later one is not reached. Answers -1 for no match or no current axis.
int VySceneManager::GetActionIndex(const std::wstring& name) const
{
    if (!m_currentAxis)
        return -1;
    for (int i = 0; i < m_currentAxis->GetSize(); ++i) {
        const VyAction* action = m_currentAxis->GetAction(i);
        if (action && equalNoCase(action->GetName(), name))
            return i;
    }
    return -1;
}

void VySceneManager::LockAction(bool lock)
{
    if (!m_currentAction)
        return;
    m_currentAction->Lock(lock);
    notify(kCurrentItem);
}

void VySceneManager::ActionVisible(bool visible)
{
    if (!m_currentAction)
        return;
    m_currentAction->Visible(visible);
    notify(kCurrentItem);
}

bool VySceneManager::IsActionLock() const { return m_currentAction && m_currentAction->IsLock(); }

void VySceneManager::LockAction_All(bool lock) { setOnAllActions(&VyAction::Lock, lock); }

void VySceneManager::ActionVisible_All(bool visible)
{
    setOnAllActions(&VyAction::Visible, visible);
}

// Shared loop behind LockAction_All and ActionVisible_All: set is the member function called on
// each action of the current axis, so both send a single notification rather than one per action.
void VySceneManager::setOnAllActions(void (VyAction::*set)(bool), bool value)
{
    if (!m_currentAxis)
        return;
    for (int i = 0; i < m_currentAxis->GetSize(); ++i) {
        if (VyAction* action = m_currentAxis->GetAction(i))
            (action->*set)(value);
    }
    // Told without an entity.
    if (m_inTransaction)
        m_pending |= kCurrentItem;
    else
        notifyAll(kCurrentItem, nullptr);
}

// Unlike the editing calls around it, this one sends no notification.
bool VySceneManager::BindDefaultID(const DbObjectIdArray& ids, int i)
{
    return m_currentAxis && m_currentAxis->BindActionDefault(ids, i);
}

// ---- frames -------------------------------------------------------------------------------

VyFrame* VySceneManager::InsertCrucialFrame(int pos)
{
    if (!m_currentAction)
        return nullptr;
    // When pos lies in a frame, that frame object is kept and shortened, so m_currentFrame stays
    // valid. The returned frame belongs to the action.
    VyFrame* frame = m_currentAction->InsertCrucial(pos);
    notify(kStructure);
    return frame;
}

VyFrame* VySceneManager::InsertBlankFrame(int pos)
{
    if (!m_currentAction)
        return nullptr;
    VyFrame* frame = m_currentAction->InsertBlank(pos);
    notify(kStructure);
    return frame;
}

bool VySceneManager::ChangeFrameLength(int pos, int newStart, int newEnd)
{
    if (!m_currentAction)
        return false;
    const bool done = m_currentAction->ChangeFrameLength(pos, newStart, newEnd);
    notify(kStructure);
    return done;
}

bool VySceneManager::MoveFrame(int from, int to)
{
    if (!m_currentAction)
        return false;
    const bool done = m_currentAction->MoveFrame(from, to);
    notify(kStructure);
    return done;
}

bool VySceneManager::BindFrameData(int pos, const DbObjectIdArray& ids, bool visible, bool wink,
                                   int transparency)
{
    if (!m_currentAction)
        return false;
    const bool done = m_currentAction->BindFrameData(pos, ids, visible, wink, transparency);
    notify(kStructure);
    return done;
}

// Takes an index in the frame list, not a position as RemoveSingleFrame does. Inserting or moving
// frames can reorder that list, so the index should be fetched just before the call.
bool VySceneManager::RemoveFrame(int i)
{
    if (!m_currentAction)
        return false;
    // Compared by pointer with the current frame; a null answer for a bad index is simply skipped.
    forgetRemoved(nullptr, nullptr, m_currentAction->GetFrameByIndex(i));
    const bool done = m_currentAction->Remove(i);
    notify(kStructure);
    return done;
}

bool VySceneManager::RemoveSingleFrame(int pos)
{
    if (!m_currentAction)
        return false;
    // The frame object survives even when its last position goes, so no current pointer has to be
    // cleared.
    const bool done = m_currentAction->RemoveSingleFrame(pos);
    notify(kStructure);
    return done;
}

int VySceneManager::GetFrameSize() const
{
    // Answers -1 without a current action, which tells it from an action with no frames;
    // GetActionSize answers 0 in the matching case.
    return m_currentAction ? m_currentAction->GetSize() : -1;
}

VyFrame* VySceneManager::GetFrame(int pos) const
{
    return m_currentAction ? m_currentAction->GetFrame(pos) : nullptr;
}

VyFrame* VySceneManager::GetFrameByIndex(int i) const
{
    return m_currentAction ? m_currentAction->GetFrameByIndex(i) : nullptr;
}

// False only means there is no current action, and before and after are then left untouched. On
// true either may still be null.
bool VySceneManager::GetCrucialFrame(int pos, VyFrame*& before, VyFrame*& after)
{
    if (!m_currentAction)
        return false;
    return m_currentAction->GetCrucialFrame(pos, before, after);
}

void VySceneManager::SetCurrentFrame(int pos)
{
    if (!m_currentAction)
        return;
    if (m_currentFrame)
        m_currentFrame->SetCurrent(false);
    m_currentFrame = m_currentAction->GetFrame(pos);
    if (m_currentFrame)
        m_currentFrame->SetCurrent(true);
    // The position is kept even when no frame covers it; m_currentFrame is then null. That is why
    // two kinds are told: the item and the position.
    m_currentPos = static_cast<uint32_t>(pos);
    notify(kCurrentItem);
    notify(kCurrentPosition);
}

void VySceneManager::RecoverOriginState()
{
    if (!m_currentAxis)
        return;
    m_currentAxis->RecoverOriginState();
    notify(kCurrentItem);
}

// A runner set through SetCommandRunner replaces vyedCommand entirely; setting an empty one brings
// vyedCommand back.
void VySceneManager::runCommand(const wchar_t* text)
{
    if (m_runner)
        m_runner(text);
    else
        vyedCommand(text);
}

void VySceneManager::SetDispatcher(Dispatcher dispatcher) { m_dispatcher = std::move(dispatcher); }
void VySceneManager::SetCommandRunner(CommandRunner runner) { m_runner = std::move(runner); }
void VySceneManager::SetPositionHook(std::function<void(int)> hook)
{
    m_positionHook = std::move(hook);
}
