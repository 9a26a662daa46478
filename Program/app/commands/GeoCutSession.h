#pragma once
// The state of a geology cut in the main window: the cut-plane entity on
// the screen, the geology tree item of the model chosen for the cut and the
// cut's mode. One per frame, made the first time a cut command asks for it.
#include "DbObjectId.h"
#include "vyplat/CString.h"

#include <QObject>

class ClassTreePane;
class ShellContext;

class GeoCutSession : public QObject {
    Q_OBJECT
public:
    // The frame's session (made on first use; it goes with the frame).
    static GeoCutSession& of(ShellContext& shell);

    // The cut-plane (or grid) entity; null when none is on the screen.
    DbObjectId cutPlane;
    // The ID of the geology tree item chosen for the cut.
    CString modelId;
    // 0 horizontal, 1 vertical, 2 inclined, 3 grid.
    int mode = 0;

    // Starts a cut: the user chooses the model in the geology tree, the
    // previous cut plane goes, the cut category comes up and the new cut
    // plane (or grid, mode 3) stands in the model's box, ready to be moved.
    void begin(int cutMode, double elevation, double cellLength, double cellWidth);
    // Cuts the chosen model by the cut plane or grid; the result's items go
    // below the model's item in the geology tree. Ends the cut mode.
    void start();
    // Leaves the cut mode: the cut category and the cut plane go.
    void exit();
    // The cut plane follows the move (12) or rotate (9) dragger.
    void drag(int draggerType);
    // Shows or hides the cut category; hiding it makes the geology topics
    // the active category.
    void showCutCategory(bool show);

    // The results of the cuts made so far are kept with the model (the
    // working database's named text "QnTavrel"/"GeoCut"): each goes back
    // below its model's item, in the order the cuts were made, whenever the
    // geology tree is built again. A result whose model item is gone stays
    // out.
    static void restoreResults(ClassTreePane& tree);

private:
    explicit GeoCutSession(ShellContext& shell);
    ShellContext& m_shell;
};
