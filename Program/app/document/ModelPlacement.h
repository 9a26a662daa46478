#pragma once
// The placement of the entities a manual load has just read: the model
// position dialog moves them (its values kept in the configuration) and
// frames the view on them. One dialog at a time; it goes with the model.
#include "DbObjectId.h"
#include "ModelPositionDialog.h"

#include <QObject>
#include <QPointer>

#include <vector>

class ModelView;
class QWidget;
class ShellApp;

namespace orvista {
struct Box3;
}

class ModelPlacement : public QObject {
    Q_OBJECT
public:
    ModelPlacement(ShellApp* app, ModelView* view, QWidget* window);
    // The dialog places the entities ids (those just read). While it is
    // open a second call only shows it again.
    void open(const orvista::Box3& current, const orvista::Box3& added, bool singlePoint,
              const std::vector<DbObjectId>& ids);
    ModelPositionDialog* dialog() const { return m_dialog; }
    // The model went: the dialog that places its last load closes.
    void close();

private:
    ShellApp* m_app;
    ModelView* m_view;
    QWidget* m_window;
    QPointer<ModelPositionDialog> m_dialog;
    std::vector<DbObjectId> m_ids; // the dialog's database entities
};
