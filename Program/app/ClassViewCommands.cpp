// The classification pane's tree commands: a new category, deleting a
// directory with its entities, moving items among their siblings, renaming
// and hiding, reached from the pane's toolbar and from the menu "分类树" of
// its trees.
#include "MainFrame.h"

#include "ClassTreeCommands.h"
#include "ClassTreePane.h"
#include "Document.h"
#include "OrvistaApp.h"
#include "PropertiesPane.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>

#include <algorithm>

namespace {

QString qs(const wchar_t* text) { return QString::fromWCharArray(text); }

// The 16-pixel pictures of the toolbar's tree commands.
QIcon treeIcon(int id)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 70, 140), 2));
    QPainterPath arrow;
    switch (id) {
    case kCmdNewItem:
        p.drawLine(8, 3, 8, 13);
        p.drawLine(3, 8, 13, 8);
        break;
    case kCmdDeleteDirectory:
        p.setPen(QPen(QColor(170, 40, 40), 2));
        p.drawLine(4, 4, 12, 12);
        p.drawLine(12, 4, 4, 12);
        break;
    default: {
        // Up or down, with a bar for the first or last place.
        const bool up = id == kCmdMoveTop || id == kCmdMoveUp;
        const bool bar = id == kCmdMoveTop || id == kCmdMoveBottom;
        // Pixel rows grow downwards, and the two directions mirror each other about row 8. Up has
        // its tip at 4, base at 10, shaft end at 14 and bar at 2; down has 12, 6, 2 and 14.
        const int tip = up ? 4 : 12, base = up ? 10 : 6;
        arrow.moveTo(8, tip);
        arrow.lineTo(3, base);
        arrow.lineTo(13, base);
        arrow.closeSubpath();
        p.fillPath(arrow, QColor(40, 70, 140));
        p.drawLine(8, base, 8, up ? 14 : 2);
        if (bar)
            p.drawLine(3, up ? 2 : 14, 13, up ? 2 : 14);
        break;
    }
    }
    return QIcon(picture);
}

} // namespace

void MainFrame::buildTreeCommands(QToolBar* bar)
{
    const struct {
        int id;
        const char* text;
        const char* tip;
    } commands[] = {
        {kCmdNewItem, "新建", "新建分类目录"},      {kCmdDeleteDirectory, "删除", "删除目录"},
        {kCmdMoveTop, "置顶", "移到同级的最前"},    {kCmdMoveUp, "上移", "上移一位"},
        {kCmdMoveDown, "下移", "下移一位"},         {kCmdMoveBottom, "置底", "移到同级的最后"},
        {kCmdRename, "重命名", "重命名选定的目录"}, {kCmdHide, "隐藏", "隐藏或显示选定的目录"},
    };
    // The loops below fetch these actions from m_actions by ID and use them directly, so every
    // command they list must be made here first.
    for (const auto& c : commands)
        makeAction(c.id, QString::fromUtf8(c.text), QString::fromUtf8(c.tip));
    // Toolbar: new and delete, then the four moves.
    for (int id : std::initializer_list<int>{kCmdNewItem, kCmdDeleteDirectory, 0, kCmdMoveTop,
                                             kCmdMoveUp, kCmdMoveDown, kCmdMoveBottom}) {
        // Zero marks a separator in both lists, so no command in them may have the ID 0.
        if (!id) {
            bar->addSeparator();
            continue;
        }
        // Toolbar and menu share one QAction per command, so a change of its text or enabled state
        // shows in both places.
        QAction* a = m_actions.value(id);
        a->setIcon(treeIcon(id));
        bar->addAction(a);
    }
    // The menu "分类树" on both trees.
    auto* menu = new QMenu(QStringLiteral("分类树"), this);
    menu->setObjectName(QStringLiteral("分类树"));
    for (int id :
         std::initializer_list<int>{kCmdNewItem, kCmdRename, kCmdHide, kCmdDeleteDirectory, 0,
                                    kCmdMoveTop, kCmdMoveUp, kCmdMoveDown, kCmdMoveBottom}) {
        if (id)
            menu->addAction(m_actions.value(id));
        else
            menu->addSeparator();
    }
    for (QTreeWidget* tree :
         {static_cast<QTreeWidget*>(m_classPane), static_cast<QTreeWidget*>(m_geoPane)}) {
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        // The requested position is relative to the tree's viewport, not to its frame, hence the
        // mapping through viewport().
        connect(tree, &QWidget::customContextMenuRequested, this, [this, tree, menu](QPoint at) {
            // The label is refreshed at this point as well, because ClassTreePane::rebuild()
            // blocks the pane's signals and the connections below then hear nothing.
            updateHideCommand();
            menu->popup(tree->viewport()->mapToGlobal(at));
        });
    }
    connect(m_classPane, &QTreeWidget::currentItemChanged, this, &MainFrame::updateHideCommand);
    connect(m_classPane, &QTreeWidget::itemChanged, this, &MainFrame::updateHideCommand);
    updateHideCommand();
    // "卸载" follows the current item, the tree's first item and the pane.
    connect(m_classPane, &QTreeWidget::currentItemChanged, this, &MainFrame::updateUnloadCommand);
    // The model is an object of its own, so its signals still arrive while rebuild() blocks those
    // of the pane. They are what updates the command after a reload, when currentItemChanged is
    // silent.
    QAbstractItemModel* model = m_classPane->model();
    connect(model, &QAbstractItemModel::modelReset, this, &MainFrame::updateUnloadCommand);
    connect(model, &QAbstractItemModel::layoutChanged, this, &MainFrame::updateUnloadCommand);
    connect(model, &QAbstractItemModel::rowsInserted, this, &MainFrame::updateUnloadCommand);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &MainFrame::updateUnloadCommand);
    connect(model, &QAbstractItemModel::rowsMoved, this, &MainFrame::updateUnloadCommand);
    connect(m_classDock, &QDockWidget::visibilityChanged, this, &MainFrame::updateUnloadCommand);
    updateUnloadCommand();
}

void MainFrame::updateUnloadCommand()
{
    // Offered while the classification pane is shown and its current item
    // is a model right below the tree's first item.
    QTreeWidgetItem* item = m_classPane->currentItem();
    // With a first item T, a model M below it and a category C below M, only M passes: T has no
    // parent, and the parent of C is M. isHidden() looks at the dock's own state, so a main window
    // not yet on screen does not disable the command.
    const bool on = !m_classDock->isHidden() && item && item->parent() &&
                    item->parent() == m_classPane->topLevelItem(0);
    // Action 32772 must already be in m_actions when buildTreeCommands makes its first call here.
    m_actions.value(32772)->setEnabled(on);
}

void MainFrame::updateHideCommand()
{
    // "隐藏" for a checked item, "显示" for an unchecked one.
    QTreeWidgetItem* item = m_classPane->currentItem();
    // With no current item the label falls back to "隐藏". A partly checked item counts as shown.
    const bool shown = !item || item->checkState(0) != Qt::Unchecked;
    m_actions.value(kCmdHide)->setText(shown ? QStringLiteral("隐藏") : QStringLiteral("显示"));
}

void MainFrame::treeCommand(int id)
{
    const QString caption = qs(kClassTreeWarningCaption);
    // The chosen item of the integrated tree.
    QTreeWidgetItem* chosen = m_classPane->currentItem();
    // The current item can be unselected, for example after a Ctrl+click that deselects it. The
    // first selected item then takes its place, or none if nothing is selected.
    if (chosen && !chosen->isSelected())
        chosen =
            m_classPane->selectedItems().isEmpty() ? nullptr : m_classPane->selectedItems().front();
    // Runs before the switch so that a refused command changes nothing; an empty text means the
    // command may go on.
    const CString warning = ClassTreeCommandWarning(id, m_treeKind, chosen != nullptr);
    if (!warning.IsEmpty()) {
        QMessageBox::warning(this, caption, qs(warning.GetString()));
        return;
    }
    switch (id) {
    case kCmdNewItem:
        m_classPane->addCategory();
        break;
    case kCmdDeleteDirectory: {
        // No is the default button, so pressing Enter straight away keeps the directory.
        if (QMessageBox::question(this, caption, qs(kClassTreeConfirmDelete),
                                  QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No) != QMessageBox::Yes)
            return;
        eraseBranch(chosen);
        break;
    }
    // The moves are the only commands here that may act on m_geoPane, depending on m_treeKind.
    // They work from the pane's own current item and do not use chosen.
    case kCmdMoveTop:
    case kCmdMoveUp:
    case kCmdMoveDown:
    case kCmdMoveBottom:
        (ClassTreeMovesGeologyTree(m_treeKind) ? m_geoPane : m_classPane)
            ->moveCurrent(ClassTreeMoveKey(id));
        break;
    case kCmdRename:
        m_classPane->renameCurrent();
        break;
    case kCmdHide:
        // Setting the check state takes the same path as a click on the box: itemChanged reaches
        // ClassTreePane::onItemChanged, which updates the branch and emits visibilityChanged for
        // its entities. The label follows through updateHideCommand.
        if (chosen)
            chosen->setCheckState(0, chosen->checkState(0) == Qt::Unchecked ? Qt::Checked
                                                                            : Qt::Unchecked);
        break;
    default:
        break;
    }
}

// The pane removes the branch from its tree first and returns the IDs of the entities to erase,
// which eraseTaken then removes from the document. unloadFirstModel works in the same two steps.
void MainFrame::eraseBranch(QTreeWidgetItem* item) { eraseTaken(m_classPane->deleteBranch(item)); }

void MainFrame::unloadFirstModel() { eraseTaken(m_classPane->unloadFirstModel()); }

void MainFrame::eraseTaken(const std::vector<DbObjectId>& ids)
{
    // The erased entities leave the highlight before they go.
    std::vector<DbObjectId> kept;
    for (const DbObjectId& h : m_highlighted)
        if (std::find(ids.begin(), ids.end(), h) == ids.end())
            kept.push_back(h);
    // kept preserves the order of m_highlighted, so the two differ only if something was dropped.
    // With 1, 2, 3 highlighted and 2 erased, the highlight is set again to 1, 3; if only 7 is
    // erased, it is left alone.
    if (kept != m_highlighted)
        highlightEntities(kept);
    m_app->document()->eraseEntities(ids);
    refreshProperties();
    // A branch without entities changes nothing in the drawing, so the redraw is skipped, while
    // the properties are refreshed in either case.
    if (!ids.empty())
        m_app->command(QStringLiteral("redrawall"));
}
