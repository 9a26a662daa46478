// The commands that change the entities: dragging the selection and
// cancelling the drags, the type code, distance measuring, the exploded
// view, colouring by rock and soil category, rebuilding surfaces, smoother
// normals and the frame lines of meshes.
#include "CommandHandlers.h"

#include "ViewParts.h"
#include "ShellContext.h"
#include "ModelEditing.h"
#include "ShellApp.h"
#include "ViewDialogs.h"

#include <GeoCutDialogs.h>

namespace handlers {

// Looks the command up in a table of dragger types and prompts. The ribbon and menu forms of a
// command share a dragger: kRotate and kRotateFromMenu both pass 9. A command without a row does
// nothing.
void dragSelection(ShellContext& shell, const Command& c)
{
    static const struct {
        int id;
        int dragger;
        // Narrow text, decoded with fromUtf8 below, so these literals must be stored as UTF-8.
        const char* message;
    } drags[] = {
        {cmd::kMove, 12, "请选中一个或多个实体进行移动。"},
        {cmd::kMoveFromMenu, 12, "请选中一个或多个实体进行移动。"},
        {cmd::kRotate, 9, "请选中一个或多个实体进行旋转。"},
        {cmd::kRotateFromMenu, 9, "请选中一个或多个实体进行旋转。"},
        {cmd::kScale, 4, "请选中一个或多个实体进行缩放。"},
        {cmd::kScaleFromMenu, 4, "请选中一个或多个实体进行缩放。"},
    };
    // The loop does not stop at a match, so an id may stand in one row only, or its drag would be
    // started twice.
    for (const auto& d : drags)
        if (d.id == c.id)
            ViewParts::of(shell).modelEditing()->dragSelection(d.dragger,
                                                               QString::fromUtf8(d.message));
}

void cancelEdits(ShellContext& shell, const Command&)
{
    ViewParts::of(shell).modelEditing()->cancelEdits();
}

void typeCode(ShellContext& shell, const Command&)
{
    ViewParts::of(shell).modelEditing()->chooseTypeCode();
}

void explode(ShellContext& shell, const Command&)
{
    // The callback asks for the parameters and returns true only when the dialog is accepted. It
    // holds the shell by reference, so it must not outlive it.
    ViewParts::of(shell).modelEditing()->toggleExplode([&shell] {
        ExplodeParamDialog dialog(shell.app()->configFile(), shell.mainWindow());
        return dialog.exec() == QDialog::Accepted;
    });
    // Comes after the toggle, so that exploded() answers for the new state.
    shell.commandStatesChanged();
}

bool exploded(const ShellContext& shell, const Command&)
{
    return ViewParts::of(shell).modelEditing()->exploded();
}

void rockCategory(ShellContext& shell, const Command&)
{
    // The editing object supplies the samples; the callback turns the user's choices into category
    // rows.
    ViewParts::of(shell).modelEditing()->colourByCategory(
        [&shell](const std::vector<DbObjectId>& samples,
                 std::vector<ModelEditing::CategoryRow>& rows) {
            BodyColourDialog dialog(samples, shell.mainWindow());
            dialog.setObjectName(QStringLiteral("BodyColourDialog"));
            // Returns before a row is added, so a cancelled dialog leaves the caller's rows
            // untouched.
            if (dialog.exec() != QDialog::Accepted)
                return false;
            // Codes, names and colours are parallel lists counted by the codes; the other two must
            // be at least as long. Three codes give rows 0 to 2, appended after those already in
            // the vector.
            const size_t n = dialog.Codes().size();
            for (size_t r = 0; r < n; ++r)
                rows.push_back({QString::fromWCharArray(dialog.Codes()[r].GetString()),
                                QString::fromWCharArray(dialog.Names()[r].GetString()),
                                dialog.Colours()[r]});
            return true;
        });
}

void rebuildSurface(ShellContext& shell, const Command&)
{
    ViewParts::of(shell).modelEditing()->rebuildSurfaces();
}

void displayMode(ShellContext& shell, const Command& c)
{
    // Texture and photo share mode 4 and differ only in the variant: kShowPhoto ends in
    // applyDisplayMode(4, 3), kShowColour in applyDisplayMode(3, 1).
    static const struct {
        int id, mode, variant;
    } modes[] = {{cmd::kShowColour, 3, 1}, {cmd::kShowTexture, 4, 2}, {cmd::kShowPhoto, 4, 3}};
    for (const auto& m : modes)
        if (m.id == c.id)
            ViewParts::of(shell).modelEditing()->applyDisplayMode(m.mode, m.variant);
}

void refine(ShellContext& shell, const Command&)
{
    ViewParts::of(shell).modelEditing()->refineSelection();
}

void outlines(ShellContext& shell, const Command& c)
{
    ModelEditing* editing = ViewParts::of(shell).modelEditing();
    if (c.id == cmd::kOutlines)
        editing->toggleOutlines();
    else if (c.id == cmd::kOutlinesRecompute)
        editing->recomputeOutlines();
    else if (c.id == cmd::kOutlinesDelete)
        editing->deleteOutlines();
    // Reached from every branch, even for an id that matched none.
    shell.commandStatesChanged();
}

bool outlinesShown(const ShellContext& shell, const Command&)
{
    return ViewParts::of(shell).modelEditing()->outlinesShown();
}

} // namespace handlers
