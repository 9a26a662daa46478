#pragma once
// What the commands of the time-axis plug-in do, without any user interface:
// the demonstration animation over all entities of the working database,
// playback, saving and reading the scene, and the recording of a playback.
//
// Files go into one folder given at construction: the scene "Chronoplax",
// the video "result.avi", the numbered pictures "temp/temp-%d.bmp" and the
// video made from them, "temp/test.avi".
#include <functional>
#include <memory>
#include <string>

#include "VideoDerive.h"
#include "VySceneManager.h"

namespace chronoplay {

// Whether the current document has a graphics device with a window.
bool hasWindowDevice();

// Runs "redrawall" for every played position.
class ViewRedraw : public VyTimeAxisOb {
public:
    explicit ViewRedraw(bool hasDevice) : m_hasDevice(hasDevice) {}
    void Update(CommandType type, QnDbEntity* entity) override;

private:
    bool m_hasDevice;
};

class Controller {
public:
    using SourceFactory = std::function<std::unique_ptr<FrameSource>()>;

    // The folder of the files; the source factory makes the recorder's
    // picture source (null or a factory answering null: nothing recorded);
    // the dispatcher hands playback work to the UI thread (empty: the
    // playback thread runs it).
    Controller(const std::wstring& folder, SourceFactory sources,
               VySceneManager::Dispatcher dispatcher);
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    void Chronoplay();
    void SaveTimeAxis();
    void LoadTimeAxis();
    void Pause();
    void Continue();
    void Stop();
    void EndVFW();
    // Makes "temp/test.avi" from the recorded pictures; false without any.
    bool DeriveWithFFMPEG();

    VySceneManager* Manager() const { return m_manager.get(); }
    VideoDerive* Recorder() const { return m_recorder.get(); }
    const std::wstring& Folder() const { return m_folder; }
    std::wstring ScenePath() const { return m_folder + L"Chronoplax"; }
    std::wstring DerivedVideoPath() const { return m_folder + L"temp/test.avi"; }

    static constexpr int kPreviewRate = 12;
    // The rate previews play at (kPreviewRate unless changed).
    void SetPreviewRate(int fps) { m_rate = fps; }

private:
    std::unique_ptr<VySceneManager> newManager();
    // Stops the playback, waits for its thread, restores the scene and tells
    // the observers 16; the recorder is removed and destroyed (completing
    // its video), and the manager too unless keepManager.
    void finish(bool keepManager);

    std::wstring m_folder;
    SourceFactory m_sources;
    VySceneManager::Dispatcher m_dispatcher;
    std::unique_ptr<VySceneManager> m_manager;
    std::unique_ptr<VideoDerive> m_recorder;
    std::unique_ptr<ViewRedraw> m_redraw;
    int m_rate = kPreviewRate;
};

} // namespace chronoplay
