#pragma once
// What every command handler and room of the shell works with: the
// application, the window dialogs open over, the progress of long
// operations, the trees with the selection, running a command, the word
// that the commands' states changed and that the open model went. The
// areas' own parts (the view's controllers, the panes, the document's
// recent files) are asked for by type through each area's small header
// (ViewParts.h, PaneParts.h, DocumentParts.h). The main window fills the
// parts in as it lays itself out; nothing here knows that layout.
#include "DbObjectId.h"

#include <QMainWindow>
#include <QString>
#include <QtGlobal>

#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

class ProgressDialog;
class QObject;
class ShellApp;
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
    // The window dialogs open over.
    QMainWindow* mainWindow() const { return m_window; }
    virtual ProgressPort& progress() const = 0;
    // The classification pane's trees, the selection they follow and the
    // tree-node notices passed on to the panes.
    TreeController& trees() const { return *m_trees; }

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

    // The part of an area (the view's controllers, the panes, the
    // document's recent files, ...) as the window gave it, by its type;
    // each area's header asks for its own (ViewParts::of(shell), ...).
    template <class T> T& part() const
    {
        const auto it = m_parts.find(std::type_index(typeid(T)));
        Q_ASSERT(it != m_parts.end());
        return *static_cast<T*>(it->second);
    }

protected:
    ~ShellContext() = default;
    template <class T> void setPart(T& part) { m_parts[std::type_index(typeid(T))] = &part; }

    // The parts every room works with, as the window made them.
    ShellApp* m_app = nullptr;
    QMainWindow* m_window = nullptr;
    TreeController* m_trees = nullptr;

private:
    std::unordered_map<std::type_index, void*> m_parts;
};
