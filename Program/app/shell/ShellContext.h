#pragma once
// What the shell's rooms and the command handlers work with: the
// application, the main window, the view with its controllers, the panes
// with the trees and the selection, the progress of long operations, the
// recent files, and the word that the commands' states changed. The main
// window fills the parts in as it lays itself out; nothing here knows that
// layout, and the shell's rooms reach the window only through this.
#include "DbObjectId.h"

#include <QHash>
#include <QMainWindow>
#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

class AssociationPane;
class ClassTreePane;
class DeliveryPane;
class FindController;
class LegendController;
class LightController;
class ModelEditing;
class ModelPlacement;
class ModelView;
class ProgressDialog;
class PropertiesPane;
class QDockWidget;
class QObject;
class QTreeWidget;
class RecentFiles;
class Ribbon;
class RoamControl;
class SectionController;
class ShellApp;
class ShowController;
class TreeController;
struct CommonTreeNodeData;

// A tree node that became current, as the trees and panes report it to the
// shell, which passes it on to the view and the panes in a fixed order.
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

// The progress of long operations: the status bar's bar and text and the
// progress window.
class ProgressPort {
public:
    // Step 0 begins a run of lParam steps (-1 endless), a positive step
    // moves the bar and shows the text, -1 ends the run, other negative
    // values only lay the bar out again.
    virtual void onProgressStatus(qint64 step, qint64 lParam, const QString& text = QString()) = 0;
    // Puts up the progress window with a text; file names the file the
    // work is on (kept when none is given to a window already up).
    virtual void showProgressDialog(const QString& text, bool marquee,
                                    const QString& file = QString()) = 0;
    virtual void closeProgressDialog() = 0;
    // Ends the progress of a load once the view has drawn its next frame;
    // at once when the view is not on the screen.
    virtual void endProgressWhenDrawn() = 0;
    virtual ProgressDialog* progressDialog() const = 0;
    virtual void setStatusText(const QString& text) = 0;

protected:
    ~ProgressPort() = default;
};

class ShellContext {
public:
    ShellApp* app() const { return m_app; }
    // The window dialogs open over, and the one the roam list docks in.
    QMainWindow* mainWindow() const { return m_window; }
    ModelView* view() const { return m_view; }
    Ribbon* ribbon() const { return m_ribbon; }
    virtual ProgressPort& progress() const = 0;

    // The view's controllers: the search, sections, the legend, lights with
    // the background and the sky box, and what the view shows of the
    // selection and of hidden entities; the commands that change the
    // entities (drags, explode, surfaces); roaming.
    FindController& search() const { return *m_find; }
    SectionController& sections() const { return *m_sections; }
    LegendController& legend() const { return *m_legend; }
    LightController& lights() const { return *m_lights; }
    ShowController& showing() const { return *m_showing; }
    ModelEditing* modelEditing() const { return m_modelEditing; }
    RoamControl* roaming() const { return m_roam; }
    // The classification pane's trees, the selection they follow and the
    // tree-node notices passed on to the panes.
    TreeController& trees() const { return *m_trees; }
    // The document's recent files, and the placement of the entities a
    // manual load has just read.
    RecentFiles& recentFiles() const { return *m_recent; }
    ModelPlacement& placement() const { return *m_placement; }

    // The panes and their docks.
    ClassTreePane* classPane() const { return m_classPane; }
    ClassTreePane* geologyPane() const { return m_geoPane; }
    QTreeWidget* monitoringTree() const { return m_monitorTree; }
    PropertiesPane* propertiesPane() const { return m_propPane; }
    // Viewpoints, roams, attached documents and monitoring charts.
    AssociationPane* associationPane() const { return m_assoc; }
    // The delivery-document pane: the chosen item's entities or delivery files.
    DeliveryPane* deliveryPane() const { return m_deliveryPane; }
    QDockWidget* classDock() const { return m_classDock; }
    QDockWidget* propertiesDock() const { return m_propDock; }
    QDockWidget* deliveryDock() const { return m_deliveryDock; }
    // Whether a pane is shown (as its visibility last changed).
    bool paneShown(const QDockWidget* pane) const { return m_paneShown.value(pane, true); }

    // Runs a command of the table by id or by name; false for an unknown
    // one.
    virtual bool runCommand(int id) = 0;
    bool runCommand(const std::string& name);
    // Brings the commands' enabled and checked states and texts in step
    // with their rules.
    virtual void commandStatesChanged() = 0;
    // The open model went (another one was opened, or it was closed): the
    // model position dialog that places its last load closes, a search
    // through its entities starts again with the next model, the temporary
    // show-all, which listed its entities, is off, and so on.
    virtual void forgetModel() = 0;

    // The application looks (command id) and the one in use; a look is kept
    // in the settings as "ApplicationLook" (219 when none).
    void applyLook(int id);
    int look() const { return m_look; }

protected:
    ~ShellContext() = default;

    // The parts, as the window made them.
    ShellApp* m_app = nullptr;
    QMainWindow* m_window = nullptr;
    ModelView* m_view = nullptr;
    Ribbon* m_ribbon = nullptr;
    FindController* m_find = nullptr;
    SectionController* m_sections = nullptr;
    LegendController* m_legend = nullptr;
    LightController* m_lights = nullptr;
    ShowController* m_showing = nullptr;
    ModelEditing* m_modelEditing = nullptr;
    RoamControl* m_roam = nullptr;
    TreeController* m_trees = nullptr;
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
    int m_look = 219;
};
