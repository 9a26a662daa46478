#include "OsgFrameSource.h"

#include <mutex>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Image>
#include <osgViewer/Viewer>

#include "CQnGpViewBaseUtils.h"
#include "LumevarPixelBuffer.h"
#include "LumevarViewControl.h"
#include "QnGsClient.h"
#include "QnGsManager.h"
#include "QnGsUtils.h"
#include "VyRxClient.h"
#include "vyplat/Module.h"
#include "vyplat/System.h"

namespace chronoplay {

namespace {

// The graphics module's view control, looked up in the loaded module.
lumevar::ViewControl* viewControl()
{
    QnGsClient* client = GetOrCreateVyRxClient()->gsClient();
    for (int i = 0; client && i < client->moduleCount(); ++i) {
        QnGsSysInfo* record = client->moduleRecord(i);
        if (!record->module())
            continue;
        if (const auto entry = reinterpret_cast<lumevar::GetViewControlFn>(
                GetProcAddress(record->module(), lumevar::kViewControlEntry)))
            return entry();
    }
    return nullptr;
}

// The graphics module's view kernel is an osgViewer::Viewer (its first
// base), which the view utilities hand out untyped once the view control
// shares the active view's scene with them.
osgViewer::Viewer* mainViewer()
{
    if (lumevar::ViewControl* control = viewControl())
        control->shareViewScene();
    QnGsManager* gs = vygsGetGsManager(nullptr);
    QnGsUtils* utils = gs ? gs->gsUtils() : nullptr;
    CQnGpViewBaseUtils* view = utils ? utils->GetGpViewBaseUtils() : nullptr;
    return view ? static_cast<osgViewer::Viewer*>(view->getOsgViewer()) : nullptr;
}

// The colour of the view's background quad: the quad of the camera the view
// names "BlkCamera" below its scene root; the main camera's clear colour
// when there is none.
osg::Vec4 backgroundColour(osgViewer::Viewer* main)
{
    osg::Vec4 colour = main->getCamera()->getClearColor();
    osg::Group* root = main->getSceneData() ? main->getSceneData()->asGroup() : nullptr;
    for (unsigned i = 0; root && i < root->getNumChildren(); ++i) {
        osg::Camera* camera = root->getChild(i)->asCamera();
        if (!camera || camera->getName() != "BlkCamera" || camera->getNumChildren() == 0)
            continue;
        const osg::Geode* geode = camera->getChild(0)->asGeode();
        const osg::Geometry* quad =
            geode && geode->getNumDrawables() > 0 ? geode->getDrawable(0)->asGeometry() : nullptr;
        const auto* colours =
            quad ? dynamic_cast<const osg::Vec4Array*>(quad->getColorArray()) : nullptr;
        if (colours && !colours->empty())
            colour = (*colours)[0];
    }
    colour.a() = 1.0f;
    return colour;
}

class OsgFrameSource : public FrameSource {
public:
    ~OsgFrameSource() override
    {
        if (m_viewer)
            m_viewer->setSceneData(nullptr);
    }

    bool Capture(int width, int height, VyRgbImage& image) override
    {
        osgViewer::Viewer* main = mainViewer();
        if (!main || !main->getSceneData() || width < 1 || height < 1)
            return false;
        if ((!m_viewer || width != m_width || height != m_height) && !open(width, height))
            return false;
        std::recursive_mutex* lock = acedGetCurrentMutex();
        std::unique_lock<std::recursive_mutex> guard;
        if (lock)
            guard = std::unique_lock<std::recursive_mutex>(*lock);
        const osg::Camera* from = main->getCamera();
        osg::Camera* camera = m_viewer->getCamera();
        camera->setClearColor(backgroundColour(main));
        camera->setViewMatrix(from->getViewMatrix());
        double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
        if (from->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar) && fovy > 0)
            camera->setProjectionMatrixAsPerspective(fovy, double(width) / height, zNear, zFar);
        else
            camera->setProjectionMatrix(from->getProjectionMatrix());
        m_viewer->setSceneData(main->getSceneData());
        m_viewer->frame();
        m_viewer->setSceneData(nullptr);
        if (m_image->s() != width || m_image->t() != height || !m_image->data())
            return false;
        // The pixel buffer's rows run bottom-up.
        image.width = width;
        image.height = height;
        image.rgb.resize(size_t(width) * height * 3);
        const size_t row = size_t(width) * 3;
        for (int y = 0; y < height; ++y)
            std::copy_n(m_image->data(0, height - 1 - y), row, &image.rgb[size_t(y) * row]);
        return true;
    }

private:
    bool open(int width, int height)
    {
        m_viewer = nullptr;
        osg::ref_ptr<osg::Image> image = new osg::Image;
        image->allocateImage(width, height, 1, GL_RGB, GL_UNSIGNED_BYTE);
        m_viewer = makePixelBufferViewer(width, height, image.get());
        if (!m_viewer)
            return false;
        m_image = image;
        // Realizing would otherwise tie the calling thread, and every thread
        // and program it starts afterwards, to the first processor.
        m_viewer->setUseConfigureAffinity(false);
        m_viewer->setCameraManipulator(nullptr);
        {
            // Realizing sets the calling thread's processors: it keeps its own.
            const vyplat::KeptThreadProcessors kept;
            m_viewer->realize();
        }
        m_width = width;
        m_height = height;
        return m_viewer->isRealized();
    }

    osg::ref_ptr<osgViewer::Viewer> m_viewer;
    osg::ref_ptr<osg::Image> m_image;
    int m_width = 0;
    int m_height = 0;
};

} // namespace

std::unique_ptr<FrameSource> makeOsgFrameSource() { return std::make_unique<OsgFrameSource>(); }

} // namespace chronoplay
