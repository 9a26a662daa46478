// The document's commands that bring models in and take them out again:
// loading files with a placement chosen in the file dialog, unloading the
// model first in the classification tree, draping the terrain image, and
// listing a folder of delivery documents in the classification tree.
#include "ClassTreePane.h"
#include "Document.h"
#include "EntityHelpers.h"
#include "ShellContext.h"
#include "TreeController.h"
#include "ShellApp.h"
#include "ProgramLoadHost.h"

#include "MonitorDb.h"
#include "MonitorExcel.h"
#include "orvista/SiteDataHostUi.h"

#include "orvista/FormatTable.h"
#include "orvista/IniFile.h"
#include "orvista/Utilities.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>

#include <GeoModelLoader.h>
#include <QnDbEntity.h>
#include <QnDbExtents.h>
#include <QnGeMatrix.h>
#include <VyDbOpen.h>

#include <string>

using namespace orvista;

namespace {

// Ties together the three forms of one placement choice: the item number that the combo box and
// the configuration file hold, the UTF-8 text the user sees, and the mode that append() receives.
struct PlacementItem {
    // Stored on disk as the last choice, so renumbering an item makes an older configuration fall
    // back to the first entry of the table.
    int item;
    const char* text;
    int mode;
};

// The placement items the load dialogs offer (automatic placement beside
// the model, mode 1, is not offered).
const PlacementItem kPlacementItems[] = {{1037, "自动-原点", 0},
                                         {1039, "自动-中心点", 2},
                                         {1040, "手动-基点", 3},
                                         {1041, "手动-两点定位", 4}};

} // namespace

// Looks the item up in kPlacementItems, so the dialog and the loader share one table: 1040 gives
// 3, while 1038 or -1 matches no row and gives 0.
int PlacementModeForItem(int item)
{
    for (const PlacementItem& p : kPlacementItems)
        if (p.item == item)
            return p.mode;
    return 0;
}

// Builds Qt's own file dialog, adds the placement combo to its grid and runs it modally. It only
// reads the remembered item; storing a new choice is left to the caller, and loadFilesCommand()
// does so.
QStringList Document::askFilesWithPlacement(const QString& title, const QString& filter,
                                            const QString& suffix, int& item)
{
    QFileDialog dialog(m_app->shell()->mainWindow(), title);
    dialog.setObjectName(QStringLiteral("LoadDialog"));
    // The placement row below needs the widget dialog's grid layout, which a native dialog does
    // not offer. The option therefore has to be set before layout() is asked for.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    // The placement group under the file name: it starts on the item
    // chosen last time.
    auto* label = new QLabel(QStringLiteral("定位："), &dialog);
    auto* combo = new QComboBox(&dialog);
    combo->setObjectName(QStringLiteral("placement"));
    // The item number travels as the entry's user data, so the row order of the table can change
    // without changing what is stored or returned.
    for (const PlacementItem& p : kPlacementItems)
        combo->addItem(QString::fromUtf8(p.text), p.item);
    IniFile config;
    config.load(m_app->configFile().toStdWString());
    const int last = config.getInt(L"LOCATION", L"index", 1037);
    // findData() gives -1 for a number the table lacks, and max() turns that into row 0. A stored
    // 1041 selects row 3; a stored 1038 selects row 0, which is item 1037.
    combo->setCurrentIndex(std::max(0, combo->findData(last)));
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        // rowCount() is the first row below everything the dialog has laid out itself, so nothing
        // of Qt's is covered.
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(combo, row, 1);
    }
    // Set before the dialog runs, so a cancelled dialog leaves -1 together with the empty list.
    item = -1;
    if (dialog.exec() != QDialog::Accepted)
        return {};
    item = combo->currentIndex() < 0 ? -1 : combo->currentData().toInt();
    return dialog.selectedFiles();
}

// Asks for files and a placement, remembers the placement, then appends the files one after
// another to the open model. Both variants share this path and differ only in the dialog's title,
// filter and suffix case.
void Document::loadFilesCommand(bool geologyOnly)
{
    int item = -1;
    const FormatTable& formats = FormatTable::Instance();
    // Null when the format table has no geology format; the suffix and the geology filter below
    // then stay empty.
    const FileFormat* geology = formats.firstOf(OpenAs::Geology);
    auto filter = [](const std::wstring& text) {
        return QString::fromStdWString(DialogFilterToNameFilter(text));
    };
    // Both dialogs suggest the geology model's extension.
    const QString suffix = geology && !geology->extensions.empty()
                               ? QString::fromStdWString(geology->extensions[0])
                               : QString();
    const QStringList files =
        geologyOnly ? askFilesWithPlacement(QStringLiteral("加载地质模型文件"),
                                            filter(geology ? geology->filter : L""), suffix, item)
                    : askFilesWithPlacement(QStringLiteral("加载模型文件"),
                                            filter(formats.loadFilter()), suffix.toLower(), item);
    if (files.isEmpty())
        return;
    ShellContext* frame = m_app->shell();
    // From here on there is no early return, so the closing call at the end is always reached.
    frame->progress().showProgressDialog(QStringLiteral("正在加载模型...请稍候。"), false);
    // With no placement item chosen nothing is loaded and the remembered item stays as it was.
    if (item != -1) {
        // Written before loading, so the choice is remembered even if every file is refused. It is
        // the item number, not the mode: choosing two points stores 1041 and loads with mode 4.
        WriteIniValue(m_app->configFile().toStdWString(), L"LOCATION", L"index",
                      std::to_wstring(item));
        const int mode = PlacementModeForItem(item);
        // Switched off once around the whole batch; the loop is left by break, not return, so the
        // messages come back on after a stopped load too.
        m_app->setViewMessagesEnabled(false);
        // A load the user stopped stops the files after it too.
        for (const QString& file : files)
            if (!append(file, mode) && m_host->cancelled())
                break;
        m_app->setViewMessagesEnabled(true);
    }
    // Only a document without a title takes the project's name; a title it already has is kept
    // when more files are added.
    if (m_title.isEmpty() && !m_app->projectName().isEmpty()) {
        m_title = m_app->projectName();
        frame->mainWindow()->setWindowTitle(m_title + QStringLiteral(" - 岫衡BIM汇景浏览器"));
    }
    frame->progress().closeProgressDialog();
}

void Document::unloadCommand()
{
    // The model chosen in the classification tree goes with its entities.
    m_app->shell()->trees().unloadChosenModel();
}

// Checks for exactly one entity on the terrain layer before asking for an image, because the image
// is applied to that single entity.
void Document::terrainImageCommand()
{
    ShellContext* frame = m_app->shell();
    std::vector<DbObjectId> terrain;
    const DbObjectId layer = FindLayerByName(CString(GeoLayers::kTerrain));
    // A missing layer leaves the list empty and so ends in the same message as a layer without
    // entities.
    if (!layer.isNull())
        CollectEntityIdsOnLayer(terrain, layer);
    if (terrain.size() != 1) {
        QMessageBox::critical(frame->mainWindow(), QStringLiteral("数据错误"),
                              terrain.empty()
                                  ? QStringLiteral("未发现地表地形面，请先导入地表地形面。")
                                  : QStringLiteral("发现多个地表地形面，请删除多余的地表地形面。"));
        return;
    }
    QFileDialog dialog(frame->mainWindow(), QStringLiteral("选择地表影像文件"));
    dialog.setObjectName(QStringLiteral("TerrainImageDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("地表影像文件(*.JPG *.jpg)"));
    dialog.setDefaultSuffix(QStringLiteral("JPG"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    ApplyImageTexture(5, terrain.front(), CString(dialog.selectedFiles().first().toStdWString()));
    // The redraw comes after the texture is applied, so that the view shows it.
    m_app->command(QStringLiteral("redrawall"));
}

// Lists a folder's documents by turning the folder into tree XML and handing that to the
// classification tree; no entities are loaded here.
void Document::deliveryFolderCommand()
{
    ShellContext* frame = m_app->shell();
    QFileDialog dialog(frame->mainWindow(), QStringLiteral("加载数字化交付成果"));
    dialog.setObjectName(QStringLiteral("DeliveryFolderDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    BimLoadFile loader;
    const std::wstring xml = loader.LoadFolder(dialog.selectedFiles().first().toStdWString(), 1);
    // An empty result leaves the tree as it is.
    if (xml.empty())
        return;
    // Tree events are off while the tree is filled, so filling it is not handled like the user's
    // own actions in it.
    m_app->setTreeEventsEnabled(false);
    frame->trees().loadTreeXml(xml);
    m_app->setTreeEventsEnabled(true);
}

// Loads each workbook through load() without replacing the open model, then passes the XML it
// returns to the monitoring tree. The chosen item is neither used nor remembered.
void Document::importMonitorPointsCommand()
{
    // The placement group is offered as in the load dialog; monitoring
    // points keep their own coordinates whatever is chosen.
    int item = -1;
    const QStringList files = askFilesWithPlacement(QStringLiteral("加载监测模型文件"),
                                                    QStringLiteral("监测点模型文件(*.xls *.xlsx)"),
                                                    QStringLiteral("XLSX"), item);
    if (files.isEmpty())
        return;
    ShellContext* frame = m_app->shell();
    m_app->setViewMessagesEnabled(false);
    m_app->setTreeEventsEnabled(false);
    for (const QString& file : files) {
        LoadResult r;
        // The busy test comes first, so load() is not entered while the document is busy. A file
        // that fails or brings no XML is skipped, and the files after it still get their turn.
        if (m_busy || !load(file, false, 0, r) || r.xml.empty())
            continue;
        frame->progress().onProgressStatus(1, 0, QStringLiteral("正在生成分类..."));
        frame->trees().loadMonitoringTreeXml(r.xml);
        frame->progress().onProgressStatus(-1, 0);
        // Shown once per imported file, and modal: with three good workbooks the second is read
        // only after the first message is closed.
        QMessageBox::information(frame->mainWindow(), QStringLiteral("提示"),
                                 QStringLiteral("导入监测点完成。"));
    }
    m_app->setTreeEventsEnabled(true);
    m_app->setViewMessagesEnabled(true);
    // Asked for after view messages are back on, and once for all files.
    m_app->command(QStringLiteral("redrawall"));
}

// Needs the monitoring database file to exist already, since observations are stored into it;
// without it the user is told to import the points first and no file is asked for.
void Document::importMonitorDataCommand()
{
    ShellContext* frame = m_app->shell();
    const QString db = m_app->monitorDb();
    if (db.isEmpty() || !QFileInfo::exists(db)) {
        QMessageBox::critical(frame->mainWindow(), QStringLiteral("错误"),
                              QStringLiteral("请先导入监测点模型数据。"));
        return;
    }
    QFileDialog dialog(frame->mainWindow(), QStringLiteral("加载监测数据文件"));
    dialog.setObjectName(QStringLiteral("MonitorDataDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(QStringLiteral("监测数据文件(*.xls *.xlsx)"));
    dialog.setDefaultSuffix(QStringLiteral("XLSX"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_app->setViewMessagesEnabled(false);
    m_app->setTreeEventsEnabled(false);
    // One adapter over the document's load host serves both reading and storing for all the chosen
    // files.
    SiteDataHostUi ui(host());
    // Each workbook is read and stored on its own, so one without rows, or one that cannot be
    // stored, does not keep the next from being imported.
    for (const QString& file : dialog.selectedFiles()) {
        std::vector<MonitorObservationRecord> rows =
            ReadMonitorDataFromExcel(file.toStdWString(), &ui);
        // Observations stored are the project's: a change to save.
        if (!rows.empty() && StoreMonitorData(rows, db.toStdWString(), &ui))
            m_modified = true;
    }
    m_app->setTreeEventsEnabled(true);
    m_app->setViewMessagesEnabled(true);
}
