#pragma once
// The package row of the format table: a published light package (.vnp,
// .vnpx) opens into triangle-mesh entities on the layer "其他模型" with
// their colours, transparency, textures, placements, outlines, type codes
// and property groups, and its element tree becomes the item tree.
//
// The package's JSON members are read into a plan first (what the
// fuzz target drives); the plan's elements then become entities through
// the host.
#include "orvista/FormatTable.h"

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Json {
class Value;
}

namespace orvista {

bool ImportPackage(LoadHost& host, const std::wstring& path, LoadResult& result);

// Row-major 4x4 matrix acting on column vectors (translation in the last
// column), the form the package's texts hold once read.
using PackagePlacement = std::array<double, 16>;

// A sub-geometry's member name "<file>-<index>-<kind>", split as the
// package's readers always have: the file up to the first '-', then two
// integers; an integer that is missing or malformed stays -1.
struct SubGeometryName {
    std::string file;
    int index = -1;
    int kind = -1;
};
SubGeometryName SplitSubGeometryName(std::string_view name);

struct PackageSubGeometry {
    SubGeometryName name;
    std::vector<PackagePlacement> trs; // "Trs", in order; malformed entries left out
    std::string mid;                   // own "Mid", or its material group's
};

struct PackageElement {
    std::string id; // "Id" (UTF-8)
    std::vector<PackageSubGeometry> parts;
};

// What the JSON members of a package say.
struct PackagePlan {
    PackagePlacement base{}; // "Basematrix" (identity when absent or malformed)
    bool baseIsIdentity = true;
    bool hasCoordName = false;
    std::string coordName; // "CoordStrParam"/"BaseCoordName" (UTF-8)
    bool hasOffset = false;
    PackagePlacement offset{}; // "OffsetParam" as a matrix
    int total = 0;             // elements, counted for the progress
    std::vector<PackageElement> elements;
};

// "BaseInfo.json": false when it is no JSON object. Values of the wrong
// type count as absent.
bool ReadPackageBase(const Json::Value& baseInfo, PackagePlan& plan);
// "Elements/GeometryMetadata.json": geometry groups as an array or as the
// members of an object; false when it is neither.
bool ReadPackageElements(const Json::Value& metadata, PackagePlan& plan);

// The file of a material's image: one bare file name inside the images
// folder; "" when the name is empty or would leave the folder.
std::wstring PackageImageFile(const std::wstring& imagesFolder, const std::string& imageName);

} // namespace orvista
