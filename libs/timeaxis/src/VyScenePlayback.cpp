// Playback: the play lists of each position and the playback thread.
#include <algorithm>
#include <chrono>

#include "QnDbEntity.h"
#include "VyDbOpen.h"
#include "VySceneManager.h"
#include "vyplat/Folders.h"

// A hand-over to the dispatcher's thread: done once the task ran there,
// cancelled when the playback stopped or the manager goes (the task then
// does nothing when it comes to run).
struct VySceneManager::Ticket {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool cancelled = false;

    // The flag is set under the mutex so that a thread in handOver cannot test it, miss the change
    // and then sleep through the notification.
    void cancel()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            cancelled = true;
        }
        changed.notify_all();
    }
};

// The result points into m_playLists, so it holds only until ClearPlayData or Pretreatment changes
// the lists.
const std::vector<VySingleFrame*>* VySceneManager::GetPlayList(int i) const
{
    return i >= 0 && i < GetPlayFrameLength() ? &m_playLists[i] : nullptr;
}

// Takes back the Rendering marks that Pretreatment leaves on the frames of m_currentAxis. With a
// mark still set, a frame that is not a gradient would be left out of the next lists.
void VySceneManager::ClearPlayData()
{
    if (m_playing)
        return; // the playback thread reads the lists
    if (m_currentAxis) {
        for (int i = 0; i < m_currentAxis->GetSize(); ++i) {
            VyAction* action = m_currentAxis->GetAction(i);
            for (int j = 0; action && j < action->GetSize(); ++j)
                action->GetFrameByIndex(j)->Rendering(false);
        }
    }
    m_playLists.clear();
}

// Builds one list per position from the first axis: the single frames whose state playLoop applies
// when it reaches that position. The lists hold plain pointers into the axis, so they have to be
// rebuilt after its frames change.
void VySceneManager::Pretreatment()
{
    if (m_playing || m_axes.empty())
        return;
    m_currentAxis = m_axes.front();
    VyTimeAxis* axis = m_currentAxis;
    const int actions = std::min(axis->GetSize(), axis->ActionCount());
    int maxEnd = -1;
    for (int i = 0; i < actions; ++i) {
        if (VyAction* action = axis->GetAction(i))
            maxEnd = std::max(maxEnd, action->GetMaxPos());
    }
    // Without an end position the lists stay as they were, though m_currentAxis is already the
    // first axis.
    if (maxEnd < 0)
        return;
    ClearPlayData();
    if (maxEnd < 1)
        return;
    // A maxEnd of 24 gives 24 lists, for positions 0 to 23.
    m_playLists.resize(static_cast<size_t>(maxEnd));
    for (int p = 0; p < maxEnd; ++p) {
        std::vector<VySingleFrame*>& list = m_playLists[p];
        list.reserve(8);
        for (int i = 0; i < actions; ++i) {
            VyAction* action = axis->GetAction(i);
            if (!action || action->GetSize() == 0)
                continue;
            VyFrame* frame = action->GetFrame(p);
            if (!frame)
                continue;
            // A gradient frame adds a single frame at each position it covers. Another frame adds
            // one only at the first position where it is met, since its state simply stays in
            // force: if it is found at 5 to 9, only list 5 gets an entry.
            if (frame->IsGradient()) {
                if (VySingleFrame* single = frame->GetSingle(p))
                    list.push_back(single);
            } else if (!frame->Rendering()) {
                if (VySingleFrame* single = frame->GetSingle(p))
                    list.push_back(single);
                frame->Rendering(true);
            }
        }
    }
}

void VySceneManager::setAllVisible(bool visible, bool unhighlight)
{
    DbObjectIdArray ids;
    vyedDbGet(ids);
    for (int i = 0; i < ids.length(); ++i) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, ids[i], WqDb::kForWrite) != Ncad::eOk || !entity)
            continue;
        entity->setVisibility(visible ? WqDb::kVisible : WqDb::kInvisible, 1);
        if (unhighlight)
            entity->unhighlight();
        entity->close();
    }
}

// Starts playback on its own thread and returns at once; it does nothing while another playback
// runs. Everything is hidden first, so that only what the play lists make visible appears.
void VySceneManager::Preview(int fps)
{
    if (m_playing)
        return;
    // Assigning to a std::thread that is still joinable would terminate the program.
    Join(); // a finished playback's thread
    setAllVisible(false, true);
    runCommand(L"redrawall");
    m_fps = std::max(fps, 1);
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_playState = kPlaying;
    }
    // Set before the thread starts, so that a second Preview is ignored.
    m_playing = true;
    // The thread leaves the state as set here: a Pause or Stop that comes
    // before it runs is kept.
    m_thread = std::thread([this] { playLoop(); });
}

void VySceneManager::SetOffscreenFactory(OffscreenFactory factory, const std::wstring& folder)
{
    m_offscreen = std::move(factory);
    m_deriveFolder = folder;
    if (!m_deriveFolder.empty() && m_deriveFolder.back() != L'/')
        m_deriveFolder += L'/';
}

// Plays on the calling thread and writes a bitmap per position, returning how many were written.
// The loop keeps to the frame rate here too: 50 positions at 25 fps take at least two seconds.
int VySceneManager::PreDeriveVideo(int fps)
{
    if (m_playing || !m_offscreen || m_deriveFolder.empty())
        return 0;
    m_fps = std::max(fps, 1);
    // The view goes with this function, also when there is nothing to play.
    OffscreenView view = m_offscreen();
    if (!view)
        return 0;
    DbObjectIdArray ids;
    vyedDbGet(ids);
    if (ids.isEmpty() || !vyplat::makeFolderPath(m_deriveFolder))
        return 0;
    m_playing = true;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_playState = kPlaying;
    }
    int written = 0;
    VyRgbImage image;
    // The files are numbered by position from 0, the numbering that VyMediaManager::CreateVideo
    // looks for. A failed image does not end the loop, so the count can be lower than the number
    // of positions.
    playLoop([&](int i) {
        runCommand(L"redrawall");
        if (view(kDeriveWidth, kDeriveHeight, image) &&
            VyWriteBmp(m_deriveFolder + L"temp-" + std::to_wstring(i) + L".bmp", image))
            ++written;
    });
    endPlayback(false);
    return written;
}

// Takes effect between positions: the loop sees the pause after the current position has had its
// full time.
void VySceneManager::Pause()
{
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_playState = kPaused;
    }
    m_stateChanged.notify_all();
}

void VySceneManager::Continue()
{
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_playState = kPlaying;
    }
    m_stateChanged.notify_all();
}

// The ticket is copied under the state lock but cancelled outside it, so the two mutexes are not
// held together. Cancelling frees a playback thread that waits in handOver for its task.
void VySceneManager::Stop()
{
    std::shared_ptr<Ticket> ticket;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_playState = kStopped;
        ticket = m_ticket;
    }
    if (ticket)
        ticket->cancel();
    m_stateChanged.notify_all();
}

// Waits for the playback thread to end but does not ask it to: call Stop first to end early, as a
// paused playback would keep this waiting. The id test keeps the playback thread from joining
// itself.
void VySceneManager::Join()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        // The dispatcher's thread may be the one waiting here: from now on
        // the playback thread runs what it would have handed over itself.
        std::shared_ptr<Ticket> ticket;
        {
            std::lock_guard<std::mutex> lock(m_stateMutex);
            // Set under the same lock that handOver uses to publish its ticket. So handOver either
            // sees m_closing and runs the task itself, or its ticket is already here to be
            // cancelled.
            m_closing = true;
            ticket = m_ticket;
        }
        if (ticket)
            ticket->cancel();
        m_thread.join();
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_closing = false;
    }
}

// Runs the task on the dispatcher's thread, or directly on the calling thread when there is no
// dispatcher or Join is waiting. With `wait` it returns once the task has run or its ticket is
// cancelled.
void VySceneManager::handOver(std::function<void()> task, bool wait)
{
    auto ticket = std::make_shared<Ticket>();
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        if (!m_dispatcher || m_closing) {
            ticket.reset();
        } else {
            m_ticket = ticket;
        }
    }
    if (!ticket) {
        task();
        return;
    }
    // The lambda shares ownership of the ticket, because after a cancel it may run when handOver
    // has long returned.
    m_dispatcher([ticket, task = std::move(task)] {
        {
            // The lock is dropped before the task runs, so cancel() need not wait for it. A cancel
            // after this test does not interrupt the task; it only releases the waiting thread.
            std::lock_guard<std::mutex> lock(ticket->mutex);
            if (ticket->cancelled)
                return;
        }
        task();
        {
            std::lock_guard<std::mutex> lock(ticket->mutex);
            ticket->done = true;
        }
        ticket->changed.notify_all();
    });
    if (wait) {
        std::unique_lock<std::mutex> lock(ticket->mutex);
        ticket->changed.wait(lock, [&] { return ticket->done || ticket->cancelled; });
    }
    std::lock_guard<std::mutex> lock(m_stateMutex);
    // Another hand-over may have published its own ticket meanwhile, and that one must stay
    // reachable for Stop.
    if (m_ticket == ticket)
        m_ticket.reset();
}

// Plays on the calling thread and returns when playback has ended, unlike Preview.
void VySceneManager::Play()
{
    m_playing = true;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_playState = kPlaying;
    }
    playLoop();
}

void VySceneManager::playLoop()
{
    // Waiting for each redraw keeps the next position's states from being applied while this one
    // is still being drawn, unless the ticket is cancelled.
    playLoop([this](int) {
        handOver(
            [this] {
                runCommand(L"redrawall");
                notifyAll(kPlayedPosition, nullptr);
            },
            true);
    });
    endPlayback(true);
}

void VySceneManager::playLoop(const std::function<void(int)>& show)
{
    using Clock = std::chrono::steady_clock;
    // Positions are due on a fixed grid from the start (whole microseconds),
    // so the time spent applying states and drawing does not add up.
    const auto period = std::chrono::microseconds(1000000 / std::max(m_fps, 1));
    // The count can be read once, since Pretreatment and ClearPlayData leave the lists alone while
    // m_playing is set.
    const int n = GetPlayFrameLength();
    auto origin = Clock::now();
    int i = 0;
    while (i < n) {
        {
            std::unique_lock<std::mutex> lock(m_stateMutex);
            if (m_playState == kStopped)
                break;
            if (m_playState != kPlaying) {
                const auto pausedAt = Clock::now();
                m_stateChanged.wait(lock, [&] { return m_playState != kPaused; });
                // Moves the grid by the length of the pause. Without this, the positions after a
                // two-second pause would all be overdue and rush past.
                origin += Clock::now() - pausedAt;
                continue;
            }
        }
        for (VySingleFrame* single : m_playLists[i])
            single->ChangeState();
        if (m_positionHook)
            m_positionHook(i);
        m_currentPlayFrame = i;
        show(i);
        ++i;
        std::unique_lock<std::mutex> lock(m_stateMutex);
        // `i` already counts the position just shown: at 25 fps the period is 40 ms, so after
        // position 2 the wait lasts until 120 ms from the origin. If drawing took longer, the wait
        // ends at once and no position is skipped. Only a stop cuts it short.
        m_stateChanged.wait_until(lock, origin + period * i,
                                  [&] { return m_playState == kStopped; });
        if (m_playState == kStopped)
            break;
    }
}

// Everything is made visible before the recorded states go back. In the other order, entities
// recorded as invisible would end up shown.
void VySceneManager::endPlayback(bool tellObservers)
{
    m_currentPlayFrame = 0;
    setAllVisible(true, false);
    if (m_currentAxis)
        m_currentAxis->RecoverOriginState();
    auto end = [this, tellObservers] {
        if (m_currentAxis)
            notify(kCurrentItem);
        runCommand(L"redrawall");
        // Cleared before the observers are told, so that one of them can call Pretreatment or
        // ClearPlayData without being turned away.
        m_playing = false;
        if (tellObservers)
            notifyAll(kCurrentPosition, nullptr);
    };
    // The playback thread hands the end over; a derive runs it on its own
    // thread.
    if (tellObservers)
        handOver(end, true);
    else
        end();
    // A cancelled hand-over does not run `end`, so the flag is cleared here as well; otherwise the
    // next Preview would be ignored.
    m_playing = false;
}
