#pragma once
// The classification pane's trees and the selection they follow (see
// TreeController.cpp). The frame lays the panes out and hands them over;
// this keeps the trees' state and answers the tree commands' rules.
#include "CommandTable.h"
#include "ShellContext.h"

#include "DbObjectId.h"
#include "orvista/ItemTreeXml.h"
#include "vyplat/CString.h"

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class AssociationPane;
class ClassTreePane;
class DeliveryPane;
class PropertiesPane;
class QDockWidget;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TreeModelPort;

class TreeController : public QObject {
    Q_OBJECT
public:
    struct Panes {
        ClassTreePane* classPane = nullptr;
        ClassTreePane* geologyPane = nullptr;
        QTreeWidget* monitoringTree = nullptr;
        // Holds the three trees; the one it shows is the pane's kind.
        QStackedWidget* stack = nullptr;
        PropertiesPane* properties = nullptr;
        DeliveryPane* delivery = nullptr;
        QDockWidget* deliveryDock = nullptr;
    };
    TreeController(ShellContext& shell, const Panes& panes, QObject* parent);
    // The association pane follows the nodes and the selection once it is
    // made.
    void setAssociationPane(AssociationPane* pane) { m_assoc = pane; }
    // The open model the trees find and erase entities in (the document).
    void setModel(TreeModelPort* model) { m_model = model; }
    // Called with the geology tree each time it was built anew.
    void setGeologyTreeBuilt(std::function<void(ClassTreePane&)> built)
    {
        m_geologyTreeBuilt = std::move(built);
    }

    // The classification tree: the first model's root is its top item, the
    // models loaded later join it.
    void loadTreeXml(const std::wstring& xml);
    void clearTree();
    // The monitoring tree becomes the items of the XML, under its top; an
    // empty text empties it.
    void loadMonitoringTreeXml(const std::wstring& xml);
    std::vector<orvista::TreeItem> treeItems() const;
    std::vector<DbObjectId> selectedEntityIds() const;
    // The pane's kind: the integrated tree, the geology tree with only the
    // engineering-geology layer switched on, or the monitoring tree.
    enum class Kind { Integrated, Geology, Monitoring };
    void setTreeKind(Kind kind);
    Kind treeKind() const { return m_treeKind; }
    // The entities on the layers a geology item lists after its first
    // element; empty for an unknown item.
    std::vector<DbObjectId> geoItemEntityIds(const CString& itemId) const;
    // A tree command (ClassTreeCommand) on the classification pane.
    void treeCommand(int command);
    // Takes a tree item out with its branch and erases the branch's entities.
    void eraseBranch(QTreeWidgetItem* item);
    // Unloads the model of the classification tree's current item, after
    // asking: its items go and its entities are erased; the other models
    // stay. Nothing happens without a current item of a model.
    void unloadChosenModel();
    void refreshProperties();

    // The entities highlighted in the view (the selection), in the order
    // they were chosen.
    const std::vector<DbObjectId>& selection() const { return m_highlighted; }
    // Makes these entities the selection (highlighted in the view) and runs
    // "SelectedCmds", after which the panes follow.
    void setSelection(const std::vector<DbObjectId>& ids);
    // After a selection command: the tree selects the framework's selection
    // and the properties pane shows it (an empty one leaves it as it is).
    void selectionChanged();
    // The entities become the highlight (the earlier ones lose theirs) and
    // the document list follows, unless the selection reactor is to bring
    // it in step.
    void highlightEntities(const std::vector<DbObjectId>& ids, bool listDocuments = true);
    // Shows or hides entities (those on a switched-off layer keep their state).
    void showEntities(const std::vector<DbObjectId>& ids, bool shown);
    // Passes a tree node on, in this order, to the view (it highlights the
    // entities of kind 0, unless the main window sent it), the classification pane
    // (kind 0: it selects their items, unless it sent it), the properties
    // pane (never kind 3: its sender showed the attributes already), the
    // association pane and the delivery pane. Kind 3 arrives everywhere as
    // kind 0.
    void notifyTreeNode(TreeNodeNotice notice);
    // The delivery pane shows the classification pane's current item while
    // it is shown.
    void followInDeliveryPane();

private:
    void showGeologyTree();
    // Erases entities taken out of the tree (they leave the highlight first).
    void eraseTaken(const std::vector<DbObjectId>& ids);

    ShellContext& m_shell;
    ClassTreePane* m_classPane;
    ClassTreePane* m_geoPane;
    QTreeWidget* m_monitorTree;
    QStackedWidget* m_stack;
    PropertiesPane* m_propPane;
    DeliveryPane* m_deliveryPane;
    QDockWidget* m_deliveryDock;
    AssociationPane* m_assoc = nullptr;
    TreeModelPort* m_model = nullptr;
    std::function<void(ClassTreePane&)> m_geologyTreeBuilt;
    Kind m_treeKind = Kind::Integrated;
    std::vector<DbObjectId> m_highlighted;
};
