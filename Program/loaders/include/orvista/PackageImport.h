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
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Json {
class Value;
}
class CqnPublishVNP;
enum class PackageStatus;

namespace orvista {

bool ImportPackage(LoadHost host, const std::wstring& path, LoadResult& result);

// Unpacks and decodes the package at `path` on a thread of its own, into a
// work folder under `workBase`, while the program does other things (the
// start-up file while the window comes up). The next ImportPackage takes
// what was read when it loads the same path with the same work folder and
// the file is still the one that was read; otherwise it lets the read go
// and reads the file itself. One package is read ahead at a time: a new
// read ahead lets the one before go.
void ReadPackageAhead(const std::wstring& path, const std::wstring& workBase);
// Waits for a package read ahead and lets it go with its work folder;
// nothing happens without one.
void DropPackageReadAhead();
// Waits until a package read ahead has been read; it stays for its load.
void WaitForPackageReadAhead();
// The package read ahead, its reading done, with the status of the read,
// when it was read from `path` as the file is now into a work folder under
// `workBase`; null otherwise, and a read of another file, work folder or
// version of the file is let go. Either way nothing stays read ahead.
std::unique_ptr<CqnPublishVNP>
TakePackageReadAhead(const std::wstring& path, const std::wstring& workBase, PackageStatus& status);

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
