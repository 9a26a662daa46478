#pragma once
// What the texture tests share: small pictures they write for themselves
// (solid colours by quadrant or by function, saved as PNG files through the
// scene-graph library's writer) and the geode an entity was drawn into.
#include <cstdint>
#include <string>

#include <osg/Geode>
#include <osg/Image>
#include <osg/NodeVisitor>
#include <osgDB/WriteFile>

#include "QnDbEntity.h"
#include "QnGsOsgNode.h"

struct Rgb {
    uint8_t r, g, b;
};

// A width x height RGB picture whose pixel (column, row) has the colour
// the function gives; row 0 is the bottom (t = 0).
template <class Colour> osg::ref_ptr<osg::Image> makePicture(int width, int height, Colour colour)
{
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(width, height, 1, GL_RGB, GL_UNSIGNED_BYTE);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const Rgb c = colour(column, row);
            unsigned char* p = image->data(column, row);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    return image;
}

// Quadrants: bottom left, bottom right, top left, top right.
inline osg::ref_ptr<osg::Image> quadrantPicture(int width, int height, Rgb bl, Rgb br, Rgb tl,
                                                Rgb tr)
{
    return makePicture(width, height, [=](int column, int row) {
        const bool right = column >= width / 2, top = row >= height / 2;
        return top ? (right ? tr : tl) : (right ? br : bl);
    });
}

inline bool savePicture(const osg::Image& image, const std::string& file)
{
    return osgDB::writeImageFile(image, file);
}

constexpr Rgb kRed{220, 30, 30};
constexpr Rgb kGreen{30, 200, 40};
constexpr Rgb kBlue{20, 40, 210};
constexpr Rgb kYellow{230, 210, 20};

// The geode an entity was drawn into: the first one below its scene group.
inline osg::Geode* entityGeodeOf(QnDbEntity* entity)
{
    struct Finder : osg::NodeVisitor {
        Finder() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Geode& geode) override
        {
            if (!found)
                found = &geode;
        }
        osg::Geode* found = nullptr;
    } finder;
    auto* node = entity ? dynamic_cast<QnGsOsgNode*>(entity->gsNode()) : nullptr;
    if (node && node->osgNode())
        node->osgNode()->accept(finder);
    return finder.found;
}
