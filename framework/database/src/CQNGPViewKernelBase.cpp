/*
 * Connects a view window to the view utilities object that does its drawing work. InitViewToUtils
 * finds that object and stores it in m_utils; messages, zooming, redraws and viewer queries are
 * then forwarded to it. Until it is found, queries answer null and most forwarded calls do
 * nothing. The time container and the anchored destructors of the graphics interfaces are defined
 * here as well.
 */
#include "CQNGPViewKernelBase.h"

#include "CStatusControl.h"
#include "DbHostApplicationServices.h"
#include "QnDbFiler.h"
#include "QnGeBox.h"
#include "QnGsDevice.h"
#include "QnGsManager.h"
#include "QnGsTmContainer.h"
#include "QnGsUtils.h"
#include "QnGsView.h"
#include "VyApDocManager.h"
#include "VyDbDatabase.h"
#include "VyRxClass.h"

// Anchors of the graphics-system interfaces the graphics module implements.
QnGsDevice::~QnGsDevice() = default;
QnGsView::~QnGsView() = default;
CStatusControl::~CStatusControl() = default;
CQnGpViewBaseUtils::~CQnGpViewBaseUtils() = default;

// ---- time container -------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(QnGsTmContainer, QnDbObject, 3071);

QnGsTmContainer::QnGsTmContainer() = default;
QnGsTmContainer::~QnGsTmContainer() = default;

// Nothing is read or written, not even the fields of the base class, and the filer is never
// touched.
Ncad::ErrorStatus QnGsTmContainer::fileInFields(QnDbFiler*) { return Ncad::eOk; }
Ncad::ErrorStatus QnGsTmContainer::fileOutFields(QnDbFiler*) const { return Ncad::eOk; }

// ---- view base class -------------------------------------------------------------

CQNGPViewKernelBase::CQNGPViewKernelBase() = default;
CQNGPViewKernelBase::~CQNGPViewKernelBase() = default;

bool CQNGPViewKernelBase::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The utilities see the message first, but whatever they do the default handler still runs,
    // and its answer is the one returned.
    if (m_utils)
        m_utils->onWindowMessage(message, wParam, lParam, result);
    return OnWndMsgDefault(message, wParam, lParam, result);
}

CQnGpViewBaseUtils* CQNGPViewKernelBase::InitViewToUtils()
{
    QnGsUtils* utils = nullptr;
    VyApDocImpManager* manager = vyDocManagerPtr();
    if (QnGsManager* gs = manager ? manager->gsManager(this) : nullptr)
        utils = gs->gsUtils();
    // The document manager's graphics manager is asked first; the working database is the fallback
    // when that path yields no utilities.
    if (!utils) {
        if (VyDbDatabase* db = dbHostApplicationServices()->workingDatabase())
            utils = db->gsUtil();
    }
    CQnGpViewBaseUtils* viewUtils = utils ? utils->GetGpViewBaseUtils() : nullptr;
    if (viewUtils) {
        // The link is made in both directions: the utilities learn their view before the view
        // keeps them.
        viewUtils->setViewKernel(this);
        m_utils = viewUtils;
        return viewUtils;
    }
    // A failed lookup keeps the utilities found by an earlier call, or null if there were none.
    return m_utils;
}

void CQNGPViewKernelBase::InitStateMgrAndOsgDevice(void* windowData, void* extra)
{
    if (CQnGpViewBaseUtils* utils = InitViewToUtils())
        utils->initViewer(windowData, extra);
    // Runs even when no utilities were found, so it cannot rely on m_utils being set.
    InitViewExt(windowData, extra);
}

void* CQNGPViewKernelBase::getOsgViewer() { return m_utils ? m_utils->getOsgViewer() : nullptr; }

CQnGpOsgModelObjectBase* CQNGPViewKernelBase::getOsgModel()
{
    return m_utils ? m_utils->getOsgModel() : nullptr;
}

void CQNGPViewKernelBase::setWorkMode(_QnWorkMode mode)
{
    const _QnWorkMode previous = m_workMode;
    m_workMode = mode;
    // Leaving mode 0 is silent: 0 to 3 calls nothing, while 3 to 1 calls OnSwitchViewMode(3, 1).
    // The new mode is already stored by then.
    if (mode != previous && previous != 0)
        OnSwitchViewMode(previous, mode);
}

void CQNGPViewKernelBase::SetViewName(const wchar_t* name)
{
    m_viewName = name ? name : L"";
    SetWindowText(m_viewName.c_str());
}

void* CQNGPViewKernelBase::getDataSubset() { return m_utils ? m_utils->getDataSubset() : nullptr; }

void CQNGPViewKernelBase::setDataSubset(void* value)
{
    if (m_utils)
        m_utils->setDataSubset(value);
}

void CQNGPViewKernelBase::GetViewSpaceField(double& xmin, double& xmax, double& ymin, double& ymax)
{
    // With this all-zero field no corner passes the strict tests of TestIntersectOrContain, as no
    // x satisfies 0 < x < 0.
    xmin = xmax = ymin = ymax = 0.0;
}

int CQNGPViewKernelBase::TestIntersectOrContain(const QnGeBox& box)
{
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    GetViewSpaceField(xmin, xmax, ymin, ymax);
    const QnGeMatrix view = GetViewMatrix();
    QnGePointArray corners;
    box.GetCornerPointArray(corners);
    for (int i = 0; i < corners.length(); ++i) {
        QnGePoint c = corners[i];
        c.transformBy(view);
        // One corner strictly inside decides; z plays no part. With x from 0 to 100, a corner at x
        // = 100 is outside and one at 99 is inside.
        if (xmin < c.x && c.x < xmax && ymin < c.y && c.y < ymax)
            return 1;
    }
    return 0;
}

void CQNGPViewKernelBase::ZoomAll()
{
    if (m_utils)
        m_utils->zoomAll();
}

void CQNGPViewKernelBase::Invalidate(int erase)
{
    // In mode 3 redrawing belongs to the utilities alone; without them nothing is invalidated, and
    // the client area is not used instead.
    if (m_workMode == 3) {
        if (m_utils)
            m_utils->invalidate(erase);
        return;
    }
    InvalidateClientArea(erase != 0);
}

void CQNGPViewKernelBase::InvalidateTWO()
{
    if (m_utils)
        m_utils->invalidate(1);
}
