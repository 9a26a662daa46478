#pragma once
// The editor: the framework's broadcaster of user-interaction events to
// event reactors.  The one editor of the process is stored in the system
// registry under "VyEditor"; find it with
//   VyEditor::cast(vyrxSysRegistry()->at(L"VyEditor")).

#include "VyRxExport.h"
#include "VyRxObject.h"

// Base of every event reactor; every notification does nothing by default.
class VYRX_API VyRxEventReactor : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(VyRxEventReactor);

    VyRxEventReactor();
    VyRxEventReactor(const VyRxEventReactor&);
    VyRxEventReactor& operator=(const VyRxEventReactor&);
    ~VyRxEventReactor() override;

    // The whole command text as passed to vyedCommand.
    virtual void commandWillStart(const wchar_t* cmdText);
    virtual void commandEnded(const wchar_t* cmdText);
    // The world point under the pointer.
    virtual void MouseMoving(double x, double y, double z);
    // Never called by the editor.
    virtual void MouseMoving(double x, double y, double z, double w);
    virtual void LeftMouseClick(double x, double y, double z);
    virtual void leftMouseDragging(void*& first, void*& second);
    virtual void LeftMouseRelease(void*& first, void*& second);
    virtual void DraggerChanged(void*& first, void*& second, bool* flag);
};

// Base of event sources.
class VYRX_API VyRxEvent : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(VyRxEvent);

    VyRxEvent(const VyRxEvent&);
    VyRxEvent& operator=(const VyRxEvent&);
    ~VyRxEvent() override = 0;

protected:
    VyRxEvent();
};

class VYRX_API VyEditor : public VyRxEvent {
public:
    VYRX_DECLARE_MEMBERS(VyEditor);

    VyEditor(const VyEditor&);
    VyEditor& operator=(const VyEditor&);
    ~VyEditor() override = 0;

    // Appends the reactor (the caller keeps it: remove it before deleting it).
    virtual void addReactor(VyRxEventReactor* reactor) = 0;
    // Takes out the first occurrence; a reactor not in the list changes
    // nothing.  Safe while a notification runs: no other reactor is skipped.
    virtual void removeReactor(VyRxEventReactor* reactor) = 0;
    virtual void fireMouseMoving(double x, double y, double z) = 0;
    virtual void fireLeftMouseClick(double x, double y, double z) = 0;
    virtual void fireLeftMouseDragging(void*& first, void*& second) = 0;
    virtual void fireLeftMouseRelease(void*& first, void*& second) = 0;
    virtual void fireDraggerChanged(void*& first, void*& second, bool* flag) = 0;
    // Appends the reactor and hands it over: the editor deletes it when the
    // editor is destroyed, unless it was removed before.  Reactors whose code
    // lives in a module that may be unloaded must not be handed over.
    virtual void adoptReactor(VyRxEventReactor* reactor) = 0;

protected:
    VyEditor();
};
