/*
 * Builds the layers that surround the model in a view and replaces the scene's content. The
 * background is a camera rendered before the main one that holds one quad, the axes are a camera
 * rendered after it, and a sky box is a further child of the scene root. The background camera
 * must exist before a colour or image is set, because both setters reach the quad through it and
 * otherwise return without effect. A plain quad is painted by a scissored clear; once an image has
 * given it a texture, it is drawn as geometry.
 */
#include <osg/Texture2D>
#include <osgDB/Registry>

#include "GuardedRead.h"
#include "HUDAxis.h"
#include "QnGpOsgModelObject.h"
#include "QnGpOsgViewKernelGs.h"
#include "SkyBox.h"

namespace {

// Keeps the background quad on the whole window: the background camera
// shares the main camera's viewport.
class CameraNodeCallback : public osg::NodeCallback {
public:
    explicit CameraNodeCallback(osg::Camera* main) : mainCamera_(main) {}

    void operator()(osg::Node* node, osg::NodeVisitor* nv) override
    {
        osg::ref_ptr<osg::Camera> main;
        auto* camera = dynamic_cast<osg::Camera*>(node);
        // The viewport object itself is handed over, not a copy of its numbers, so both cameras
        // refer to the same one. If the main camera is gone, the lock fails and the last viewport
        // stays.
        if (camera && mainCamera_.lock(main))
            camera->setViewport(main->getViewport());
        // A node callback takes the place of the normal traversal, so without this call the update
        // visitor would not reach the children.
        traverse(node, nv);
    }

private:
    // A weak reference: the callback must not keep the main camera alive.
    osg::observer_ptr<osg::Camera> mainCamera_;
};

// The axes' depth is cleared over the whole frame buffer rather than over
// their corner: the axes are the last thing drawn and nothing reads the
// depth after them, and a clear of the whole buffer needs no drawing of a
// quad by the driver. The stencil, which shares the depth's buffer and is
// not read after them either, is cleared with it: a clear of the depth
// alone keeps the stencil value of every sample, one by one.
class WholeDepthClear : public osg::Camera::DrawCallback {
public:
    void operator()(osg::RenderInfo& info) const override
    {
        osg::State& state = *info.getState();
        // glClear obeys the scissor rectangle, so a scissor test left on would confine the clear
        // to part of the buffer.
        state.applyMode(GL_SCISSOR_TEST, false);
        // glClear also obeys the write masks, so both are opened first. These raw GL calls bypass
        // osg::State; haveAppliedAttribute marks the attribute as changed, so that the next depth
        // or stencil attribute is really applied and not skipped as already current.
        glDepthMask(GL_TRUE);
        state.haveAppliedAttribute(osg::StateAttribute::DEPTH);
        glStencilMask(~0u);
        state.haveAppliedAttribute(osg::StateAttribute::STENCIL);
        glClearDepth(1.0);
        glClearStencil(0);
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
};

// The quad of a plain colour (no texture, four equal colours) is drawn as a
// clear of its viewport to that colour: the same pixels, without filling
// the whole window through the rasteriser.
class PlainBackgroundDraw : public osg::Drawable::DrawCallback {
public:
    void drawImplementation(osg::RenderInfo& info, const osg::Drawable* drawable) const override
    {
        const osg::Geometry* quad = drawable->asGeometry();
        const osg::Camera* camera = info.getCurrentCamera();
        const osg::Viewport* vp = camera ? camera->getViewport() : nullptr;
        osg::Vec4 colour;
        // Falls back to ordinary drawing whenever the clear could not give the same picture: a
        // texture, differing or missing colours, or no viewport to bound it.
        if (!quad || !vp || !plainColour(*quad, colour)) {
            drawable->drawImplementation(info);
            return;
        }
        osg::State& state = *info.getState();
        // glClear ignores the viewport, so the scissor rectangle is what keeps the colour inside
        // it. The test goes off again afterwards, or later drawing would be cut to this rectangle.
        glScissor(static_cast<GLint>(vp->x()), static_cast<GLint>(vp->y()),
                  static_cast<GLsizei>(vp->width()), static_cast<GLsizei>(vp->height()));
        state.applyMode(GL_SCISSOR_TEST, true);
        glClearColor(colour.r(), colour.g(), colour.b(), colour.a());
        glClear(GL_COLOR_BUFFER_BIT);
        state.applyMode(GL_SCISSOR_TEST, false);
    }

private:
    // Writes the colour only when it returns true. The texture is looked for on the quad and on
    // its first parent, the geode; a texture attribute counts even when it holds no image.
    static bool plainColour(const osg::Geometry& quad, osg::Vec4& colour)
    {
        const osg::StateSet* sets[] = {
            quad.getStateSet(), quad.getNumParents() ? quad.getParent(0)->getStateSet() : nullptr};
        for (const osg::StateSet* ss : sets)
            if (ss && ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE))
                return false;
        const auto* colours = dynamic_cast<const osg::Vec4Array*>(quad.getColorArray());
        if (!colours || colours->empty())
            return false;
        for (const osg::Vec4& c : *colours)
            if (c != colours->front())
                return false;
        colour = colours->front();
        return true;
    }
};

// Relies on the layout that createBackgroundCamera builds: the first child is the geode and its
// first drawable is the quad. Returns null when any link is absent.
osg::Geometry* backgroundQuad(osg::Camera* camera)
{
    if (!camera || camera->getNumChildren() == 0)
        return nullptr;
    osg::Geode* geode = camera->getChild(0)->asGeode();
    if (!geode || geode->getNumDrawables() == 0)
        return nullptr;
    return geode->getDrawable(0)->asGeometry();
}

} // namespace

void QnGpOsgViewKernelGs::createBackgroundCamera()
{
    osg::ref_ptr<osg::Camera> camera = new osg::Camera;
    camera->setName("BlkCamera");
    camera->setViewMatrix(osg::Matrixd::identity());
    camera->setRenderOrder(osg::Camera::PRE_RENDER, 0);
    camera->setClearMask(GL_DEPTH_BUFFER_BIT);
    camera->setAllowEventFocus(false);
    camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    // The projection spans the same 0 to 100 units as the quad, so the quad fills a viewport of
    // any size: in one of 1920 by 1080, the corner (100, 100) lands at the top right. The quad's z
    // of -0.1 lies within the -1 to 1 depth range of a 2D projection.
    camera->setProjectionMatrixAsOrtho2D(0, 100, 0, 100);
    // A placeholder until the first update traversal, when the callback puts the main camera's
    // viewport here.
    camera->setViewport(0, 0, 100, 100);
    camera->setUpdateCallback(new CameraNodeCallback(getCamera()));

    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setName("BlkRect");
    geode->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    osg::ref_ptr<osg::Geometry> quad = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    vertices->push_back(osg::Vec3(0, 0, -0.1f));
    vertices->push_back(osg::Vec3(100, 0, -0.1f));
    vertices->push_back(osg::Vec3(100, 100, -0.1f));
    vertices->push_back(osg::Vec3(0, 100, -0.1f));
    quad->setVertexArray(vertices.get());
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    normals->push_back(osg::Vec3(0, 1, 0));
    quad->setNormalArray(normals.get(), osg::Array::BIND_OVERALL);
    // Until a background colour is set the quad takes the window's clear
    // colour, rather than whatever colour the last drawing left current.
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array(4);
    for (auto& c : *colours)
        c = osg::Vec4(0.50222224f, 0.5686275f, 0.7607843f, 0.5f);
    quad->setColorArray(colours.get(), osg::Array::BIND_PER_VERTEX);
    quad->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
    // Drawn anew each frame: the clear must not go into a display list.
    quad->setUseDisplayList(false);
    quad->setDrawCallback(new PlainBackgroundDraw);
    geode->addDrawable(quad.get());
    camera->addChild(geode.get());

    // The camera is kept even without a scene object, but is then not attached to any root here.
    backgroundCamera_ = camera;
    if (sceneObject_)
        sceneObject_->root()->addChild(camera.get());
}

bool QnGpOsgViewKernelGs::createHudAxes()
{
    // The axes geometry is built once and reused by later calls.
    if (!axesNode_)
        axesNode_ = createAxesGeode(1.0f);
    osg::ref_ptr<HUDAxis> hud = new HUDAxis;
    hud->setName("hudAxes");
    hud->setMainCamera(getCamera());
    hud->addChild(axesNode_.get());
    // A square of 200 by 200 pixels matches the aspect ratio of 1.0 in the projection, so the axes
    // are not stretched.
    hud->setViewport(0, 0, 200, 200);
    hud->setProjectionMatrixAsPerspective(30.0, 1.0, 1.0, 100.0);
    hud->setRenderOrder(osg::Camera::POST_RENDER, 0);
    // The camera clears nothing itself: the finished picture must stay under the axes. The depth
    // is reset by the callback that runs before the camera's drawing, so the scene cannot hide
    // them.
    hud->setClearMask(0);
    hud->setInitialDrawCallback(new WholeDepthClear);
    hud->setAllowEventFocus(false);
    hud->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    hud->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    hudAxesCamera_ = hud;
    return sceneObject_ && sceneObject_->root()->addChild(hud.get());
}

void QnGpOsgViewKernelGs::setBackgroundColor(unsigned char r, unsigned char g, unsigned char b)
{
    osg::Geometry* quad = backgroundQuad(backgroundCamera_.get());
    if (!quad)
        return;
    // Bytes map to 0 to 1: 255 gives 1.0 and 51 gives 0.2. All four vertices get the same value,
    // which keeps the quad eligible for the clear; backgroundColour reads the first of them for
    // captured pictures and sets its alpha to 1. A texture set earlier stays in place.
    const osg::Vec4 colour(r / 255.0f, g / 255.0f, b / 255.0f, 0.5f);
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array(4);
    for (auto& c : *colours)
        c = colour;
    quad->setColorArray(colours.get(), osg::Array::BIND_PER_VERTEX);
    quad->dirtyGLObjects();
    backgroundCamera_->setClearColor(colour);
}

void QnGpOsgViewKernelGs::setBackgroundImage(osg::Image* image)
{
    osg::Geometry* quad = backgroundQuad(backgroundCamera_.get());
    if (!quad)
        return;
    // The order follows the quad's vertices, lower left, lower right, upper right, upper left, so
    // the image is stretched over the whole window.
    osg::ref_ptr<osg::Vec2Array> coords = new osg::Vec2Array;
    coords->push_back(osg::Vec2(0, 0));
    coords->push_back(osg::Vec2(1, 0));
    coords->push_back(osg::Vec2(1, 1));
    coords->push_back(osg::Vec2(0, 1));
    quad->setTexCoordArray(0, coords.get());
    osg::StateSet* ss = quad->getOrCreateStateSet();
    auto* texture =
        dynamic_cast<osg::Texture2D*>(ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    // A texture from an earlier call is reused and just gets the new image. A new one is owned by
    // the state set from the next line on, so the raw pointer stays valid.
    if (!texture) {
        texture = new osg::Texture2D;
        ss->setTextureAttributeAndModes(0, texture, osg::StateAttribute::ON);
    }
    // A null image selects the scene object's shared image.
    if (!image && sceneObject_)
        image = sceneObject_->sharedImage();
    texture->setImage(image);
}

bool QnGpOsgViewKernelGs::setSkyBoxNode(osg::Node* node)
{
    if (!node || !sceneObject_)
        return false;
    node->setName("skybox");
    osg::Group* root = sceneObject_->root();
    root->addChild(node);
    // removeSkyBox takes out whichever child sits at this index, so the children ahead of it must
    // keep their places until then.
    skyBoxIndex_ = static_cast<int>(root->getChildIndex(node));
    return true;
}

bool QnGpOsgViewKernelGs::setSkyBox(const std::string& folder)
{
    osg::ref_ptr<osg::ClearNode> sky = SkyBox::createSkyBox(folder);
    if (!sky)
        return false;
    const bool added = setSkyBoxNode(sky.get());
    requestFrame();
    return added;
}

void QnGpOsgViewKernelGs::removeSkyBox()
{
    // An index of -1 means no sky box, which makes a repeated call harmless.
    if (skyBoxIndex_ == -1 || !sceneObject_)
        return;
    sceneObject_->root()->removeChildren(static_cast<unsigned>(skyBoxIndex_), 1);
    skyBoxIndex_ = -1;
}

bool QnGpOsgViewKernelGs::importSceneFile(const std::string& path)
{
    osg::ref_ptr<osg::Node> node;
    if (!path.empty())
        node = lumevar::readModelChecked(path, lumevar::kSceneModel,
                                         osgDB::Registry::instance()->getOptions());
    // The old content goes only after the new file has been read, so an empty path or a failed
    // read leaves the scene as it was.
    if (node && sceneObject_) {
        osg::Switch* scene = sceneObject_->sceneRoot();
        scene->removeChildren(0, scene->getNumChildren());
        scene->addChild(node.get());
    }
    if (osgGA::CameraManipulator* manipulator = getCameraManipulator()) {
        // The home position is computed from the scene, so this must follow the replacement, and
        // home then moves the view there. It also happens after a failed read, which sends the
        // camera home over the old scene.
        manipulator->computeHomePosition(getCamera(), true);
        manipulator->home(0.0);
    }
    return node.valid();
}
