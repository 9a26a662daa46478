#pragma once
// A world geometry that records every drawing call of the shapes with its
// numbers, texts and point lists, and a world draw that hands it out.
#include "QnGePoint.h"
#include "QnGeVector.h"
#include "orv_fake_draw.h"
#include "vyplat/Text.h"

#include <string>
#include <vector>

struct DrawCall {
    std::string name;
    std::vector<double> numbers;
    std::string text;
    std::vector<QnGePoint> points;
};

class ShapeRecordingGeometry : public FakeWorldGeometry {
public:
    std::vector<DrawCall> drawn;

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const DrawCall& c : drawn)
            out.push_back(c.name);
        return out;
    }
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

private:
    int add(DrawCall c)
    {
        drawn.push_back(std::move(c));
        return 1;
    }
};
