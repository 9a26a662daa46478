/*
 * Holds the drawing helpers behind a view: it makes the status control, the pool manager and the
 * image operations, and passes an ImGui draw object on to its handler and to the view. Plain
 * callbacks registered through SetDrawGraphInterFace are what createDrawGraph, DrawGraph and
 * DeleteDrawGraph forward to, and a missing create, draw or delete callback makes the matching
 * call do nothing. Two separate jobs sit beside this: splitting a matrix into its parts and
 * finding a child node by name.
 */
#include "QnGsOsgUtils.h"

#include "CQnGpViewBaseUtils.h"
#include "ViewSide.h"

#include <cstring>

#include <osg/Group>
#include <osg/Matrixd>

#include "CHandleStatusControl.h"
#include "ImGuiHandler.h"
#include "QnGeMatrix.h"
#include "QnGePoint.h"
#include "QnGeVector.h"
#include "QnLumevarGeometryPoolMgr.h"
#include "QnLumevarImageOperate.h"

QnGsOsgUtils::QnGsOsgUtils()
    : m_statusControl(new CHandleStatusControl),
      m_poolMgr(new QnLumevarGeometryPoolMgr),
      m_imageOperate(new QnLumevarImageOperate),
      m_imguiHandler(new ImGuiHandler)
{
}

QnGsOsgUtils::~QnGsOsgUtils()
{
    delete m_statusControl;
    m_statusControl = nullptr;
    delete m_poolMgr;
    m_poolMgr = nullptr;
    delete m_imageOperate;
    m_imageOperate = nullptr;
    if (m_viewBaseUtils && m_viewBaseUtilsDeleter)
        m_viewBaseUtilsDeleter(m_viewBaseUtils);
    m_viewBaseUtils = nullptr;
}

CStatusControl* QnGsOsgUtils::GetStatusHandlesControl() { return m_statusControl; }

QnGiImageOperate* QnGsOsgUtils::GetImageOperate() { return m_imageOperate; }

void QnGsOsgUtils::setGpViewBaseUtils(CQnGpViewBaseUtils* utils,
                                      void (*deleter)(CQnGpViewBaseUtils*))
{
    // The old object goes through the deleter it came with, so this has to run before both members
    // are overwritten. Setting the same pointer again keeps the object and replaces just its
    // deleter; with a null deleter the object is not freed here.
    if (m_viewBaseUtils && m_viewBaseUtilsDeleter && m_viewBaseUtils != utils)
        m_viewBaseUtilsDeleter(m_viewBaseUtils);
    m_viewBaseUtils = utils;
    m_viewBaseUtilsDeleter = deleter;
}

void QnGsOsgUtils::SetDrawGraphInterFace(void* create, void* destroy, void* draw, void* owner)
{
    m_createDrawGraph = reinterpret_cast<CreateDrawGraphFn>(create);
    m_deleteDrawGraph = reinterpret_cast<DeleteDrawGraphFn>(destroy);
    m_drawGraph = reinterpret_cast<DrawGraphFn>(draw);
    m_ownerWindow = reinterpret_cast<OwnerWindowFn>(owner);
}

void QnGsOsgUtils::SetImguiDrawObject(CQnGsImguiDrawBase* drawObject)
{
    m_imguiHandler->setDrawObject(drawObject);
    // The view's scene roots install the object on the view through the
    // view-kernel utilities' handler; without a view there is nothing more.
    lumevar::ViewSide* side = lumevar::viewSide();
    if (side && m_viewBaseUtils)
        side->addEventHandler(m_viewBaseUtils, drawObject);
}

void QnGsOsgUtils::Qndecompose(const QnGeMatrix& matrix, QnGePoint& translation, QnGePoint& scale,
                               double& angle, QnGeVector& axis)
{
    const osg::Matrixd m(static_cast<const double*>(matrix));
    osg::Vec3f t, s;
    osg::Quat r, so;
    m.decompose(t, r, s, so);
    translation.set(t.x(), t.y(), t.z());
    scale.set(s.x(), s.y(), s.z());
    osg::Vec3d a;
    // The angle comes out in radians. The scale orientation in so is not handed back, so a matrix
    // scaled along tilted axes cannot be rebuilt from the four results.
    r.getRotate(angle, a);
    axis.set(a.x(), a.y(), a.z());
}

void* QnGsOsgUtils::createDrawGraph() { return m_createDrawGraph ? m_createDrawGraph() : nullptr; }

void QnGsOsgUtils::DeleteDrawGraph(void* object)
{
    if (m_deleteDrawGraph && object)
        m_deleteDrawGraph(object);
}

int QnGsOsgUtils::DrawGraph(void* object, osg::Node* node)
{
    if (!object || !m_drawGraph)
        return 0;
    if (m_ownerWindow)
        m_ownerWindow(object);
    // The host window's coordinate system and view matrices need the
    // framework's view base; without it the callback draws in world space.
    m_drawGraph(object, node, nullptr, nullptr, nullptr);
    return 1;
}

bool findNamedObject(osg::Group* group, osg::ref_ptr<osg::Node>& out, const char* name)
{
    // Cleared first, so a failed search leaves no earlier node in out.
    out = nullptr;
    if (!group || !name)
        return false;
    const size_t length = std::strlen(name);
    // Looks at direct children only, and the first whose whole name matches wins.
    for (unsigned i = 0; i < group->getNumChildren(); ++i) {
        const std::string& childName = group->getChild(i)->getName();
        if (childName.size() == length && std::memcmp(childName.data(), name, length) == 0) {
            out = group->getChild(i);
            return true;
        }
    }
    return false;
}
