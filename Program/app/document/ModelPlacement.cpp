/*
 * Runs the dialog that positions freshly loaded entities. open() keeps their ids and wires the
 * dialog's signals; each transform it sends moves those entities, and their new extents go back to
 * it before a redraw. Finishing the dialog drops the pointer and the ids together, so the next
 * open() starts afresh.
 */
#include "ModelPlacement.h"

#include "EntityHelpers.h"
#include "ModelView.h"
#include "ShellApp.h"

#include "orvista/Box3.h"

#include <QnDbExtents.h>

ModelPlacement::ModelPlacement(ShellApp* app, ModelView* view, QWidget* window)
    : QObject(window),
      m_app(app),
      m_view(view),
      m_window(window)
{
}

void ModelPlacement::close()
{
    if (m_dialog)
        m_dialog->close();
}

void ModelPlacement::open(const orvista::Box3& current, const orvista::Box3& added,
                          bool singlePoint, const std::vector<DbObjectId>& ids)
{
    if (!m_dialog) {
        // Set only with a new dialog: a call made while one is open must not swap the entities
        // that dialog moves.
        m_ids = ids;
        m_dialog =
            new ModelPositionDialog(current, added, singlePoint, m_app->configFile(), m_window);
        connect(m_dialog, &ModelPositionDialog::transformEntities, this,
                [this](const std::array<double, 16>& m) {
                    // Stays as constructed when there are no ids or no valid extents, and is still
                    // handed to the dialog.
                    orvista::Box3 box;
                    if (!m_ids.empty()) {
                        TransformEntities(m_ids, MatrixFromRows(m));
                        // Measured after the transform, so the box describes the moved entities.
                        const QnDbExtents e = GetEntitiesExtents(m_ids);
                        if (e.isValidExtends()) {
                            const double lo[3] = {e.minPoint().x, e.minPoint().y, e.minPoint().z};
                            const double hi[3] = {e.maxPoint().x, e.maxPoint().y, e.maxPoint().z};
                            box.add(lo);
                            box.add(hi);
                        }
                    }
                    if (m_dialog)
                        m_dialog->setNewExtents(box);
                    m_app->command(QStringLiteral("redrawall"));
                });
        connect(m_dialog, &ModelPositionDialog::zoomTo, m_view, &ModelView::zoomExtents);
        // A closed dialog is on its way out: the next manual load makes a
        // new one instead of showing it again.
        connect(m_dialog, &QDialog::finished, this, [this] {
            m_dialog = nullptr;
            m_ids.clear();
        });
    }
    m_dialog->show();
    m_dialog->raise();
}
