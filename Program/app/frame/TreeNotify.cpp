// The tree-node fan-out: a node that became current in a tree or pane is
// passed on to the view and the panes, in a fixed order, on the window's
// thread (the node stays valid throughout).
#include "MainFrame.h"

#include "AssociationPane.h"
#include "ClassTreePane.h"
#include "DeliveryPane.h"
#include "PropertiesPane.h"

#include <QDockWidget>
#include <QStackedWidget>

void MainFrame::notifyTreeNode(TreeNodeNotice notice)
{
    // The sender has shown the node's attributes in the properties pane:
    // the others take it as a chosen node, the properties pane not at all.
    const bool attributesShown = notice.kind == TreeNodeNotice::kAttributesShown;
    if (attributesShown)
        notice.kind = TreeNodeNotice::kNodeChosen;
    const bool chosen = notice.kind == TreeNodeNotice::kNodeChosen;
    // The view highlights the node's entities.
    if (chosen && notice.sender != this)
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

void MainFrame::followInDeliveryPane()
{
    if (!m_deliveryDock->isVisible())
        return;
    if (m_classStack->currentWidget() == m_geoPane) {
        const ViewTreeItem* item = m_geoPane->itemData(m_geoPane->currentItem());
        m_deliveryPane->showGeologyItem(item ? item->geo : nullptr);
        return;
    }
    const ViewTreeItem* item = m_classPane->itemData(m_classPane->currentItem());
    m_deliveryPane->showItem(item ? item->common : nullptr, m_classPane->selectedEntities());
}
