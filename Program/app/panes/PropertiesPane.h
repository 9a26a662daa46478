#pragma once
// The properties pane: a list of the entities the last selection delivered
// (sorted by name), a small toolbar, and a grid with the "常规" group
// (number, name, transparency, colour) and the entity's extension property
// groups. Edits are written into the entity at once and the grid is built
// again from it; groups and items can be added and deleted. A category of
// the classification tree shows its extension attributes instead.
#include "DbObjectId.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;
struct CommonTreeNodeData;

class PropertiesPane : public QWidget {
    Q_OBJECT
public:
    explicit PropertiesPane(QWidget* parent = nullptr);

    // The entities of a selection; the alphabetically first is shown.
    void showEntities(const std::vector<DbObjectId>& ids);
    // The groups of a tree item's extension-attribute text (no entity).
    void showExtAttributes(const QString& xml);
    void clearAll();
    // Builds the grid again from the shown entity when one of these was
    // changed elsewhere (the transparency slider, for instance).
    void refreshIfShown(const std::vector<DbObjectId>& changed);
    // A tree node that became current (kind 0 of the frame's fan-out):
    // the node's entities are shown, unless the pane sent it itself, is
    // hidden, or the node is none or a delivery-result item; other kinds
    // change nothing.
    void onTreeSelectionChanged(const CommonTreeNodeData* node,
                                const std::vector<DbObjectId>& entities, int kind,
                                const QObject* sender);

    DbObjectId currentEntity() const;
    QComboBox* entityList() const { return m_combo; }
    QTreeWidget* grid() const { return m_grid; }

    // The commands behind the toolbar, without their dialogs: false when
    // nothing was stored (no entity, a duplicate group, no target group).
    bool addGroup(const QString& name);
    bool addItem(const QString& name, const QString& value);
    bool deleteSelected();
    // Writes a row's new text into the entity, as an edit in the grid does.
    bool editRow(const QString& group, const QString& row, const QString& text);

signals:
    // An entity was changed through the pane (the view redraws it).
    void entityChanged(const DbObjectId& id);

private:
    void showCurrent();
    // Fits the name column to its longest name, up to two thirds of the
    // grid, and the value column to its longest value (the grid scrolls
    // sideways when it is wider); the values fill a wider pane.
    void fitNameColumn();
    void resizeEvent(QResizeEvent* e) override;
    void onItemChanged(QTreeWidgetItem* item, int column);
    void onItemDoubleClicked(QTreeWidgetItem* item, int column);
    void newGroupCommand();
    void newItemCommand();
    void deleteCommand();
    QTreeWidgetItem* targetGroup() const;

    QComboBox* m_combo = nullptr;
    QToolBar* m_toolBar = nullptr;
    QTreeWidget* m_grid = nullptr;
    QAction* m_expandAll = nullptr;
    QAction* m_sort = nullptr;
    std::vector<DbObjectId> m_ids;
    bool m_filling = false;
};
