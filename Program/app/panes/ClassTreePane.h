#pragma once
// The classification tree pane: a check-box tree widget over the item tree
// data of the loaded models. Checking an item shows the entities under it,
// unchecking hides them; choosing items reports their entities (for the
// view's highlight and the properties pane) or, for a category with
// extension attributes, that text; entities picked elsewhere select their
// items here.
#include "ViewTreeData.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTreeWidget>

#include <functional>
#include <vector>

class ClassTreePane : public QTreeWidget {
    Q_OBJECT
public:
    explicit ClassTreePane(QWidget* parent = nullptr);

    CViewTreeData& data() { return m_data; }
    // The GUID index the items find their entities through.
    void setEntityLookup(std::function<DbObjectId(const CString& guid)> lookup);

    // The pane as the geology tree: choosing or checking an item makes it
    // the only checked item, and no entity is shown or hidden by it.
    void setGeologyKind(bool geology) { m_geology = geology; }
    bool geologyKind() const { return m_geology; }
    // Builds the geology tree anew: its top item from the integrated tree's
    // text, then the model's own geology tree text (may be empty) below.
    void buildGeologyTree(const CString& commonTreeXml, const CString& geoTreeXml);

    // Loads a loader's item tree: into an empty tree its root becomes the
    // top item, later trees join the top item as its last children; a text
    // whose root has a Category replaces the tree.
    void loadTreeXml(const CString& xml);
    void clearTree();
    // Inserts an item-tree text below the item of that ID (at the top level
    // when no item has it) and shows it expanded.
    void insertTreeXml(const CString& xml, const CString& parentId);

    // ---- the tree commands (the pane checks where they may run) ----------
    // A new category "新建类别" below the current item (below the top item
    // without one; top level in an empty tree), checked and made current.
    ViewTreeItem* addCategory();
    // Takes the current item out with its branch; answers the entities of
    // the branch, checked or not, for the caller to erase.
    std::vector<DbObjectId> deleteBranch(QTreeWidgetItem* item);
    // The label of the model an item belongs to (CViewTreeData::ModelOf);
    // empty when it belongs to none.
    QString modelLabel(const QTreeWidgetItem* item) const;
    // Takes the model the item belongs to out of the tree, the other models
    // staying; answers its entities for the caller to erase.
    std::vector<DbObjectId> unloadModel(const QTreeWidgetItem* item);
    // Moves the current item among its siblings (keys of
    // CViewTreeData::MoveItem); false when nothing is current.
    bool moveCurrent(unsigned key);
    // Starts editing the current item's label; the edited text becomes the
    // item's name, an empty one keeps the old name.
    void renameCurrent();
    // Drops one item onto another as a drag would: a refusal is told in a
    // message box. A null target drops nothing.
    CViewTreeData::DropResult dropItem(QTreeWidgetItem* source, QTreeWidgetItem* target);
    // The item a drop at a point of the viewport lands on: none in the
    // left 20-pixel margin.
    QTreeWidgetItem* dropTarget(const QPoint& at) const;

    // Selects the range between the anchor and an item, in display order:
    // only items of the anchor's level change (selected inside the range,
    // not selected outside it); items of other levels keep their state.
    // False when neither is shown.
    bool selectRange(QTreeWidgetItem* anchor, QTreeWidgetItem* item);

    ViewTreeItem* itemData(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* widgetItem(const ViewTreeItem* item) const;
    // The entities under the selected items, each once, in tree order.
    std::vector<DbObjectId> selectedEntities() const;
    // Selects the items of entities chosen elsewhere (no selection signal).
    void selectEntities(const std::vector<DbObjectId>& ids);

signals:
    // The user checked or unchecked an item: its entities and those below.
    void visibilityChanged(const std::vector<DbObjectId>& ids, bool shown);
    // The user chose items: their entities, and the extension-attribute
    // text of a chosen category that carries one ("" otherwise).
    void itemsChosen(const std::vector<DbObjectId>& ids, const QString& extAttributes);
    // The geology tree's item that became current (and the only checked).
    void geologyItemChosen(GeoTreeNodeData* record);
    // The user checked a geology item that has data (it became the only
    // checked one), or unchecked a geology item.
    void geologyItemChecked(bool checked);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void startDrag(Qt::DropActions actions) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void rebuild();
    // rebuild(), then the data's caret and selection shown again, without
    // selection signals.
    void refresh();
    // The widget's check boxes take the data's check states.
    void syncChecks();
    void addItems(QTreeWidgetItem* parent, const ViewTreeItem* item);
    void onItemChanged(QTreeWidgetItem* item, int column);
    void onSelectionChanged();
    void checkOnly(QTreeWidgetItem* item);

    CViewTreeData m_data;
    QHash<const ViewTreeItem*, QTreeWidgetItem*> m_widgets;
    bool m_syncing = false;
    bool m_geology = false;
    // The item a drag of this tree carries (null outside a drag).
    ViewTreeItem* m_dragSource = nullptr;
    // Where Shift ranges start: the item of the last click without Shift.
    ViewTreeItem* m_anchor = nullptr;
    // Since the last button press on an item: a drag starts no sooner than
    // 60 ms after it.
    QElapsedTimer m_pressed;
};
