#include "QnGpColorHudObject.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include <osg/BlendFunc>
#include <osg/Geometry>
#include <osg/Texture2D>
#include <osg/Viewport>
#include <osgText/Text>
#include <osgUtil/CullVisitor>

#include "LumevarFonts.h"
#include "VyRxClient.h"
#include "vyplat/Locale.h"
#include "vyplat/Text.h"

namespace {

// Two ramp values closer than this draw no bar.
constexpr double kSmallestRange = 0.0001;

osg::Vec4 rgb(const VyDbCmColor& c)
{
    return osg::Vec4(c.red() / 255.0f, c.green() / 255.0f, c.blue() / 255.0f, 1.0f);
}

// A geometry of vertices with one colour each, drawn as one primitive over
// all of them once filled.
struct Coloured {
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;

    void add(float x, float y, const osg::Vec4& colour)
    {
        vertices->push_back(osg::Vec3(x, y, 0.0f));
        colours->push_back(colour);
    }
    osg::Geometry* finish(GLenum mode)
    {
        geometry->setVertexArray(vertices);
        geometry->setColorArray(colours, osg::Array::BIND_PER_VERTEX);
        geometry->addPrimitiveSet(
            new osg::DrawArrays(mode, 0, static_cast<GLsizei>(vertices->size())));
        return geometry.get();
    }
};

// The legend text of a key: its first five characters (the order number
// the ramp files entries under) dropped when it is longer than five.
std::wstring shownName(const CString& key)
{
    const std::wstring& text = key.str();
    return text.size() > 5 ? text.substr(5) : text;
}

// Pixels kept around each label's box in the label image, for glyph edges
// that reach beyond it.
constexpr int kLabelMargin = 3;

// A rectangle of whole pixels, [x0, x1) x [y0, y1).
struct PixelBox {
    int x0, y0, x1, y1;
    bool overlaps(const PixelBox& o) const
    {
        return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
    void cover(const PixelBox& o)
    {
        x0 = std::min(x0, o.x0);
        y0 = std::min(y0, o.y0);
        x1 = std::max(x1, o.x1);
        y1 = std::max(y1, o.y1);
    }
};

// Boxes that overlap are joined until none do: each pixel of the image is
// then shown by at most one quad, so none is blended twice.
std::vector<PixelBox> disjoint(std::vector<PixelBox> boxes)
{
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < boxes.size() && !joined; ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j)
                if (boxes[i].overlaps(boxes[j])) {
                    boxes[i].cover(boxes[j]);
                    boxes.erase(boxes.begin() + std::ptrdiff_t(j));
                    joined = true;
                    break;
                }
    }
    return boxes;
}

// The camera that draws the labels into their image. It draws in each
// graphics context until the image exists there, and is passed over after.
class LabelImageCamera : public osg::Camera {
public:
    LabelImageCamera(osg::Texture2D* image, std::shared_ptr<std::atomic<unsigned>> draws)
        : m_image(image)
    {
        const int width = image->getTextureWidth(), height = image->getTextureHeight();
        setRenderOrder(osg::Camera::PRE_RENDER);
        setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
        attach(osg::Camera::COLOR_BUFFER, image);
        setReferenceFrame(osg::Transform::ABSOLUTE_RF);
        setViewMatrix(osg::Matrix::identity());
        setProjectionMatrixAsOrtho2D(0, width, 0, height);
        setViewport(0, 0, width, height);
        setClearColor(osg::Vec4(0, 0, 0, 0));
        // Colour only: the labels are drawn without depth.
        setClearMask(GL_COLOR_BUFFER_BIT);
        setImplicitBufferAttachmentMask(0, 0);
        setAllowEventFocus(false);
        setCullingActive(false);
        osg::StateSet* state = getOrCreateStateSet();
        state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
        state->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
        // Colour blended as over the view, coverage kept as alpha: the image
        // holds the labels with their colour multiplied by their alpha.
        state->setAttribute(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                               GL_ONE_MINUS_SRC_ALPHA));
        setFinalDrawCallback(new Counter(std::move(draws)));
    }

    void accept(osg::NodeVisitor& visitor) override
    {
        if (osgUtil::CullVisitor* cull = visitor.asCullVisitor()) {
            const osg::State* state = cull->getState();
            if (state && m_image->getTextureObject(state->getContextID()))
                return;
        }
        osg::Camera::accept(visitor);
    }

private:
    // Counts the drawings; the count outlives the legend while a drawing
    // holds the camera.
    struct Counter : osg::Camera::DrawCallback {
        explicit Counter(std::shared_ptr<std::atomic<unsigned>> count) : count(std::move(count)) {}
        void operator()(osg::RenderInfo&) const override { ++*count; }
        std::shared_ptr<std::atomic<unsigned>> count;
    };
    osg::ref_ptr<osg::Texture2D> m_image;
};

} // namespace

std::string formatLegendValue(double value)
{
    double rounded = std::round(value * 100.0) / 100.0;
    if (rounded == 0.0)
        rounded = 0.0; // no "-0.00"
    return vyplat::c_format("%.2f", rounded);
}

// ---- the heads-up camera -------------------------------------------------------------------

QnGpHudObjectBase::QnGpHudObjectBase()
{
    setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    setViewMatrix(osg::Matrix::identity());
    setClearMask(GL_DEPTH_BUFFER_BIT);
    // Drawn inside the camera that draws the scene, after it and over it,
    // so that an off-screen camera's picture holds the overlay as well.
    setRenderOrder(osg::Camera::NESTED_RENDER);
    setAllowEventFocus(false);
    setCullingActive(false);
    osg::StateSet* state = getOrCreateStateSet();
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    state->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
    state->setRenderBinDetails(1000, "RenderBin");
    setName("ColorLegendHud");
    m_contents = new osg::Geode;
    m_contents->setDataVariance(osg::Object::DYNAMIC);
    addChild(m_contents.get());
}

QnGpHudObjectBase::~QnGpHudObjectBase() = default;

void QnGpHudObjectBase::disable()
{
    m_active = false;
    clearContents();
    m_built = false;
}

void QnGpHudObjectBase::clearContents()
{
    m_contents->removeDrawables(0, m_contents->getNumDrawables());
}

void QnGpHudObjectBase::refresh(int width, int height, const osg::Vec4& background)
{
    const osg::Vec4 text(1.0f - background.r(), 1.0f - background.g(), 1.0f - background.b(), 1.0f);
    setProjectionMatrixAsOrtho2D(0, std::max(width, 1), 0, std::max(height, 1));
    if (!m_active)
        return;
    const bool outdated = contentsOutdated();
    if (outdated || !m_built || width != m_width || height != m_height || text != m_textColour) {
        m_width = width;
        m_height = height;
        m_textColour = text;
        clearContents();
        buildContents();
        m_built = true;
    }
}

void QnGpHudObjectBase::accept(osg::NodeVisitor& visitor)
{
    // The projection must be set before the cull visitor reads it.
    if (visitor.getVisitorType() == osg::NodeVisitor::CULL_VISITOR) {
        auto* cull = dynamic_cast<osgUtil::CullVisitor*>(&visitor);
        const osg::Viewport* viewport = cull ? cull->getViewport() : nullptr;
        const int width = viewport ? int(viewport->width()) : 0;
        const int height = viewport ? int(viewport->height()) : 0;
        // The camera this overlay is drawn in gives the background.
        osg::Vec4 background(0, 0, 0, 1);
        const osg::NodePath& path = visitor.getNodePath();
        for (auto it = path.rbegin(); it != path.rend() && !m_background; ++it) {
            auto* camera = dynamic_cast<osg::Camera*>(*it);
            if (camera && camera != this) {
                background = camera->getClearColor();
                break;
            }
        }
        refresh(width, height, m_background ? m_background() : background);
    }
    osg::Camera::accept(visitor);
}

// ---- the colour legend ----------------------------------------------------------------------

QnGpColorHudObject::QnGpColorHudObject() : m_labels(new osg::Geode), m_labelLayer(new osg::Group)
{
    m_labelLayer->setDataVariance(osg::Object::DYNAMIC);
    // The labels are drawn over the bar and the swatches.
    m_labelLayer->getOrCreateStateSet()->setRenderBinDetails(1001, "RenderBin");
    addChild(m_labelLayer.get());
}

QnGpColorHudObject::~QnGpColorHudObject() = default;

void QnGpColorHudObject::clearContents()
{
    QnGpHudObjectBase::clearContents();
    m_labels = new osg::Geode;
    m_labelLayer->removeChildren(0, m_labelLayer->getNumChildren());
}

void QnGpColorHudObject::finishLabels()
{
    if (m_labels->getNumDrawables() == 0)
        return;
    const int width = std::max(viewWidth(), 1), height = std::max(viewHeight(), 1);
    if (!m_labelImage) {
        m_labelLayer->addChild(m_labels.get());
        return;
    }
    // The labels are drawn at their places into an image of the viewport
    // once; every frame then copies the pixels of each label's box from it,
    // texel for pixel.
    osg::ref_ptr<osg::Texture2D> image = new osg::Texture2D;
    image->setTextureSize(width, height);
    image->setInternalFormat(GL_RGBA8);
    image->setSourceFormat(GL_RGBA);
    image->setSourceType(GL_UNSIGNED_BYTE);
    image->setResizeNonPowerOfTwoHint(false);
    image->setFilter(osg::Texture::MIN_FILTER, osg::Texture::NEAREST);
    image->setFilter(osg::Texture::MAG_FILTER, osg::Texture::NEAREST);
    image->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    image->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
    osg::ref_ptr<osg::Camera> camera = new LabelImageCamera(image.get(), m_labelImageDraws);
    camera->addChild(m_labels.get());

    std::vector<PixelBox> boxes;
    for (unsigned i = 0; i < m_labels->getNumDrawables(); ++i) {
        const osg::BoundingBox box = m_labels->getDrawable(i)->getBoundingBox();
        if (!box.valid())
            continue;
        PixelBox b{
            int(std::floor(box.xMin())) - kLabelMargin, int(std::floor(box.yMin())) - kLabelMargin,
            int(std::ceil(box.xMax())) + kLabelMargin, int(std::ceil(box.yMax())) + kLabelMargin};
        b.x0 = std::max(b.x0, 0);
        b.y0 = std::max(b.y0, 0);
        b.x1 = std::min(b.x1, width);
        b.y1 = std::min(b.y1, height);
        if (b.x0 < b.x1 && b.y0 < b.y1)
            boxes.push_back(b);
    }
    osg::ref_ptr<osg::Geometry> quads = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> corners = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec2Array> texels = new osg::Vec2Array;
    const auto corner = [&](int x, int y) {
        corners->push_back(osg::Vec3(float(x), float(y), 0.0f));
        texels->push_back(osg::Vec2(float(x) / float(width), float(y) / float(height)));
    };
    for (const PixelBox& b : disjoint(boxes)) {
        corner(b.x0, b.y0);
        corner(b.x1, b.y0);
        corner(b.x1, b.y1);
        corner(b.x0, b.y1);
    }
    quads->setVertexArray(corners);
    quads->setTexCoordArray(0, texels);
    osg::ref_ptr<osg::Vec4Array> white = new osg::Vec4Array;
    white->push_back(osg::Vec4(1, 1, 1, 1));
    quads->setColorArray(white, osg::Array::BIND_OVERALL);
    quads->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, static_cast<GLsizei>(corners->size())));
    osg::StateSet* state = quads->getOrCreateStateSet();
    state->setTextureAttributeAndModes(0, image.get(), osg::StateAttribute::ON);
    state->setAttributeAndModes(new osg::BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA),
                                osg::StateAttribute::ON);
    osg::ref_ptr<osg::Geode> shown = new osg::Geode;
    shown->addDrawable(quads.get());
    m_labelLayer->addChild(camera.get());
    m_labelLayer->addChild(shown.get());
}

bool QnGpColorHudObject::sameRamp(const VydbRibbonColor& a, const VydbRibbonColor& b)
{
    double va = 0, vb = 0;
    unsigned long ca = 0, cb = 0;
    const bool ea = a.GetEigenvalue(va, ca), eb = b.GetEigenvalue(vb, cb);
    const CRect ra = a.GetRect(), rb = b.GetRect();
    return a.colorMap() == b.colorMap() && a.legendMap() == b.legendMap() &&
           a.GetTitle().str() == b.GetTitle().str() && a.GetSpaceBtn() == b.GetSpaceBtn() &&
           a.GetGradient() == b.GetGradient() && ea == eb && (!ea || (va == vb && ca == cb)) &&
           ra.left == rb.left && ra.top == rb.top && ra.right == rb.right && ra.bottom == rb.bottom;
}

bool QnGpColorHudObject::contentsOutdated()
{
    // The program changes the ramp inside the document's lock: the ramp is
    // compared with the copy of the last build, and copied again only when
    // it changed, under that lock. A frame that finds it unchanged copies
    // nothing.
    static const VydbRibbonColor kNoRamp;
    const VydbRibbonColor* ramp = vygsGetOrCreateRibbonColorData();
    std::recursive_mutex* lock = acedGetCurrentMutex();
    std::unique_lock<std::recursive_mutex> hold;
    if (lock)
        hold = std::unique_lock<std::recursive_mutex>(*lock);
    const VydbRibbonColor& now = ramp ? *ramp : kNoRamp;
    if (m_builds > 0 && sameRamp(now, m_ramp) && m_labelImage == m_labelImageOfBuild)
        return false;
    m_ramp = now;
    return true;
}

void QnGpColorHudObject::buildContents()
{
    if (!isActive())
        return;
    ++m_builds;
    m_labelImageOfBuild = m_labelImage;
    double value = 0;
    unsigned long colour = 0;
    if (m_ramp.GetEigenvalue(value, colour))
        drawValueMarker(value, colour);
    if (m_ramp.isEnabledColor())
        drawColorRamp();
    if (m_ramp.isEnabledLegend())
        drawCategoryLegend();
    finishLabels();
}

void QnGpColorHudObject::drawColorRamp()
{
    const int H = viewHeight();
    const CRect rect = m_ramp.GetRect();
    WqArray<double> values;
    m_ramp.GetValueList(values);
    const int n = values.length();
    if (n < 2)
        return;
    const double range = values[n - 1] - values[0];
    if (range < kSmallestRange)
        return;
    const int y0 = H - rect.bottom;
    const int length = rect.bottom - rect.top;
    // Ticks at multiples of five spaces are long; without a space that
    // makes a period of at least 0.01, every tick is short.
    const long long majorPeriod = std::llround(m_ramp.GetSpaceBtn() * 100 * 5);
    const auto tickLength = [&](double v) {
        return majorPeriod > 0 && std::llround(v * 100) % majorPeriod == 0 ? 15.0f : 10.0f;
    };
    const osg::Vec4 black(0, 0, 0, 1);
    const float left = float(rect.left), right = float(rect.right);
    Coloured bar, ticks;
    int y = y0;
    for (int i = 0; i + 1 < n; ++i) {
        const double t = values[i], u = values[i + 1];
        const int start = y;
        y = start + int(std::fabs(u - t) / range * length);
        VyDbCmColor c1, c2;
        m_ramp.GetColorByVal(c1, t);
        m_ramp.GetColorByVal(c2, u);
        // Without gradient a band is flat in the colour of its upper value.
        const osg::Vec4 low = m_ramp.GetGradient() ? rgb(c1) : rgb(c2), high = rgb(c2);
        bar.add(left, float(start), low);
        bar.add(right, float(start), low);
        bar.add(right, float(y), high);
        bar.add(left, float(y), high);
        ticks.add(right + tickLength(t), float(start), black);
        ticks.add(right + 5, float(start), black);
        ticks.add(right + 5, float(y), black);
        ticks.add(right + tickLength(u), float(y), black);
        addValueText(osg::Vec3(right + 20, float(start), 0), t, 18.0f, textColour());
    }
    addValueText(osg::Vec3(right + 20, float(y), 0), values[n - 1], 18.0f, textColour());
    contents()->addDrawable(bar.finish(GL_QUADS));
    contents()->addDrawable(ticks.finish(GL_LINE_STRIP));
    const CString title = m_ramp.GetTitle();
    if (!title.str().empty())
        addText(osg::Vec3(left + 5, float(y0 - 25), 0), title.str(), 20.0f, textColour());
}

void QnGpColorHudObject::drawValueMarker(double value, unsigned long colour)
{
    const int H = viewHeight();
    const CRect rect = m_ramp.GetRect();
    WqArray<double> values;
    m_ramp.GetValueList(values);
    const int n = values.length();
    if (n < 1)
        return;
    const double lo = values[0], hi = values[n - 1];
    if (hi - lo < kSmallestRange || !(lo <= value && value <= hi))
        return;
    const int y = int((value - lo) * (rect.bottom - rect.top) / (hi - lo) + 0.5) + H - rect.bottom;
    const osg::Vec4 fill((colour & 0xff) / 255.0f, ((colour >> 8) & 0xff) / 255.0f,
                         ((colour >> 16) & 0xff) / 255.0f, 1.0f);
    Coloured marker;
    const float l = float(rect.left - 2), r = float(rect.right + 2);
    marker.add(l, float(y - 2), fill);
    marker.add(r, float(y - 2), fill);
    marker.add(r, float(y + 2), fill);
    marker.add(l, float(y + 2), fill);
    contents()->addDrawable(marker.finish(GL_QUADS));
    addValueText(osg::Vec3(float(rect.right + 20), float(y), 0), value, 18.0f, textColour());
}

void QnGpColorHudObject::drawCategoryLegend()
{
    const int W = viewWidth();
    std::vector<std::pair<std::wstring, VyDbCmColor>> entries;
    for (const auto& entry : m_ramp.legendMap())
        entries.emplace_back(shownName(entry.first), entry.second);
    const int n = static_cast<int>(entries.size());
    if (n < 1)
        return;
    const int cols = std::max(1, int(std::sqrt(double(n))));
    const int rows = n / cols + (n % cols ? 1 : 0);
    // A column is as wide as its longest name asks.
    std::vector<int> widths;
    for (int first = 0; first < n; first += rows) {
        size_t longest = 0;
        for (int k = first; k < std::min(n, first + rows); ++k)
            longest = std::max(longest, entries[size_t(k)].first.size());
        widths.push_back(13 * int(longest) + 76);
    }
    if (int(widths.size()) != cols)
        return;
    int total = 0;
    for (int w : widths)
        total += w;
    addText(osg::Vec3(float(W - total - 40 + total / 2), float(rows * 35 + 15), 0),
            L"\u56fe  \u4f8b", 30.0f, textColour());
    const int len = std::max<int>(1, int(entries[0].first.size()) * 2);
    float size = float(total / cols) / float(len);
    if (size <= 5 || size > 15)
        size = 15;

    Coloured swatches, edges;
    const osg::Vec4 black(0, 0, 0, 1);
    int x = W - total;
    int k = 0;
    for (int c = 0; c < cols; ++c) {
        int y = rows * 35 - 35;
        for (int r = 0; r < rows && k < n; ++r, ++k) {
            const osg::Vec4 colour = rgb(entries[size_t(k)].second);
            swatches.add(float(x), float(y + 20), colour);
            swatches.add(float(x + 40), float(y + 20), colour);
            swatches.add(float(x + 40), float(y), colour);
            swatches.add(float(x), float(y), colour);
            addText(osg::Vec3(float(x + 50), float(y + 10), 0), entries[size_t(k)].first, size,
                    textColour());
            edges.add(float(x - 1), float(y + 19), black);
            edges.add(float(x + 41), float(y + 19), black);
            edges.add(float(x + 41), float(y + 1), black);
            edges.add(float(x - 1), float(y + 1), black);
            y -= 30;
        }
        x += widths[size_t(c)];
    }
    // The black quads first: the swatches over them leave a one-pixel edge
    // left and right.
    contents()->addDrawable(edges.finish(GL_QUADS));
    contents()->addDrawable(swatches.finish(GL_QUADS));
}

void QnGpColorHudObject::addText(const osg::Vec3& position, const std::wstring& text, float size,
                                 const osg::Vec4& colour)
{
    if (!m_font)
        m_font = osgText::readRefFontFile(lumevar::resolveFontFile("fonts/simsun.ttc"));
    osg::ref_ptr<osgText::Text> label = new osgText::Text;
    if (m_font)
        label->setFont(m_font.get());
    label->setFontResolution(128, 128);
    label->setCharacterSize(size);
    label->setCharacterSizeMode(osgText::Text::SCREEN_COORDS);
    label->setAxisAlignment(osgText::Text::SCREEN);
    label->setAlignment(osgText::Text::LEFT_CENTER);
    label->setDataVariance(osg::Object::DYNAMIC);
    label->setPosition(position);
    label->setColor(colour);
    label->setText(text.c_str());
    m_labels->addDrawable(label.get());
}

void QnGpColorHudObject::addValueText(const osg::Vec3& position, double value, float size,
                                      const osg::Vec4& colour)
{
    addText(position, vyplat::ansiToWide(formatLegendValue(value)), size, colour);
}
