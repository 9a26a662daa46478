#pragma once
// The program's side of the framework's host interfaces: the application
// with its one document template, the one document and its view, whose
// window is the main frame's 3D view. The framework makes its document's
// graphics device and view on that window.
#include <vyplat/Host.h>

#include <QHash>
#include <QPointer>

#include <memory>
#include <string>

class ModelView;
class OrvistaApp;
class QTimer;

class OrvistaHostView : public CView {
public:
    explicit OrvistaHostView(CDocument* document) : m_document(document) {}
    void setWindow(ModelView* window);
    // The view's window as the graphics module's host window; null before
    // the main frame has made it.
    HWND GetSafeHwnd() const override;
    CDocument* GetDocument() const override { return m_document; }
    void SetWindowText(const wchar_t* text) override { m_text = text ? text : L""; }
    void InvalidateClientArea(bool erase) override;

private:
    CDocument* m_document;
    QPointer<ModelView> m_window;
    std::wstring m_text;
};

class OrvistaHostDocument : public CDocument {
public:
    OrvistaHostDocument() : m_view(this) {}
    std::wstring GetPathName() const override { return m_path; }
    std::wstring GetTitle() const override { return m_title; }
    void SetPathName(const wchar_t* path, bool addToRecent) override;
    void SetTitle(const wchar_t* title) override { m_title = title ? title : L""; }
    CView* GetFirstView() const override { return const_cast<OrvistaHostView*>(&m_view); }
    // The program keeps its one document: the framework closing its own
    // document only forgets the file.
    void OnCloseDocument() override { m_path.clear(); }
    OrvistaHostView& view() { return m_view; }

private:
    OrvistaHostView m_view;
    std::wstring m_path;
    std::wstring m_title;
};

class OrvistaHostApp : public CWinApp {
public:
    explicit OrvistaHostApp(OrvistaApp* app);
    ~OrvistaHostApp() override;

    OrvistaHostDocument& document() { return m_document; }

    bool HasDocTemplate() const override { return true; }
    // Single document: the one document, with the file's path when one is
    // given.
    CDocument* OpenDocumentFile(const wchar_t* path) override;
    bool PromptFileName(const VyFileDialogRequest& request, std::wstring& path) override;
    bool ConfirmOverwrite(const wchar_t* path) override;
    void ReportFailure(const wchar_t* text) override;
    uintptr_t SetTimer(uint32_t intervalMs, TimerProc proc, void* context) override;
    void KillTimer(uintptr_t id) override;
    std::wstring ModuleFileName() const override;

private:
    OrvistaApp* m_app;
    OrvistaHostDocument m_document;
    QHash<uintptr_t, QTimer*> m_timers;
    uintptr_t m_nextTimer = 0;
};
