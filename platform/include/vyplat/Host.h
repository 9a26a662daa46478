#pragma once
// What the framework needs of the program that hosts it: the application
// (its document template, file prompts and UI-thread timers), its documents
// and the view of each document. The framework holds only these interfaces;
// the program implements them with its toolkit, tests implement them
// directly. Everything here is called on the UI thread.
#include <cstdint>
#include <string>

#include "vyplat/WinTypes.h"

// A native window as the program hands it out (the graphics module draws
// into it); opaque to the framework.
using HWND = void*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// Window message numbers the framework and the graphics module look at; the
// program translates its toolkit's events into them.
enum : UINT {
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_TIMER = 0x0113,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209,
    WM_MOUSEWHEEL = 0x020A,
    WM_MOUSEHOVER = 0x02A1,
    WM_MOUSELEAVE = 0x02A3,
    WM_USER = 0x0400,
};

namespace vyplat {

// Whether a window message asks a view that draws only on demand for one new
// frame: a move, a size, a close, a key going down or up and every message
// from WM_MOUSEMOVE to WM_MOUSEWHEEL. WM_PAINT counts only withPaint: the
// framework's window hook draws for it, while the view's own handler leaves
// it to the window system.
inline bool drawsOneFrame(UINT message, bool withPaint)
{
    switch (message) {
    case WM_PAINT:
        return withPaint;
    case WM_MOVE:
    case WM_SIZE:
    case WM_CLOSE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return true;
    default:
        return message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL;
    }
}

} // namespace vyplat

class CDocument;

// The view window of one document.
class CView {
public:
    virtual ~CView() = default;
    // The window the view draws into; null before the window exists.
    virtual HWND GetSafeHwnd() const = 0;
    // The document the view shows, or null.
    virtual CDocument* GetDocument() const = 0;
    // The window text (the view's name).
    virtual void SetWindowText(const wchar_t* text) = 0;
    // Asks the window system to repaint the whole client area.
    virtual void InvalidateClientArea(bool erase) = 0;

protected:
    CView() = default;
};

// One document of the program.
class CDocument {
public:
    virtual ~CDocument() = default;
    // The full path of the document's file; empty for a new document.
    virtual std::wstring GetPathName() const = 0;
    virtual std::wstring GetTitle() const = 0;
    // Stores the path; with addToRecent the file joins the recent-file list.
    virtual void SetPathName(const wchar_t* path, bool addToRecent) = 0;
    virtual void SetTitle(const wchar_t* title) = 0;
    // The document's first view, or null.
    virtual CView* GetFirstView() const = 0;
    // The program closes the document (and its views).
    virtual void OnCloseDocument() = 0;

protected:
    CDocument() = default;
};

// A file prompt the framework asks for.
struct VyFileDialogRequest {
    bool open = true;                    // open an existing file, or save
    const wchar_t* title = nullptr;      // null: the toolkit's standard title
    const wchar_t* filter = nullptr;     // "Name (*.ext)|*.ext|...||", null: all files
    const wchar_t* defaultExt = nullptr; // added to a name typed without one
    bool mustExist = false;              // open: only existing files
};

// The program's application object.
class CWinApp {
public:
    using TimerProc = void (*)(void* context);

    virtual ~CWinApp() = default;

    // ---- document template ----------------------------------------------------
    // Whether the program has a document template (documents can be made).
    virtual bool HasDocTemplate() const = 0;
    // Makes a document through the template: an empty visible one for a null
    // path, else one opened from the file. Null when it cannot be made.
    virtual CDocument* OpenDocumentFile(const wchar_t* path) = 0;

    // ---- prompts ----------------------------------------------------------------
    // Asks the user for a file; false when cancelled (path then untouched).
    virtual bool PromptFileName(const VyFileDialogRequest& request, std::wstring& path) = 0;
    // Asks whether an existing file may be replaced; true to go on.
    virtual bool ConfirmOverwrite(const wchar_t* path) = 0;
    // Shows a failure of a framework command to the user.
    virtual void ReportFailure(const wchar_t* text) = 0;

    // ---- UI-thread timers -------------------------------------------------------
    // Calls proc(context) every interval milliseconds on the UI thread until
    // KillTimer; answers a non-zero id, or 0 when no timer could be made.
    virtual uintptr_t SetTimer(uint32_t intervalMs, TimerProc proc, void* context) = 0;
    virtual void KillTimer(uintptr_t id) = 0;

    // ---- program file -----------------------------------------------------------
    // The full path of the program's executable (its module list is this
    // path with ".dlcfg" appended).
    virtual std::wstring ModuleFileName() const = 0;

protected:
    CWinApp() = default;
};
