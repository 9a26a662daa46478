/*
 * Holds the table of command words as one constant list and finds a typed command's entry in it by
 * a linear scan. Callers read from the entry who answers the word and, for the shell's own words,
 * which request to carry out.
 */
#include "FrameworkWords.h"

namespace words {

const std::vector<Word>& frameworkWords()
{
    using A = Answerer;
    using R = ShellRequest;
    // Built on the first call and never changed, so the pointers findWord returns into it stay
    // valid. Two words share PathRestart, so a request does not lead back to a single word.
    static const std::vector<Word> table = {
        // The kernel: a new document, redrawing, the standard views and the
        // word after a pick that brings the panes in step.
        {"_new", A::Kernel},
        {"redrawall", A::Kernel},
        {"operView", A::Kernel},
        {"SelectedCmds", A::Kernel},
        // The shape tools module: whole-model selection.
        {"_HighlightAll", A::ShapeTools},
        {"_UnHighlightAll", A::ShapeTools},
        {"_purlselect", A::ShapeTools},
        // The shell's own words.
        {"ModeEngageRotate", A::Shell, R::EngageRotate},
        {"ModeDynamicRotate", A::Shell, R::DynamicRotate},
        {"ModeTrans", A::Shell, R::Pan},
        {"ModeFrameScale", A::Shell, R::FrameScale},
        {"ModeadjustEye", A::Shell, R::Zoom},
        {"ModePick", A::Shell, R::Pick},
        {"ModeFrameSaw", A::Shell, R::FrameSelect},
        {"ModeShader", A::Shell, R::Shaded},
        {"ModeLine", A::Shell, R::Wireframe},
        {"Mode_3DWalk", A::Shell, R::Walk},
        {"CameraPath_Start", A::Shell, R::PathRecordStart},
        {"CameraPath_End", A::Shell, R::PathRecordEnd},
        {"Mode_3DWALKBYPATH", A::Shell, R::PathRestart},
        {"Mode_3DWALKBYPATH_STOP", A::Shell, R::PathPause},
        {"Mode_3DWALKBYPATH_CON", A::Shell, R::PathContinue},
        {"Mode_3DWALKBYPATH_HOME", A::Shell, R::PathRestart},
        {"Drag_Start", A::Shell, R::SectionStart},
        {"Drag_Stop", A::Shell, R::SectionStop},
        {"Drag_EntityStart", A::Shell, R::EntityDragStart},
        {"Drag_EntityStop", A::Shell, R::EntityDragStop},
        {"ModeCatch", A::Shell, R::Measure},
        {"OPER_ZOOM", A::Shell, R::ZoomAll, true},
    };
    return table;
}

const Word* findWord(const QString& commandText)
{
    // Arguments are cut off at the first space: " operView x" gives "operView". Trimming comes
    // first, since a leading space would make the first field empty.
    const QString first = commandText.trimmed().section(QLatin1Char(' '), 0, 0);
    // The match is exact and case-sensitive: "modepick" does not find "ModePick".
    for (const Word& w : frameworkWords())
        if (first == QLatin1String(w.text))
            return &w;
    return nullptr;
}

} // namespace words
