// The classification pane's trees and the selection they follow: the
// integrated tree of the models, the geology tree and the monitoring tree
// with the pane's kind; the tree commands (a new category, deleting a
// directory with its entities, moving items among their siblings, renaming
// and hiding); the entities highlighted in the view; and the tree-node
// fan-out, which passes a node that became current in a tree or pane on to
// the view and the panes, in a fixed order, on the window's thread (the
// node stays valid throughout).
#include "TreeController.h"

#include "AssociationPane.h"
#include "ClassTreeCommands.h"
#include "ClassTreePane.h"
#include "CommandTable.h"
#include "DeliveryPane.h"
#include "EntityHelpers.h"
#include "PropertiesPane.h"
#include "ShellApp.h"
#include "TreeModelPort.h"

#include "orvista/Utilities.h"
#include "VySelectionSets.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTreeWidget>

#include <algorithm>

namespace {
// The tree rules' own names of the pane's kinds.
ClassTreeKind ruleKind(TreeController::Kind kind)
{
    switch (kind) {
    case TreeController::Kind::Geology:
        return kTreeGeology;
    case TreeController::Kind::Monitoring:
        return kTreeMonitoring;
    case TreeController::Kind::Integrated:
        break;
    }
    return kTreeIntegrated;
}

QString qs(const wchar_t* text) { return QString::fromWCharArray(text); }

} // namespace

TreeController::TreeController(ShellContext& shell, const Panes& panes, QObject* parent)
    : QObject(parent),
      m_shell(shell),
      m_classPane(panes.classPane),
      m_geoPane(panes.geologyPane),
      m_monitorTree(panes.monitoringTree),
      m_stack(panes.stack),
      m_propPane(panes.properties),
      m_deliveryPane(panes.delivery),
      m_deliveryDock(panes.deliveryDock)
{
}

void TreeController::loadTreeXml(const std::wstring& xml)
{
    const bool events = m_shell.app()->treeEventsEnabled();
    m_shell.app()->setTreeEventsEnabled(false);
    m_classPane->loadTreeXml(CString(xml));
    // The geology tree follows the integrated tree while it is shown.
    if (m_treeKind == Kind::Geology)
        showGeologyTree();
    m_shell.app()->setTreeEventsEnabled(events);
}

namespace {
void addMonitoringItems(QTreeWidgetItem* parent, const std::vector<orvista::TreeItem>& items)
{
    for (const orvista::TreeItem& t : items) {
        auto* item = new QTreeWidgetItem(parent);
        item->setText(0, QString::fromStdWString(t.name));
        item->setData(0, Qt::UserRole, QString::fromStdWString(t.id));
        addMonitoringItems(item, t.children);
    }
}
} // namespace

void TreeController::loadMonitoringTreeXml(const std::wstring& xml)
{
    // No text empties the tree.
    if (xml.empty()) {
        m_monitorTree->clear();
        return;
    }
    std::vector<orvista::TreeItem> items;
    if (!orvista::ParseItemTree(xml, items))
        return;
    m_monitorTree->clear();
    addMonitoringItems(m_monitorTree->invisibleRootItem(), items);
    m_monitorTree->expandToDepth(0);
}

void TreeController::clearTree()
{
    m_highlighted.clear();
    m_classPane->clearTree();
    m_geoPane->buildGeologyTree(CString(), CString());
    m_propPane->clearAll();
}

void TreeController::showEntities(const std::vector<DbObjectId>& ids, bool shown)
{
    // Entities on a switched-off layer keep their state.
    SetEntitiesVisibility(ids, shown);
    m_shell.app()->command(QStringLiteral("redrawall"));
}

void TreeController::highlightEntities(const std::vector<DbObjectId>& ids, bool listDocuments)
{
    // The entities chosen before lose their highlight.
    DbObjectIdArray before, now;
    for (const DbObjectId& id : m_highlighted)
        before.append(id);
    for (const DbObjectId& id : ids)
        now.append(id);
    if (!before.isEmpty())
        vyedSSFree(before);
    if (!now.isEmpty())
        vyedSSel(now);
    m_highlighted = ids;
    m_shell.app()->command(QStringLiteral("redrawall"));
    if (m_assoc && listDocuments)
        m_assoc->refreshDocumentList();
}

void TreeController::setTreeKind(Kind kind)
{
    if (kind == m_treeKind)
        return;
    m_treeKind = kind;
    m_shell.commandStatesChanged();
    if (kind == Kind::Geology) {
        showGeologyTree();
        return;
    }
    // The integrated and the monitoring tree show every layer again.
    if (kind == Kind::Monitoring && m_assoc && m_assoc->isVisible())
        m_assoc->showTab(AssociationPane::kCharts);
    m_stack->setCurrentWidget(kind == Kind::Monitoring ? static_cast<QWidget*>(m_monitorTree)
                                                       : static_cast<QWidget*>(m_classPane));
    SetLayersOffExceptGeology(false);
    m_shell.app()->command(QStringLiteral("redrawall"));
}

void TreeController::showGeologyTree()
{
    // Only the engineering-geology model stays in the view; the geology
    // tree repeats the integrated tree's top item, with the model's own
    // geology tree (when it brought one) below.
    m_stack->setCurrentWidget(m_geoPane);
    SetLayersOffExceptGeology(true);
    const CString geoText = m_model ? m_model->geologyTreeText() : CString();
    m_geoPane->buildGeologyTree(m_classPane->data().GetCommonTreeXml(), geoText);
    if (m_geologyTreeBuilt)
        m_geologyTreeBuilt(*m_geoPane);
    // The pieces of the cuts in the tree stay in the view beside the model
    // they were cut from: each result item names its own layer.
    for (const auto& record : m_geoPane->data().geoRecords()) {
        const DbObjectId layer = FindLayerByName(record->m_strLayer);
        if (!layer.isNull() && record->m_strLayer.Find(L"GeoCut,") == 0)
            SetLayerOff(layer, false);
    }
    m_shell.app()->command(QStringLiteral("redrawall"));
}

std::vector<DbObjectId> TreeController::geoItemEntityIds(const CString& itemId) const
{
    // The entities of the layers the item lists after its first element.
    std::vector<DbObjectId> ids;
    ViewTreeItem* item = m_geoPane->data().FindItemById(itemId);
    if (!item || !item->geo)
        return ids;
    // A cut's result item names its one layer, whose name holds the comma
    // ("GeoCut,<GUID>").
    const DbObjectId named = FindLayerByName(item->geo->m_strLayer);
    if (!named.isNull()) {
        CollectEntityIdsOnLayer(ids, named);
        return ids;
    }
    std::vector<std::wstring> layers;
    orvista::SplitString(layers, std::wstring(item->geo->m_strLayer.GetString()), L",");
    for (size_t i = 1; i < layers.size(); ++i) {
        std::vector<DbObjectId> on;
        CollectEntityIdsOnLayer(on, FindLayerByName(CString(layers[i])));
        ids.insert(ids.end(), on.begin(), on.end());
    }
    return ids;
}

void TreeController::setSelection(const std::vector<DbObjectId>& ids)
{
    highlightEntities(ids, false);
    // The command reactor brings the tree, the properties and the document
    // list in step.
    m_shell.app()->command(QStringLiteral("SelectedCmds"));
}

void TreeController::selectionChanged()
{
    // The framework's selection, in the order the entities were chosen:
    // those still selected keep their place, new ones follow.
    DbObjectIdArray set;
    vyedSSGet(set);
    std::vector<DbObjectId> now;
    for (const DbObjectId& id : m_highlighted)
        for (int i = 0; i < set.length(); ++i)
            if (set[i] == id) {
                now.push_back(id);
                break;
            }
    for (int i = 0; i < set.length(); ++i)
        if (std::find(now.begin(), now.end(), set[i]) == now.end())
            now.push_back(set[i]);
    m_highlighted = now;
    m_classPane->selectEntities(now);
    followInDeliveryPane();
    // An emptied selection leaves the pane showing what it showed.
    if (!now.empty())
        m_propPane->showEntities(now);
    if (m_assoc)
        m_assoc->refreshDocumentList();
}

namespace {
void collect(const QTreeWidgetItem* c, std::vector<orvista::TreeItem>& out)
{
    orvista::TreeItem item;
    item.name = c->text(0).toStdWString();
    item.id = c->data(0, Qt::UserRole).toString().toStdWString();
    item.type = c->data(0, Qt::UserRole + 1).toString().toStdWString();
    item.layer = c->data(0, Qt::UserRole + 2).toString().toStdWString();
    item.parentId = c->data(0, Qt::UserRole + 3).toString().toStdWString();
    item.hidden = c->checkState(0) == Qt::Unchecked;
    for (int i = 0; i < c->childCount(); ++i)
        collect(c->child(i), item.children);
    out.push_back(std::move(item));
}
} // namespace

std::vector<orvista::TreeItem> TreeController::treeItems() const
{
    // The top items are the models (the first model's top item holds the
    // models loaded after it).
    std::vector<orvista::TreeItem> items;
    for (int i = 0; i < m_classPane->topLevelItemCount(); ++i)
        collect(m_classPane->topLevelItem(i), items);
    return items;
}

std::vector<DbObjectId> TreeController::selectedEntityIds() const
{
    std::vector<DbObjectId> ids;
    if (!m_model)
        return ids;
    for (QTreeWidgetItem* item : m_classPane->selectedItems()) {
        const std::wstring guid = item->data(0, Qt::UserRole).toString().toStdWString();
        const DbObjectId id = m_model->findEntity(guid);
        if (!id.isNull())
            ids.push_back(id);
    }
    return ids;
}

void TreeController::refreshProperties()
{
    m_propPane->showEntities(m_classPane->selectedEntities());
}

void TreeController::treeCommand(int command)
{
    const QString caption = qs(kClassTreeWarningCaption);
    // The chosen item of the integrated tree.
    QTreeWidgetItem* chosen = m_classPane->currentItem();
    if (chosen && !chosen->isSelected())
        chosen =
            m_classPane->selectedItems().isEmpty() ? nullptr : m_classPane->selectedItems().front();
    const CString warning =
        ClassTreeCommandWarning(command, ruleKind(m_treeKind), chosen != nullptr);
    if (!warning.IsEmpty()) {
        QMessageBox::warning(m_shell.mainWindow(), caption, qs(warning.GetString()));
        return;
    }
    switch (command) {
    case kCmdNewItem:
        m_classPane->addCategory();
        break;
    case kCmdDeleteDirectory: {
        if (QMessageBox::question(m_shell.mainWindow(), caption, qs(kClassTreeConfirmDelete),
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
        (ClassTreeMovesGeologyTree(ruleKind(m_treeKind)) ? m_geoPane : m_classPane)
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

void TreeController::eraseBranch(QTreeWidgetItem* item)
{
    eraseTaken(m_classPane->deleteBranch(item));
}

void TreeController::unloadChosenModel()
{
    QTreeWidgetItem* chosen = m_classPane->currentItem();
    const QString name = m_classPane->modelLabel(chosen);
    if (name.isEmpty())
        return;
    if (QMessageBox::question(m_shell.mainWindow(), QStringLiteral("卸载模型"),
                              QStringLiteral("确定要卸载模型“%1”吗？").arg(name),
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return;
    eraseTaken(m_classPane->unloadModel(chosen));
}

void TreeController::eraseTaken(const std::vector<DbObjectId>& ids)
{
    // The erased entities leave the highlight before they go.
    std::vector<DbObjectId> kept;
    for (const DbObjectId& h : m_highlighted)
        if (std::find(ids.begin(), ids.end(), h) == ids.end())
            kept.push_back(h);
    if (kept != m_highlighted)
        highlightEntities(kept);
    if (m_model)
        m_model->eraseEntities(ids);
    refreshProperties();
    if (!ids.empty())
        m_shell.app()->command(QStringLiteral("redrawall"));
}
void TreeController::notifyTreeNode(TreeNodeNotice notice)
{
    // The sender has shown the node's attributes in the properties pane:
    // the others take it as a chosen node, the properties pane not at all.
    const bool attributesShown = notice.kind == TreeNodeNotice::kAttributesShown;
    if (attributesShown)
        notice.kind = TreeNodeNotice::kNodeChosen;
    const bool chosen = notice.kind == TreeNodeNotice::kNodeChosen;
    // The view highlights the node's entities.
    if (chosen && notice.sender != m_shell.mainWindow())
        highlightEntities(notice.entities);
    // The classification pane selects their items.
    if (chosen && notice.sender != m_classPane)
        m_classPane->selectEntities(notice.entities);
    if (!attributesShown)
        m_propPane->onTreeSelectionChanged(notice.node, notice.entities, notice.kind,
                                           notice.sender);
    m_assoc->onTreeNodeNotify(notice.kind, notice.points, notice.sender);
    if (chosen)
        followInDeliveryPane();
}

void TreeController::followInDeliveryPane()
{
    if (!m_deliveryDock->isVisible())
        return;
    if (m_stack->currentWidget() == m_geoPane) {
        const ViewTreeItem* item = m_geoPane->itemData(m_geoPane->currentItem());
        m_deliveryPane->showGeologyItem(item ? item->geo : nullptr);
        return;
    }
    const ViewTreeItem* item = m_classPane->itemData(m_classPane->currentItem());
    m_deliveryPane->showItem(item ? item->common : nullptr, m_classPane->selectedEntities());
}
