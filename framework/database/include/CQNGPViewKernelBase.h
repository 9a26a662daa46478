#pragma once
// The view class the framework offers host programs for their 3D view
// window. It draws nothing itself: it binds the graphics module's view
// utilities (CQnGpViewBaseUtils), passes every window message to them before
// its own handling and forwards invalidation, zooming, the data subset and
// scene access. The program derives its view from it and implements the
// window part of CView.
#include <string>

#include "CQnGpViewBaseUtils.h"
#include "OrvandelixExport.h"
#include "QnGeMatrix.h"
#include "vyplat/Host.h"

class QnGeBox;
class QnGeCoor;
class QnGePoint;
class QnGeRect;

using _QnWorkMode = int;
using VIEW_STATE = int;

class ORVANDELIX_API CQNGPViewKernelBase : public CView {
public:
    CQNGPViewKernelBase();
    ~CQNGPViewKernelBase() override;
    CQNGPViewKernelBase(const CQNGPViewKernelBase&) = delete;
    CQNGPViewKernelBase& operator=(const CQNGPViewKernelBase&) = delete;

    // Every message of the view window: first to the bound utilities, then to
    // the program's own handling (OnWndMsgDefault); answers the latter.
    virtual bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Draws nothing.
    virtual void OnDraw(void*) {}

    virtual void InitStateMgrAndOsgDevice(void* windowData, void* extra);
    virtual void InitViewExt(void*, void*) {}
    // Binds the view utilities of the manager of this view's document (or
    // of the working database) and answers them; the ones already bound when
    // there are none.
    virtual CQnGpViewBaseUtils* InitViewToUtils();
    virtual void* getOsgViewer();
    virtual CQnGpOsgModelObjectBase* getOsgModel();
    virtual void setWorkMode(_QnWorkMode mode);
    virtual _QnWorkMode getWorkMode() const { return m_workMode; }
    virtual void OnSwitchViewMode(_QnWorkMode, _QnWorkMode) {}
    virtual void SetViewName(const wchar_t* name);
    virtual std::wstring GetViewName() const { return m_viewName; }
    virtual void* getDataSubset();
    virtual void setDataSubset(void* value);
    virtual void* getStateManager() { return nullptr; }
    virtual VIEW_STATE GetViewState() { return 0; }
    virtual QnGeCoor* GetCoordinate() { return nullptr; }
    virtual QnGeMatrix GetViewMatrix() { return QnGeMatrix(); }
    virtual QnGeMatrix GetInvViewMatrix() { return QnGeMatrix(); }
    virtual QnGeMatrix GetProjectionMatrix() { return QnGeMatrix(); }
    virtual QnGeMatrix GetWindowMatrix() { return QnGeMatrix(); }
    virtual void GetViewSpaceField(double& xmin, double& xmax, double& ymin, double& ymax);
    // 1 when a corner of the box, in view space, lies strictly inside the
    // view-space field; 0 otherwise.
    virtual int TestIntersectOrContain(const QnGeBox& box);
    virtual void ZoomAll();
    virtual void ShowRect(QnGeRect*) {}
    virtual void MoveTo(QnGePoint*) {}
    virtual void ShowProgress(int) {}
    virtual void ShutdownProgress() {}
    virtual void SetPromptText(const wchar_t*) {}
    virtual void ClearInputText(int) {}
    virtual void AppendPromptText(const wchar_t*, unsigned long*, int) {}
    virtual std::wstring GetCommandLineHeading() { return std::wstring(); }
    virtual void SetCommandLineHeading(const wchar_t*) {}
    virtual void ResetPromptViewToIdleMode(int) {}
    virtual unsigned long GetCurrentPromptTextColor() { return 0; }
    virtual void SetCurrentPromptTextColor(unsigned long) {}
    virtual void RestorePromptTextColor() {}
    virtual std::wstring GetLastPromptText() { return std::wstring(); }

    void SetGpViewBaseUtils(CQnGpViewBaseUtils* utils) { m_utils = utils; }
    CQnGpViewBaseUtils* GetGpViewBaseUtils() const { return m_utils; }
    void SetMainFrame(void* frame) { m_mainFrame = frame; }
    void SetChildFrame(void* frame) { m_childFrame = frame; }
    void* GetMainFrameWnd() const { return m_mainFrame; }
    void* GetChildFrameWnd() const { return m_childFrame; }
    void SetTopView(int top) { m_topView = top; }
    int IsTopView() const { return m_topView; }
    // Work mode 3: one kernel frame through the utilities; else the window
    // repaints its client area.
    void Invalidate(int erase = 1);
    void InvalidateTWO();

protected:
    // The program's own message handling; the base answers false.
    virtual bool OnWndMsgDefault(UINT, WPARAM, LPARAM, LRESULT*) { return false; }

private:
    std::wstring m_viewName;
    _QnWorkMode m_workMode = 0;
    void* m_mainFrame = nullptr;
    void* m_childFrame = nullptr;
    int m_topView = 0;
    CQnGpViewBaseUtils* m_utils = nullptr;
};
