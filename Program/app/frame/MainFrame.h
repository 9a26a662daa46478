#pragma once
// The main window's layout: the ribbon, menus, toolbars and accelerators
// built from the command table, the status bar (status text, progress,
// command box and title pane), the docked panes and the 3D view in the
// middle. It makes the shell's parts as it lays them out and is the shell
// the rooms work with (ShellContext.h), giving each area its parts
// (ViewParts.h, PaneParts.h, DocumentParts.h); their state and rules live
// in the controllers.
#include "CommandBox.h"
#include "CommandTable.h"
#include "DocumentParts.h"
#include "Looks.h"
#include "ModelEditing.h"
#include "ModelPlacement.h"
#include "OrvistaApp.h"
#include "PaneParts.h"
#include "ProgressController.h"
#include "RecentFiles.h"
#include "ShellContext.h"
#include "TreeController.h"
#include "ViewCommands.h"
#include "ViewParts.h"

#include <QHash>
#include <QMainWindow>

#include <memory>
#include <string>

class AssociationPane;
class ClassTreePane;
class DeliveryPane;
class PropertiesPane;
class QAction;
class QDockWidget;
class QLabel;
class QToolBar;
class QTreeWidget;
class Ribbon;
class ViewTools;
struct CommandPlace;
struct RibbonCategory;

class MainFrame : public QMainWindow,
                  public ShellContext,
                  public ViewParts,
                  public PaneParts,
                  public DocumentParts {
    Q_OBJECT
public:
    explicit MainFrame(OrvistaApp* app);
    ~MainFrame() override;

    ProgressController& progress() const override { return *m_progress; }
    // A command's action, by id or by name (see CommandTable.h); null for
    // an unknown command.
    QAction* action(int id) const { return m_actions.value(id); }
    QAction* action(const std::string& name) const;
    // Runs a command of the table by id or by name; false for an unknown
    // one. The commands' states follow.
    using ShellContext::runCommand;
    bool runCommand(int id) override;
    // Brings the actions' enabled and checked states and texts in step with
    // the commands' rules.
    void commandStatesChanged() override;
    void forgetModel() override;
    CommandBox* commandBox() const { return m_commandBox; }
    Ribbon* ribbon() const { return m_ribbon; }

    ModelView* view() const override { return m_view; }
    FindController& search() const override { return *m_find; }
    SectionController& sections() const override { return *m_sections; }
    LegendController& legend() const override { return *m_legend; }
    LightController& lights() const override { return *m_lights; }
    ShowController& showing() const override { return *m_showing; }
    ModelEditing* modelEditing() const override { return m_modelEditing; }
    RoamControl* roaming() const override { return m_roam; }
    RecentFiles& recentFiles() const override { return *m_recent; }
    ModelPlacement& placement() const override { return *m_placement; }

    ClassTreePane* classPane() const override { return m_classPane; }
    ClassTreePane* geologyPane() const override { return m_geoPane; }
    QTreeWidget* monitoringTree() const override { return m_monitorTree; }
    PropertiesPane* propertiesPane() const override { return m_propPane; }
    AssociationPane* associationPane() const override { return m_assoc; }
    DeliveryPane* deliveryPane() const override { return m_deliveryPane; }
    void togglePane(Pane pane) override;
    bool paneShown(Pane pane) const override;
    bool paneHidden(Pane pane) const override;
    // The docks the panes sit in.
    QDockWidget* classDock() const { return m_classDock; }
    QDockWidget* propertiesDock() const { return m_propDock; }
    QDockWidget* deliveryDock() const { return m_deliveryDock; }

    // The application look in use (command id), and applying one.
    int look() const { return m_look.id(); }
    void applyLook(int id) { m_look.apply(*this, id); }
    // The view's own toolbar of standard views, navigation and selection
    // modes, and its edit menu.
    ViewTools* viewTools() const { return m_viewTools; }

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
    // The classification pane's tree commands: new, delete, move, rename
    // and hide, on its toolbar and in the trees' menu "分类树".
    void buildTreeCommands(QToolBar* bar);
    // The action of a command in a place of the layout: its own, or one
    // with the place's text that runs the same command.
    QAction* placedAction(const CommandPlace& place, QObject* parent);
    // The dock a pane sits in.
    QDockWidget* dockOf(Pane pane) const;

    // The parts, as the window made them.
    ModelView* m_view = nullptr;
    Ribbon* m_ribbon = nullptr;
    FindController* m_find = nullptr;
    SectionController* m_sections = nullptr;
    LegendController* m_legend = nullptr;
    LightController* m_lights = nullptr;
    ShowController* m_showing = nullptr;
    ModelEditing* m_modelEditing = nullptr;
    RoamControl* m_roam = nullptr;
    RecentFiles* m_recent = nullptr;
    ModelPlacement* m_placement = nullptr;
    ClassTreePane* m_classPane = nullptr;
    ClassTreePane* m_geoPane = nullptr;
    QTreeWidget* m_monitorTree = nullptr;
    PropertiesPane* m_propPane = nullptr;
    AssociationPane* m_assoc = nullptr;
    DeliveryPane* m_deliveryPane = nullptr;
    QDockWidget* m_classDock = nullptr;
    QDockWidget* m_propDock = nullptr;
    QDockWidget* m_deliveryDock = nullptr;
    QHash<const QDockWidget*, bool> m_paneShown;
    LookInUse m_look;

    ViewTools* m_viewTools = nullptr;
    class QStackedWidget* m_classStack = nullptr;
    QLabel* m_statusText = nullptr;
    ProgressController* m_progress = nullptr;
    CommandBox* m_commandBox = nullptr;
    QLabel* m_titlePane = nullptr;
    QHash<int, QAction*> m_actions;
    // The controllers the shell's parts point to (see ShellContext).
    std::unique_ptr<ModelEditing> m_modelEditingOwned;
    std::unique_ptr<FindController> m_findOwned;
    std::unique_ptr<SectionController> m_sectionsOwned;
    std::unique_ptr<LegendController> m_legendOwned;
    std::unique_ptr<LightController> m_lightsOwned;
    std::unique_ptr<ShowController> m_showingOwned;
};
