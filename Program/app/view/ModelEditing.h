#pragma once
// The view's commands that change the entities themselves: dragging the
// selection with a dragger and cancelling those edits, the type code, the
// exploded view, colouring by rock and soil category and rebuilding mesh
// surfaces.
#include "DbObjectId.h"
#include "vyplat/CString.h"

#include <QString>

#include <array>
#include <functional>
#include <map>
#include <vector>

class ShellContext;
class VyDbDatabase;

class ModelEditing {
public:
    explicit ModelEditing(ShellContext* shell) : m_shell(shell) {}

    // The selection follows a dragger of the type (12 move, 9 rotate, 4
    // scale); with nothing selected the message is shown instead.
    void dragSelection(int draggerType, const QString& emptyMessage);
    // The selection's drag edits are undone: each entity goes back to where
    // it stood before them (an exploded entity keeps its explode offset);
    // the drag ends and the selection is cleared.
    void cancelEdits();
    // Gives every selected entity the code (nothing for an empty code).
    void applyTypeCode(const QString& code);
    // The type-code dialog, then the code of its chosen node on the selection.
    void chooseTypeCode();

    // The exploded view: switched on, every visible mesh moves away from the
    // base point by the ratio of the parameter dialog (settings from the
    // configuration, `ask` stands for that dialog: false is its Cancel);
    // switched off, every mesh moved so goes back by its offset. The offset
    // is kept apart from the edits, which stay as they are.
    void toggleExplode(const std::function<bool()>& ask);
    bool exploded() const { return m_exploded; }
    // The explode offset of an entity (zero when it has none).
    std::array<double, 3> explodeOffset(const DbObjectId& id) const;

    // One sample entity per distinct code on the engineering-geology and
    // borehole layers; the colour dialog shows them and answers one row per
    // sample with the code, name and colour (0x00BBGGRR) the user left, or
    // false for Cancel.
    struct CategoryRow {
        QString code, name;
        unsigned long colour = 0;
    };
    using CategoryChooser =
        std::function<bool(const std::vector<DbObjectId>& samples, std::vector<CategoryRow>& rows)>;
    // Samples, then `choose`, then every collected entity takes the colour
    // of the first row whose code and name match its own (trailing blanks
    // left out on both sides). False when there were no samples (the
    // message was shown).
    bool colourByCategory(const CategoryChooser& choose);

    // Rebuilds the surfaces of the selected meshes to even triangles about
    // their mean edge length; a mesh whose solid is not sound, or whose
    // rebuilt solid fails its self-check, keeps its mesh. The number of
    // meshes rebuilt; `kept` receives the number of selected entities that
    // kept their mesh.
    int rebuildSurfaces(int* kept = nullptr);

    // Every visible entity in a display mode (3 colour; 4 a picture, its
    // texture with variant 2, its photo with variant 3); the legend's
    // colours are cleared first. False when nothing is visible (the message
    // was shown).
    bool applyDisplayMode(int mode, int variant);

    // Smooth normals for the drawn geometry of every selected entity, with a
    // progress step each (nothing selected: the message is shown).
    void refineSelection();

    // The frame lines of every multi-mesh in the model shown or hidden (the
    // state switches at every call).
    void toggleOutlines();
    bool outlinesShown() const { return m_outlinesShown; }
    // The frame lines of the selected entities worked out again from what
    // is drawn; when one of them has frame lines already, the user is asked
    // first (no keeps them). The number of entities that have frame lines
    // afterwards.
    int recomputeOutlines();
    // The selected entities' frame lines deleted after the user agreed; with
    // nothing selected the view is only redrawn. The number of entities
    // whose frame lines went.
    int deleteOutlines();

    // The model went: the explode state goes with it.
    void forgetModel();

private:
    ShellContext* m_shell;
    bool m_exploded = false;
    bool m_outlinesShown = false;
    VyDbDatabase* m_explodeDb = nullptr;
    std::map<DbObjectId, std::array<double, 3>> m_offsets;
};
