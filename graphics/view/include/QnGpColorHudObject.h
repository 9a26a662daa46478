#pragma once
// The colour legend over the 3D view: a heads-up camera that draws what the
// client's colour ramp asks for, as a vertical colour bar with ticks and
// value labels, a marker for one highlighted value on that bar, and a legend
// of named colour swatches in columns. It lays itself out in the pixels of
// the viewport it is drawn into, so window frames, captured images, posters
// and recorded frames all show it. The ramp is copied under the document's
// lock, and the drawables are built again only when the copy, the viewport
// size or the background changed. The labels are drawn once per build into
// an image of the viewport, which each frame shows as one quad per label.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <osg/Camera>
#include <osg/Geode>
#include <osg/Vec3>
#include <osg/Vec4>
#include <osgText/Font>

#include "LumevarExport.h"
#include "VydbRibbonColor.h"

// A legend value with two decimals, rounded half away from zero (-5.5 is
// "-5.50", 0.05 is "0.05", 2.999 is "3.00"; never "-0.00").
LUMEVAR_API std::string formatLegendValue(double value);

class LUMEVAR_API QnGpHudObjectBase : public osg::Camera {
public:
    QnGpHudObjectBase();

    // Starts drawing the contents (nothing is drawn before).
    void enable() { m_active = true; }
    void disable();
    bool isActive() const { return m_active; }
    osg::Geode* contents() const { return m_contents.get(); }

    // Where the background colour comes from (the clear colour of the camera
    // drawing the overlay when none is set).
    void setBackgroundSource(std::function<osg::Vec4()> source)
    {
        m_background = std::move(source);
    }

    void accept(osg::NodeVisitor& visitor) override;
    // Pixels of the overlay count for no bounds of the scene.
    osg::BoundingSphere computeBound() const override { return osg::BoundingSphere(); }

    // Lays the overlay out for a viewport of the size over a background of
    // the colour: builds the contents again when they are outdated or the
    // size or background changed (the cull traversal calls it).
    void refresh(int width, int height, const osg::Vec4& background);

    // Removes every drawable of the contents.
    virtual void clearContents();
    // Fills the contents for a viewport of the size; nothing in the base.
    virtual void buildContents() {}
    // Whether what the contents show changed since they were built.
    virtual bool contentsOutdated() { return false; }

protected:
    ~QnGpHudObjectBase() override;

    int viewWidth() const { return m_width; }
    int viewHeight() const { return m_height; }
    // The colour of text over the background: red, green and blue inverted.
    osg::Vec4 textColour() const { return m_textColour; }

private:
    osg::ref_ptr<osg::Geode> m_contents;
    bool m_active = false;
    int m_width = 0, m_height = 0;
    osg::Vec4 m_textColour{1, 1, 1, 1};
    bool m_built = false;
    std::function<osg::Vec4()> m_background;
};

class LUMEVAR_API QnGpColorHudObject : public QnGpHudObjectBase {
public:
    QnGpColorHudObject();

    void buildContents() override;
    bool contentsOutdated() override;

    // The parts of the legend, from the ramp copy of the last build.
    void drawValueMarker(double value, unsigned long colour);
    void drawCategoryLegend();
    void drawColorRamp();
    void addText(const osg::Vec3& position, const std::wstring& text, float size,
                 const osg::Vec4& colour);
    void addValueText(const osg::Vec3& position, double value, float size, const osg::Vec4& colour);

    // The ramp as last copied.
    const VydbRibbonColor& ramp() const { return m_ramp; }
    // How many times the contents were built.
    unsigned buildCount() const { return m_builds; }

    void clearContents() override;
    // The labels' texts of the last build.
    osg::Geode* labelContents() const { return m_labels.get(); }
    // Whether the labels are drawn once into an image and shown from it
    // (the default), or drawn as texts in every frame. Takes effect at the
    // next build.
    void setLabelImage(bool on) { m_labelImage = on; }
    // How many times the labels were drawn into their image.
    unsigned labelImageDraws() const { return m_labelImageDraws->load(); }

protected:
    ~QnGpColorHudObject() override;

private:
    static bool sameRamp(const VydbRibbonColor& a, const VydbRibbonColor& b);
    // Puts the labels of a build under the overlay: into a fresh image and
    // the quads that show it, or as they are.
    void finishLabels();

    // The client's ramp as copied under the document's lock for the last
    // build.
    VydbRibbonColor m_ramp;
    osg::ref_ptr<osgText::Font> m_font;
    unsigned m_builds = 0;
    // The texts of the labels, and what draws them under the overlay.
    osg::ref_ptr<osg::Geode> m_labels;
    osg::ref_ptr<osg::Group> m_labelLayer;
    bool m_labelImage = true, m_labelImageOfBuild = true;
    std::shared_ptr<std::atomic<unsigned>> m_labelImageDraws =
        std::make_shared<std::atomic<unsigned>>(0);
};
