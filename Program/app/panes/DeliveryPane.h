#pragma once
// The delivery-document pane beside the classification pane. For the item
// chosen there it shows either the item's entities with their codes and
// names ("模型构件视图"), or, for an item of a digital-delivery folder, that
// folder's files with a toolbar to go up, refresh, import files, open the
// folder and change the view ("数字化交付文档视图"), or, for an item of the
// geology tree, the items of its node information as a check-box tree
// ("地质模型分类视图").
#include "DbObjectId.h"

#include "vyplat/CString.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QFileSystemModel;
class QListView;
class QStackedWidget;
class QToolBar;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QMenu;
struct CommonTreeNodeData;
struct GeoTreeNodeData;

class DeliveryPane : public QWidget {
    Q_OBJECT
public:
    explicit DeliveryPane(QWidget* parent = nullptr);

    // The item chosen in the classification pane (null: none) and the
    // entities it stands for.
    void showItem(const CommonTreeNodeData* item, const std::vector<DbObjectId>& entities);
    // The item chosen in the geology tree (null: none): the node tree shows
    // the items of its node information, the first one selected.
    void showGeologyItem(const GeoTreeNodeData* item);
    // Checks or clears the node tree's root item (nothing without one), as
    // the user would: the items below follow it and their entities are
    // shown or hidden.
    void checkRoot(bool checked);
    // Fills the node tree from node-information XML: every Item element
    // with a non-empty ID and Name becomes an item below the item of the
    // nearest enclosing one, checked unless its IsHide is "1"; the others
    // are passed over, their children not. False, the tree left empty, for
    // text that is not XML.
    bool fillNodeTree(const QString& xml);
    // How the node tree finds the entity of an item's ID.
    void setEntityLookup(std::function<DbObjectId(const CString& guid)> find)
    {
        m_find = std::move(find);
    }
    // The entities of a node-tree item and of the items below it; with
    // checkedOnly only those of checked items.
    std::vector<DbObjectId> nodeEntities(const QTreeWidgetItem* item, bool checkedOnly) const;
    // The node tree's context menu, as it opens at a point of the tree's
    // viewport: the item there becomes the current one.
    QMenu* nodeMenu() const { return m_nodeMenu; }
    void openNodeMenu(const QPoint& at);

    // Rebuilds the entity list from the ids.
    void fillEntityList();
    // Reads the listed entities' codes and names again.
    void refreshEntityNames();
    void clearEntityList();

    QString title() const { return m_title; }
    bool showsFiles() const;
    QTreeWidget* entityList() const { return m_entities; }
    QTreeWidget* nodeTree() const { return m_nodes; }
    QListView* fileList() const { return m_files; }
    QTreeView* fileDetails() const { return m_details; }
    QToolBar* toolBar() const { return m_bar; }
    QFileSystemModel* fileModel() const { return m_model; }
    QString rootFolder() const { return m_root; }
    QString currentFolder() const { return m_current; }
    const std::vector<DbObjectId>& entityIds() const { return m_ids; }

    // The toolbar's commands.
    // Shows the parent folder; at the root folder says so instead.
    void goUp();
    void refresh();
    // Copies the files into the current folder (a file of the same name is
    // replaced); the names copied.
    QStringList importFiles(const QStringList& files);
    // Shows a folder below the root folder (nothing for another one).
    bool showFolder(const QString& folder);
    // Opens a file or folder of the list with the desktop's program.
    void openEntry(const QString& path);

signals:
    void titleChanged(const QString& title);
    // A node-tree item was chosen: its entities and those below it.
    void nodeEntitiesChosen(const std::vector<DbObjectId>& ids);
    // A node-tree item was checked or unchecked: the entities to show or
    // hide (never empty).
    void nodeVisibilityChanged(const std::vector<DbObjectId>& ids, bool shown);

private:
    void setTitle(const QString& title);
    void onNodeChanged(QTreeWidgetItem* item);

    QString m_title;
    QToolBar* m_bar;
    QStackedWidget* m_stack;
    QTreeWidget* m_entities;
    QTreeWidget* m_nodes;
    QMenu* m_nodeMenu;
    bool m_nodeSyncing = false;
    std::function<DbObjectId(const CString& guid)> m_find;
    QListView* m_files;
    QTreeView* m_details;
    QFileSystemModel* m_model;
    QString m_root, m_current;
    std::vector<DbObjectId> m_ids;
};
