#pragma once
// One file read by the loader on a thread of its own, while the caller's
// thread goes on (keeping its window alive). The reader only touches the
// model it was given and reports progress through the hooks, on its own
// thread; the view commands and the manual-placement request it makes are
// kept and handed over once it has finished, for the caller to carry out
// on its own thread.
#include "orvista/LoadFile.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace orvista {

class LoadWorker {
public:
    struct Placement {
        bool requested = false;
        Box3 current, added;
        std::vector<uint64_t> ids;
        bool singlePoint = false;
    };

    // hooks.progress (called on the worker's thread) and the placement's
    // view of the rest of the model are used; hooks.command and
    // hooks.manualPlacement are replaced by the worker's own records.
    LoadWorker(ModelStore& target, std::wstring path, int placementMode, LoadHooks hooks);
    // Waits for a worker that was started and never finished.
    ~LoadWorker();
    LoadWorker(const LoadWorker&) = delete;
    LoadWorker& operator=(const LoadWorker&) = delete;

    // Starts the read; finished (when set) is called on the worker's
    // thread after the read, to wake the caller.
    void start(std::function<void()> finished = {});
    // Waits at most `limit` for the read to end; true when it has.
    bool waitFor(std::chrono::milliseconds limit);
    // Waits for the read to end and hands over its result; the commands
    // and the placement are valid from then on.
    LoadResult finish();
    const std::vector<std::wstring>& commands() const { return m_commands; }
    const Placement& placement() const { return m_placement; }

private:
    ModelStore& m_target;
    std::wstring m_path;
    int m_mode;
    LoadHooks m_hooks;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_finished = false;
    LoadResult m_result;
    std::vector<std::wstring> m_commands;
    Placement m_placement;
};

} // namespace orvista
