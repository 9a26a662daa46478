#pragma once
// The graphics utilities of one graphics-system manager: the module-wide
// service objects (interaction status table, geometry pool, the handler of
// the host's immediate-mode UI), the file version of mesh entity streams,
// matrix decomposition and the relay of a host's optional draw-graph
// callbacks. Not copyable: it owns its service objects.
#include <osg/Node>
#include <osg/ref_ptr>

#include "LumevarExport.h"
#include "QnGsUtils.h"

class CHandleStatusControl;
class CQnGsImguiDrawBase;
class ImGuiHandler;
class QnLumevarImageOperate;
class QnGeMatrix;
class QnGePoint;
class QnGeVector;
class QnGiGeometryPoolMgr;

class LUMEVAR_API QnGsOsgUtils : public QnGsUtils {
public:
    using CreateDrawGraphFn = void* (*)();
    using DeleteDrawGraphFn = void (*)(void*);
    using DrawGraphFn = void (*)(void*, void*, void*, void*, void*);
    using OwnerWindowFn = void* (*)(void*);

    QnGsOsgUtils();
    ~QnGsOsgUtils() override;
    QnGsOsgUtils(const QnGsOsgUtils&) = delete;
    QnGsOsgUtils& operator=(const QnGsOsgUtils&) = delete;

    CStatusControl* GetStatusHandlesControl() override;
    // The module's interaction status table.
    CHandleStatusControl* statusControl() const { return m_statusControl; }
    void SetDrawGraphInterFace(void* create, void* destroy, void* draw, void* owner) override;
    int GetFileVersion() override { return m_fileVersion; }
    void SetFileVersion(int version) override { m_fileVersion = version; }
    CQnGpViewBaseUtils* GetGpViewBaseUtils() override { return m_viewBaseUtils; }
    // The module's image operations (owned).
    QnGiImageOperate* GetImageOperate() override;

    virtual QnGiGeometryPoolMgr* GetGeometryPoolMgr() { return m_poolMgr; }
    // Hands the host's UI object to the module's UI event handler.
    virtual void SetImguiDrawObject(CQnGsImguiDrawBase* drawObject);
    // Translation, scale, rotation angle and axis of a matrix.
    virtual void Qndecompose(const QnGeMatrix& matrix, QnGePoint& translation, QnGePoint& scale,
                             double& angle, QnGeVector& axis);
    virtual void* createDrawGraph();
    virtual void DeleteDrawGraph(void* object);
    // Runs the host's draw callback on the object and scene node; 1 when it
    // ran.
    virtual int DrawGraph(void* object, osg::Node* node);
    virtual DeleteDrawGraphFn GetDeleteDrawGraphInterFace() { return m_deleteDrawGraph; }

    // The UI event handler the view installs on its kernels.
    ImGuiHandler* imguiHandler() const { return m_imguiHandler.get(); }
    // The view-kernel utilities, made by the viewer part of the module;
    // the utilities own them from then on and free them with the deleter.
    void setGpViewBaseUtils(CQnGpViewBaseUtils* utils, void (*deleter)(CQnGpViewBaseUtils*));

private:
    CHandleStatusControl* m_statusControl = nullptr;
    QnGiGeometryPoolMgr* m_poolMgr = nullptr;
    QnLumevarImageOperate* m_imageOperate = nullptr;
    osg::ref_ptr<ImGuiHandler> m_imguiHandler;
    CQnGpViewBaseUtils* m_viewBaseUtils = nullptr;
    void (*m_viewBaseUtilsDeleter)(CQnGpViewBaseUtils*) = nullptr;
    int m_fileVersion = 0;
    CreateDrawGraphFn m_createDrawGraph = nullptr;
    DeleteDrawGraphFn m_deleteDrawGraph = nullptr;
    DrawGraphFn m_drawGraph = nullptr;
    OwnerWindowFn m_ownerWindow = nullptr;
};

// The first child of the group named exactly name (case and length), or
// null.
LUMEVAR_API bool findNamedObject(osg::Group* group, osg::ref_ptr<osg::Node>& out, const char* name);
