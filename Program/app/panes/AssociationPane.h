#pragma once
// The association pane ("模型关联信息"): what goes with the model without
// being an entity, in four tabs: saved viewpoints in a tree with folders,
// the roam list, the documents attached to entities, and the monitoring
// charts of the chosen points. Its records are those of
// AssociationRecords.h; the project code reads and fills them through the
// section texts.
#include "AssociationRecords.h"

#include <QDockWidget>
#include <QIcon>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class ShellApp;
class QAction;
class QComboBox;
class QMenu;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace orvista {
class MonitorChartWindow;
}

class AssociationPane : public QDockWidget {
    Q_OBJECT
public:
    enum Tab { kViewpoints = 0, kRoams = 1, kDocuments = 2, kCharts = 3 };
    // The pane's menus hold the commands of the table, reached by id.
    using ActionLookup = std::function<QAction*(int id)>;
    AssociationPane(ShellApp* app, ActionLookup actions, QWidget* parent);
    ~AssociationPane() override;

    QTabWidget* tabs() const { return m_tabs; }
    void showTab(Tab tab);
    QTreeWidget* viewpointTree() const { return m_tree; }
    QTableWidget* documentList() const { return m_docList; }
    // The chart window of the monitoring database in use; null until the
    // first charts were drawn.
    orvista::MonitorChartWindow* chartWindow() const { return m_chart; }
    QComboBox* chartKindBox() const { return m_chartKind; }
    // The roam list, kept by the roam commands, shown in the roam tab.
    void setRoamList(QTreeWidget* list);

    // Viewpoints. New ones are captured from the view and go into the
    // caret item's folder; deleting asks first.
    association::ViewpointTree& viewpoints() { return m_viewpoints; }
    void newViewpoint(bool folder);
    void renameViewpoint();
    void deleteViewpoint();
    void applyViewpoint();
    // The ViewPoint section of the project index, and the tree made anew
    // from one (false, with the tree emptied, for a text that does not
    // parse). The text is also kept in the working database.
    QString viewPointsXml() const;
    bool loadViewPointsXml(const QString& text);

    // Documents.
    const association::DocumentRecords& documents() const { return m_documents; }
    bool showAllDocuments() const { return m_showAll; }
    // The records made anew from every model entity's DocumentLink text.
    void loadDocumentLinks();
    // The Document section of the project index: empty, as the documents
    // go with their entities into the project and come back from them.
    QString documentsXml() const;
    void clearDocuments();
    // The list's rows made anew from the records; a hidden pane makes them
    // when it is shown again.
    void refreshDocumentList();
    void attachDocument();
    void openDocument();
    void deleteDocuments();
    void locateEntities();
    void toggleShowAllDocuments();

    // The charts of these monitoring points (or a type's id), in the chart
    // kind chosen in the tab; ignored while the pane is hidden.
    void showMonitorCharts(const std::vector<std::wstring>& ids);
    // A tree node that became current (the frame's fan-out), ignored while
    // the pane is hidden or when it sent it: kinds 0 and 1 bring the
    // document list in step, kind 2 charts the points.
    void onTreeNodeNotify(int kind, const std::vector<std::wstring>& points, const QObject* sender);
    // The chart kind (1, 2, 4, 8 or 16) the next charts are drawn in; the
    // charts shown stay until then. Another value changes nothing.
    int chartKind() const;
    void setChartKind(int kind);
    // The temperature or rainfall series on the charts (at most one: the
    // temperature wins).
    void showEnvironmentSeries(bool temperature, bool rainfall);
    bool showsTemperature() const { return m_temperature; }
    bool showsRainfall() const { return m_rainfall; }

signals:
    // The entities of a document are to be highlighted (added to the
    // selection).
    void locateRequested(const std::vector<DbObjectId>& ids);

private:
    void buildViewpointTab();
    void buildDocumentTab();
    void buildChartTab();
    void viewpointMenu(const QPoint& at);
    void roamMenu(const QPoint& at);
    void documentMenu(const QPoint& at);
    association::ViewpointNode* nodeOf(QTreeWidgetItem* item) const;
    QTreeWidgetItem* itemOf(const association::ViewpointNode* node) const;
    QTreeWidgetItem* addItem(QTreeWidgetItem* parent, association::ViewpointNode* node);
    void fillTree();
    void saveViewpoints();
    // The record of the document list's current row; -1 when none.
    int currentDocument() const;

    ShellApp* m_app;
    ActionLookup m_actions;
    QTabWidget* m_tabs = nullptr;
    QTreeWidget* m_tree = nullptr;
    QIcon m_folderIcon, m_viewpointIcon;
    QStackedWidget* m_roamHolder = nullptr;
    QTreeWidget* m_roamList = nullptr;
    QTableWidget* m_docList = nullptr;
    QWidget* m_chartTab = nullptr;
    QComboBox* m_chartKind = nullptr;
    orvista::MonitorChartWindow* m_chart = nullptr;
    QString m_chartDb;
    std::vector<std::wstring> m_chartIds;
    bool m_temperature = false, m_rainfall = false;
    association::ViewpointTree m_viewpoints;
    association::DocumentRecords m_documents;
    bool m_showAll = false;
    bool m_documentsStale = false;
    bool m_filling = false;
};
