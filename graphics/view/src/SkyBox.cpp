/*
 * Loads six pictures into a cube map and builds a sky sphere that stays behind the scene and
 * around the eye. createSkyBox() returns a clear node carrying a cull callback, with an
 * eye-following transform below it and the textured sphere below that. Transform and callback both
 * take the current view from the cull visitor, so the sky follows the camera without any update
 * call. If one picture cannot be read, readCubeMap() returns null and no node is built.
 */
#include "SkyBox.h"

#include <osg/Depth>
#include <osg/Geode>
#include <osg/ShapeDrawable>
#include <osg/TexEnv>
#include <osg/TexGen>
#include <osg/TexMat>
#include <osg/Transform>
#include <osgUtil/CullVisitor>

#include "GuardedRead.h"

namespace SkyBox {

namespace {

// Keeps the sky centred on the eye: during culling the sphere moves with it.
class MoveEarthySkyWithEyePointTransform : public osg::Transform {
public:
    bool computeLocalToWorldMatrix(osg::Matrix& matrix, osg::NodeVisitor* nv) const override
    {
        // Visitors other than the cull visitor get the matrix unchanged, so for them the sphere
        // stays at the origin.
        if (auto* cv = dynamic_cast<osgUtil::CullVisitor*>(nv))
            matrix.preMultTranslate(cv->getEyeLocal());
        return true;
    }
    bool computeWorldToLocalMatrix(osg::Matrix& matrix, osg::NodeVisitor* nv) const override
    {
        // The exact inverse of the method above: the negated translation is applied on the
        // opposite side. The two must change together.
        if (auto* cv = dynamic_cast<osgUtil::CullVisitor*>(nv))
            matrix.postMultTranslate(-cv->getEyeLocal());
        return true;
    }

protected:
    ~MoveEarthySkyWithEyePointTransform() override = default;
};

// Turns the cube map against the view's rotation on every cull.
class TexMatCallback : public osg::NodeCallback {
public:
    explicit TexMatCallback(osg::TexMat& texMat) : texMat_(texMat) {}

    void operator()(osg::Node* node, osg::NodeVisitor* nv) override
    {
        if (auto* cv = dynamic_cast<osgUtil::CullVisitor*>(nv)) {
            const osg::Matrix& modelView = *cv->getModelViewMatrix();
            // Only the rotation is used, as moving the eye must not shift the sky. Its inverse
            // cancels the turn of the view, then the fixed turns about z and x orient the cube
            // map.
            const osg::Quat q = modelView.getRotate();
            texMat_.setMatrix(osg::Matrix::rotate(q.inverse()) *
                              osg::Matrix::rotate(osg::DegreesToRadians(112.0), 0, 0, 1) *
                              osg::Matrix::rotate(osg::DegreesToRadians(90.0), 1, 0, 0));
        }
        // A node callback replaces the default traversal, so without this call the sphere would
        // never be reached by the cull.
        traverse(node, nv);
    }

private:
    // Not reference counted: the texture matrix is kept alive by the state set on the geode below
    // the node that owns this callback.
    osg::TexMat& texMat_;
};

} // namespace

osg::ref_ptr<osg::TextureCubeMap> readCubeMap(const std::string& folderIn)
{
    std::string folder = folderIn;
    // A folder named sky becomes sky/, while an empty one stays empty, so the pictures are then
    // looked up by bare name.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    struct Face {
        const char* name;
        osg::TextureCubeMap::Face face;
    } faces[] = {{"front.jpg", osg::TextureCubeMap::POSITIVE_X},
                 {"back.jpg", osg::TextureCubeMap::NEGATIVE_X},
                 {"down.jpg", osg::TextureCubeMap::POSITIVE_Y},
                 {"up.jpg", osg::TextureCubeMap::NEGATIVE_Y},
                 {"left.jpg", osg::TextureCubeMap::POSITIVE_Z},
                 {"right.jpg", osg::TextureCubeMap::NEGATIVE_Z}};
    osg::ref_ptr<osg::Image> images[6];
    // All six are read before the texture is created, so a half-filled cube map is never returned.
    for (int i = 0; i < 6; ++i) {
        images[i] = lumevar::readPictureChecked(folder + faces[i].name);
        if (!images[i])
            return nullptr;
    }
    osg::ref_ptr<osg::TextureCubeMap> cubeMap = new osg::TextureCubeMap;
    for (int i = 0; i < 6; ++i)
        cubeMap->setImage(faces[i].face, images[i].get());
    // Clamping to the edge keeps filtering from blending in the opposite border, which would show
    // as seams between faces.
    cubeMap->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    cubeMap->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
    cubeMap->setWrap(osg::Texture::WRAP_R, osg::Texture::CLAMP_TO_EDGE);
    cubeMap->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR_MIPMAP_LINEAR);
    cubeMap->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    return cubeMap;
}

osg::ref_ptr<osg::ClearNode> createSkyBox(const std::string& folder)
{
    osg::ref_ptr<osg::TextureCubeMap> cubeMap = readCubeMap(folder);
    if (!cubeMap)
        return nullptr;
    osg::ref_ptr<osg::StateSet> stateset = new osg::StateSet;
    osg::ref_ptr<osg::TexEnv> te = new osg::TexEnv;
    te->setMode(osg::TexEnv::REPLACE);
    stateset->setTextureAttributeAndModes(0, te.get(), osg::StateAttribute::ON);
    osg::ref_ptr<osg::TexGen> tg = new osg::TexGen;
    // Texture coordinates come from the normals in eye space, which turn with the view;
    // TexMatCallback has to undo that turn.
    tg->setMode(osg::TexGen::NORMAL_MAP);
    stateset->setTextureAttributeAndModes(0, tg.get(), osg::StateAttribute::ON);
    osg::ref_ptr<osg::TexMat> tm = new osg::TexMat;
    stateset->setTextureAttribute(0, tm.get());
    stateset->setTextureAttributeAndModes(0, cubeMap.get(), osg::StateAttribute::ON);
    stateset->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    // The eye is inside the sphere and sees its inner faces, which back-face culling could remove.
    stateset->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
    // Drawn first, at the far plane: the sky never hides anything.
    osg::ref_ptr<osg::Depth> depth = new osg::Depth;
    depth->setFunction(osg::Depth::ALWAYS);
    // Every sky pixel gets the farthest depth, so scene geometry drawn later passes its depth test
    // in front of it.
    depth->setRange(1.0, 1.0);
    stateset->setAttributeAndModes(depth.get(), osg::StateAttribute::ON);
    // A negative bin number comes before the default bin 0.
    stateset->setRenderBinDetails(-1, "RenderBin");

    osg::ref_ptr<osg::Drawable> sphere =
        new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(0, 0, 0), 10000));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setName("skyGeo");
    geode->setCullingActive(false);
    geode->setStateSet(stateset.get());
    geode->addDrawable(sphere.get());

    osg::ref_ptr<osg::Transform> transform = new MoveEarthySkyWithEyePointTransform;
    // The bounds are computed without a cull visitor and so do not follow the eye; culling by them
    // could drop the sky far from the origin.
    transform->setCullingActive(false);
    transform->addChild(geode.get());

    osg::ref_ptr<osg::ClearNode> clear = new osg::ClearNode;
    clear->setCullCallback(new TexMatCallback(*tm));
    clear->addChild(transform.get());
    return clear;
}

} // namespace SkyBox
