#pragma once
// The program's reactors on the framework's editor: the event reactor puts
// the world point under the cursor into the status bar and hands clicked
// points to the model position dialog; the command reactor brings the
// panes in step with the selection after "SelectedCmds" and "EscapeKey".
// Each attaches itself to the editor when it is made (it stays detached when
// the registry holds no editor) and detaches when it goes.
#include <VyEditorReactor.h>

#include <QString>

class VyEditor;

// The status text of a world point: "x: 1.000, y: 2.500, z: -3.000".
QString formatCursorPoint(double x, double y, double z);

class CBimEventReactor : public VyRxEventReactor {
public:
    VYRX_DECLARE_MEMBERS(CBimEventReactor);

    CBimEventReactor();
    ~CBimEventReactor() override;

    void MouseMoving(double x, double y, double z) override;
    void LeftMouseClick(double x, double y, double z) override;

    int AttachToEditor();
    void DetachFromEditor();
    int IsAttachedToEditor() const { return m_attached; }

private:
    int m_attached = 0;
};

class CommandReactor : public VyEditorReactor {
public:
    VYRX_DECLARE_MEMBERS(CommandReactor);

    CommandReactor();
    ~CommandReactor() override;

    void commandEnded(const wchar_t* cmdText) override;

    int AttachToEditor();
    void DetachFromEditor();
    VyEditor* EditorObject() const;
    int IsAttachedToEditor() const { return m_attached; }

private:
    int m_attached = 0;
};

// Registers and removes the two classes in the framework's class registry.
void registerReactorClasses();
void unregisterReactorClasses();
