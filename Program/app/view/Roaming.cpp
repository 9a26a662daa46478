/*
 * Keeps the list of roams (camera walk-throughs) and drives their recording, playback, import and
 * export. The tree's rows and m_roams run in parallel, row i showing roam i, so whatever adds or
 * removes one must do the same to the other. A new roam from a recording, a file, a route or the
 * XML ends in addRoam. Playing goes the other way: the chosen roam is written to a data file,
 * which the view then loads. Modes and path playback are started by command strings sent to the
 * ShellApp, while the recording, playing and paused flags are kept here.
 */
#include "Roaming.h"

#include "GraphicsModule.h"
#include "ModelView.h"
#include "ShellApp.h"
#include "Ribbon.h"
#include "RoamVideoDialog.h"
#include "SmallDialogs.h"

#include "AssociationRecords.h"

#include <QnRoamOperate.h>

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTreeWidget>
#include <QMainWindow>
#include <QThread>

#include <cmath>
#include <string>

// The ribbon must have its tabs already: the category is looked up once by its text and only the
// index is kept, so a tab inserted or removed before it later would shift what m_category points
// to.
RoamControl::RoamControl(ShellApp* app, QMainWindow* window, Ribbon* ribbon, ModelView* view)
    : QObject(window),
      m_app(app),
      m_window(window),
      m_ribbon(ribbon),
      m_view(view),
      m_roamPathFile(app->roamFolder() + QStringLiteral("/RoamDefault.path"))
{
    // The ribbon's roam category, hidden until the roam command shows it.
    for (int i = 0; i < ribbon->count(); ++i)
        if (ribbon->tabText(i) == QStringLiteral("漫游"))
            m_category = i;

    // The roam list: the recorded walk-throughs, one chosen for playing;
    // the association pane shows it.
    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("RoamList"));
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels(
        {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("备注")});
    m_list->setColumnWidth(0, 80);
    m_list->setColumnWidth(1, 160);
    m_list->setColumnWidth(2, 120);
}

RoamControl::~RoamControl()
{
    // Unless a pane took it, the list is this control's.
    if (m_list && !m_list->parent())
        delete m_list;
}

void RoamControl::setListPane(QDockWidget* pane, std::function<void()> bringForward)
{
    m_dock = pane;
    m_bringForward = std::move(bringForward);
}

// Null for a row outside the list, including the -1 that currentRow gives when nothing is chosen,
// so callers test the pointer instead of the range.
const CQnRoamOperate* RoamControl::roamAt(int row) const
{
    return row >= 0 && row < roamCount() ? m_roams[static_cast<size_t>(row)].get() : nullptr;
}

bool RoamControl::categoryShown() const { return m_ribbon->isTabVisible(m_category); }

void RoamControl::handClockToView()
{
    if (m_view)
        m_view->setPathTimeSource(m_timeSource);
}

void RoamControl::togglePause()
{
    // The flag flips first, so the new state picks the command: from false it becomes true and the
    // STOP command goes out, and the next call sends CON.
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
    Ribbon* ribbon = m_ribbon;
    ribbon->setTabVisible(m_category, true);
    ribbon->setCurrentIndex(m_category);
    if (m_bringForward)
        m_bringForward();
}

void RoamControl::toggleCategory()
{
    if (categoryShown()) {
        // Recording ends while the tab still shows, since this may put the save question to the
        // user.
        if (m_recording)
            stopRecording();
        if (m_playing) {
            m_playing = false;
            m_app->command(QStringLiteral("ModeEngageRotate"));
        }
        Ribbon* ribbon = m_ribbon;
        ribbon->setTabVisible(m_category, false);
        // A hidden tab must not stay current. With two or more tabs index 1 is taken, with a
        // single one index 0.
        if (ribbon->currentIndex() == m_category || !ribbon->isTabVisible(ribbon->currentIndex()))
            ribbon->setCurrentIndex(1 < ribbon->count() ? 1 : 0);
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
    // A file left by an earlier walk must go first: stopRecording takes the file's existence as
    // the sign that this recording wrote something.
    QFile::remove(m_roamPathFile);
    // The view needs its file before the start command sets the recorder going.
    m_view->setPathRecordingFile(m_roamPathFile);
    m_app->command(QStringLiteral("CameraPath_Start"));
    m_app->command(QStringLiteral("Mode_3DWalk"));
}

void RoamControl::stopRecording()
{
    if (!m_recording || m_playing)
        return;
    // Cleared before the question below, whose message box runs an event loop: a second call
    // arriving meanwhile returns at once.
    m_recording = false;
    if (!QFileInfo::exists(m_roamPathFile)) {
        m_view->stopPathRecording();
        m_app->reportError(QStringLiteral("漫游数据不存在。"));
        return;
    }
    m_app->command(QStringLiteral("CameraPath_End"));
    // The recorder closes the file when it ends; give it a few tries.
    QFile file(m_roamPathFile);
    // Each of the 20 tries that fails is followed by 100 ms of sleep, so the GUI thread is held
    // for about two seconds at worst.
    for (int tries = 0; tries < 20 && !file.open(QIODevice::ReadOnly | QIODevice::Text); ++tries)
        QThread::msleep(100);
    file.close();
    m_app->command(QStringLiteral("ModeEngageRotate"));
    // The user keeps the walk, named "漫游" anew among the roams, or drops
    // its file.
    if (QMessageBox::question(m_window, QStringLiteral("提示"),
                              QStringLiteral("您是否需要保存本次漫游数据？"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        QFile::remove(m_roamPathFile);
        return;
    }
    std::vector<std::wstring> names;
    for (const auto& roam : m_roams)
        names.push_back(roam->name);
    if (!addRoamFromFile(association::MakeUniqueName(L"漫游", names), m_roamPathFile))
        m_app->reportError(QStringLiteral("保存漫游数据失败."));
}

void RoamControl::play()
{
    if (m_recording)
        return;
    if (!categoryShown())
        showCategory();
    QString path;
    const int row = currentRow();
    if (roamAt(row)) {
        // The view loads paths from files only, so the roam held in memory is written out first.
        const QString written = writeDataFile(row);
        if (!written.isEmpty() && QFileInfo::exists(written))
            path = written;
    }
    if (path.isEmpty()) {
        m_app->reportError(QStringLiteral("请在列表中选择一个漫游进行播放。"));
        return;
    }
    m_playing = true;
    // Ordered before the load so that a path still playing is left first: ModelView::setMode calls
    // stopPath for every mode. loadPath then marks the path as not yet handed over, which makes
    // the view's next restartPath send a start instead of replaying the path the player holds.
    m_app->command(QStringLiteral("ModeEngageRotate"));
    m_view->loadPath(path);
    m_app->command(QStringLiteral("Mode_3DWALKBYPATH"));
}

void RoamControl::exportVideo()
{
    const int row = currentRow();
    if (!roamAt(row))
        return;
    const QString path = writeDataFile(row);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    RoamVideoDialog dialog(QString::fromStdWString(m_roams[static_cast<size_t>(row)]->name), path,
                           m_app->tempFolder(), m_window);
    dialog.exec();
}

bool RoamControl::importRoamFile(const QString& path)
{
    // The name is worked out from the path and not compared with those in the list, so names may
    // repeat here, unlike for a recorded walk.
    return addRoamFromFile(association::RoamNameOfFile(path.toStdWString()), path);
}

bool RoamControl::addRoamFromFile(const std::wstring& name, const QString& path)
{
    auto roam = std::make_unique<CQnRoamOperate>(name, std::wstring(), std::wstring());
    // The roam joins the list only once its data has loaded, so a failure leaves the list as it
    // was.
    if (roam->LoadRoamData(path.toStdWString()) != RoamFileStatus::eOk)
        return false;
    addRoam(std::move(roam));
    return true;
}

// Reads a text file of one point per line, three numbers parted by commas. Nothing is added until
// the whole file has passed, so one bad line rejects it all.
bool RoamControl::importRouteFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    std::vector<lumevar::Point3> points;
    while (!file.atEnd()) {
        // Empty pieces are dropped before counting: "1,,2,3," still gives the point 1, 2, 3, a
        // blank line is skipped, and "1,2" fails the file.
        const QList<QByteArray> parts = file.readLine().trimmed().split(',');
        QList<QByteArray> pieces;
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
        // A point repeating the one before adds no leg.
        if (!points.empty()) {
            const lumevar::Point3& last = points.back();
            // Compared with the last point kept, not with all of them, so a route may return to
            // its start. The points (0,0,0), (0,0,0), (5,0,0) leave two.
            if (std::hypot(v[0] - last.x, v[1] - last.y, v[2] - last.z) <= 1e-9)
                continue;
        }
        points.push_back({v[0], v[1], v[2]});
    }
    // Counted after the repeats are dropped: a file that names one place many times has no leg to
    // travel.
    if (points.size() < 2)
        return false;
    // The graphics module writes the poses in its camera path format.
    lumevar::ViewControl* control = graphicsControl();
    // Without a graphics control the text stays empty and takes the same way out as a path that
    // could not be made.
    const std::string text = control ? control->cameraPathAlong(points) : std::string();
    if (text.empty())
        return false;
    addRoam(std::make_unique<CQnRoamOperate>(association::RoamNameOfFile(path.toStdWString()),
                                             CQnRoamOperate::DataFromPathText(text),
                                             std::wstring()));
    return true;
}

void RoamControl::addRoam(std::unique_ptr<CQnRoamOperate> roam)
{
    // The number is the row's when it was added.
    auto* item = new QTreeWidgetItem({QString::number(m_list->topLevelItemCount() + 1),
                                      QString::fromStdWString(roam->name),
                                      QString::fromStdWString(roam->remarks)});
    // The row's texts are read above, before the move empties the pointer. The roam goes in ahead
    // of its row, so whoever reacts to the selection change below finds a roam at that index.
    m_roams.push_back(std::move(roam));
    m_list->addTopLevelItem(item);
    m_list->setCurrentItem(item);
}

// Gives the path of the written file, or an empty string when there is no such roam or the writing
// failed. Callers must test for that.
QString RoamControl::writeDataFile(int row)
{
    const CQnRoamOperate* roam = roamAt(row);
    if (!roam)
        return QString();
    QDir().mkpath(m_app->roamFolder());
    RoamFileStatus status = RoamFileStatus::eOk;
    const std::wstring path =
        CQnRoamOperate::WriteDataFile(*roam, m_app->roamFolder().toStdWString(), &status);
    if (path.empty()) {
        // Only a failure to open or write is reported here; with another status the caller just
        // gets the empty string.
        if (status == RoamFileStatus::eCannotOpen || status == RoamFileStatus::eWriteError)
            m_app->reportError(QStringLiteral("写入漫游数据错误。"));
        return QString();
    }
    return QString::fromStdWString(path);
}

void RoamControl::updateActions() { emit stateChanged(); }

int RoamControl::currentRow() const { return m_list->indexOfTopLevelItem(m_list->currentItem()); }

void RoamControl::importCommand()
{
    QFileDialog dialog(m_window, QStringLiteral("导入漫游数据文件"));
    dialog.setObjectName(QStringLiteral("RoamImportDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().first();
    if (!association::IsRoamPointFile(file.toStdWString())) {
        QMessageBox::critical(m_window, QStringLiteral("错误"),
                              QStringLiteral("您选择的数据文件不是漫游数据格式。"));
        return;
    }
    // A file of no usable route adds nothing, without a word.
    importRouteFile(file);
}

void RoamControl::editInfo()
{
    const int row = currentRow();
    // Looked up directly because roamAt gives a const pointer and the roam is changed below.
    CQnRoamOperate* roam = row >= 0 && row < roamCount() ? m_roams[size_t(row)].get() : nullptr;
    if (!roam)
        return;
    RoamInfoDialog dialog(QString::fromStdWString(roam->name),
                          QString::fromStdWString(roam->remarks), m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    roam->name = dialog.name().toStdWString();
    roam->remarks = dialog.remark().toStdWString();
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    // The tree holds copies of the texts, so they are set again by hand; the number in column 0
    // stays.
    item->setText(1, dialog.name());
    item->setText(2, dialog.remark());
}

void RoamControl::deleteCurrent()
{
    const int row = currentRow();
    if (row < 0 || row >= roamCount() || m_playing)
        return;
    // takeTopLevelItem hands the item over to the caller, so it is deleted here. The remaining
    // rows keep their numbers: with the first of three gone they still read 2 and 3, so a roam
    // must be found by its row, not by the number shown.
    delete m_list->takeTopLevelItem(row);
    m_roams.erase(m_roams.begin() + row);
}

std::wstring RoamControl::roamsXml() const
{
    // Borrowed pointers in list order, used only for this call; m_roams keeps the ownership.
    std::vector<const CQnRoamOperate*> roams;
    for (const auto& roam : m_roams)
        roams.push_back(roam.get());
    return association::RoamsSectionXml(roams);
}

void RoamControl::loadRoamsXml(const std::wstring& text)
{
    // Both sides are emptied together, so the loaded roams replace the old ones and are numbered
    // from 1 again. The last one read ends up as the current row, as addRoam selects each in turn.
    m_list->clear();
    m_roams.clear();
    for (auto& roam : association::ReadRoamsSection(text))
        addRoam(std::move(roam));
}
