// The commands that change the entities: dragging the selection and
// cancelling the drags, the type code, distance measuring, the exploded
// view, colouring by rock and soil category, rebuilding surfaces, smoother
// normals and the frame lines of meshes.
#include "CommandHandlers.h"

#include "MainFrame.h"
#include "ModelEditing.h"
#include "OrvistaApp.h"
#include "ViewDialogs.h"

#include <GeoCutDialogs.h>

namespace handlers {

void dragSelection(MainFrame& frame, const Command& c)
{
    static const struct {
        int id;
        int dragger;
        const char* message;
    } drags[] = {
        {cmd::kMove, 12, "请选中一个或多个实体进行移动。"},
        {cmd::kMoveFromMenu, 12, "请选中一个或多个实体进行移动。"},
        {cmd::kRotate, 9, "请选中一个或多个实体进行旋转。"},
        {cmd::kRotateFromMenu, 9, "请选中一个或多个实体进行旋转。"},
        {cmd::kScale, 4, "请选中一个或多个实体进行缩放。"},
        {cmd::kScaleFromMenu, 4, "请选中一个或多个实体进行缩放。"},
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
    frame.modelEditing()->colourByCategory([&frame](const std::vector<DbObjectId>& samples,
                                                    std::vector<ModelEditing::CategoryRow>& rows) {
        BodyColourDialog dialog(samples, &frame);
        dialog.setObjectName(QStringLiteral("BodyColourDialog"));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        const size_t n = dialog.Codes().size();
        for (size_t r = 0; r < n; ++r)
            rows.push_back({QString::fromWCharArray(dialog.Codes()[r].GetString()),
                            QString::fromWCharArray(dialog.Names()[r].GetString()),
                            dialog.Colours()[r]});
        return true;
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

void refine(MainFrame& frame, const Command&) { frame.modelEditing()->refineSelection(); }

void outlines(MainFrame& frame, const Command& c)
{
    ModelEditing* editing = frame.modelEditing();
    if (c.id == cmd::kOutlines)
        editing->toggleOutlines();
    else if (c.id == cmd::kOutlinesRecompute)
        editing->recomputeOutlines();
    else if (c.id == cmd::kOutlinesDelete)
        editing->deleteOutlines();
    frame.updateCommandStates();
}

bool outlinesShown(const MainFrame& frame, const Command&)
{
    return frame.modelEditing()->outlinesShown();
}

} // namespace handlers
