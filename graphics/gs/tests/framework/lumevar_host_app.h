/*
 * Stands in for the host program by giving the framework an application, documents, views and
 * windows that hold state but draw nothing. OpenDocumentFile makes a document, which contains its
 * view, which in turn contains its window; the framework gets from one to the next through
 * GetFirstView and GetSafeHwnd. The application owns the documents until it is destroyed, so it
 * must outlive the framework's use of them. Reported failures are collected for a test to inspect.
 */
#pragma once
// A program for the framework tests: an application with one kind of
// document, each with one view window.
#include <memory>
#include <string>
#include <vector>

#include "vyplat/Host.h"
#include "vyplat/HostWindow.h"
#include "vyplat/Paths.h"

// A window that never draws: the module's device binds its view to it, and
// no frame is asked of it here.
class LumevarTestWindow : public vyplat::HostWindow {
public:
    int pixelWidth() const override { return 64; }
    int pixelHeight() const override { return 48; }
    void makeCurrent() override {}
    void doneCurrent() override {}
    void requestFrame() override {}
    bool cursorPosition(double&, double&) const override { return false; }
    void setClient(vyplat::HostWindowClient* client) override { m_client = client; }
    vyplat::HostWindowClient* client() const override { return m_client; }

private:
    vyplat::HostWindowClient* m_client = nullptr;
};

class LumevarTestView : public CView {
public:
    explicit LumevarTestView(CDocument* doc) : m_doc(doc) {}
    // The window as the graphics module takes it: a host window.
    HWND GetSafeHwnd() const override
    {
        // The cast to the base comes before the pointer becomes an HWND, so the handle stands for
        // the HostWindow part of the object.
        return static_cast<vyplat::HostWindow*>(const_cast<LumevarTestWindow*>(&m_window));
    }
    CDocument* GetDocument() const override { return m_doc; }
    void SetWindowText(const wchar_t*) override {}
    void InvalidateClientArea(bool) override {}

private:
    CDocument* m_doc;
    LumevarTestWindow m_window;
};

class LumevarTestDocument : public CDocument {
public:
    // The view keeps a pointer back to this document, so the document must stay at one address.
    LumevarTestDocument() : view(this) {}
    std::wstring GetPathName() const override { return m_path; }
    std::wstring GetTitle() const override { return L"model"; }
    void SetPathName(const wchar_t* path, bool) override { m_path = path; }
    void SetTitle(const wchar_t*) override {}
    CView* GetFirstView() const override { return const_cast<LumevarTestView*>(&view); }
    void OnCloseDocument() override {}

    LumevarTestView view;

private:
    std::wstring m_path;
};

class LumevarTestApp : public CWinApp {
public:
    bool HasDocTemplate() const override { return true; }
    // The path is ignored: each call makes a new document. Holding it by unique_ptr keeps the
    // returned pointer valid when the vector grows.
    CDocument* OpenDocumentFile(const wchar_t*) override
    {
        documents.push_back(std::make_unique<LumevarTestDocument>());
        return documents.back().get();
    }
    bool PromptFileName(const VyFileDialogRequest&, std::wstring&) override { return false; }
    bool ConfirmOverwrite(const wchar_t*) override { return false; }
    void ReportFailure(const wchar_t* text) override { failures.push_back(text); }
    // Gives the ids 1, 2, 3 and so on, so no timer gets 0; the callback is never run.
    uintptr_t SetTimer(uint32_t, TimerProc, void*) override { return ++m_timer; }
    void KillTimer(uintptr_t) override {}
    std::wstring ModuleFileName() const override { return vyplat::executablePath(); }

    std::vector<std::unique_ptr<LumevarTestDocument>> documents;
    std::vector<std::wstring> failures;

private:
    uintptr_t m_timer = 0;
};
