/*
 * Declares the editor that turns input and command events into calls on registered reactors. Each
 * fire method walks the single reactor list, which also decides at destruction which reactors are
 * deleted: those that were adopted, not those merely added.
 */
#pragma once
// The one editor implementation (not exported).

#include "VyEditor.h"
#include "VyRxInternal.h"

class VyImpEditor : public VyEditor {
public:
    VYRX_DECLARE_MEMBERS(VyImpEditor);

    VyImpEditor();
    ~VyImpEditor() override;

    void addReactor(VyRxEventReactor* reactor) override;
    void removeReactor(VyRxEventReactor* reactor) override;
    void fireMouseMoving(double x, double y, double z) override;
    void fireLeftMouseClick(double x, double y, double z) override;
    void fireLeftMouseDragging(void*& first, void*& second) override;
    void fireLeftMouseRelease(void*& first, void*& second) override;
    void fireDraggerChanged(void*& first, void*& second, bool* flag) override;
    void adoptReactor(VyRxEventReactor* reactor) override;

    // The command line's notifications.
    void fireCommandWillStart(const wchar_t* text);
    void fireCommandEnded(const wchar_t* text);

private:
    // Shared by the add, adopt, remove and fire methods; a reactor's ownership is recorded here
    // and nowhere else in the class.
    VyRxReactorList<VyRxEventReactor> mReactors;
};
