// The commands that change the entities: dragging the selection and
// cancelling the drags, the type code, distance measuring, the exploded
// view, colouring by rock and soil category and rebuilding surfaces.
#include "CommandHandlers.h"

#include "MainFrame.h"
#include "ModelEditing.h"
#include "OrvistaApp.h"
#include "ViewDialogs.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace handlers {

void dragSelection(MainFrame& frame, const Command& c)
{
    static const struct {
        int id;
        int dragger;
        const char* message;
    } drags[] = {
        {cmd::kMove, 12, "请选中一个或多个实体进行移动。"},
        {cmd::kRotate, 9, "请选中一个或多个实体进行旋转。"},
        {cmd::kScale, 4, "请选中一个或多个实体进行缩放。"},
    };
    for (const auto& d : drags)
        if (d.id == c.id)
            frame.modelEditing()->dragSelection(d.dragger, QString::fromUtf8(d.message));
}

void cancelEdits(MainFrame& frame, const Command&) { frame.modelEditing()->cancelEdits(); }

void typeCode(MainFrame& frame, const Command&) { frame.modelEditing()->chooseTypeCode(); }

void explode(MainFrame& frame, const Command&)
{
    frame.modelEditing()->toggleExplode([&frame] {
        ExplodeParamDialog dialog(frame.app()->configFile(), &frame);
        return dialog.exec() == QDialog::Accepted;
    });
    frame.updateCommandStates();
}

bool exploded(const MainFrame& frame, const Command&) { return frame.modelEditing()->exploded(); }

void rockCategory(MainFrame& frame, const Command&)
{
    frame.modelEditing()->colourByCategory([&frame](std::vector<ModelEditing::CategoryRow>& rows) {
        // One row a code with its sample's name; a double click on the
        // colour chooses another.
        QDialog dialog(&frame);
        dialog.setObjectName(QStringLiteral("CategoryColourDialog"));
        dialog.setWindowTitle(QStringLiteral("岩土类别"));
        auto* layout = new QVBoxLayout(&dialog);
        auto* table = new QTableWidget(static_cast<int>(rows.size()), 3, &dialog);
        table->setHorizontalHeaderLabels(
            {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("颜色")});
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->horizontalHeader()->setStretchLastSection(true);
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            table->setItem(r, 0, new QTableWidgetItem(rows[r].code));
            table->setItem(r, 1, new QTableWidgetItem(rows[r].name));
            auto* swatch = new QTableWidgetItem(QStringLiteral("%1,%2,%3")
                                                    .arg(rows[r].colour.red())
                                                    .arg(rows[r].colour.green())
                                                    .arg(rows[r].colour.blue()));
            swatch->setBackground(rows[r].colour);
            table->setItem(r, 2, swatch);
        }
        QObject::connect(table, &QTableWidget::cellDoubleClicked, &dialog, [&](int r, int) {
            const QColor chosen = QColorDialog::getColor(rows[r].colour, &dialog);
            if (!chosen.isValid())
                return;
            rows[r].colour = chosen;
            table->item(r, 2)->setBackground(chosen);
            table->item(r, 2)->setText(QStringLiteral("%1,%2,%3")
                                           .arg(chosen.red())
                                           .arg(chosen.green())
                                           .arg(chosen.blue()));
        });
        layout->addWidget(table);
        auto* buttons =
            new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        dialog.resize(420, 300);
        return dialog.exec() == QDialog::Accepted;
    });
}

void rebuildSurface(MainFrame& frame, const Command&) { frame.modelEditing()->rebuildSurfaces(); }

void displayMode(MainFrame& frame, const Command& c)
{
    static const struct {
        int id, mode, variant;
    } modes[] = {{cmd::kShowColour, 3, 1}, {cmd::kShowTexture, 4, 2}, {cmd::kShowPhoto, 4, 3}};
    for (const auto& m : modes)
        if (m.id == c.id)
            frame.modelEditing()->applyDisplayMode(m.mode, m.variant);
}

} // namespace handlers
