#pragma once
// The delivery-document pane beside the classification pane. For the item
// chosen there it shows either the item's entities with their codes and
// names ("模型构件视图"), or, for an item of a digital-delivery folder, that
// folder's files with a toolbar to go up, refresh, import files, open the
// folder and change the view ("数字化交付文档视图").
#include "DbObjectId.h"

#include <QString>
#include <QWidget>

#include <vector>

class QAction;
class QFileSystemModel;
class QListView;
class QStackedWidget;
class QToolBar;
class QTreeView;
class QTreeWidget;
struct CommonTreeNodeData;

class DeliveryPane : public QWidget {
    Q_OBJECT
public:
    explicit DeliveryPane(QWidget* parent = nullptr);

    // The item chosen in the classification pane (null: none) and the
    // entities it stands for.
    void showItem(const CommonTreeNodeData* item, const std::vector<DbObjectId>& entities);
    // Rebuilds the entity list from the ids.
    void fillEntityList();
    // Reads the listed entities' codes and names again.
    void refreshEntityNames();
    void clearEntityList();

    QString title() const { return m_title; }
    bool showsFiles() const;
    QTreeWidget* entityList() const { return m_entities; }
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

private:
    void setTitle(const QString& title);

    QString m_title;
    QToolBar* m_bar;
    QStackedWidget* m_stack;
    QTreeWidget* m_entities;
    QListView* m_files;
    QTreeView* m_details;
    QFileSystemModel* m_model;
    QString m_root, m_current;
    std::vector<DbObjectId> m_ids;
};
