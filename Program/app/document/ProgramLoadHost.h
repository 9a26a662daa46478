#pragma once
// The program's host of a load: the context every reader of a model file
// runs in, the sink it writes its entities into the working database
// through, and the ports of the formats that ask the program for more.
#include "GeologyPort.h"
#include "LoadContext.h"
#include "MonitoringPort.h"
#include "PackagePort.h"
#include "ShapeEntities.h"

#include <QElapsedTimer>
#include <QString>

#include <vyplat/System.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class ShellApp;
class ProgressInputGate;

// The program's host of a load: the shape library's sink with its entities
// and GUID index; the user is told through the main frame, the settings
// come from the program's configuration; of the formats' ports, route lines
// become roams, monitoring points go through the import dialog, packages
// unpack into the instance's folder and may set the coordinate system.
class ProgramLoadHost : public LoadContext,
                        public ShapeModelSink,
                        public MonitoringPort,
                        public GeologyPort,
                        public PackagePort {
public:
    explicit ProgramLoadHost(ShellApp* app);
    ~ProgramLoadHost() override;

    // A load's steps reach the window at most once per this many
    // milliseconds (besides its start and its last step).
    static constexpr qint64 kProgressPaceMs = 100;
    void progress(int step, int count, const CString& text) override;
    // The progress window's cancel button, offered from the reader's first
    // question on. Asked from a reader's thread beside this one, the answer
    // is what the window said at this thread's last turn.
    bool cancelRequested() override;
    bool offersThreadBeside() const override { return true; }
    // Runs the work on a thread of its own while this thread turns the
    // event loop (user input reaching the progress window alone), shows the
    // work's progress and calls `turn` between events; returns once the
    // work ended.
    void runBeside(const std::function<void()>& work, const std::function<void()>& turn) override;
    // While a load shows its progress: the event loop turns when the last
    // turn was a progress step's time ago.
    void breathe() override;
    void message(const CString& text, const CString& caption) override;
    void log(const CString& line) override;
    int configInt(const CString& section, const CString& key, int defaultValue) override;
    CString configText(const CString& section, const CString& key,
                       const CString& defaultValue) override;
    bool confirm(const CString& text, const CString& caption) override;
    // Makes room for the meshes' slots, and on the heap for what the
    // entities, the view's scene and the driver then take of them.
    void expectTriMeshes(std::size_t points, std::size_t triangles) override;

    // ---- the monitoring reader's port
    std::wstring monitorDbPath() override;
    std::wstring monitorTemplateFolder() override;
    // Runs the point import dialog over the points.
    std::wstring importMonitorPoints(std::vector<orvista::MonitorPointRecord>& points) override;

    // ---- the geology model's port
    CString constructionDbPath() override { return constructionPath; }
    void setProjectName(const CString& name) override;
    void importRouteLine(const CString& code, const std::vector<QnGePoint>& points) override;

    // ---- the package reader's port
    // The program's coordinate system; the question goes to a message box.
    CString coordName() override;
    void setCoordName(const CString& name) override;
    // The images of read packages stay in the program's own folder.
    std::wstring imageFolder() override;
    std::wstring workFolder() override;

    // The project's construction database ("" keeps chambers in memory).
    CString constructionPath;

    // Progress reaches the window only while a load shows it; meanwhile
    // user input reaches that window alone.
    void showProgress(bool on);
    // Whether the user stopped the last load.
    bool cancelled() const { return m_cancelled; }
    // The refusal of the last load ("" when none).
    const QString& lastError() const { return m_lastError; }
    void clearError() { m_lastError.clear(); }

private:
    ShellApp* m_app;
    bool m_showsProgress = false;
    bool m_cancelled = false;
    std::unique_ptr<ProgressInputGate> m_gate;
    // Progress of a reader beside this thread, shown at this thread's turns
    // (a step at the pace of progress(), the last one at once): the last run
    // begun (its count) and its last step.
    void showRelayedProgress(bool last);
    std::mutex m_relayMutex;
    bool m_relayBegin = false, m_relayStep = false;
    int m_relayCount = 0, m_relayStepNo = 0, m_relayStepCount = 0;
    CString m_relayText;
    std::atomic<bool> m_cancelSeen{false};
    QElapsedTimer m_clock;
    QString m_lastError;
    vyplat::HeapRoomAhead m_roomAhead;
};
