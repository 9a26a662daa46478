#pragma once
// A program for the framework tests: an application with one kind of
// document, each with one view window.
#include <memory>
#include <string>
#include <vector>

#include "vyplat/Host.h"
#include "vyplat/Paths.h"

class LumevarTestView : public CView {
public:
    explicit LumevarTestView(CDocument* doc) : m_doc(doc) {}
    HWND GetSafeHwnd() const override { return const_cast<int*>(&m_window); }
    CDocument* GetDocument() const override { return m_doc; }
    void SetWindowText(const wchar_t*) override {}
    void InvalidateClientArea(bool) override {}

private:
    CDocument* m_doc;
    int m_window = 0;
};

class LumevarTestDocument : public CDocument {
public:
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
    CDocument* OpenDocumentFile(const wchar_t*) override
    {
        documents.push_back(std::make_unique<LumevarTestDocument>());
        return documents.back().get();
    }
    bool PromptFileName(const VyFileDialogRequest&, std::wstring&) override { return false; }
    bool ConfirmOverwrite(const wchar_t*) override { return false; }
    void ReportFailure(const wchar_t* text) override { failures.push_back(text); }
    uintptr_t SetTimer(uint32_t, TimerProc, void*) override { return ++m_timer; }
    void KillTimer(uintptr_t) override {}
    std::wstring ModuleFileName() const override { return vyplat::executablePath(); }

    std::vector<std::unique_ptr<LumevarTestDocument>> documents;
    std::vector<std::wstring> failures;

private:
    uintptr_t m_timer = 0;
};
