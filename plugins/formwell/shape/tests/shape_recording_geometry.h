/*
 * Stands in for the world geometry and turns each drawing operation into a DrawCall appended to
 * one list, so tests can check what a shape drew and in which order. The fuller operations note
 * the values that would otherwise be lost in a map, then pass the call to the base class, which
 * leads on to the shorter operation recorded here. Tests share the list and the map directly: they
 * clear the list between drawings, while the map keeps the latest values for each operation. Some
 * operations return distinctive results, so a test can tell whether a shape hands on the answer it
 * got.
 */
#pragma once
// A world geometry that records every drawing call of the shapes with its
// numbers, texts and point lists, and a world draw that hands it out.
#include "QnGeMatrix.h"
#include "QnGePoint.h"
#include "QnGeVector.h"
#include "orv_fake_draw.h"
#include "vyplat/Text.h"

#include <map>
#include <string>
#include <vector>

// One recorded operation. The order of numbers follows the operation's own arguments, with flags
// stored as 1 or 0 and colours as three values. Several strings are joined into the one text, and
// point lists are copied, so a call stays readable after the shape's arrays are gone.
struct DrawCall {
    std::string name;
    std::vector<double> numbers;
    std::string text;
    std::vector<QnGePoint> points;
};

class ShapeRecordingGeometry : public FakeWorldGeometry {
public:
    std::vector<DrawCall> drawn;
    // The values only the fuller operations carry, by operation; the calls
    // themselves go on to the shorter operations and are recorded there.
    std::map<std::string, std::vector<double>> extras;
    // The number a light asking for one (-1) is given.
    int32_t assignedLight = 4;

    // Keeps line width, label size and start count; the other arguments are left to the calls that
    // follow from the base version.
    int mileageLine(const QnGePoint* path, int32_t count, const VyDbCmColor& lineColor,
                    double lineWidth, const VyDbCmColor& labelColor, double labelSize,
                    const wchar_t* pattern, double interval, int32_t startCount,
                    double startValue) override
    {
        extras["mileageLine"] = {lineWidth, labelSize, double(startCount)};
        return FakeWorldGeometry::mileageLine(path, count, lineColor, lineWidth, labelColor,
                                              labelSize, pattern, interval, startCount, startValue);
    }
    // Start, end and step are kept here because arcFace receives a single angle. A face from 0.5
    // to 2.0 leaves both ends here and 1.5 there.
    int arcFaceStepped(const QnGePoint& c, double start, double end, double r, double h,
                       double step, const wchar_t* image) override
    {
        extras["arcFaceStepped"] = {start, end, step};
        return FakeWorldGeometry::arcFaceStepped(c, start, end, r, h, step, image);
    }
    int arcStepped(const QnGePoint& c, double start, double end, double r, double step,
                   int32_t lineMode) override
    {
        extras["arcStepped"] = {step, double(lineMode)};
        return FakeWorldGeometry::arcStepped(c, start, end, r, step, lineMode);
    }
    int ellipsoidDetailed(const QnGeVector& a, const QnGePoint& c, double x, double y, double z,
                          int32_t lineMode, double precision) override
    {
        extras["ellipsoidDetailed"] = {double(lineMode), precision};
        return FakeWorldGeometry::ellipsoidDetailed(a, c, x, y, z, lineMode, precision);
    }
    void* loadDxfAxisAngle(const wchar_t* path, const QnGePoint& p, const QnGeVector& axis,
                           double angle, double scale) override
    {
        extras["loadDxfAxisAngle"] = {axis.x, axis.y, axis.z, angle, scale};
        return FakeWorldGeometry::loadDxfAxisAngle(path, p, axis, angle, scale);
    }
    // The incoming number is noted before it is replaced, so the extras show what the light asked
    // with. A null pointer is noted as -2, apart from the -1 that asks for a number. A light that
    // already has one, such as 4, keeps it.
    int numberedLight(const QnGiLightRecord& l, const QnGeMatrix& m, int32_t* number,
                      int32_t show) override
    {
        extras["numberedLight"] = {number ? double(*number) : -2.0, double(show)};
        if (number && *number == -1)
            *number = assignedLight;
        return FakeWorldGeometry::numberedLight(l, m, number, show);
    }

    // The names in drawing order, repeats included, so one comparison checks both which operations
    // ran and their sequence.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const DrawCall& c : drawn)
            out.push_back(c.name);
        return out;
    }
    // Returns the first match, or null if there is none. The pointer leads into drawn, so it is no
    // longer valid once the list is cleared or another call is recorded.
    const DrawCall* find(const std::string& name) const
    {
        for (const DrawCall& c : drawn)
            if (c.name == name)
                return &c;
        return nullptr;
    }

    int cylinder(const QnGePoint& b, const QnGeVector& a, double r, double h) override
    {
        return add({"cylinder", {b.x, b.y, b.z, a.x, a.y, a.z, r, h}, "", {}});
    }
    int cone(const QnGePoint& b, const QnGeVector& a, double r, double h) override
    {
        return add({"cone", {b.x, b.y, b.z, a.x, a.y, a.z, r, h}, "", {}});
    }
    int cylinderMarker(const QnGePoint& p, double size) override
    {
        return add({"cylinderMarker", {p.x, p.y, p.z, size}, "", {}});
    }
    // The base version runs as well, but its result is dropped and the answer is that of add. Text
    // and font are joined with a bar, as in "K1+200|fonts/simsun.ttc", and a null string counts as
    // empty.
    int autoTransformText(const QnGePoint& p, const char* text, VyDbCmColor c, double size,
                          int alignment, bool autoScale, const char* font, float lo,
                          float hi) override
    {
        FakeWorldGeometry::autoTransformText(p, text, c, size, alignment, autoScale, font, lo, hi);
        return add({"autoTransformText",
                    {p.x, p.y, p.z, double(c.red()), double(c.green()), double(c.blue()), size,
                     double(alignment), autoScale ? 1.0 : 0.0, double(lo), double(hi)},
                    std::string(text ? text : "") + "|" + (font ? font : ""),
                    {}});
    }
    // Section and path go into one point list, section first. The two counts in numbers mark the
    // border: with 4 and 3, points 0 to 3 are the section and 4 to 6 the path.
    int sweepSection(const QnGePoint* section, int32_t sectionCount, const QnGePoint* path,
                     int32_t pathCount) override
    {
        DrawCall c{"sweepSection", {double(sectionCount), double(pathCount)}, "", {}};
        c.points.assign(section, section + sectionCount);
        c.points.insert(c.points.end(), path, path + pathCount);
        return add(c);
    }
    int mileageLabels(const QnGePoint* line, int32_t count, const VyDbCmColor& mark,
                      const VyDbCmColor& label, const wchar_t* text, double interval,
                      double start) override
    {
        DrawCall c{"mileageLabels",
                   {double(count), double(mark.red()), double(mark.green()), double(mark.blue()),
                    double(label.red()), double(label.green()), double(label.blue()), interval,
                    start},
                   vyplat::wideToUtf8(text ? text : L""),
                   {}};
        c.points.assign(line, line + count);
        return add(c);
    }
    int box(const QnGePoint& c, double x, double y, double z) override
    {
        return add({"box", {c.x, c.y, c.z, x, y, z}, "", {}});
    }
    // Each of the six paths is followed by a semicolon, the last one too, so an expected text must
    // also end with one.
    int cubeMapTexture(const wchar_t* const paths[6]) override
    {
        std::string all;
        for (int i = 0; i < 6; ++i)
            all += vyplat::wideToUtf8(paths[i]) + ";";
        return add({"cubeMapTexture", {}, all, {}});
    }
    int sphere(const QnGePoint& c, double r) override
    {
        return add({"sphere", {c.x, c.y, c.z, r}, "", {}});
    }
    // Returns 7 instead of the usual 1. A shape that passes on the operation's answer can thus be
    // told from one that returns a fixed success value; circle, ellipse, arc and signBase do the
    // same with other numbers.
    int ellipsoid(const QnGeVector& a, const QnGePoint& c, double x, double y, double z) override
    {
        add({"ellipsoid", {a.x, a.y, a.z, c.x, c.y, c.z, x, y, z}, "", {}});
        return 7;
    }
    // The three images are joined with bars in the order road, main, side, so an empty path still
    // leaves its place visible.
    int road(const QnGePoint* line, int32_t count, double width, const wchar_t* roadImage,
             const wchar_t* mainImage, const wchar_t* sideImage) override
    {
        DrawCall c{"road",
                   {double(count), width},
                   vyplat::wideToUtf8(roadImage) + "|" + vyplat::wideToUtf8(mainImage) + "|" +
                       vyplat::wideToUtf8(sideImage),
                   {}};
        c.points.assign(line, line + count);
        return add(c);
    }
    // The fill flag becomes 1 or 0 in front of the segment count, after centre, normal and radius.
    int circle(const QnGePoint& c, const QnGeVector& n, double r, bool filled,
               int32_t segments) override
    {
        add({"circle",
             {c.x, c.y, c.z, n.x, n.y, n.z, r, filled ? 1.0 : 0.0, double(segments)},
             "",
             {}});
        return 5;
    }
    int ellipse(const QnGePoint& c, const QnGeVector& n, double a, double b, bool filled,
                int32_t segments) override
    {
        add({"ellipse",
             {c.x, c.y, c.z, n.x, n.y, n.z, a, b, filled ? 1.0 : 0.0, double(segments)},
             "",
             {}});
        return 6;
    }
    int arc(const QnGePoint& c, double start, double end, double r, const QnGeVector& n) override
    {
        add({"arc", {c.x, c.y, c.z, start, end, r, n.x, n.y, n.z}, "", {}});
        return 4;
    }
    // The numbers are point count, width, closed flag and mode. A closed line gets no repeated end
    // point here; the points are stored just as they were handed over.
    int polyline(const QnGePoint* p, int32_t count, double width, bool closed,
                 int32_t mode) override
    {
        DrawCall c{"polyline", {double(count), width, closed ? 1.0 : 0.0, double(mode)}, "", {}};
        c.points.assign(p, p + count);
        return add(c);
    }
    int points(const QnGePoint* p, int32_t count) override
    {
        DrawCall c{"points", {double(count)}, "", {}};
        c.points.assign(p, p + count);
        return add(c);
    }
    // The colour is not recorded. The corners are kept as points in the order given, so the
    // winding can be checked.
    int triangle(const QnGePoint& a, const QnGePoint& b, const QnGePoint& c, const VyDbCmColor&,
                 int32_t wireframe) override
    {
        return add({"triangle", {double(wireframe)}, "", {a, b, c}});
    }
    // The call itself keeps the type and the matrix translation. The full record, with colours and
    // attenuation, is copied to lastLight, where the next light replaces it.
    int light(const QnGiLightRecord& l, const QnGeMatrix& m) override
    {
        lastLight = l;
        return add({"light",
                    {double(l.type), m.translation().x, m.translation().y, m.translation().z},
                    "",
                    {}});
    }
    int lightMarker(const QnGePoint& p, int32_t type, int32_t flag, double size) override
    {
        return add({"lightMarker", {p.x, p.y, p.z, double(type), double(flag), size}, "", {}});
    }
    int shadowScene() override { return add({"shadowScene", {}, "", {}}); }
    // The value argument is stored between the size and the colour, at index 4.
    int text(const QnGePoint& p, double size, const wchar_t* text, double value,
             const VyDbCmColor& c) override
    {
        return add(
            {"text",
             {p.x, p.y, p.z, size, value, double(c.red()), double(c.green()), double(c.blue())},
             vyplat::wideToUtf8(text ? text : L""),
             {}});
    }
    int signBase(const QnGiSignRecord& s) override
    {
        add({"signBase", {s.position[0], s.position[1], s.position[2]}, "", {}});
        return 3;
    }
    // Of the matrix only element (0, 0) and the x translation are kept, enough to tell the
    // identity (1, 0) from a shifted matrix.
    int clipBox(const QnGePoint& lo, const QnGePoint& hi, const QnGeMatrix& m) override
    {
        return add(
            {"clipBox", {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z, m(0, 0), m.translation().x}, "", {}});
    }
    // Reads one double through h, the plane's offset, and adds the matrix's x translation.
    int clipPlane(const double* h, const QnGeMatrix& m) override
    {
        return add({"clipPlane", {*h, m.translation().x}, "", {}});
    }
    int removeClip() override { return add({"removeClip", {}, "", {}}); }
    int beginComposedImageSized(const wchar_t* path, int32_t w, int32_t h) override
    {
        return add({"beginComposedImageSized",
                    {double(w), double(h)},
                    vyplat::wideToUtf8(path ? path : L""),
                    {}});
    }
    int pasteImage(const wchar_t* path, int32_t x, int32_t y, int32_t flag) override
    {
        return add({"pasteImage",
                    {double(x), double(y), double(flag)},
                    vyplat::wideToUtf8(path ? path : L""),
                    {}});
    }
    int polygonFace(const QnGePoint* outline, int32_t count) override
    {
        DrawCall c{"polygonFace", {double(count)}, "", {}};
        c.points.assign(outline, outline + count);
        return add(c);
    }
    // A null image becomes "(none)", while an empty path stays an empty text, so a test can tell
    // the two apart.
    int arcFace(const QnGePoint& c, double angle, double r, double h, const wchar_t* image) override
    {
        return add({"arcFace",
                    {c.x, c.y, c.z, angle, r, h},
                    image ? vyplat::wideToUtf8(image) : std::string("(none)"),
                    {}});
    }
    // Zeroed at the start and set by light(). Clearing drawn does not reset it.
    QnGiLightRecord lastLight{};

private:
    // Takes the call by value so that the callers' braced lists can build it in place, then moves
    // it into the list. The 1 is the ordinary success answer of the operations that return this
    // result directly.
    int add(DrawCall c)
    {
        drawn.push_back(std::move(c));
        return 1;
    }
};
