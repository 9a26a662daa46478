#pragma once
// Walk-throughs ("roams"): recording the camera into a path file while the
// user walks, the list of recorded roams, and playing one back with pause,
// continue, restart and stop. The roam category of the ribbon holds the
// commands; the roam list is a pane beside the view.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <vector>

class MainFrame;
class OrvistaApp;
class QDockWidget;
class QListWidget;

class RoamControl : public QObject {
    Q_OBJECT
public:
    RoamControl(OrvistaApp* app, MainFrame* frame);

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

    bool recording() const { return m_recording; }
    bool playing() const { return m_playing; }
    bool paused() const { return m_paused; }
    bool categoryShown() const;
    const QString& roamPathFile() const { return m_roamPathFile; }
    QListWidget* roamList() const { return m_list; }
    QDockWidget* roamDock() const { return m_dock; }

    // Adds a roam from a recorded path file, named after the file's title;
    // false when the file cannot be read or holds nothing.
    bool importRoamFile(const QString& file);
    // Adds a roam along a route: the file holds one point "x,y,z" a line;
    // the roam is named after the file's title and its camera goes along
    // the points at routeSpeed() metres a second, looking ahead along the
    // current leg. False, adding nothing, for a file that cannot be read,
    // a line that is not three numbers, or fewer than two distinct points.
    bool importRouteFile(const QString& file);
    static constexpr double routeSpeed() { return 10.0; }
    // Writes the roam's path data to its file in the roam folder: the path,
    // or "" when it cannot be written (the user is told).
    QString writeDataFile(int row);

private:
    void addRoam(const QString& name, const QByteArray& data);
    struct Roam {
        int id = 0;
        QString name;
        QByteArray data;
    };
    void showCategory();
    void updateActions();

    OrvistaApp* m_app;
    MainFrame* m_frame;
    QDockWidget* m_dock = nullptr;
    QListWidget* m_list = nullptr;
    int m_category = -1; // the ribbon's roam category
    std::vector<Roam> m_roams;
    int m_nextId = 1;
    bool m_recording = false;
    bool m_playing = false;
    bool m_paused = false;
    QString m_roamPathFile;
};
