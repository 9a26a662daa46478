#include "HUDAxis.h"

#include <cmath>

#include <osg/Depth>
#include <osgDB/Options>
#include <osgText/Font>
#include <osgText/Text>
#include <osgUtil/CullVisitor>

#include "LumevarFonts.h"

HUDAxis::HUDAxis() = default;

HUDAxis::HUDAxis(const HUDAxis& other, const osg::CopyOp& copyop)
    : osg::Camera(other, copyop),
      mainCamera(other.mainCamera)
{
}

HUDAxis::~HUDAxis() = default;

void HUDAxis::accept(osg::NodeVisitor& nv)
{
    if (nv.validNodeMask(*this)) {
        // The cull takes this camera's view matrix as it enters it: the
        // tripod turns with the main camera before, or a frame drawn after
        // the view changed would show the view before.
        followMainCamera(nv);
        nv.pushOntoNodePath(this);
        nv.apply(*this);
        nv.popFromNodePath();
    }
}

void HUDAxis::traverse(osg::NodeVisitor& nv) { osg::Camera::traverse(nv); }

void HUDAxis::followMainCamera(osg::NodeVisitor& nv)
{
    osg::ref_ptr<osg::Camera> main;
    if (mainCamera.lock(main) && dynamic_cast<osgUtil::CullVisitor*>(&nv)) {
        osg::Matrixd view = main->getViewMatrix();
        view.setTrans(0.0, 0.0, -8.0);
        setViewMatrix(view);
    }
}

osg::Geode* createAxesGeode(float length)
{
    osg::Geode* geode = new osg::Geode;
    const float r = 0.04f;
    const osg::Vec4 colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    const char* letters[3] = {"X", "Y", "Z"};
    // The letters have a font object of their own with a small glyph
    // texture whose mipmaps are made on the CPU: the driver then compiles no
    // programs of its own to build them before the first frame.
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options;
    options->setObjectCacheHint(osgDB::Options::CACHE_NONE);
    osg::ref_ptr<osgText::Font> font =
        osgText::readRefFontFile(lumevar::resolveFontFile("Fonts/simsun.ttc"), options.get());
    if (font)
        font->setTextureSizeHint(256, 256);
    for (int axis = 0; axis < 3; ++axis) {
        osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
        osg::ref_ptr<osg::Vec4Array> colourArray = new osg::Vec4Array;
        auto ringPoint = [&](int k, float h) {
            const double a = osg::DegreesToRadians(k * 20.0);
            const float s = static_cast<float>(r * std::sin(a));
            const float c = static_cast<float>(r * std::cos(a));
            switch (axis) {
            case 0:
                return osg::Vec3(h, s, c);
            case 1:
                return osg::Vec3(c, h, s);
            default:
                return osg::Vec3(c, s, h);
            }
        };
        for (int k = 0; k < 18; ++k) {
            vertices->push_back(ringPoint(k, 0.0f));
            vertices->push_back(ringPoint(k, length));
        }
        colourArray->assign(vertices->size(), colours[axis]);
        osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
        geometry->setVertexArray(vertices.get());
        geometry->setColorArray(colourArray.get(), osg::Array::BIND_PER_VERTEX);
        geometry->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 0, vertices->size()));
        geode->addDrawable(geometry.get());

        // Fixed-function texturing draws the same letters as the library's
        // text program, which the first frame would otherwise compile. It is
        // chosen before the font: the font keeps one state for all texts
        // with the same settings, made by the first text that asks.
        osg::ref_ptr<osgText::Text> text = new osgText::Text;
        text->setShaderTechnique(osgText::NO_TEXT_SHADER);
        text->setFont(font);
        text->setText(letters[axis]);
        osg::Vec3 tip;
        tip[axis] = length;
        text->setPosition(tip);
        text->setAxisAlignment(osgText::Text::SCREEN);
        text->setCharacterSize(0.3f);
        text->setColor(colours[axis]);
        // The letters are the last thing drawn in the frame: nothing reads
        // their depth, so the text's second, depth-only pass is left out.
        text->setEnableDepthWrites(false);
        geode->addDrawable(text.get());
    }
    if (font) {
        for (const auto& texture : font->getGlyphTextureList())
            texture->setUseHardwareMipMapGeneration(false);
    }
    osg::StateSet* ss = geode->getOrCreateStateSet();
    ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    ss->setAttributeAndModes(new osg::Depth(osg::Depth::LESS, 0.0, 0.0001));
    return geode;
}
