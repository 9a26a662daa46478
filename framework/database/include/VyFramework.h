#pragma once
// Start-up and shutdown of the framework, module services, the windowing
// hook and the hand-over of pending changes to the graphics model.
#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"
#include "vyplat/Host.h"

class VyDbDatabase;

// Starts the framework once, on the UI thread, before any document exists:
// registry, graphics module, document manager, paths, module linkers, the
// framework's classes, the framework and program module lists, the kernel
// commands and the working database. The application object stays the
// caller's and must outlive vyUninitialize.
ORVANDELIX_API void vyInitialize(CWinApp* app);
// Stops the framework in reverse order; vyInitialize may run again after it.
ORVANDELIX_API void vyUninitialize();

ORVANDELIX_API bool vyrxLoadModule(const wchar_t* name, bool reserved, bool loadFlag);
ORVANDELIX_API bool vyrxLoadApp(const wchar_t* name, bool loadFlag);
ORVANDELIX_API bool vyrxUnloadModule(const wchar_t* name, bool reserved);
ORVANDELIX_API bool vyrxUnloadApp(const wchar_t* name, bool reserved);
// Placeholders modules call from their entry point; nothing is stored.
ORVANDELIX_API bool vyrxUnlockApplication(void* module);
ORVANDELIX_API bool vyrxRegisterAppMDIAware(void* module);
ORVANDELIX_API bool vyrxServiceIsRegistered(const wchar_t* name);
ORVANDELIX_API void* vyrxRegisterService(const wchar_t* name);

// ---- windowing hook (the program's view passes every message) -----------------
// True while a render thread keeps running (continuous rendering); false
// when it stopped it (and drew one frame for input, size, move and paint
// messages) or when there is nothing to do.
ORVANDELIX_API bool handleWindowingProc(UINT message);
ORVANDELIX_API bool handleDocumentActive(CDocument* document);
ORVANDELIX_API bool handleDocumentClose(CDocument* document);
ORVANDELIX_API bool handleDocumentNew();

// ---- hand-over of pending changes ---------------------------------------------
// Hands the database's (null: the working database's) four pending lists to
// its graphics model inside the current document's mutex, then its critical
// section, with rendering paused. Nothing when the lists are empty.
ORVANDELIX_API void VyUpdateElementEffect(VyDbDatabase* database);
// The same inside the critical section only, for callers that already hold
// the document mutex (the graphics module's event handling).
ORVANDELIX_API void VyUpdateElementEffect1(VyDbDatabase* database);

// The index of a standard view's name as the kernel command "operView"
// takes it ("left", "front", "right", "back", "top", "bottom", "leftfront",
// "rightfront", "leftback", "rightback": 0 to 9); -1 for any other text.
ORVANDELIX_API int vyStandardViewIndex(const wchar_t* name);

// The status of the last kernel command that ran ("redrawall", "EscapeKey"
// and "SelectedCmds" leave it alone); 0 for success. Commands also show
// their failures through CWinApp::ReportFailure.
ORVANDELIX_API Ncad::ErrorStatus vyKernelLastStatus();
