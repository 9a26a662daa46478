#pragma once
// The framework command words the shell sends and those it answers, in one
// table, each with who answers it: the framework's kernel commands, the
// shape tools module, or the shell itself (registered on the framework's
// command line by the frame and carried out by the view and its
// controllers). The standard views' names of "operView" are the kernel's
// (vyStandardViewIndex).
#include <QString>

#include <vector>

namespace words {

enum class Answerer {
    Kernel,     // the framework's kernel commands
    ShapeTools, // the shape tools module of the program's module list
    Shell,      // the shell's own words
};

// What the shell does for one of its own words.
enum class ShellRequest {
    None,
    // The view's navigation and selection modes.
    EngageRotate,
    DynamicRotate,
    Pan,
    FrameScale,
    Zoom,
    Pick,
    FrameSelect,
    Measure,
    // Shaded or wire.
    Shaded,
    Wireframe,
    // Walking and camera paths.
    Walk,
    PathRecordStart,
    PathRecordEnd,
    PathRestart,
    PathPause,
    PathContinue,
    // Sections (the argument names the kind) and entity drags.
    SectionStart,
    SectionStop,
    EntityDragStart,
    EntityDragStop,
    // The model fills the view (after a standard view turned the camera).
    ZoomAll,
};

struct Word {
    const char* text; // as typed on the command line
    Answerer answerer;
    ShellRequest request = ShellRequest::None; // the shell's words: what it does
    // The shell's words: registered only where no loaded module registered
    // the word before.
    bool optional = false;
};

// The table, in no particular order; the texts are unique.
const std::vector<Word>& frameworkWords();
// The word a command text starts with (its first field); null when the
// table has none.
const Word* findWord(const QString& commandText);

} // namespace words
