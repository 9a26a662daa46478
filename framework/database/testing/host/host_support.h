#pragma once
// The program side of the host tests: an application, documents and views
// that implement the host interfaces directly and record what the framework
// asks of them.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QnDbEntity.h"
#include "QnDbExtents.h"
#include "VyRxClass.h"
#include "VyRxClient.h"
#include "host_test_log.h"
#include "vyplat/Host.h"
#include "vyplat/Paths.h"

class HostTestDocument;

class HostTestView : public CView {
public:
    explicit HostTestView(CDocument* doc) : m_doc(doc) {}
    HWND GetSafeHwnd() const override { return const_cast<int*>(&m_window); }
    CDocument* GetDocument() const override { return m_doc; }
    void SetWindowText(const wchar_t* text) override { windowText = text; }
    void InvalidateClientArea(bool) override { ++invalidations; }

    std::wstring windowText;
    int invalidations = 0;

private:
    CDocument* m_doc;
    int m_window = 0;
};

class HostTestDocument : public CDocument {
public:
    explicit HostTestDocument(const wchar_t* path) : view(this)
    {
        if (path) {
            m_path = path;
            const size_t slash = m_path.rfind(L'/');
            m_title = slash == std::wstring::npos ? m_path : m_path.substr(slash + 1);
        } else {
            m_title = L"无标题";
        }
    }
    std::wstring GetPathName() const override { return m_path; }
    std::wstring GetTitle() const override { return m_title; }
    void SetPathName(const wchar_t* path, bool addToRecent) override
    {
        m_path = path;
        if (addToRecent)
            recent.push_back(path);
    }
    void SetTitle(const wchar_t* title) override { m_title = title; }
    CView* GetFirstView() const override { return const_cast<HostTestView*>(&view); }
    void OnCloseDocument() override { closed = true; }

    HostTestView view;
    bool closed = false;
    std::vector<std::wstring> recent;

private:
    std::wstring m_path;
    std::wstring m_title;
};

class HostTestApp : public CWinApp {
public:
    bool HasDocTemplate() const override { return hasTemplate; }
    CDocument* OpenDocumentFile(const wchar_t* path) override
    {
        documents.push_back(std::make_unique<HostTestDocument>(path));
        return documents.back().get();
    }
    bool PromptFileName(const VyFileDialogRequest& request, std::wstring& path) override
    {
        prompts.push_back(request.open ? "open" : "save");
        if (answers.empty())
            return false;
        path = answers.front();
        answers.pop_front();
        return true;
    }
    bool ConfirmOverwrite(const wchar_t* path) override
    {
        overwriteQuestions.push_back(path);
        return allowOverwrite;
    }
    void ReportFailure(const wchar_t* text) override { failures.push_back(text); }
    uintptr_t SetTimer(uint32_t intervalMs, TimerProc proc, void* context) override
    {
        const uintptr_t id = ++m_nextTimer;
        timers[id] = {intervalMs, proc, context};
        return id;
    }
    void KillTimer(uintptr_t id) override { timers.erase(id); }
    std::wstring ModuleFileName() const override { return moduleFile; }

    // Runs every timer once, as the UI thread's message loop would.
    void fireTimers()
    {
        auto copy = timers;
        for (auto& t : copy)
            t.second.proc(t.second.context);
    }

    struct Timer {
        uint32_t interval;
        TimerProc proc;
        void* context;
    };
    bool hasTemplate = true;
    bool allowOverwrite = true;
    std::wstring moduleFile = vyplat::executablePath();
    std::deque<std::wstring> answers;
    std::vector<std::string> prompts;
    std::vector<std::wstring> overwriteQuestions;
    std::vector<std::wstring> failures;
    std::map<uintptr_t, Timer> timers;
    std::vector<std::unique_ptr<HostTestDocument>> documents;

private:
    uintptr_t m_nextTimer = 0;
};

// An entity whose bounds are the box it is given.
class HostBoxEntity : public QnDbEntity {
public:
    VYRX_DECLARE_MEMBERS(HostBoxEntity);
    HostBoxEntity() = default;
    bool subGetBounds(QnDbExtents& box) const override
    {
        box = m_box;
        return true;
    }
    void setBox(const QnGePoint& lo, const QnGePoint& hi) { m_box.set(lo, hi); }

private:
    QnDbExtents m_box;
};

// Waits until `done` holds, looking every 10 ms for at most 30 seconds (a
// bound for slow sanitised runs on a loaded machine, never a measure).
template <class Done> bool waitUntil(Done done)
{
    for (int i = 0; i < 3000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Waits for an event to be recorded.
inline bool waitForEvent(const std::string& event)
{
    return waitUntil([&] { return orvhost::indexOf(event) >= 0; });
}

// Wakes a document's worker and waits until it has taken the wake-up. The
// worker takes one only at the top of its loop: once it has, the pass it
// was in before is over.
inline bool workerTookWakeUp(VyRxDocClient* client)
{
    client->wake();
    return waitUntil([&] { return !client->event.isSet(); });
}
