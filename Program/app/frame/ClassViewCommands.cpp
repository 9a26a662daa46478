// The classification pane's tree commands: a new category, deleting a
// directory with its entities, moving items among their siblings, renaming
// and hiding, reached from the pane's toolbar and from the menu "分类树" of
// its trees.
#include "MainFrame.h"

#include "ClassTreeCommands.h"
#include "ClassTreePane.h"
#include "CommandItems.h"
#include "CommandTable.h"
#include "Document.h"
#include "OrvistaApp.h"
#include "PropertiesPane.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QMessageBox>
#include <QToolBar>

#include <algorithm>

namespace {

QString qs(const wchar_t* text) { return QString::fromWCharArray(text); }

} // namespace

void MainFrame::buildTreeCommands(QToolBar* bar)
{
    const CommandLayout& layout = commandLayout();
    const auto actionOf = [this](int id) { return m_actions.value(id); };
    addCommandItems(bar, layout.treeToolBar, actionOf);
    // The menu "分类树" on both trees.
    auto* menu = new QMenu(QStringLiteral("分类树"), this);
    menu->setObjectName(QStringLiteral("分类树"));
    addCommandItems(menu, layout.treeMenu, actionOf);
    for (QTreeWidget* tree :
         {static_cast<QTreeWidget*>(m_classPane), static_cast<QTreeWidget*>(m_geoPane)}) {
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tree, &QWidget::customContextMenuRequested, this, [this, tree, menu](QPoint at) {
            updateCommandStates();
            menu->popup(tree->viewport()->mapToGlobal(at));
        });
    }
    // "隐藏" follows the current item; "卸载" the current item, the tree's
    // first item and the pane.
    connect(m_classPane, &QTreeWidget::currentItemChanged, this, &MainFrame::updateCommandStates);
    connect(m_classPane, &QTreeWidget::itemChanged, this, &MainFrame::updateCommandStates);
    QAbstractItemModel* model = m_classPane->model();
    connect(model, &QAbstractItemModel::modelReset, this, &MainFrame::updateCommandStates);
    connect(model, &QAbstractItemModel::layoutChanged, this, &MainFrame::updateCommandStates);
    connect(model, &QAbstractItemModel::rowsInserted, this, &MainFrame::updateCommandStates);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &MainFrame::updateCommandStates);
    connect(model, &QAbstractItemModel::rowsMoved, this, &MainFrame::updateCommandStates);
    connect(m_classDock, &QDockWidget::visibilityChanged, this, &MainFrame::updateCommandStates);
}

void MainFrame::treeCommand(int command)
{
    const QString caption = qs(kClassTreeWarningCaption);
    // The chosen item of the integrated tree.
    QTreeWidgetItem* chosen = m_classPane->currentItem();
    if (chosen && !chosen->isSelected())
        chosen =
            m_classPane->selectedItems().isEmpty() ? nullptr : m_classPane->selectedItems().front();
    const CString warning = ClassTreeCommandWarning(command, m_treeKind, chosen != nullptr);
    if (!warning.IsEmpty()) {
        QMessageBox::warning(this, caption, qs(warning.GetString()));
        return;
    }
    switch (command) {
    case kCmdNewItem:
        m_classPane->addCategory();
        break;
    case kCmdDeleteDirectory: {
        if (QMessageBox::question(this, caption, qs(kClassTreeConfirmDelete),
                                  QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No) != QMessageBox::Yes)
            return;
        eraseBranch(chosen);
        break;
    }
    case kCmdMoveTop:
    case kCmdMoveUp:
    case kCmdMoveDown:
    case kCmdMoveBottom:
        (ClassTreeMovesGeologyTree(m_treeKind) ? m_geoPane : m_classPane)
            ->moveCurrent(ClassTreeMoveKey(command));
        break;
    case kCmdRename:
        m_classPane->renameCurrent();
        break;
    case kCmdHide:
        if (chosen)
            chosen->setCheckState(0, chosen->checkState(0) == Qt::Unchecked ? Qt::Checked
                                                                            : Qt::Unchecked);
        break;
    default:
        break;
    }
}

void MainFrame::eraseBranch(QTreeWidgetItem* item) { eraseTaken(m_classPane->deleteBranch(item)); }

void MainFrame::unloadChosenModel()
{
    QTreeWidgetItem* chosen = m_classPane->currentItem();
    const QString name = m_classPane->modelLabel(chosen);
    if (name.isEmpty())
        return;
    if (QMessageBox::question(
            this, QStringLiteral("卸载模型"), QStringLiteral("确定要卸载模型“%1”吗？").arg(name),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    eraseTaken(m_classPane->unloadModel(chosen));
}

void MainFrame::eraseTaken(const std::vector<DbObjectId>& ids)
{
    // The erased entities leave the highlight before they go.
    std::vector<DbObjectId> kept;
    for (const DbObjectId& h : m_highlighted)
        if (std::find(ids.begin(), ids.end(), h) == ids.end())
            kept.push_back(h);
    if (kept != m_highlighted)
        highlightEntities(kept);
    m_app->document()->eraseEntities(ids);
    refreshProperties();
    if (!ids.empty())
        m_app->command(QStringLiteral("redrawall"));
}
