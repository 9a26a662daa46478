#pragma once
// Walk-throughs ("roams"): recording the camera into a path file while the
// user walks, the list of recorded roams, and playing one back with pause,
// continue, restart and stop. The roam category of the ribbon holds the
// commands; the roam list is a tab of the association pane.
#include <QByteArray>
#include <QTreeWidget>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CQnRoamOperate;

class ModelView;
class ShellApp;
class QMainWindow;
class Ribbon;
class QDockWidget;

class RoamControl : public QObject {
    Q_OBJECT
public:
    // The roam list docks in the window; the ribbon holds the roam
    // category; the view records and plays the camera paths.
    RoamControl(ShellApp* app, QMainWindow* window, Ribbon* ribbon, ModelView* view);

    // The roam commands: the roam category shown or hidden, recording
    // started and stopped, the chosen roam played, paused or continued,
    // played again from its start, stopped, and exported as a video.
    void toggleCategory();
    void startRecording();
    void stopRecording();
    void play();
    void togglePause();
    void restart();
    void stop();
    void exportVideo();
    // The roam list's own commands: a route file imported (after its lines
    // were checked), the chosen roam's name and remark edited, the chosen
    // roam deleted.
    void importCommand();
    void editInfo();
    void deleteCurrent();

    // The pane that shows the roam list, and how its roam tab is brought
    // forward.
    void setListPane(QDockWidget* pane, std::function<void()> bringForward);
    // The Roams section of the project index, and the list made anew from
    // one (a text that does not parse leaves the list empty).
    std::wstring roamsXml() const;
    void loadRoamsXml(const std::wstring& text);

    // The clock (seconds) that recording and playing a roam go by, handed
    // to the view with every roam command; empty for the view's own.
    void setTimeSource(std::function<double()> source) { m_timeSource = std::move(source); }
    // Hands the clock to the view (its view kernel may have been made anew
    // since the last roam command, when a document opened). Called before
    // every roam command runs.
    void handClockToView();

    bool recording() const { return m_recording; }
    bool playing() const { return m_playing; }
    bool paused() const { return m_paused; }
    bool categoryShown() const;
    const QString& roamPathFile() const { return m_roamPathFile; }
    // The roam list: one row a roam, with its number, name and remark.
    QTreeWidget* roamList() const { return m_list; }
    // The chosen row; -1 when none.
    int currentRow() const;
    QDockWidget* roamDock() const { return m_dock; }

    ~RoamControl() override;

    // The roam records, one per row of the list (null for a row that is
    // not there).
    int roamCount() const { return static_cast<int>(m_roams.size()); }
    const CQnRoamOperate* roamAt(int row) const;

    // Adds a roam from a recorded path file, named after the file's title;
    // false, adding nothing, when the file is missing, cannot be read or
    // holds nothing.
    bool importRoamFile(const QString& file);
    // Adds a roam along a route: the file holds one point "x,y,z" a line;
    // the roam is named after the file's title and the view's route follower
    // makes its path: the camera goes along the points at 50 units a second
    // of horizontal distance, looking level along the current leg. False,
    // adding nothing, for a file that cannot be read, a line that is not
    // three numbers, or no two points apart horizontally.
    bool importRouteFile(const QString& file);
    // Writes the roam's path data to its file in the roam folder (named
    // after its id): the path, or "" when it cannot be written (the user
    // is told).
    QString writeDataFile(int row);

signals:
    // Recording, playing or pausing started or ended.
    void stateChanged();

private:
    void addRoam(std::unique_ptr<CQnRoamOperate> roam);
    // Adds a roam of that name from a recorded path file; false, adding
    // nothing, when the file cannot be read or holds nothing.
    bool addRoamFromFile(const std::wstring& name, const QString& path);
    void showCategory();
    void updateActions();

    ShellApp* m_app;
    QMainWindow* m_window;
    Ribbon* m_ribbon;
    ModelView* m_view;
    QDockWidget* m_dock = nullptr;
    std::function<void()> m_bringForward;
    QPointer<QTreeWidget> m_list; // the pane that shows it may delete it first
    int m_category = -1;          // the ribbon's roam category
    std::vector<std::unique_ptr<CQnRoamOperate>> m_roams;
    bool m_recording = false;
    bool m_playing = false;
    bool m_paused = false;
    QString m_roamPathFile;
    std::function<double()> m_timeSource;
};
