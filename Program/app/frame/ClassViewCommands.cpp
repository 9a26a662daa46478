// The classification pane's tree commands (see TreeController.h) on the
// pane's toolbar and in the menu "分类树" of its trees.
#include "MainFrame.h"

#include "ClassTreePane.h"
#include "CommandItems.h"
#include "CommandTable.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QToolBar>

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
            commandStatesChanged();
            menu->popup(tree->viewport()->mapToGlobal(at));
        });
    }
    // "隐藏" follows the current item; "卸载" the current item, the tree's
    // first item and the pane.
    connect(m_classPane, &QTreeWidget::currentItemChanged, this, &MainFrame::commandStatesChanged);
    connect(m_classPane, &QTreeWidget::itemChanged, this, &MainFrame::commandStatesChanged);
    QAbstractItemModel* model = m_classPane->model();
    connect(model, &QAbstractItemModel::modelReset, this, &MainFrame::commandStatesChanged);
    connect(model, &QAbstractItemModel::layoutChanged, this, &MainFrame::commandStatesChanged);
    connect(model, &QAbstractItemModel::rowsInserted, this, &MainFrame::commandStatesChanged);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &MainFrame::commandStatesChanged);
    connect(model, &QAbstractItemModel::rowsMoved, this, &MainFrame::commandStatesChanged);
    connect(m_classDock, &QDockWidget::visibilityChanged, this, &MainFrame::commandStatesChanged);
}
