#pragma once
// Closed triangle meshes shaped like the bodies of real geology and borehole
// models, for the tests and benchmarks of solid booleans and cuts: each
// stratum is meshed on its own grid, so that two strata that touch share a
// contact surface sampled differently on each side; strata are cut by an
// inclined normal fault into blocks offset along it; a host holds a cavity
// that a thin lens fills; a stratum is bored through by a round tunnel;
// borehole segments touch end to end. A model can be turned about the
// vertical axis and moved to survey coordinates, and a seed gives random
// variants of its shapes and grids.
//
// Plain C++ without the kernel, so that the tools that write model files
// make the same bodies.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace layeredsolids {

struct Point {
    double x = 0, y = 0, z = 0;
};
using Triangle = std::array<int, 3>;

// A triangle mesh: for a solid closed, two-manifold, not crossing itself,
// its triangles counter-clockwise seen from outside (a cavity's faces look
// into the cavity).
struct Body {
    std::string name;
    std::vector<Point> points;
    std::vector<Triangle> triangles;
};

struct Model {
    std::vector<Body> solids;
    // Open surfaces the model keeps beside its solids (the fault surface).
    std::vector<Body> surfaces;
    // Pairs of solids (indices into `solids`, first < second) whose
    // boundaries touch: a shared contact, the fault, a cavity's wall, a
    // segment's end.
    std::vector<std::pair<int, int>> touching;

    // The solid of that name, or nullptr.
    const Body* solid(const std::string& name) const;
};

enum class Kind {
    // Three strata stacked, their curved contacts sampled differently on
    // each side ("stratum 1" at the bottom to "stratum 3").
    Strata,
    // The three strata cut by an inclined normal fault into a footwall and a
    // hanging-wall block each, the hanging wall moved down along the fault
    // ("stratum 2 footwall", "stratum 2 hanging wall"); the fault surface is
    // the model's surface "fault".
    FaultBlocks,
    // A stratum ("host") with a lens-shaped cavity and the lens ("lens")
    // that fills it, 1 cm thick at its rim; the cavity's wall and the lens
    // are sampled differently.
    LensInCavity,
    // A stratum ("stratum") bored through by a round horizontal tunnel: a
    // solid of genus 1.
    Tunnel,
    // An inclined borehole's segments ("segment 1" from the collar down),
    // each a prism of its own number of sides touching the next end to end.
    Boreholes,
};
constexpr Kind kAllKinds[] = {Kind::Strata, Kind::FaultBlocks, Kind::LensInCavity, Kind::Tunnel,
                              Kind::Boreholes};
// "strata", "fault-blocks", "lens-in-cavity", "tunnel", "boreholes".
const char* nameOf(Kind kind);

// Survey coordinates the models move to (a point of a UTM grid).
constexpr double kSurveyX = 451283.375;
constexpr double kSurveyY = 3401726.625;

struct Options {
    // 0: the model as drawn; any other value a random variant of its
    // dimensions, contacts, fault, grids and samplings (the same for the
    // same seed).
    std::uint64_t seed = 0;
    // Turned counter-clockwise about the vertical axis through the model's
    // plan centre, in degrees.
    double turnDegrees = 0;
    // Moved by (kSurveyX, kSurveyY) after the turn.
    bool survey = false;
    // Grid cells and samples per side multiplied by this (benchmarks).
    int density = 1;
};

Model make(Kind kind, const Options& options = {});

// The signed volume enclosed by the body's triangles (positive for a solid
// facing outward), summed about its first point.
double volume(const Body& body);

} // namespace layeredsolids
