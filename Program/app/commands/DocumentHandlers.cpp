// The document's commands: opening, saving and closing, the models added
// to the open one, and the program's own (help, about, exit).
#include "CommandHandlers.h"

#include "ClassTreePane.h"
#include "Document.h"
#include "MainFrame.h"
#include "OrvistaApp.h"

#include "orvista/FormatTable.h"

#include <QDesktopServices>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace handlers {

void openFile(MainFrame& frame, const Command&)
{
    QFileDialog dialog(&frame, QStringLiteral("打开"));
    dialog.setNameFilters({QString::fromStdWString(orvista::DialogFilterToNameFilter(
                               orvista::FormatTable::Instance().openFilter())),
                           QStringLiteral("所有文件(*)")});
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        frame.app()->document()->open(dialog.selectedFiles().first());
}

void closeModel(MainFrame& frame, const Command&) { frame.app()->document()->closeModel(); }

void saveProject(MainFrame& frame, const Command&) { frame.app()->document()->saveInteractive(); }

void exitProgram(MainFrame& frame, const Command&) { frame.close(); }

void about(MainFrame& frame, const Command&)
{
    QMessageBox::about(&frame, QStringLiteral("关于 岫衡BIM汇景浏览器"),
                       QStringLiteral("岫衡BIM汇景浏览器，2.0 PB2 版"));
}

void help(MainFrame& frame, const Command&)
{
    // A help file that is not there is named as missing: the desktop,
    // handed its path, would fail without a word.
    const QString file = frame.app()->helpFile();
    if (!QFileInfo::exists(file) || !QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        frame.setStatusText(QStringLiteral("帮助文件不存在：%1").arg(file));
}

void loadModels(MainFrame& frame, const Command& c)
{
    frame.app()->document()->loadFilesCommand(c.id == cmd::kLoadGeology);
}

void unloadModel(MainFrame& frame, const Command&) { frame.app()->document()->unloadCommand(); }

void terrainImage(MainFrame& frame, const Command&)
{
    frame.app()->document()->terrainImageCommand();
}

void deliveryFolder(MainFrame& frame, const Command&)
{
    frame.app()->document()->deliveryFolderCommand();
}

void importMonitorPoints(MainFrame& frame, const Command&)
{
    frame.app()->document()->importMonitorPointsCommand();
}

void importMonitorData(MainFrame& frame, const Command&)
{
    frame.app()->document()->importMonitorDataCommand();
}

void publish(MainFrame& frame, const Command& c)
{
    frame.app()->document()->publishCommand(c.id == cmd::kPublishPerLayer);
}

bool unloadOffered(const MainFrame& frame, const Command&)
{
    const ClassTreePane* pane = frame.classPane();
    QTreeWidgetItem* item = pane->currentItem();
    return !frame.classDock()->isHidden() && item && item->parent() &&
           item->parent() == pane->topLevelItem(0);
}

} // namespace handlers
