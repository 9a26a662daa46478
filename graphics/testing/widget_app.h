/*
 * Implements the framework's application, document and view interfaces around one host window,
 * with no real files, dialogs or timers. Opening a document makes a WidgetDocument, whose embedded
 * view answers with that window's handle. The window is held as a plain pointer throughout, so it
 * must outlive the application object.
 */
#pragma once
// The program's side of a framework-hosted view in the tests: an application
// whose documents have one view, the hosted widget.
#include <memory>
#include <string>
#include <vector>

#include "VyFramework.h"
#include "vyplat/Host.h"
#include "vyplat/Paths.h"

namespace {

// The program's side: one kind of document whose only view is the widget.
class WidgetView : public CView {
public:
    WidgetView(CDocument* doc, vyplat::HostWindow* window) : doc_(doc), window_(window) {}
    HWND GetSafeHwnd() const override { return window_; }
    CDocument* GetDocument() const override { return doc_; }
    void SetWindowText(const wchar_t*) override {}
    void InvalidateClientArea(bool) override {}

private:
    CDocument* doc_;
    vyplat::HostWindow* window_;
};

class WidgetDocument : public CDocument {
public:
    // The view only stores the pointer to this unfinished document, so passing it here is fine.
    explicit WidgetDocument(vyplat::HostWindow* window) : view(this, window) {}
    std::wstring GetPathName() const override { return std::wstring(); }
    std::wstring GetTitle() const override { return L"model"; }
    void SetPathName(const wchar_t*, bool) override {}
    void SetTitle(const wchar_t*) override {}
    CView* GetFirstView() const override { return const_cast<WidgetView*>(&view); }
    void OnCloseDocument() override {}

    WidgetView view;
};

class WidgetApp : public CWinApp {
public:
    explicit WidgetApp(vyplat::HostWindow* window) : window_(window) {}
    bool HasDocTemplate() const override { return true; }
    CDocument* OpenDocumentFile(const wchar_t*) override
    {
        // The path is ignored and each call adds another document on the same window. Holding them
        // by pointer keeps their addresses, and so each view's back pointer, valid when the vector
        // grows.
        documents.push_back(std::make_unique<WidgetDocument>(window_));
        return documents.back().get();
    }
    bool PromptFileName(const VyFileDialogRequest&, std::wstring&) override { return false; }
    bool ConfirmOverwrite(const wchar_t*) override { return false; }
    void ReportFailure(const wchar_t*) override {}
    // Ids run 1, 2, 3 and so on, never starting at 0; the callback is dropped and does not run.
    uintptr_t SetTimer(uint32_t, TimerProc, void*) override { return ++timer_; }
    void KillTimer(uintptr_t) override {}
    std::wstring ModuleFileName() const override { return vyplat::executablePath(); }

    std::vector<std::unique_ptr<WidgetDocument>> documents;

private:
    vyplat::HostWindow* window_;
    uintptr_t timer_ = 0;
};

} // namespace
