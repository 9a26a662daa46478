#pragma once
// The main window: ribbon, status bar with coordinates, status text, title
// pane and progress, the classification and properties panes, and the 3D
// view in the middle. It also owns the progress protocol of long operations.
#include "ModelPositionDialog.h"
#include "ProgressDialog.h"
#include "ViewCommands.h"
#include "CommandTable.h"
#include "DbObjectId.h"
#include "vyplat/CString.h"
#include "orvista/ItemTreeXml.h"
#include "orvista/Box3.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <string>

class AssociationPane;
class ClassTreePane;
class DeliveryPane;
class FindEntityDialog;
class Document;
class PropertiesPane;
class ModelPositionDialog;
class ModelEditing;
class ModelView;
class OrvistaApp;
class ProgressDialog;
class QAction;
class QDockWidget;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class Ribbon;
class RoamControl;
class ViewTools;
struct CommandPlace;
struct RibbonCategory;

struct CommonTreeNodeData;

// A tree node that became current, as the trees and panes report it to the
// frame, which passes it on to the view and the panes in a fixed order.
struct TreeNodeNotice {
    enum Kind : int {
        kNodeChosen = 0,       // in the classification pane's tree or the delivery pane
        kOtherTreeNode = 1,    // in another tree of the classification pane
        kMonitoringPoints = 2, // monitoring points were chosen (points holds them)
        kAttributesShown = 3,  // as 0, the sender has shown the node's attributes itself
    };
    int kind = kNodeChosen;
    const CommonTreeNodeData* node = nullptr; // null when the item has none
    std::vector<DbObjectId> entities;         // the node's entities
    std::vector<std::wstring> points;         // kind 2: the monitoring points' ids
    const QObject* sender = nullptr;
};

class MainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit MainFrame(OrvistaApp* app);
    ~MainFrame() override;

    OrvistaApp* app() const { return m_app; }
    ModelView* view() const { return m_view; }
    Ribbon* ribbon() const { return m_ribbon; }
    QTreeWidget* classTree() const { return m_classTree; }
    ClassTreePane* classPane() const { return m_classPane; }
    ClassTreePane* geologyPane() const { return m_geoPane; }
    class QTreeWidget* monitoringTree() const { return m_monitorTree; }
    RoamControl* roaming() const { return m_roam; }
    // The classification pane's kind (its command: cmd::kTreeIntegrated,
    // cmd::kTreeGeology with only the engineering-geology layer switched on,
    // or cmd::kTreeMonitoring).
    void setTreeKind(int kind);
    int treeKind() const { return m_treeKind; }
    // The entities on the layers a geology item lists after its first
    // element; empty for an unknown item.
    std::vector<DbObjectId> geoItemEntityIds(const CString& itemId) const;
    PropertiesPane* propertiesPane() const { return m_propPane; }
    // A command's action, by id or by name (see CommandTable.h); null for
    // an unknown command.
    QAction* action(int id) const { return m_actions.value(id); }
    QAction* action(const std::string& name) const;
    QDockWidget* classDock() const { return m_classDock; }
    QDockWidget* propertiesDock() const { return m_propDock; }
    // Viewpoints, roams, attached documents and monitoring charts.
    AssociationPane* associationPane() const { return m_assoc; }
    // The delivery-document pane: the chosen item's entities or delivery files.
    QDockWidget* deliveryDock() const { return m_deliveryDock; }
    DeliveryPane* deliveryPane() const { return m_deliveryPane; }

    // The progress message: step 0 begins a run of lParam steps (-1 endless),
    // a positive step moves the bar and shows the text, -1 ends the run,
    // other negative values only lay the bar out again.
    void onProgressStatus(qint64 step, qint64 lParam, const QString& text = QString());
    bool progressActive() const { return m_progressActive; }
    // A step that waits for the next frame to be shown.
    bool progressStepPending() const { return m_stepPending; }
    bool progressShown() const { return m_progressBar != nullptr; }
    // Puts up the progress window with a text; file names the file the
    // work is on (kept when none is given to a window already up).
    void showProgressDialog(const QString& text, bool marquee, const QString& file = QString());
    void closeProgressDialog();
    // Ends the progress of a load once the view has drawn its next frame
    // (the model's first, which can take long on a large model): until then
    // the progress window and the status text stay. At once when the view
    // is not on the screen.
    void endProgressWhenDrawn();
    ProgressDialog* progressDialog() const { return m_progressDialog; }

    void setStatusText(const QString& text);
    QString statusText() const;
    // The command box of the status bar: a framework command line typed
    // with the registered command words offered; Enter runs it and the
    // status text says how it went.
    QLineEdit* commandBox() const { return m_commandBox; }
    // Runs one typed command line as the box does; true when it ran.
    bool runTypedCommand(const QString& line);
    void setCoordinates(bool hit, double x, double y, double z);

    // The classification tree: the first model's root is its top item, the
    // models loaded later join it.
    void loadTreeXml(const std::wstring& xml);
    void clearTree();
    // The monitoring tree becomes the items of the XML, under its top; an
    // empty text empties it.
    void loadMonitoringTreeXml(const std::wstring& xml);
    std::vector<orvista::TreeItem> treeItems() const;
    std::vector<DbObjectId> selectedEntityIds() const;
    // The entities highlighted in the view (the selection), in the order
    // they were chosen.
    const std::vector<DbObjectId>& selection() const { return m_highlighted; }
    // Makes these entities the selection (highlighted in the view) and runs
    // "SelectedCmds", after which the panes follow.
    void setSelection(const std::vector<DbObjectId>& ids);
    // After a selection command: the tree selects the framework's selection
    // and the properties pane shows it (an empty one leaves it as it is).
    void selectionChanged();
    FindEntityDialog* findDialog() const { return m_findDialog; }
    // The legend's entries as last built, in the order the view's legend
    // draws them; empty while the legend is hidden.
    const std::vector<std::pair<QString, QColor>>& legendEntries() const { return m_legendEntries; }
    bool legendShown() const { return m_legendShown; }
    bool temporaryShowAll() const { return m_tempShowAll; }
    const std::vector<DbObjectId>& temporarilyShown() const { return m_tempShown; }
    bool labelsShown() const { return m_labelsShown; }
    void refreshProperties();
    // Passes a tree node on, in this order, to the view (it highlights the
    // entities of kind 0, unless the frame sent it), the classification
    // pane (kind 0: it selects their items, unless it sent it), the
    // properties pane (never kind 3: its sender showed the attributes
    // already), the association pane and the delivery pane. Kind 3 arrives
    // everywhere as kind 0.
    void notifyTreeNode(TreeNodeNotice notice);

    ViewTools* viewTools() const { return m_viewTools; }
    // The commands that change the entities (drags, explode, surfaces).
    ModelEditing* modelEditing() const { return m_modelEditing.get(); }
    ModelPositionDialog* modelPositionDialog() const { return m_modelPositionDlg; }
    // The dialog places the entities ids (those just read). While it is
    // open a second call only shows it again.
    void openModelPositionDialog(const orvista::Box3& current, const orvista::Box3& added,
                                 bool singlePoint, const std::vector<DbObjectId>& ids);
    // The open model went (another one was opened, or it was closed): the
    // model position dialog that places its last load closes, a search
    // through its entities starts again with the next model, and the
    // temporary show-all, which listed its entities, is off.
    void forgetModel();
    // Takes a tree item out with its branch and erases the branch's entities.
    void eraseBranch(QTreeWidgetItem* item);
    // Unloads the model of the classification tree's current item, after
    // asking: its items go and its entities are erased; the other models
    // stay. Nothing happens without a current item of a model.
    void unloadChosenModel();

    // The application looks (command id, name) and the one in use; a look
    // is kept in the settings as "ApplicationLook" (219 when none).
    static std::vector<std::pair<int, QString>> applicationLooks();
    void applyLook(int id);
    int look() const { return m_look; }

    // Sections: "box" cuts the model down to a box round the middle of its
    // plan, "plane_x", "plane_y" and "plane_z" keep what lies below a
    // plane through the model's centre across that axis; any other text
    // changes nothing. Stopping shows the whole model again.
    void startSection(const QString& kind);
    void stopSection();
    bool sectioning() const { return !m_sectionClip.isNull(); }

    void addRecentFile(const QString& path);
    QStringList recentFiles() const;
    // Runs a command of the table by id or by name; false for an unknown
    // one.
    bool runCommand(int id);
    bool runCommand(const std::string& name);
    // Brings the actions' enabled and checked states and texts in step with
    // the commands' rules.
    void updateCommandStates();
    // The action of a command in a place of the layout: its own, or one
    // with the place's text that runs the same command.
    QAction* placedAction(const CommandPlace& place, QObject* parent);
    // Whether a pane is shown (as its visibility last changed).
    bool paneShown(const QDockWidget* pane) const { return m_paneShown.value(pane, true); }

    // The operations behind the view's, the selection's and the trees'
    // commands.
    void zoomToSelection();
    void centreOnSelection();
    void toggleTemporaryShowAll();
    void toggleLabels();
    // A light command: the sun, the scene or the tunnel light.
    void lightCommand(int id);
    void chooseBackgroundColour();
    void chooseSkyBox();
    void toggleLegend();
    // Which environment series the monitoring charts show: at most one of
    // the temperature and the rainfall.
    bool showsTemperature() const { return m_showTemperature; }
    bool showsRainfall() const { return m_showRainfall; }
    void setEnvironmentSeries(bool temperature, bool rainfall);
    void openFindDialog();
    // A tree command (ClassTreeCommand) on the classification pane.
    void treeCommand(int command);

signals:
    // The status bar's text changed (progress messages among others).
    void statusTextChanged(const QString& text);
    // The progress window is about to be put up over the main window.
    void progressDialogShowing();

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // Files dropped on the window are opened, one after the other.
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void buildCommands();
    void buildRibbon();
    QWidget* addRibbonCategory(const RibbonCategory& category);
    void addOnDemandCategories();
    void buildPanes();
    void buildAssociationPane();
    void buildStatusBar();
    void buildDeliveryPane();
    void updateRecentMenu();
    void writeRecentFiles(const QStringList& files);
    // Writes a changed recent-file list to the settings.
    void saveRecentFiles();
    void addProgressElement();
    void showPendingStep();
    void dropPendingStep();
    void removeProgressElement();
    void onCategoryChanged(int index);
    void showEntities(const std::vector<DbObjectId>& ids, bool shown);
    // The entities become the highlight (the earlier ones lose theirs) and
    // the document list follows, unless the selection reactor is to bring
    // it in step.
    void highlightEntities(const std::vector<DbObjectId>& ids, bool listDocuments = true);
    void showGeologyTree();
    // The delivery pane shows the classification pane's current item while
    // it is shown.
    void followInDeliveryPane();
    void buildLegend();
    void findNext(const QString& text, bool wholeWord, bool matchCase);
    bool askSearchAgain(const QString& text, bool wholeWord);
    // The classification pane's tree commands: new, delete, move, rename
    // and hide, on its toolbar and in the trees' menu "分类树".
    void buildTreeCommands(class QToolBar* bar);
    // Erases entities taken out of the tree (they leave the highlight first).
    void eraseTaken(const std::vector<DbObjectId>& ids);

    OrvistaApp* m_app;
    Ribbon* m_ribbon = nullptr;
    ModelView* m_view = nullptr;
    ViewTools* m_viewTools = nullptr;
    QTreeWidget* m_classTree = nullptr;
    ClassTreePane* m_classPane = nullptr;
    PropertiesPane* m_propPane = nullptr;
    ClassTreePane* m_geoPane = nullptr;
    RoamControl* m_roam = nullptr;
    class QStackedWidget* m_classStack = nullptr;
    class QTreeWidget* m_monitorTree = nullptr;
    int m_treeKind = cmd::kTreeIntegrated;
    std::vector<DbObjectId> m_highlighted;
    QDockWidget* m_classDock = nullptr;
    QDockWidget* m_propDock = nullptr;
    AssociationPane* m_assoc = nullptr;
    QDockWidget* m_deliveryDock = nullptr;
    DeliveryPane* m_deliveryPane = nullptr;
    QLabel* m_statusText = nullptr;
    QLineEdit* m_commandBox = nullptr;
    bool m_endProgressPending = false;
    QMetaObject::Connection m_endProgressOnFrame;
    QLabel* m_titlePane = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QMenu* m_recentMenu = nullptr;
    // The recent-file list while the settings do not have it yet.
    QStringList m_unsavedRecent;
    bool m_recentUnsaved = false;
    QMetaObject::Connection m_recentSaveOnFrame;
    bool m_progressActive = false;
    qint64 m_progressTotal = 0;
    // The newest step not shown yet, and when the last one was shown.
    bool m_stepPending = false;
    qint64 m_pendingStep = 0;
    QString m_pendingText;
    QElapsedTimer m_stepClock;
    class QTimer* m_stepFlush = nullptr;
    bool m_infiniteProgress = false;
    QPointer<ProgressDialog> m_progressDialog;
    QPointer<ModelPositionDialog> m_modelPositionDlg;
    std::vector<DbObjectId> m_positionDbIds; // the dialog's database entities
    QHash<int, QAction*> m_actions;
    QHash<const QDockWidget*, bool> m_paneShown;
    QPointer<FindEntityDialog> m_findDialog;
    // The search goes on after the entity it found last (from the first
    // when there is none); at the end the user is asked before it starts
    // again.
    DbObjectId m_findLast;
    bool m_findUnderWay = false;
    bool m_findAtEnd = false;
    QString m_lastFindText;
    std::vector<std::pair<QString, QColor>> m_legendEntries;
    bool m_legendShown = false;
    bool m_tempShowAll = false;
    std::vector<DbObjectId> m_tempShown;
    bool m_labelsShown = false;
    DbObjectId m_sectionClip;                  // the clip entity while a section is on
    class VyDbDatabase* m_sectionDb = nullptr; // the database that holds it
    int m_look = 219;
    bool m_showTemperature = false;
    bool m_showRainfall = false;
    std::unique_ptr<ModelEditing> m_modelEditing;
};
