/*
 * Runs one model load on a thread of its own and hands its outcome back to the caller. The
 * constructor points two hooks at the worker's own records, start() runs the loader with them, and
 * the result crosses over under m_lock. A caller may poll with waitFor(), then takes the result
 * once with finish(), which joins first. The target store must outlive the worker.
 */
#include "orvista/LoadWorker.h"

namespace orvista {

LoadWorker::LoadWorker(ModelStore& target, std::wstring path, int placementMode, LoadHooks hooks)
    : m_target(target),
      m_path(std::move(path)),
      m_mode(placementMode),
      m_hooks(std::move(hooks))
{
    // Until the caller takes them over, the records belong to the worker's
    // thread alone; the caller reads them only after joining it.
    m_hooks.command = [this](const std::wstring& word) { m_commands.push_back(word); };
    m_hooks.manualPlacement = [this](const Box3& current, const Box3& added,
                                     const std::vector<uint64_t>& ids, bool singlePoint) {
        m_placement.requested = true;
        m_placement.current = current;
        m_placement.added = added;
        m_placement.ids = ids;
        m_placement.singlePoint = singlePoint;
    };
}

LoadWorker::~LoadWorker()
{
    if (m_thread.joinable())
        m_thread.join();
}

void LoadWorker::start(std::function<void()> finished)
{
    m_thread = std::thread([this, finished = std::move(finished)] {
        BimLoadFile loader;
        loader.m_nPlacementMode = m_mode;
        LoadResult result = loader.LoadFile(m_target, m_path, m_hooks);
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_result = std::move(result);
            m_finished = true;
        }
        // Notified after the lock is released. The callback then runs on this thread, so it must
        // not call finish(), which would join the thread with itself.
        m_done.notify_all();
        if (finished)
            finished();
    });
}

bool LoadWorker::waitFor(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> g(m_lock);
    return m_done.wait_for(g, limit, [this] { return m_finished; });
}

LoadResult LoadWorker::finish()
{
    if (m_thread.joinable())
        m_thread.join();
    return std::move(m_result);
}

} // namespace orvista
