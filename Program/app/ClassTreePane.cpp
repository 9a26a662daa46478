/*
 * Keeps a Qt tree widget in step with the item tree held in m_data. Loading changes m_data first,
 * then rebuild() recreates the widget items from it. Widget items carry a pointer to their
 * ViewTreeItem under kDataRole, and m_widgets leads back the other way. A user's checks and
 * selections pass through onItemChanged and onSelectionChanged into m_data and leave as signals.
 * m_syncing mutes both handlers while the class changes the widget itself. With m_geology set,
 * checking and choosing act on one item at a time instead of on branches.
 */
#include "ClassTreePane.h"

#include <QTreeWidgetItemIterator>
#include <QUuid>

#include <set>

namespace {
QString qs(const CString& text) { return QString::fromWCharArray(text.GetString()); }
// Lies above Qt::UserRole to Qt::UserRole + 3, which addItems fills for other code, so the pointer
// never overwrites those values.
constexpr int kDataRole = Qt::UserRole + 10;
} // namespace

ClassTreePane::ClassTreePane(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_data.newGuid = [] {
        return CString(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdWString());
    };
    connect(this, &QTreeWidget::itemChanged, this, &ClassTreePane::onItemChanged);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &ClassTreePane::onSelectionChanged);
}

void ClassTreePane::setEntityLookup(std::function<DbObjectId(const CString&)> lookup)
{
    m_data.findEntity = std::move(lookup);
}

void ClassTreePane::loadTreeXml(const CString& xml)
{
    // The test is a plain substring search: a first tree that mentions Category anywhere is loaded
    // as it is. Later loads skip the wrapper because the pane already has a top item.
    if (m_data.topItems().empty() && xml.Find(L"Category") == -1) {
        // The loaders' trees hang below one top item of the pane.
        const CString top = CString(L"<root Category='CommonTree'><Item ID='") + m_data.newGuid() +
                            L"' Name='模型' Type='Node'/></root>";
        m_data.LoadTreeXml(top);
    }
    m_data.LoadTreeXml(xml);
    rebuild();
}

void ClassTreePane::buildGeologyTree(const CString& commonTreeXml, const CString& geoTreeXml)
{
    m_data.ClearGeoTree();
    m_data.CreateGeoRootItem(commonTreeXml);
    if (!geoTreeXml.IsEmpty())
        m_data.InsertTreeXml(geoTreeXml);
    rebuild();
}

void ClassTreePane::checkOnly(QTreeWidgetItem* only)
{
    // setCheckState emits itemChanged before d->checked is updated below, so without this flag
    // onItemChanged would see a difference and could call checkOnly again from inside the loop.
    m_syncing = true;
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        const bool checked = *it == only;
        (*it)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
        if (ViewTreeItem* d = itemData(*it))
            d->checked = checked;
    }
    m_syncing = false;
}

void ClassTreePane::clearTree()
{
    m_data.ClearCommonTree();
    rebuild();
}

ViewTreeItem* ClassTreePane::itemData(const QTreeWidgetItem* item) const
{
    // Gives null for a null item and for one without kDataRole. The pointer is borrowed from
    // m_data, so the widget has to be rebuilt whenever m_data replaces its items.
    return item ? static_cast<ViewTreeItem*>(item->data(0, kDataRole).value<void*>()) : nullptr;
}

QTreeWidgetItem* ClassTreePane::widgetItem(const ViewTreeItem* item) const
{
    return m_widgets.value(item, nullptr);
}

void ClassTreePane::rebuild()
{
    m_syncing = true;
    // By now m_data has already changed, so the old widget items may point to data that is gone.
    // Blocking signals keeps every listener of the pane from reading them during clear().
    blockSignals(true);
    clear();
    m_widgets.clear();
    for (const auto& top : m_data.topItems())
        addItems(nullptr, top.get());
    blockSignals(false);
    m_syncing = false;
}

void ClassTreePane::addItems(QTreeWidgetItem* parent, const ViewTreeItem* item)
{
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    node->setText(0, qs(item->text));
    node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
    node->setCheckState(0, item->checked ? Qt::Checked : Qt::Unchecked);
    // The const_cast is needed because the handlers later write the checked flag back through this
    // pointer.
    node->setData(0, kDataRole,
                  QVariant::fromValue(static_cast<void*>(const_cast<ViewTreeItem*>(item))));
    // What the program's other code reads of an item: ID, kind, layer and
    // parent ID.
    if (const CommonTreeNodeData* r = item->common) {
        node->setData(0, Qt::UserRole, qs(r->m_strID));
        node->setData(0, Qt::UserRole + 1,
                      r->m_bEntity ? QStringLiteral("Entity") : QStringLiteral("Node"));
        node->setData(0, Qt::UserRole + 2, qs(r->m_strLayer));
        node->setData(0, Qt::UserRole + 3, qs(r->m_strParentID));
    } else if (const GeoTreeNodeData* g = item->geo) {
        node->setData(0, Qt::UserRole, qs(g->m_strID));
        node->setData(0, Qt::UserRole + 1, QStringLiteral("Node"));
        node->setData(0, Qt::UserRole + 2, qs(g->m_strLayer));
        node->setData(0, Qt::UserRole + 3, qs(g->m_strParentID));
    }
    m_widgets.insert(item, node);
    for (const auto& child : item->children)
        addItems(node, child.get());
    node->setExpanded(item->expanded);
}

void ClassTreePane::setSubtreeChecked(QTreeWidgetItem* item, bool checked)
{
    // The stored flag is set before the widget's, so a resulting itemChanged finds both equal and
    // has nothing to do.
    if (ViewTreeItem* d = itemData(item))
        d->checked = checked;
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < item->childCount(); ++i)
        setSubtreeChecked(item->child(i), checked);
}

void ClassTreePane::onItemChanged(QTreeWidgetItem* item, int column)
{
    if (m_syncing || column != 0)
        return;
    ViewTreeItem* d = itemData(item);
    if (!d)
        return;
    // A partly checked box counts as checked.
    const bool checked = item->checkState(0) != Qt::Unchecked;
    if (checked == d->checked)
        return; // a label or data change
    if (m_geology) {
        // One geology item is checked at a time; unchecking leaves none.
        if (checked)
            checkOnly(item);
        else
            d->checked = false;
        return;
    }
    // The items below follow; their entities are shown or hidden with it.
    m_syncing = true;
    // The whole branch is updated before any ID is collected, so receivers of visibilityChanged
    // find the flags in their new state. One signal then covers the branch instead of one per
    // item.
    setSubtreeChecked(item, checked);
    m_syncing = false;
    std::vector<DbObjectId> ids;
    m_data.CollectCommonEntityIds(ids, d, 0);
    m_data.CollectGeoEntityIds(ids, d, 0);
    if (!ids.empty())
        emit visibilityChanged(ids, checked);
}

std::vector<DbObjectId> ClassTreePane::selectedEntities() const
{
    std::vector<DbObjectId> all;
    for (QTreeWidgetItem* item : selectedItems()) {
        if (ViewTreeItem* d = itemData(item)) {
            m_data.CollectCommonEntityIds(all, d, 0);
            m_data.CollectGeoEntityIds(all, d, 0);
        }
    }
    // A selected category and a selected entity below it can yield the same ID twice. The set
    // drops repeats while the vector keeps the order of first appearance: A, B, B becomes A, B.
    std::set<DbObjectId> seen;
    std::vector<DbObjectId> ids;
    for (const DbObjectId& id : all)
        if (seen.insert(id).second)
            ids.push_back(id);
    return ids;
}

void ClassTreePane::onSelectionChanged()
{
    if (m_syncing)
        return;
    std::vector<ViewTreeItem*> chosen;
    for (QTreeWidgetItem* item : selectedItems())
        if (ViewTreeItem* d = itemData(item))
            chosen.push_back(d);
    // Stored before any signal goes out, so receivers already find the new selection in m_data.
    m_data.setSelection(chosen);
    if (m_geology) {
        ViewTreeItem* current = itemData(currentItem());
        if (current && current->geo) {
            checkOnly(currentItem());
            emit geologyItemChosen(current->geo);
        }
        return;
    }
    // Stays empty unless the current item is a non-entity with an extended attribute whose ID
    // finds no entity. With no lookup installed, the ID counts as finding none.
    QString ext;
    ViewTreeItem* current = itemData(currentItem());
    if (current && current->common && !current->common->m_bEntity &&
        !current->common->m_strExtAttribute.IsEmpty() &&
        (!m_data.findEntity || m_data.findEntity(current->common->m_strID).isNull()))
        ext = qs(current->common->m_strExtAttribute);
    emit itemsChosen(selectedEntities(), ext);
}

void ClassTreePane::selectEntities(const std::vector<DbObjectId>& ids)
{
    m_data.SelectItemsOfEntities(ids);
    // clearSelection() would otherwise run onSelectionChanged, which would store an empty
    // selection in m_data just before the loop reads it, and would emit itemsChosen back to the
    // caller's side.
    m_syncing = true;
    clearSelection();
    QTreeWidgetItem* first = nullptr;
    for (ViewTreeItem* d : m_data.selection()) {
        QTreeWidgetItem* w = widgetItem(d);
        if (!w)
            continue;
        w->setSelected(true);
        for (QTreeWidgetItem* p = w->parent(); p; p = p->parent())
            p->setExpanded(true);
        if (!first)
            first = w;
    }
    if (first) {
        // NoUpdate moves only the current item; the default command could reduce the selection
        // just made to this single item.
        setCurrentItem(first, 0, QItemSelectionModel::NoUpdate);
        scrollToItem(first);
    }
    m_syncing = false;
}
