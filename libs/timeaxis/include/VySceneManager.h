#pragma once
// The root of an animation: time axes with a current time axis, action and
// frame, observers told what changed (at once or batched in a transaction),
// playback on a thread of its own, frame export and the scene file.
//
// Playback. Preview starts one playback thread (a second Preview while one
// plays is ignored). The thread applies each position's states, then hands
// the redraw and the observers' Update(128) to the dispatcher and waits until
// they ran; without a dispatcher it runs them itself. Pause, Continue and
// Stop may be called from any thread; a paused thread sleeps until the state
// changes. The destructor stops and joins the thread, so a manager may be
// destroyed while it plays.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ChronobarExport.h"
#include "VyTimeAxis.h"
#include "VyVideo.h"

class QnDbVybFiler;

enum CommandType : int32_t {
    kCurrentPosition = 16, // current frame or position set; playback ended
    kStructure = 32,       // axes, actions or frames added, removed, moved, bound
    kCurrentItem = 64,     // current axis, action or frame; flags; origin states
    kPlayedPosition = 128, // one position was played
};

enum ControlType : int32_t {
    kPlaying = 0,
    kPaused = 1,
    kStopped = 3,
    kIdle = 4,
};

// Observer of a scene manager. Not owned by the manager.
class CHRONOBAR_API VyTimeAxisOb {
public:
    VyTimeAxisOb() = default;
    virtual ~VyTimeAxisOb();
    virtual void Update(CommandType type, QnDbEntity* entity);
};

class CHRONOBAR_API VyTimeAxisObSubject : public QnDbEntity {
public:
    VYRX_DECLARE_MEMBERS(VyTimeAxisObSubject);
    VyTimeAxisObSubject();
    ~VyTimeAxisObSubject() override;
    virtual void RegisterOb(VyTimeAxisOb*) {}
    virtual void RemoveOb(VyTimeAxisOb*) {}
    virtual void NotifyOb(CommandType) {}
};

class CHRONOBAR_API VySceneManager : public VyTimeAxisObSubject {
public:
    VYRX_DECLARE_MEMBERS(VySceneManager);
    // Hands a task to the thread that may redraw and call observers (the UI
    // thread); the task must run there exactly once, or be dropped.
    using Dispatcher = std::function<void(std::function<void()>)>;
    // Runs a command line ("redrawall"); vyedCommand unless replaced.
    using CommandRunner = std::function<void(const wchar_t*)>;
    // An off-screen device with its view of the document's model: renders
    // the model as it stands into a picture of width x height pixels.
    // Releasing the function releases the device and the view.
    using OffscreenView = std::function<bool(int width, int height, VyRgbImage& image)>;
    // Makes an off-screen view; an empty function when there is no graphics
    // manager, window device or model, or no device can be made.
    using OffscreenFactory = std::function<OffscreenView()>;
    static constexpr int kDeriveWidth = 1024;
    static constexpr int kDeriveHeight = 768;

    VySceneManager();
    ~VySceneManager() override;
    VySceneManager(const VySceneManager&) = delete;
    VySceneManager& operator=(const VySceneManager&) = delete;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

    void RegisterOb(VyTimeAxisOb* ob) override;
    void RemoveOb(VyTimeAxisOb* ob) override;
    using VyTimeAxisObSubject::NotifyOb;
    void NotifyOb(CommandType type, QnDbEntity* entity);

    // ---- time axes ------------------------------------------------------------------
    int GetTimeAxisSize() const { return static_cast<int>(m_axes.size()); }
    VyTimeAxis* GetTimeAxis(int i) const;
    bool AddTimeAxis(VyTimeAxis* axis);
    bool RemoveTimeAxis(int i);
    bool RemoveAllTimeAxis();
    void SwapTimeAxis(int i, int j);
    VyTimeAxis* GetCurrentTimeAxis() const { return m_currentAxis; }
    void SetCurrentTimeAxis(int i);
    int GetCurrentTimeAxisIndex() const { return m_currentAxisIndex; }

    // ---- actions of the current time axis ---------------------------------------
    bool AddAction(VyAction* action);
    bool InsertAction(VyAction* action, int i);
    bool RemoveAction(int i);
    bool RemoveAllAction();
    void SwapAction(int i, int j);
    int GetActionSize() const;
    void SetCurrentAction(int i);
    VyAction* GetCurrentAction() const { return m_currentAction; }
    int GetActionIndex(const std::wstring& name) const;
    void LockAction(bool lock);
    void ActionVisible(bool visible);
    bool IsActionLock() const;
    void LockAction_All(bool lock);
    void ActionVisible_All(bool visible);
    bool BindDefaultID(const DbObjectIdArray& ids, int i);

    // ---- frames of the current action -----------------------------------------------
    VyFrame* InsertCrucialFrame(int pos);
    VyFrame* InsertBlankFrame(int pos);
    bool ChangeFrameLength(int pos, int newStart, int newEnd);
    bool MoveFrame(int from, int to);
    bool BindFrameData(int pos, const DbObjectIdArray& ids, bool visible, bool wink,
                       int transparency);
    bool RemoveFrame(int i);
    bool RemoveSingleFrame(int pos);
    int GetFrameSize() const;
    VyFrame* GetFrame(int pos) const;
    VyFrame* GetFrameByIndex(int i) const;
    bool GetCrucialFrame(int pos, VyFrame*& before, VyFrame*& after);
    void SetCurrentFrame(int pos);
    VyFrame* GetCurretFrame() const { return m_currentFrame; }
    unsigned GetCurrentPos() const { return m_currentPos; }

    // ---- other ----------------------------------------------------------------------
    void RecoverOriginState();
    void InitFrameData(const DbObjectIdArray&) {}
    void BeginTransaction() { m_inTransaction = true; }
    // Sends every kind recorded since BeginTransaction: 64, 16, 32 (with the
    // current time axis), then 128 (no entity).
    void CommitTransaction();
    bool InTransaction() const { return m_inTransaction; }

    // ---- playback -------------------------------------------------------------------
    // Prepares one list of single frames per position from the first time axis.
    void Pretreatment();
    void ClearPlayData();
    // Hides every entity and starts the playback thread; ignored while playing.
    // A rate below 1 is taken as 1.
    void Preview(int fps);
    // The playback loop (the body of the playback thread).
    void Play();
    void Pause();
    void Continue();
    void Stop();
    // Waits until the playback thread has ended (not from that thread).
    void Join();
    ControlType GetPalyType() const { return static_cast<ControlType>(m_playState.load()); }
    bool IsPlaying() const { return m_playing.load(); }
    int GetCurrentPlayFrame() const { return m_currentPlayFrame.load(); }
    int GetPlayFrameLength() const { return static_cast<int>(m_playLists.size()); }
    int GetFramesPerSecond() const { return m_fps; }
    // Plays the lists on the calling thread into an off-screen view and saves
    // one picture per position, "temp-<n>.bmp" (n from 0) in the derive
    // folder; observers are not told the positions. Nothing happens while
    // playing, without a factory or folder, when no view can be made or when
    // the working database has no entity. Ends like a playback: every entity
    // visible, origin states recovered, "redrawall". Answers the number of
    // pictures written.
    int PreDeriveVideo(int fps);
    // Where PreDeriveVideo's views come from and where its pictures go.
    void SetOffscreenFactory(OffscreenFactory factory, const std::wstring& folder);

    // The single frames prepared for one position (null outside the lists).
    const std::vector<VySingleFrame*>* GetPlayList(int i) const;

    void SetDispatcher(Dispatcher dispatcher);
    void SetCommandRunner(CommandRunner runner);
    // Called on the playback thread after each position's states were
    // applied, before the redraw is handed on (a test hook; empty by default).
    void SetPositionHook(std::function<void(int)> hook);

    // ---- scene file -----------------------------------------------------------------
    // False when the file could not be written (an existing file then stays).
    bool Save(const std::wstring& path);
    // False when the file could not be opened, is not a scene file or is
    // damaged; the scene then stays as it was.
    bool Open(const std::wstring& path);

private:
    struct Ticket;

    void notify(CommandType type);
    void notifyAll(CommandType type, QnDbEntity* entity);
    void runCommand(const wchar_t* text);
    // Runs the task on the dispatcher's thread and waits until it ran or the
    // playback was stopped; runs it here without a dispatcher.
    void handOver(std::function<void()> task, bool wait);
    void setAllVisible(bool visible, bool unhighlight);
    // Plays every list from the first; show(i) runs after position i's
    // states were applied.
    void playLoop(const std::function<void(int)>& show);
    void playLoop();
    void endPlayback(bool tellObservers);
    void forgetRemoved(const VyTimeAxis* axis, const VyAction* action, const VyFrame* frame);
    void setOnAllActions(void (VyAction::*set)(bool), bool value);

    std::vector<VyTimeAxis*> m_axes;
    int32_t m_currentAxisIndex = 0;
    uint32_t m_currentPos = 0;
    VyTimeAxis* m_currentAxis = nullptr;
    VyAction* m_currentAction = nullptr;
    VyFrame* m_currentFrame = nullptr;
    std::vector<std::vector<VySingleFrame*>> m_playLists;
    mutable std::mutex m_obMutex;
    std::vector<VyTimeAxisOb*> m_observers;
    VyTimeAxis* m_defaultAxis = nullptr;
    VyAction* m_defaultAction = nullptr;
    std::unique_ptr<QnDbVybFiler> m_filer;
    int32_t m_fps = 24;
    std::atomic<int32_t> m_playState{kIdle};
    bool m_inTransaction = false;
    std::atomic<int32_t> m_currentPlayFrame{0};
    int32_t m_pending = 0;
    std::atomic<bool> m_playing{false};

    std::mutex m_stateMutex;
    std::condition_variable m_stateChanged;
    std::thread m_thread;
    std::atomic<bool> m_closing{false};
    std::shared_ptr<Ticket> m_ticket; // the hand-over the thread waits for
    Dispatcher m_dispatcher;
    CommandRunner m_runner;
    std::function<void(int)> m_positionHook;
    OffscreenFactory m_offscreen;
    std::wstring m_deriveFolder; // with a trailing '/'
};
