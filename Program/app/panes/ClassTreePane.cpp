/*
 * Shows a class tree in a Qt tree widget while the real state lives in m_data. User actions arrive
 * as widget signals or events, change the data, and are then shown either by copying the check
 * marks back or by rebuilding all widget items. Each widget item carries a pointer to its data
 * item, and m_widgets maps the other way. Widget items die at every rebuild, so lasting references
 * are to data items. While m_syncing is set, the change handlers ignore what the code itself does
 * to the widget.
 */
#include "ClassTreePane.h"

#include "ClassTreeCommands.h"

#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QUuid>

#include <algorithm>
#include <set>

namespace {
QString qs(const CString& text) { return QString::fromWCharArray(text.GetString()); }
// Kept clear of Qt::UserRole to Qt::UserRole + 3, which addItems fills for other code.
constexpr int kDataRole = Qt::UserRole + 10;
// Drops this close to the left edge land on no item.
constexpr int kDropMargin = 20;
} // namespace

ClassTreePane::ClassTreePane(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The tree data gets its IDs from this hook: GUID text in upper case without braces.
    m_data.newGuid = [] {
        return CString(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdWString());
    };
    // Labels are edited only through the rename command; items are dragged
    // onto other items, and a drag that hovers over a folder opens it.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDropIndicatorShown(true);
    setAutoExpandDelay(800);
    connect(this, &QTreeWidget::itemChanged, this, &ClassTreePane::onItemChanged);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &ClassTreePane::onSelectionChanged);
    // The fold state is copied to the data because addItems reads it back when the widget items
    // are made anew.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (ViewTreeItem* d = itemData(item))
            d->expanded = true;
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (ViewTreeItem* d = itemData(item))
            d->expanded = false;
        // What is folded away is no longer chosen.
        std::vector<QTreeWidgetItem*> stack;
        // Starts from the children, so the folded item itself stays selected if it was. An
        // explicit stack is used in place of recursion to reach all levels below.
        for (int i = 0; i < item->childCount(); ++i)
            stack.push_back(item->child(i));
        while (!stack.empty()) {
            QTreeWidgetItem* at = stack.back();
            stack.pop_back();
            at->setSelected(false);
            for (int i = 0; i < at->childCount(); ++i)
                stack.push_back(at->child(i));
        }
    });
}

void ClassTreePane::setEntityLookup(std::function<DbObjectId(const CString&)> lookup)
{
    m_data.findEntity = std::move(lookup);
}

void ClassTreePane::loadTreeXml(const CString& xml)
{
    // The first model's root becomes the top item; later models join it.
    m_data.LoadTreeXml(xml);
    rebuild();
}

void ClassTreePane::insertTreeXml(const CString& xml, const CString& parentId)
{
    ViewTreeItem* parent = parentId.IsEmpty() ? nullptr : m_data.FindItemById(parentId);
    m_data.InsertTreeXml(xml, parent);
    rebuild();
    // Looked up only after the rebuild, which deletes the earlier widget items; the data item
    // found before it still serves as the key.
    if (QTreeWidgetItem* shown = parent ? widgetItem(parent) : nullptr)
        expandItem(shown);
}

void ClassTreePane::buildGeologyTree(const CString& commonTreeXml, const CString& geoTreeXml)
{
    // Cleared first so that building again replaces the geology part. With an empty second text,
    // only what the root step makes is shown.
    m_data.ClearGeoTree();
    m_data.CreateGeoRootItem(commonTreeXml);
    if (!geoTreeXml.IsEmpty())
        m_data.InsertTreeXml(geoTreeXml);
    rebuild();
}

void ClassTreePane::checkOnly(QTreeWidgetItem* only)
{
    ViewTreeItem* d = itemData(only);
    if (!d)
        return;
    // The data decides which marks fall; the widget is then brought in line without the changes
    // being taken for clicks.
    m_data.CheckOnly(d);
    syncChecks();
}

void ClassTreePane::clearTree()
{
    m_data.ClearCommonTree();
    rebuild();
}

// The pointer is stored untyped and is only as good as the data item behind it, so a change that
// destroys data items must be followed by a rebuild before this is used again.
ViewTreeItem* ClassTreePane::itemData(const QTreeWidgetItem* item) const
{
    return item ? static_cast<ViewTreeItem*>(item->data(0, kDataRole).value<void*>()) : nullptr;
}

QTreeWidgetItem* ClassTreePane::widgetItem(const ViewTreeItem* item) const
{
    return m_widgets.value(item, nullptr);
}

// Recreates the widget items from the data. The selection and current item are lost with the old
// ones; refresh is the variant that puts them back.
void ClassTreePane::rebuild()
{
    m_syncing = true;
    // Besides keeping outside listeners quiet, this stops the expand and collapse handlers, which
    // do not look at m_syncing, from overwriting the stored fold state.
    blockSignals(true);
    // The widget's own clear, which leaves m_data untouched.
    clear();
    m_widgets.clear();
    for (const auto& top : m_data.topItems())
        addItems(nullptr, top.get());
    // The anchor may point to a data item that has since been destroyed. It is only compared as an
    // address, against the items just added, and not followed.
    if (!m_widgets.contains(m_anchor))
        m_anchor = nullptr;
    blockSignals(false);
    // Set to false outright, not back to its earlier value, so a caller that needs the flag has to
    // set it after rebuild.
    m_syncing = false;
}

void ClassTreePane::addItems(QTreeWidgetItem* parent, const ViewTreeItem* item)
{
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    node->setText(0, qs(item->text));
    node->setFlags(node->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable |
                   Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    node->setCheckState(0, item->checked ? Qt::Checked : Qt::Unchecked);
    // The const is cast away because the handlers change the data item through this pointer.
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
    // Qt can only expand an item that is already in a tree, which the constructor call at the top
    // has seen to.
    node->setExpanded(item->expanded);
}

void ClassTreePane::syncChecks()
{
    m_syncing = true;
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if (ViewTreeItem* d = itemData(*it))
            (*it)->setCheckState(0, d->checked ? Qt::Checked : Qt::Unchecked);
    m_syncing = false;
}

// Qt sends one signal for label edits and check clicks alike, so the kind of change is found by
// comparing the widget with the data: a differing text is an edit, a differing mark a click, and
// no difference means there is nothing to do.
void ClassTreePane::onItemChanged(QTreeWidgetItem* item, int column)
{
    if (m_syncing || column != 0)
        return;
    ViewTreeItem* d = itemData(item);
    if (!d)
        return;
    if (item->text(0) != qs(d->text)) {
        // A finished label edit: an empty text keeps the old label.
        if (!m_data.EndLabelEdit(d, CString(item->text(0).toStdWString()))) {
            // Putting the old label back changes the item again; the flag keeps that from coming
            // round as another edit.
            m_syncing = true;
            item->setText(0, qs(d->text));
            m_syncing = false;
        }
        return;
    }
    const bool checked = item->checkState(0) != Qt::Unchecked;
    if (checked == d->checked)
        return; // a data change
    if (m_geology) {
        // One geology item is checked at a time; unchecking leaves none.
        if (checked)
            checkOnly(item);
        else
            d->checked = false;
        // Unchecking is reported for whichever item it was, checking only for one that carries
        // geology data.
        if (!checked || d->geo)
            emit geologyItemChecked(checked);
        return;
    }
    // A checked item checks its ancestors, and the items below follow it;
    // checking shows the entities of the checked items below, unchecking
    // hides all of them.
    std::vector<DbObjectId> ids;
    if (checked) {
        // The marks are set in the data before the entities are collected, since which ones are
        // shown depends on the checked items. The ancestors and branch changed only in the data,
        // so the widget is synchronized as well.
        m_data.CheckWithParents(d);
        m_data.CheckBranch(d, true);
        syncChecks();
        m_data.CollectCommonEntityIds(ids, d, 1);
        m_data.CollectGeoEntityIds(ids, d, 1);
    } else {
        m_data.CollectCommonEntityIds(ids, d, 0);
        m_data.CollectGeoEntityIds(ids, d, 0);
        m_data.CheckBranch(d, false);
        syncChecks();
    }
    if (!ids.empty())
        emit visibilityChanged(ids, checked);
}

// Gathers the entities of every selected item and its branch, then drops repeats, keeping the
// order in which they were first met. A folder selected together with an entity inside it would
// otherwise give that entity twice.
std::vector<DbObjectId> ClassTreePane::selectedEntities() const
{
    std::vector<DbObjectId> all;
    for (QTreeWidgetItem* item : selectedItems()) {
        if (ViewTreeItem* d = itemData(item)) {
            m_data.CollectCommonEntityIds(all, d, 0);
            m_data.CollectGeoEntityIds(all, d, 0);
        }
    }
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
    // Updated in both modes and before any signal goes out, so listeners find the data's selection
    // current.
    m_data.setSelection(chosen);
    // In geology mode choosing an item also checks it, and only the current item counts;
    // itemsChosen is not sent.
    if (m_geology) {
        ViewTreeItem* current = itemData(currentItem());
        if (current && current->geo) {
            checkOnly(currentItem());
            emit geologyItemChosen(current->geo);
        }
        return;
    }
    QString ext;
    ViewTreeItem* current = itemData(currentItem());
    // The extra attribute goes out only for a node that is no entity itself and for whose ID the
    // lookup, if one is set, finds no entity. In other cases the text stays empty.
    if (current && current->common && !current->common->m_bEntity &&
        !current->common->m_strExtAttribute.IsEmpty() &&
        (!m_data.findEntity || m_data.findEntity(current->common->m_strID).isNull()))
        ext = qs(current->common->m_strExtAttribute);
    emit itemsChosen(selectedEntities(), ext);
}

// Selects on behalf of other code, so itemsChosen is not sent back in answer.
void ClassTreePane::selectEntities(const std::vector<DbObjectId>& ids)
{
    m_data.SelectItemsOfEntities(ids);
    // Without the flag, clearing and selecting would run onSelectionChanged and overwrite the
    // data's selection while it is still being shown.
    m_syncing = true;
    clearSelection();
    QTreeWidgetItem* first = nullptr;
    for (ViewTreeItem* d : m_data.selection()) {
        QTreeWidgetItem* w = widgetItem(d);
        if (!w)
            continue;
        w->setSelected(true);
        // Opens the folders above so that the item can be seen. The expand handler still runs here
        // and records the open state in the data.
        for (QTreeWidgetItem* p = w->parent(); p; p = p->parent())
            p->setExpanded(true);
        if (!first)
            first = w;
    }
    if (first) {
        // NoUpdate moves only the current item; the default would reduce the selection just made
        // to this one item.
        setCurrentItem(first, 0, QItemSelectionModel::NoUpdate);
        scrollToItem(first);
    }
    m_syncing = false;
}

void ClassTreePane::refresh()
{
    rebuild();
    // Has to be set again, as rebuild leaves it off.
    m_syncing = true;
    for (ViewTreeItem* d : m_data.selection())
        if (QTreeWidgetItem* w = widgetItem(d))
            w->setSelected(true);
    if (QTreeWidgetItem* caret = widgetItem(m_data.caret())) {
        setCurrentItem(caret, 0, QItemSelectionModel::NoUpdate);
        scrollToItem(caret);
    }
    m_syncing = false;
}

ViewTreeItem* ClassTreePane::addCategory()
{
    // Nothing chosen: below the top item, as only the top item's branch is
    // written to a project (a second top-level item would be lost).
    ViewTreeItem* parent = itemData(currentItem());
    if (!parent && !m_data.topItems().empty())
        parent = m_data.topItems().front().get();
    // AddCategory takes no argument, so the place for the new category is handed over through the
    // caret beforehand.
    m_data.setCaret(parent);
    ViewTreeItem* added = m_data.AddCategory();
    refresh();
    // Chosen as the user would choose it.
    if (QTreeWidgetItem* w = widgetItem(added)) {
        // m_syncing is off by now, so onSelectionChanged runs and listeners hear of the choice,
        // which refresh alone does not bring about.
        clearSelection();
        setCurrentItem(w);
    }
    return added;
}

// Returns the entity IDs that the data gives for the removed branch. The refresh deletes all
// widget items, so the item passed in, like any other widget pointer the caller holds, is invalid
// afterwards.
std::vector<DbObjectId> ClassTreePane::deleteBranch(QTreeWidgetItem* item)
{
    ViewTreeItem* d = itemData(item);
    if (!d)
        return {};
    std::vector<DbObjectId> ids = m_data.DeleteBranch(d);
    refresh();
    return ids;
}

QString ClassTreePane::modelLabel(const QTreeWidgetItem* item) const
{
    const ViewTreeItem* model = m_data.ModelOf(itemData(item));
    return model ? QString::fromWCharArray(model->text.GetString()) : QString();
}

// As with deleteBranch, the widget item passed in is gone once this returns with the IDs, unless
// it had no data and nothing was done.
std::vector<DbObjectId> ClassTreePane::unloadModel(const QTreeWidgetItem* item)
{
    ViewTreeItem* d = itemData(item);
    if (!d)
        return {};
    std::vector<DbObjectId> ids = m_data.UnloadModel(d);
    refresh();
    return ids;
}

bool ClassTreePane::moveCurrent(unsigned key)
{
    // A refused move skips the refresh, so the widget items stay valid.
    if (!m_data.MoveItem(itemData(currentItem()), key))
        return false;
    refresh();
    return true;
}

void ClassTreePane::renameCurrent()
{
    // Works although edit triggers are switched off, since those only govern what the user's input
    // starts. The finished text arrives in onItemChanged.
    if (QTreeWidgetItem* item = currentItem())
        editItem(item, 0);
}

QTreeWidgetItem* ClassTreePane::dropTarget(const QPoint& at) const
{
    // An x of 19 gives no item and 20 gives the one under the cursor, if there is one. Null is a
    // real answer that dropItem passes on to the data.
    return at.x() < kDropMargin ? nullptr : itemAt(at);
}

CViewTreeData::DropResult ClassTreePane::dropItem(QTreeWidgetItem* source, QTreeWidgetItem* target)
{
    const CViewTreeData::DropResult result = m_data.DropItem(itemData(source), itemData(target));
    if (result == CViewTreeData::DropResult::kIntoDescendant) {
        // Told once the drop has ended.
        QTimer::singleShot(0, this, [this] {
            QMessageBox::information(this, window()->windowTitle(),
                                     QString::fromWCharArray(kClassTreeParentIntoChild));
        });
    } else if (result != CViewTreeData::DropResult::kNothing) {
        // Source and target are deleted here along with the other widget items; callers must not
        // use them afterwards.
        refresh();
    }
    return result;
}

void ClassTreePane::keyPressEvent(QKeyEvent* e)
{
    // Ctrl with Home, End, Up or Down moves the current item among its
    // siblings.
    if ((e->modifiers() & Qt::ControlModifier) && currentItem()) {
        // Zero means that the key is not one of the four, and such keys go on to the base class.
        unsigned key = 0;
        switch (e->key()) {
        case Qt::Key_Home:
            key = CViewTreeData::kKeyHome;
            break;
        case Qt::Key_End:
            key = CViewTreeData::kKeyEnd;
            break;
        case Qt::Key_Up:
            key = CViewTreeData::kKeyUp;
            break;
        case Qt::Key_Down:
            key = CViewTreeData::kKeyDown;
            break;
        default:
            break;
        }
        if (key) {
            // The key counts as handled even when the item cannot move, so the base class does not
            // move the current item instead.
            moveCurrent(key);
            e->accept();
            return;
        }
    }
    QTreeWidget::keyPressEvent(e);
}

namespace {

int levelOf(const QTreeWidgetItem* item)
{
    // A top-level item is on level 0.
    int level = 0;
    for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        ++level;
    return level;
}

// Shown items: not inside a folded branch.
bool isShown(const QTreeWidgetItem* item)
{
    // Looks only at the ancestors; whether the item itself is folded does not matter.
    for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        if (!p->isExpanded())
            return false;
    return true;
}

} // namespace

// Walks the shown items from top to bottom and selects from one end to the other on the anchor's
// level. Items on that level outside the range lose their selection, and other levels are left
// alone. Among siblings A, B, C and D, with anchor C and item A, the result is A, B and C.
bool ClassTreePane::selectRange(QTreeWidgetItem* anchor, QTreeWidgetItem* item)
{
    if (!anchor || !item)
        return false;
    std::vector<QTreeWidgetItem*> shown;
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if (isShown(*it))
            shown.push_back(*it);
    // Whichever of the two comes first in the list is the start, so a range works upwards as well
    // as downwards.
    auto first = std::find_if(shown.begin(), shown.end(),
                              [&](QTreeWidgetItem* s) { return s == anchor || s == item; });
    if (first == shown.end())
        return false;
    QTreeWidgetItem* start = *first;
    QTreeWidgetItem* end = start == anchor ? item : anchor;
    const int level = levelOf(anchor);
    bool active = false;
    m_syncing = true;
    for (QTreeWidgetItem* at : shown) {
        if (at == start)
            active = true;
        if (levelOf(at) != level)
            continue;
        at->setSelected(active);
        if (at == end)
            active = false;
    }
    m_syncing = false;
    // Called by hand once, so listeners get one message for the finished range and not one per
    // item.
    onSelectionChanged();
    return true;
}

void ClassTreePane::mousePressEvent(QMouseEvent* e)
{
    QTreeWidgetItem* hit = itemAt(e->position().toPoint());
    // Starts the clock that startDrag reads to tell a drag from a slightly shaky click.
    if (hit)
        m_pressed.start();
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (hit && e->button() == Qt::LeftButton && shift) {
        // A range from the anchor (the current item when there is none).
        QTreeWidgetItem* anchor = widgetItem(m_anchor);
        // Has to be read before the clicked item is made current below; otherwise the range would
        // begin and end on the click.
        if (!anchor)
            anchor = currentItem();
        // Kept as a data item, so the next Shift click starts from the same place even after a
        // rebuild.
        m_anchor = itemData(anchor);
        m_syncing = true;
        setCurrentItem(hit, 0, QItemSelectionModel::NoUpdate);
        m_syncing = false;
        // Without an anchor or a current item there is no range, and the click is left to the base
        // class.
        if (selectRange(anchor, hit)) {
            e->accept();
            return;
        }
    }
    QTreeWidget::mousePressEvent(e);
    if (!hit || e->button() != Qt::LeftButton)
        return;
    // With the anchor gone, the next Shift click starts from the current item, the one just
    // clicked. Ctrl clicks keep the first item they set: after Ctrl on B and then on D, a Shift
    // click ranges from B.
    if (!ctrl && !shift)
        m_anchor = nullptr; // a plain click starts anew
    else if (ctrl && !m_anchor)
        m_anchor = itemData(hit);
}

void ClassTreePane::startDrag(Qt::DropActions)
{
    // One item at a time, not at once after the press, with its picture
    // under the cursor.
    QTreeWidgetItem* item = currentItem();
    if (!item || selectedItems().size() > 1 || !itemData(item))
        return;
    // A drag that begins less than 60 ms after the press is ignored.
    if (m_pressed.isValid() && m_pressed.elapsed() < 60)
        return;
    const QRect rect = visualItemRect(item);
    if (rect.isEmpty())
        return;
    QPixmap picture(rect.size());
    picture.fill(Qt::transparent);
    // Draws only the item's rectangle of the view, placed at the picture's top left corner.
    viewport()->render(&picture, QPoint(), QRegion(rect));
    auto* drag = new QDrag(this);
    drag->setMimeData(mimeData({item}));
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(8, 8));
    // Must be set before exec, which returns only when the drag is over: the move and drop
    // handlers run meanwhile and recognize the drag by it. A data item is kept because a
    // successful drop replaces the widget items.
    m_dragSource = itemData(item);
    drag->exec(Qt::MoveAction);
    m_dragSource = nullptr;
}

void ClassTreePane::dragMoveEvent(QDragMoveEvent* e)
{
    // The view scrolls and opens folders; any item of this tree may take
    // the drop (what it does is decided when it lands).
    QTreeWidget::dragMoveEvent(e);
    // Overrides what the base class decided about the position, but only for a drag that startDrag
    // of this tree began.
    if (m_dragSource && e->source() == this)
        e->acceptProposedAction();
    else
        e->ignore();
}

void ClassTreePane::dropEvent(QDropEvent* e)
{
    // Looked up at the moment of the drop, since only the data item is remembered. It is null for
    // a drag begun elsewhere or an item no longer in the tree.
    QTreeWidgetItem* source = widgetItem(m_dragSource);
    if (!source || e->source() != this) {
        e->ignore();
        return;
    }
    // The tree moves its own items: the drag must not remove anything.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    dropItem(source, dropTarget(e->position().toPoint()));
    // The base class's drop handler is not called, so the scrolling begun during the drag has to
    // be stopped here.
    stopAutoScroll();
}
