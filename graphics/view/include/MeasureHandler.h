#pragma once
// Measuring the straight distance between two points of the model (operation
// mode 18): a marker follows the model point under the cursor, a first left
// click fixes the start, a rubber line with a label of the length and the
// axis differences follows the cursor, and a second click fixes the end.
// Escape or another operation mode clears the measurement.
#include <string>

#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osgText/Text>

#include "BaseHandler.h"
#include "LumevarExport.h"

// A dynamic geometry of at most two vertices drawn from buffer objects: kind
// 0 red 14-pixel points, kind 1 a yellow line 5 pixels wide.
class LUMEVAR_API QnGpOsgVboGeometry : public osg::Geometry {
public:
    static constexpr int kCapacity = 2;

    explicit QnGpOsgVboGeometry(int kind);

    // Vertex i = (x[i], y[i], z[i]) for the first `count` points; a count
    // above the capacity is cut to it, a negative one to none.
    void setPoints(int count, const double* x, const double* y, const double* z);
    // Hides the points, keeping the storage.
    void clearPoints();
    int pointCount() const { return drawArrays_.valid() ? drawArrays_->getCount() : 0; }
    osg::Vec3Array* vertices() const { return vertices_.get(); }

protected:
    ~QnGpOsgVboGeometry() override;

private:
    osg::ref_ptr<osg::Vec3Array> vertices_;
    osg::ref_ptr<osg::Vec4Array> colors_;
    osg::ref_ptr<osg::DrawArrays> drawArrays_;
};

// The label of a measurement from a to b: the length and dx, dy, dz, each
// truncated to three decimals and written with at most six significant
// digits, in UTF-8.
LUMEVAR_API std::string measureLabelText(const osg::Vec3d& a, const osg::Vec3d& b);

class LUMEVAR_API measureHandler : public BaseHandler {
public:
    // Adds the marker, line and label to the kernel's scene roots.
    explicit measureHandler(QnGpOsgViewKernelGs* kernel);

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    // Back to no point: markers, line and label hidden.
    void clear();

    bool firstFixed = false;
    bool secondFixed = false;
    osg::Vec3d start, end, hover;
    // Whether a hover pick has found a point yet: until then a click fixes
    // nothing.
    bool hasHover = false;

    QnGpOsgVboGeometry* line() const { return line_.get(); }
    QnGpOsgVboGeometry* points() const { return points_.get(); }
    osgText::Text* label() const { return label_.get(); }
    // The transform the drawing sits under: its translation is the start
    // point (or the hover point before one), so that coordinates far from
    // the origin keep their precision in the single-precision vertices.
    osg::MatrixTransform* anchor() const { return anchor_.get(); }

protected:
    ~measureHandler() override;

private:
    void redraw();

    osg::ref_ptr<QnGpOsgVboGeometry> line_;
    osg::ref_ptr<QnGpOsgVboGeometry> points_;
    osg::ref_ptr<osgText::Text> label_;
    osg::ref_ptr<osg::Geode> labelGeode_;
    osg::ref_ptr<osg::MatrixTransform> anchor_;
    bool shown_ = false;
};
