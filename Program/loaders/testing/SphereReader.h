#pragma once
// A second small text format of the tests, which brings an entity kind of
// its own: one sphere a line, "x y z radius". Its reader only reads the
// file into neutral records and hands them to the model sink; the entity of
// a record is made by whatever entry the sink's factory holds for it. The
// format enters the program through one row of the format table.
#include "orvista/FormatTable.h"

#include "QnGePoint.h"

namespace standin {

// A sphere as the file gives it.
struct SphereRecord {
    QnGePoint centre;
    double radius = 0.0;
};

// The layer the spheres go to.
constexpr const wchar_t* kSphereLayer = L"球体模型";

// Reads the spheres of the file onto the sphere layer, each an entity named
// "<file title>-<line number>", below one group item named after the file.
// Lines that are no sphere (not four numbers, or a radius that is not
// positive) are left out and counted in the log; a file without a sphere,
// or a sink whose factory cannot make a sphere, adds nothing and says why.
bool ImportSpheres(LoadHost host, const std::wstring& path, orvista::LoadResult& result);

// The row that makes the program know the format (extension "SPH").
orvista::FileFormat SphereFormat();

} // namespace standin
