/*
 * Measures the distance between two points picked on the model and draws the end marks, the line
 * and a text label in the scene. Mouse moves update the hover point by picking; the first left
 * click fixes it as the start, the second as the end, and redraw shows the state after each
 * change. The drawing hangs below anchor_, which carries the large world position while the
 * vertices stay relative to it. Escape or leaving the measuring mode clears everything for a new
 * measurement.
 */
#include "MeasureHandler.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include <osg/Geode>
#include <osg/LineWidth>
#include <osg/Point>
#include <osgText/Font>

#include "LumevarFonts.h"
#include "HandlerSupport.h"
#include "LumevarViewStatus.h"
#include "PickSelect.h"
#include "QnGpOsgModelObject.h"
#include "QnGpOsgViewKernelGs.h"

// Kind 0 draws points and kind 1 line segments; other kinds get no primitive set and so draw
// nothing. The arrays have their full size from the start, so later updates change contents and
// count but do not reallocate.
QnGpOsgVboGeometry::QnGpOsgVboGeometry(int kind)
    : vertices_(new osg::Vec3Array(kCapacity)),
      colors_(new osg::Vec4Array(kCapacity))
{
    // A display list would freeze the vertices as first compiled; buffer objects are uploaded
    // again when an array is marked dirty.
    setUseDisplayList(false);
    setUseVertexBufferObjects(true);
    setDataVariance(osg::Object::DYNAMIC);
    const osg::Vec4 colour =
        kind == 0 ? osg::Vec4(1, 0, 0, 1)
                  : osg::Vec4(245.0f / 255.0f, 238.0f / 255.0f, 38.0f / 255.0f, 1.0f);
    std::fill(colors_->begin(), colors_->end(), colour);
    setVertexArray(vertices_.get());
    setColorArray(colors_.get(), osg::Array::BIND_PER_VERTEX);
    osg::StateSet* state = getOrCreateStateSet();
    if (kind == 0) {
        // Starts with a count of 0, so the unset vertices are not drawn before setPoints is
        // called.
        drawArrays_ = new osg::DrawArrays(GL_POINTS, 0, 0);
        state->setAttributeAndModes(new osg::Point(14.0f));
    } else if (kind == 1) {
        drawArrays_ = new osg::DrawArrays(GL_LINES, 0, 0);
        state->setAttributeAndModes(new osg::LineWidth(5.0f));
    }
    if (drawArrays_)
        addPrimitiveSet(drawArrays_.get());
    if (kind == 0 || kind == 1)
        state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
}

QnGpOsgVboGeometry::~QnGpOsgVboGeometry() = default;

void QnGpOsgVboGeometry::setPoints(int count, const double* x, const double* y, const double* z)
{
    // Keeps the writes inside the preallocated arrays: a negative count becomes 0 and points
    // beyond kCapacity are dropped.
    count = std::max(0, std::min(count, kCapacity));
    // The same points again change nothing: no upload, no new bound.
    bool same = pointCount() == count;
    for (int i = 0; i < count; ++i) {
        const osg::Vec3 point(static_cast<float>(x[i]), static_cast<float>(y[i]),
                              static_cast<float>(z[i]));
        same = same && (*vertices_)[i] == point;
        (*vertices_)[i] = point;
    }
    if (same)
        return;
    if (drawArrays_)
        drawArrays_->setCount(count);
    // The colours never change.
    vertices_->dirty();
    // Culling and picking rely on the cached bound, which would otherwise still describe the old
    // points.
    dirtyBound();
}

void QnGpOsgVboGeometry::clearPoints()
{
    if (drawArrays_)
        drawArrays_->setCount(0);
    vertices_->dirty();
    dirtyBound();
}

namespace {

// Cuts to three decimals towards zero without rounding: 1.2349 gives 1.234 and -1.2349 gives
// -1.234.
double truncated(double value) { return double(static_cast<long long>(value * 1000.0)) / 1000.0; }

} // namespace

// The differences are signed and run from a to b. From (0, 0, 0) to (3, 4, 0) the label shows a
// length of 5, dx 3, dy 4 and dz 0.
std::string measureLabelText(const osg::Vec3d& a, const osg::Vec3d& b)
{
    const osg::Vec3d d = b - a;
    std::ostringstream out;
    // The classic locale keeps the decimal point and leaves out digit grouping, whatever the
    // program's global locale is.
    out.imbue(std::locale::classic());
    out << " \xE9\x95\xBF\xE5\xBA\xA6:" << truncated(d.length()) << "m\n"
        << " dx:" << truncated(d.x()) << "\n dy:" << truncated(d.y())
        << "\n dz:" << truncated(d.z());
    return out.str();
}

measureHandler::measureHandler(QnGpOsgViewKernelGs* kernel)
    : BaseHandler(kernel),
      line_(new QnGpOsgVboGeometry(1)),
      points_(new QnGpOsgVboGeometry(0)),
      label_(new osgText::Text),
      anchor_(new osg::MatrixTransform)
{
    label_->setFont(osgText::readRefFontFile(lumevar::resolveFontFile("fonts/simsun.ttc")));
    label_->setPosition(osg::Vec3());
    label_->setColor(osg::Vec4(1, 1, 1, 1));
    // With SCREEN_COORDS the character size below counts in pixels, so the label stays readable at
    // every zoom.
    label_->setCharacterSizeMode(osgText::Text::SCREEN_COORDS);
    label_->setCharacterSize(17.0f);
    label_->setAlignment(osgText::Text::LEFT_BOTTOM);
    label_->setAxisAlignment(osgText::Text::SCREEN);
    label_->setDataVariance(osg::Object::DYNAMIC);
    // Without the depth test the model cannot hide the label.
    label_->getOrCreateStateSet()->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
    label_->setDrawMode(osgText::Text::TEXT | osgText::Text::FILLEDBOUNDINGBOX);
    label_->setBoundingBoxColor(osg::Vec4(0.2f, 0.2f, 0.2f, 1.0f));

    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setName("measure");
    geode->addDrawable(line_.get());
    geode->addDrawable(points_.get());
    // The label has a geode of its own, so that hiding it leaves the marks.
    labelGeode_ = new osg::Geode;
    labelGeode_->addDrawable(label_.get());
    labelGeode_->setNodeMask(0);
    anchor_->addChild(geode.get());
    anchor_->addChild(labelGeode_.get());
    // Without a kernel or a scene object the drawing is still built, but it is not part of a
    // scene.
    if (kernel && kernel->sceneObject())
        kernel->sceneObject()->root()->addChild(anchor_.get());
}

measureHandler::~measureHandler() = default;

// The hover point survives, so it can still serve as the next start. handle calls this for every
// event outside the measuring mode, and the shown_ test spares those calls the work on the
// geometry.
void measureHandler::clear()
{
    firstFixed = secondFixed = false;
    if (!shown_)
        return;
    line_->clearPoints();
    points_->clearPoints();
    labelGeode_->setNodeMask(0);
    shown_ = false;
}

// Vertices are floats, which at 500000 can only step by about 0.03. With the start in the anchor's
// double matrix, an end 3 units further on is stored as 3, not as 500003.
void measureHandler::redraw()
{
    // Before a start point the drawing hangs from the hover point.
    const osg::Vec3d origin = firstFixed ? start : hover;
    const osg::Matrixd at = osg::Matrixd::translate(origin);
    // Setting an equal matrix would needlessly invalidate the bounds of the nodes above.
    if (anchor_->getMatrix() != at)
        anchor_->setMatrix(at);
    if (firstFixed) {
        // Until the second click the line follows the pointer: the hover point stands in for the
        // end.
        const osg::Vec3d b = (secondFixed ? end : hover) - origin;
        const double x[2] = {0.0, b.x()}, y[2] = {0.0, b.y()}, z[2] = {0.0, b.z()};
        line_->setPoints(2, x, y, z);
        points_->setPoints(2, x, y, z);
        label_->setPosition(osg::Vec3(b + osg::Vec3d(2, 2, 2)));
        label_->setText(measureLabelText(start, secondFixed ? end : hover),
                        osgText::String::ENCODING_UTF8);
        labelGeode_->setNodeMask(1);
    } else if (hasHover) {
        // The single mark sits at the local origin, because the anchor itself has been moved to
        // the hover point.
        const double zero = 0.0;
        points_->setPoints(1, &zero, &zero, &zero);
    }
    shown_ = true;
}

// Returns false throughout, so camera handlers still see the events while measuring.
bool measureHandler::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&)
{
    if (!enabled)
        return false;
    if (lumevar::operationModeOf(statusControl) != lumevar::kOperationMeasure) {
        clear();
        return false;
    }
    switch (ea.getEventType()) {
    case osgGA::GUIEventAdapter::PUSH:
        // A click uses the point found by the last move and does no picking itself, so there must
        // have been a hit before. The mask has to be the left button alone.
        if (ea.getButtonMask() != osgGA::GUIEventAdapter::LEFT_MOUSE_BUTTON || !hasHover)
            break;
        if (!firstFixed) {
            start = hover;
            firstFixed = true;
        } else if (!secondFixed) {
            end = hover;
            secondFixed = true;
        } else {
            // Both ends are fixed, so further clicks are ignored until clear starts a new
            // measurement.
            break;
        }
        redraw();
        break;
    case osgGA::GUIEventAdapter::MOVE: {
        osg::ref_ptr<osgUtil::ChangeLineLineSegmentIntersector> pick =
            lumevar::pickLineAtEvent(viewKernel, ea);
        bool moved = false;
        // The nearest hit on the model: the marker and the line drawn at the
        // last hover point lie on the ray too and are passed over.
        if (pick) {
            for (const auto& hit : pick->getIntersections()) {
                if (std::find(hit.nodePath.begin(), hit.nodePath.end(), anchor_.get()) !=
                    hit.nodePath.end())
                    continue;
                const osg::Vec3d point = hit.getWorldIntersectPoint();
                // Compared before hover is overwritten. A move that misses the model leaves hover
                // and moved alone, so the drawing stays at the last point hit.
                moved = !hasHover || point != hover;
                hover = point;
                hasHover = true;
                break;
            }
        }
        // The editor hears of a new point only; the drawing follows the
        // hover point until the end is fixed (and is drawn once when not
        // shown yet).
        if (moved) {
            if (VyEditor* ed = lumevar::frameworkEditor())
                ed->fireMouseMoving(hover.x(), hover.y(), hover.z());
        }
        if ((moved && !secondFixed) || !shown_)
            redraw();
        break;
    }
    case osgGA::GUIEventAdapter::KEYDOWN:
        if (ea.getKey() == osgGA::GUIEventAdapter::KEY_Escape) {
            // In osgViewer, key 0 means that no key ends the viewer; Escape then cancels the
            // measurement without closing the view.
            if (viewKernel)
                viewKernel->setKeyEventSetsDone(0);
            clear();
        }
        break;
    default:
        break;
    }
    return false;
}
