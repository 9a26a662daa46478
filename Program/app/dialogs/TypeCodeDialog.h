#pragma once
// "实体类型编码": the catalogue of entity type codes as a tree of three
// levels, with the chosen node's name and "ID" beside it. Operator nodes can
// be renamed, and nodes added and deleted at them; OK hands back the node
// that is selected and writes the catalogue when anything was touched.
#include "orvista/TypeCodeCatalogue.h"

#include <QDialog>
#include <QStringList>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

class TypeCodeDialog : public QDialog {
    Q_OBJECT
public:
    // Loads the catalogue beside the program (empty when it is missing or
    // refused).
    TypeCodeDialog(const QString& appFolder, QWidget* parent = nullptr);

    QTreeWidget* tree() const { return m_tree; }
    QTreeWidget* grid() const { return m_grid; }
    QAction* addAction() const { return m_add; }
    QAction* deleteAction() const { return m_delete; }
    const orvista::TypeCodeCatalogue& catalogue() const { return m_catalogue; }
    // The node chosen on OK, and its "ID".
    const Json::Value& chosenNode() const { return m_result; }
    QString resultId() const;
    // Whether writing the catalogue failed on OK (it was reported).
    bool saveFailed() const { return m_saveFailed; }

    // What a right click on an item (null: empty space) sets before the menu
    // opens: the current item and node, and which entries are enabled.
    void prepareMenu(QTreeWidgetItem* item);
    // The menu's entries.
    void addNode();
    void deleteNode();
    void accept() override;

    // The third-level node of the catalogue beside the program whose "ID"
    // is the id; false when there is none.
    static bool FindTypeNodeById(const QString& appFolder, const QString& id, Json::Value& out);

private:
    void fillTree();
    void showNode(QTreeWidgetItem* item);
    void fillGrid();
    std::vector<std::string> pathOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* addItem(QTreeWidgetItem* parent, const std::vector<std::string>& path);

    QString m_path;
    orvista::TypeCodeCatalogue m_catalogue;
    QTreeWidget* m_tree;
    QTreeWidget* m_grid;
    QMenu* m_menu;
    QAction* m_add;
    QAction* m_delete;
    QTreeWidgetItem* m_currentItem = nullptr;
    std::vector<std::string> m_current; // the current node's path; empty: none
    bool m_hasCurrent = false;
    int m_placement = 0;
    bool m_modified = false;
    bool m_fillingGrid = false;
    bool m_saveFailed = false;
    Json::Value m_result;
};
