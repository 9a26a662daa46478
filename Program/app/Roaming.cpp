/*
 * Keeps roams in memory as raw path data and drives recording and playback by sending command
 * names to the application. A roam comes from a finished recording or from a route file turned
 * into timed camera poses; both end in addRoam(), which pairs it with a list row. Playing and
 * exporting go the other way: the selected row's data is written to a file of its own, and that
 * file is handed to the view or the video dialog. Recording and playing exclude each other through
 * m_recording and m_playing, which the start, stop and play methods check first.
 */
#include "Roaming.h"

#include "MainFrame.h"
#include "ModelView.h"
#include "OrvistaApp.h"
#include "Ribbon.h"
#include "RoamVideoDialog.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSaveFile>
#include <QThread>

#include <osg/Matrixd>
#include <osg/Quat>

#include <cmath>
#include <locale>
#include <sstream>

RoamControl::RoamControl(OrvistaApp* app, MainFrame* frame)
    : QObject(frame),
      m_app(app),
      m_frame(frame),
      m_roamPathFile(app->roamFolder() + QStringLiteral("/RoamDefault.path"))
{
    // The ribbon's roam category, hidden until the roam command shows it.
    Ribbon* ribbon = frame->ribbon();
    for (int i = 0; i < ribbon->count(); ++i)
        if (ribbon->tabText(i) == QStringLiteral("漫游"))
            m_category = i;

    // The roam list: the recorded walk-throughs, one chosen for playing.
    m_dock = new QDockWidget(QStringLiteral("漫游"), frame);
    m_dock->setObjectName(QStringLiteral("Roams"));
    m_list = new QListWidget(m_dock);
    m_dock->setWidget(m_list);
    frame->addDockWidget(Qt::BottomDockWidgetArea, m_dock);
    m_dock->hide();
    updateActions();
}

bool RoamControl::categoryShown() const { return m_frame->ribbon()->isTabVisible(m_category); }

void RoamControl::togglePause()
{
    // The flag flips first, so the new state picks the command: becoming paused sends the STOP
    // command, leaving the pause sends CON. updateActions() comes last so that the command states
    // are refreshed from the new value.
    m_paused = !m_paused;
    m_app->command(m_paused ? QStringLiteral("Mode_3DWALKBYPATH_STOP")
                            : QStringLiteral("Mode_3DWALKBYPATH_CON"));
    updateActions();
}

void RoamControl::restart()
{
    m_playing = true;
    m_app->command(QStringLiteral("Mode_3DWALKBYPATH_HOME"));
    updateActions();
}

void RoamControl::stop()
{
    m_playing = false;
    m_app->command(QStringLiteral("ModeEngageRotate"));
    updateActions();
}

void RoamControl::showCategory()
{
    Ribbon* ribbon = m_frame->ribbon();
    ribbon->setTabVisible(m_category, true);
    ribbon->setCurrentIndex(m_category);
    m_dock->show();
    m_dock->raise();
}

void RoamControl::toggleCategory()
{
    if (categoryShown()) {
        // A running recording is finished before the category goes away, so its roam still reaches
        // the list; stopRecording() does nothing once m_recording is false.
        if (m_recording)
            stopRecording();
        if (m_playing) {
            m_playing = false;
            m_app->command(QStringLiteral("ModeEngageRotate"));
        }
        Ribbon* ribbon = m_frame->ribbon();
        ribbon->setTabVisible(m_category, false);
        // The ribbon must not stay on a hidden tab: it falls back to the second tab, or to the
        // first when there is no other.
        if (ribbon->currentIndex() == m_category || !ribbon->isTabVisible(ribbon->currentIndex()))
            ribbon->setCurrentIndex(1 < ribbon->count() ? 1 : 0);
        m_dock->hide();
        m_app->command(QStringLiteral("ModeEngageRotate"));
    } else {
        showCategory();
    }
}

void RoamControl::startRecording()
{
    if (m_playing)
        return;
    m_recording = true;
    if (m_roamPathFile.isEmpty())
        m_roamPathFile = m_app->roamFolder() + QStringLiteral("/RoamDefault.path");
    // Removing the last recording lets stopRecording() take the file's existence as a sign that
    // this recording wrote something. Earlier roams are unaffected, since addRoam() keeps their
    // bytes in memory.
    QFile::remove(m_roamPathFile);
    m_frame->view()->setPathRecordingFile(m_roamPathFile);
    m_app->command(QStringLiteral("CameraPath_Start"));
    m_app->command(QStringLiteral("Mode_3DWalk"));
}

void RoamControl::stopRecording()
{
    if (!m_recording || m_playing)
        return;
    m_recording = false;
    if (!QFileInfo::exists(m_roamPathFile)) {
        m_frame->view()->stopPathRecording();
        m_app->reportError(QStringLiteral("漫游数据不存在。"));
        return;
    }
    m_app->command(QStringLiteral("CameraPath_End"));
    // The recorder closes the file when it ends; give it a few tries.
    QFile file(m_roamPathFile);
    // Waits at most 20 times 100 ms, about two seconds, and blocks the calling thread meanwhile.
    // If the file never opens, the import below fails as well and the user is told.
    for (int tries = 0; tries < 20 && !file.open(QIODevice::ReadOnly | QIODevice::Text); ++tries)
        QThread::msleep(100);
    file.close();
    if (!importRoamFile(m_roamPathFile))
        m_app->reportError(QStringLiteral("漫游数据不存在。"));
    m_app->command(QStringLiteral("ModeEngageRotate"));
}

void RoamControl::play()
{
    if (m_recording)
        return;
    if (!categoryShown())
        showCategory();
    QString path;
    const int row = m_list->currentRow();
    // The current row is -1 when nothing is selected. In that case, or when writing fails, path
    // stays empty and playback is refused before any state changes.
    if (row >= 0 && row < static_cast<int>(m_roams.size())) {
        const QString written = writeDataFile(row);
        if (!written.isEmpty() && QFileInfo::exists(written))
            path = written;
    }
    if (path.isEmpty()) {
        m_app->reportError(QStringLiteral("请在列表中选择一个漫游进行播放。"));
        return;
    }
    m_playing = true;
    m_app->command(QStringLiteral("ModeEngageRotate"));
    m_frame->view()->loadPath(path);
    m_app->command(QStringLiteral("Mode_3DWALKBYPATH"));
}

void RoamControl::exportVideo()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= static_cast<int>(m_roams.size()))
        return;
    // The dialog works from a file, so the roam's data is written out first; writeDataFile() has
    // already reported a failed write.
    const QString path = writeDataFile(row);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    RoamVideoDialog dialog(m_roams[static_cast<size_t>(row)].name, path, m_app->tempFolder(),
                           m_frame);
    dialog.exec();
}

bool RoamControl::importRoamFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    // A file of nothing but white space counts as empty, yet the data is stored untrimmed.
    if (data.trimmed().isEmpty())
        return false;
    addRoam(QFileInfo(path).completeBaseName(), data);
    return true;
}

bool RoamControl::importRouteFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    std::vector<osg::Vec3d> points;
    while (!file.atEnd()) {
        const QList<QByteArray> parts = file.readLine().trimmed().split(',');
        QList<QByteArray> pieces;
        // Empty pieces are dropped before counting, so "1,2,3," is still a point and a blank line
        // is skipped, while "1,2" rejects the whole file.
        for (const QByteArray& part : parts)
            if (!part.trimmed().isEmpty())
                pieces.push_back(part.trimmed());
        if (pieces.isEmpty())
            continue;
        if (pieces.size() != 3)
            return false;
        double v[3];
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            v[i] = pieces[i].toDouble(&ok); // C locale
            if (!ok || !std::isfinite(v[i]))
                return false;
        }
        const osg::Vec3d p(v[0], v[1], v[2]);
        // A point repeating the one before adds no leg.
        if (points.empty() || (p - points.back()).length() > 1e-9)
            points.push_back(p);
    }
    // Two points are the least that give a leg, and so a heading; this also keeps i - 1 below from
    // wrapping around.
    if (points.size() < 2)
        return false;
    // One pose per point: the eye on the point, looking along the leg that
    // starts there (the last point keeps the last leg's heading). Poses are
    // as far apart in time as their points are in space at the route speed.
    std::ostringstream out;
    // The classic locale guarantees a decimal point and no digit grouping, and 17 digits let every
    // double be read back exactly.
    out.imbue(std::locale::classic());
    out.precision(17);
    double time = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        // With three points the legs start at 0, 1 and 1: the last point borrows the leg before
        // it, so from + 1 stays in range.
        const size_t from = i + 1 < points.size() ? i : i - 1;
        osg::Vec3d ahead = points[from + 1] - points[from];
        ahead.normalize();
        // Straight up or down the vertical gives no up direction: north does.
        osg::Vec3d up(0.0, 0.0, 1.0);
        // Both vectors have unit length, so the cross product's length is the sine of the angle
        // between them, near zero when they are parallel.
        if ((ahead ^ up).length() < 1e-6)
            up = osg::Vec3d(0.0, 1.0, 0.0);
        // lookAt() gives the world-to-eye matrix; its inverse is the camera's pose in the world,
        // whose rotation is what gets written.
        const osg::Quat turn =
            osg::Matrixd::inverse(osg::Matrixd::lookAt(points[i], points[i] + ahead, up))
                .getRotate();
        // At 10 units a second, the points (0,0,0), (10,0,0) and (10,20,0) get the times 0, 1 and
        // 3.
        if (i > 0)
            time += (points[i] - points[i - 1]).length() / routeSpeed();
        const osg::Vec3d& p = points[i];
        out << time << ' ' << p.x() << ' ' << p.y() << ' ' << p.z() << ' ' << turn.x() << ' '
            << turn.y() << ' ' << turn.z() << ' ' << turn.w() << '\n';
    }
    const std::string text = out.str();
    addRoam(QFileInfo(path).completeBaseName(), QByteArray(text.data(), int(text.size())));
    return true;
}

void RoamControl::addRoam(const QString& name, const QByteArray& data)
{
    Roam roam;
    roam.data = data;
    roam.id = m_nextId++;
    roam.name = name;
    // Rows and m_roams grow together and must keep the same order, because a row number is used
    // directly as an index into m_roams. The new row becomes current, so play() takes the newest
    // roam unless the user picks another.
    m_roams.push_back(roam);
    m_list->addItem(roam.name);
    m_list->setCurrentRow(m_list->count() - 1);
}

QString RoamControl::writeDataFile(int row)
{
    if (row < 0 || row >= static_cast<int>(m_roams.size()))
        return QString();
    const Roam& roam = m_roams[static_cast<size_t>(row)];
    QDir().mkpath(m_app->roamFolder());
    const QString path = m_app->roamFolder() + QStringLiteral("/%1.path").arg(roam.id);
    // QSaveFile replaces the target only on commit(), so a failed or short write leaves an earlier
    // file of this roam intact. The name comes from the id, so roams sharing a title do not
    // overwrite each other.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(roam.data) != roam.data.size() ||
        !out.commit()) {
        m_app->reportError(QStringLiteral("写入漫游数据错误。"));
        return QString();
    }
    return path;
}

void RoamControl::updateActions() { m_frame->updateCommandStates(); }
