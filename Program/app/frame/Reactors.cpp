/*
 * Passes editor events on to the main window: cursor points go to the status text, clicks to the
 * placement dialog, and the end of a selection command to the tree panes. Both reactor classes
 * share one set of templates that add them to the editor and take them off, while each object
 * keeps its own attached flag. The editor and the main frame are looked up anew at each use, so an
 * event that comes while there is no frame is dropped.
 */
#include "Reactors.h"

#include "MainFrame.h"
#include "ModelPositionDialog.h"
#include "OrvistaApp.h"

#include <VyEditor.h>
#include <VyRxClass.h>
#include <VyRxDictionary.h>

#include <cwchar>
#include <string>
#include <vyplat/Text.h>

VYRX_DEFINE_MEMBERS(CBimEventReactor, VyRxEventReactor);
VYRX_DEFINE_MEMBERS(CommandReactor, VyEditorReactor);

namespace {

VyEditor* editor()
{
    VyRxDictionary* registry = vyrxSysRegistry();
    return registry ? VyEditor::cast(registry->at(L"VyEditor")) : nullptr;
}

MainFrame* mainFrame()
{
    OrvistaApp* app = OrvistaApp::instance();
    return app ? app->mainFrame() : nullptr;
}

// Attaching and detaching, the same for both reactors.
template <class Reactor> void attachAtConstruction(Reactor* reactor, int& attached)
{
    attached = 1;
    if (VyEditor* ed = editor())
        ed->addReactor(reactor);
    else
        attached = 0;
}

// With no editor to be found the flag keeps its value, even 1; attach reads that as a reactor it
// must not add.
template <class Reactor> void detach(Reactor* reactor, int& attached)
{
    VyEditor* ed = editor();
    if (attached && ed) {
        ed->removeReactor(reactor);
        attached = 0;
    }
}

// Detaching first keeps one reactor from being added twice. Returns 1 once it is added, and 0 when
// there is no editor.
template <class Reactor> int attach(Reactor* reactor, int& attached)
{
    detach(reactor, attached);
    VyEditor* ed = editor();
    if (attached || !ed)
        return 0;
    ed->addReactor(reactor);
    attached = 1;
    return 1;
}

} // namespace

QString formatCursorPoint(double x, double y, double z)
{
    return QString::asprintf("x: %.3f, y: %.3f, z: %.3f", x, y, z);
}

CBimEventReactor::CBimEventReactor() { attachAtConstruction(this, m_attached); }

CBimEventReactor::~CBimEventReactor() { detach(this, m_attached); }

int CBimEventReactor::AttachToEditor() { return attach(this, m_attached); }

void CBimEventReactor::DetachFromEditor() { detach(this, m_attached); }

void CBimEventReactor::MouseMoving(double x, double y, double z)
{
    if (MainFrame* frame = mainFrame())
        frame->progress().setStatusText(formatCursorPoint(x, y, z));
}

void CBimEventReactor::LeftMouseClick(double x, double y, double z)
{
    MainFrame* frame = mainFrame();
    if (frame && frame->placement().dialog())
        frame->placement().dialog()->onPickPoint(x, y, z);
}

CommandReactor::CommandReactor() { attachAtConstruction(this, m_attached); }

CommandReactor::~CommandReactor() { detach(this, m_attached); }

int CommandReactor::AttachToEditor() { return attach(this, m_attached); }

void CommandReactor::DetachFromEditor() { detach(this, m_attached); }

VyEditor* CommandReactor::EditorObject() const { return editor(); }

namespace {

// The selection words of the shape tools module, as a command line names
// them: an optional "." or "_", the word (in any case), then its arguments.
bool isSelectionWord(const wchar_t* cmdText)
{
    // "_highlightall 1" loses its underscore, is cut at the space, and matches "HighlightAll"
    // whatever its case.
    if (*cmdText == L'.' || *cmdText == L'_')
        ++cmdText;
    const wchar_t* end = cmdText;
    while (*end && *end != L' ')
        ++end;
    const std::wstring word(cmdText, end);
    for (const wchar_t* known : {L"HighlightAll", L"UnHighlightAll", L"purlselect"})
        if (_wcsicmp(word.c_str(), known) == 0)
            return true;
    return false;
}

} // namespace

void CommandReactor::commandEnded(const wchar_t* cmdText)
{
    // The null test has to come first, since the comparisons read the text. "SelectedCmds" and
    // "EscapeKey" must match exactly, with no prefix or arguments.
    if (!cmdText || (std::wcscmp(cmdText, L"SelectedCmds") != 0 &&
                     std::wcscmp(cmdText, L"EscapeKey") != 0 && !isSelectionWord(cmdText)))
        return;
    if (MainFrame* frame = mainFrame())
        frame->trees().selectionChanged();
}

void registerReactorClasses()
{
    CBimEventReactor::rxInit();
    CommandReactor::rxInit();
}

void unregisterReactorClasses()
{
    if (VyRxClass* c = CBimEventReactor::desc())
        deleteVyRxClass(c);
    if (VyRxClass* c = CommandReactor::desc())
        deleteVyRxClass(c);
    // Cleared after the deletion, so that neither pointer is left on a deleted class.
    CBimEventReactor::gpDesc = nullptr;
    CommandReactor::gpDesc = nullptr;
}
