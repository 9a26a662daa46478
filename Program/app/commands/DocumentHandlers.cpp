// The document's commands: opening, saving and closing, the models added
// to the open one, and the program's own (help, about, exit).
#include "CommandHandlers.h"

#include "PaneParts.h"
#include "ClassTreePane.h"
#include "Document.h"
#include "ShellContext.h"
#include "ShellApp.h"

#include "orvista/FormatTable.h"

#include <QDesktopServices>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace handlers {

// Runs the dialog modally and hands the document one path; cancelling leaves the document as it
// is.
void openFile(ShellContext& shell, const Command&)
{
    QFileDialog dialog(shell.mainWindow(), QStringLiteral("打开"));
    // The format table's filter is a wide string in another layout, so it is converted to Qt's
    // name-filter form first. The second entry lets the user pick a file whose extension the table
    // does not list.
    dialog.setNameFilters({QString::fromStdWString(orvista::DialogFilterToNameFilter(
                               orvista::FormatTable::Instance().openFilter())),
                           QStringLiteral("所有文件(*)")});
    // One existing file at most can be chosen, so taking first() below loses nothing.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    // first() must not be called on an empty list, hence the second test.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        shell.app()->document()->open(dialog.selectedFiles().first());
}

void closeModel(ShellContext& shell, const Command&) { shell.app()->document()->closeModel(); }

void saveProject(ShellContext& shell, const Command&)
{
    shell.app()->document()->saveInteractive();
}

// Goes through the window's close(), so a close event handler can still refuse the exit.
void exitProgram(ShellContext& shell, const Command&) { shell.mainWindow()->close(); }

void about(ShellContext& shell, const Command&)
{
    QMessageBox::about(shell.mainWindow(), QStringLiteral("关于 岫衡BIM汇景浏览器"),
                       QStringLiteral("岫衡BIM汇景浏览器，2.0 PB2 版"));
}

void help(ShellContext& shell, const Command&)
{
    // A help file that is not there is named as missing: the desktop,
    // handed its path, would fail without a word.
    const QString file = shell.app()->helpFile();
    // The existence test comes first, so the desktop is asked only for a file on disk.
    if (!QFileInfo::exists(file) || !QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        shell.progress().setStatusText(QStringLiteral("帮助文件不存在：%1").arg(file));
}

void loadModels(ShellContext& shell, const Command& c)
{
    // The flag is true for kLoadGeology; any other row bound to this handler loads with false.
    shell.app()->document()->loadFilesCommand(c.id == cmd::kLoadGeology);
}

void unloadModel(ShellContext& shell, const Command&) { shell.app()->document()->unloadCommand(); }

void terrainImage(ShellContext& shell, const Command&)
{
    shell.app()->document()->terrainImageCommand();
}

void deliveryFolder(ShellContext& shell, const Command&)
{
    shell.app()->document()->deliveryFolderCommand();
}

void importMonitorPoints(ShellContext& shell, const Command&)
{
    shell.app()->document()->importMonitorPointsCommand();
}

void importMonitorData(ShellContext& shell, const Command&)
{
    shell.app()->document()->importMonitorDataCommand();
}

void publish(ShellContext& shell, const Command& c)
{
    shell.app()->document()->publishCommand(c.id == cmd::kPublishPerLayer);
}

bool unloadOffered(const ShellContext& shell, const Command&)
{
    const ClassTreePane* pane = PaneParts::of(shell).classPane();
    QTreeWidgetItem* item = pane->currentItem();
    // Only a direct child of the first top-level item passes: that item itself has no parent, and
    // a grandchild's parent is a different item. With nothing current, the test stops before
    // parent() is read.
    return !PaneParts::of(shell).paneHidden(PaneParts::kClassification) && item && item->parent() &&
           item->parent() == pane->topLevelItem(0);
}

} // namespace handlers
