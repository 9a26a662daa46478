// The editor and event reactors.

#include "VyEditorImp.h"

// --- VyRxEventReactor ---------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VyRxEventReactor, VyRxObject, 3071u);

VyRxEventReactor::VyRxEventReactor() = default;
VyRxEventReactor::VyRxEventReactor(const VyRxEventReactor& other) : VyRxObject(other) {}
// Assignment copies nothing and leaves the target as it was; the copy constructor likewise passes
// only the base part on.
VyRxEventReactor& VyRxEventReactor::operator=(const VyRxEventReactor&) { return *this; }
VyRxEventReactor::~VyRxEventReactor() = default;
// The handlers have empty bodies, so a reactor that overrides only some events ignores the rest.
void VyRxEventReactor::commandWillStart(const wchar_t*) {}
void VyRxEventReactor::commandEnded(const wchar_t*) {}
void VyRxEventReactor::MouseMoving(double, double, double) {}
// fireMouseMoving calls the three-argument form, so an override of this one alone hears nothing
// from it.
void VyRxEventReactor::MouseMoving(double, double, double, double) {}
void VyRxEventReactor::LeftMouseClick(double, double, double) {}
void VyRxEventReactor::leftMouseDragging(void*&, void*&) {}
void VyRxEventReactor::LeftMouseRelease(void*&, void*&) {}
void VyRxEventReactor::DraggerChanged(void*&, void*&, bool*) {}

// --- VyRxEvent, VyEditor ------------------------------------------------------

VYRX_DEFINE_MEMBERS(VyRxEvent, VyRxObject);

VyRxEvent::VyRxEvent() = default;
VyRxEvent::VyRxEvent(const VyRxEvent& other) : VyRxObject(other) {}
VyRxEvent& VyRxEvent::operator=(const VyRxEvent&) { return *this; }
VyRxEvent::~VyRxEvent() = default;

VYRX_DEFINE_MEMBERS(VyEditor, VyRxEvent);

VyEditor::VyEditor() = default;
VyEditor::VyEditor(const VyEditor& other) : VyRxEvent(other) {}
VyEditor& VyEditor::operator=(const VyEditor&) { return *this; }
VyEditor::~VyEditor() = default;

// --- VyImpEditor --------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VyImpEditor, VyEditor, 1u);

VyImpEditor::VyImpEditor() = default;
VyImpEditor::~VyImpEditor() = default; // the list deletes only adopted reactors

// An added reactor stays the caller's to delete, unlike an adopted one. Take it out with
// removeReactor before destroying it, or the next event would be sent to a dead object.
void VyImpEditor::addReactor(VyRxEventReactor* reactor) { mReactors.add(reactor); }
void VyImpEditor::adoptReactor(VyRxEventReactor* reactor) { mReactors.adopt(reactor); }
void VyImpEditor::removeReactor(VyRxEventReactor* reactor) { mReactors.remove(reactor); }

// The fire methods share one shape: forEach walks mReactors and calls the matching handler with
// the arguments unchanged. The lambda captures by reference, so it must not be kept beyond the
// call.
void VyImpEditor::fireMouseMoving(double x, double y, double z)
{
    mReactors.forEach([&](VyRxEventReactor* r) { r->MouseMoving(x, y, z); });
}

void VyImpEditor::fireLeftMouseClick(double x, double y, double z)
{
    mReactors.forEach([&](VyRxEventReactor* r) { r->LeftMouseClick(x, y, z); });
}

// Both pointers travel by reference through the whole round. If the first reactor changes one, the
// second reactor receives the new value, and so does the caller afterwards.
void VyImpEditor::fireLeftMouseDragging(void*& first, void*& second)
{
    mReactors.forEach([&](VyRxEventReactor* r) { r->leftMouseDragging(first, second); });
}

void VyImpEditor::fireLeftMouseRelease(void*& first, void*& second)
{
    mReactors.forEach([&](VyRxEventReactor* r) { r->LeftMouseRelease(first, second); });
}

// The reactors share the one flag, so a later reactor can overwrite what an earlier one wrote. The
// pointer is passed on without a null test.
void VyImpEditor::fireDraggerChanged(void*& first, void*& second, bool* flag)
{
    mReactors.forEach([&](VyRxEventReactor* r) { r->DraggerChanged(first, second, flag); });
}

// This is declared in VyImpEditor without override, so the command line needs the implementation
// type to call it. The text is passed on as the same pointer, not copied.
void VyImpEditor::fireCommandWillStart(const wchar_t* text)
{
    mReactors.forEach([&](VyRxEventReactor* r) { r->commandWillStart(text); });
}

void VyImpEditor::fireCommandEnded(const wchar_t* text)
{
    mReactors.forEach([&](VyRxEventReactor* r) { r->commandEnded(text); });
}
