#pragma once
// Synthetic geology model files (.qnqmd) for tests, benchmarks and the
// README: a small survey project at the base point (500000, 3500000) with
// terrain, stratum bodies, a fault, hydrogeology layers, a rock class, a
// structure, boreholes (vertical and inclined), an inflow point, samples,
// route lines and a construction chamber, each written only when the chosen
// model version carries it.
#include <string>

struct GeoFixtureOptions {
    double version = 1.215;
    // Extra stratum bodies of "bodyTriangles" triangles each (a height
    // sheet); 0 writes only the small model.
    int extraBodies = 0;
    int bodyTriangles = 20000;
    // From version 1.185 on, boreholes are also written as layer meshes.
    bool boreholeLayers = true;
    // Crafted damage, for tests of refusals: the outline table m_x_Bound
    // becomes a view over a recursive query that never ends; the body
    // "J1 / 砂岩上段" names a vertex past its last one.
    bool endlessView = false;
    bool damagedMesh = false;
    // Beside the small model, stratum bodies shaped like users' (the test
    // models of layeredsolids: strata each on its own grid, fault blocks
    // with the fault surface, a host with a lens in its cavity, a stratum
    // with a tunnel, borehole segments), each model on its own layer named
    // after its kind ("strata", "fault-blocks", ...) and its bodies named as
    // there ("stratum 2 footwall"), east of the small model, turned by
    // `turnDegrees` about the vertical axis, the variant of `seed`.
    bool layeredSolids = false;
    double turnDegrees = 0;
    unsigned seed = 0;
};

// Where the layered solids' models stand in the model's own coordinates
// (added to the generator's): east of the small model, apart.
struct GeoFixtureModelPlace {
    double x, y;
};
constexpr GeoFixtureModelPlace kGeoFixtureModelPlaces[] = {
    {260, 20}, {420, 20}, {250, 190}, {340, 190}, {420, 190}};

// Writes a new file (an existing one is replaced); false with a reason.
bool WriteGeoFixture(const std::string& path, const GeoFixtureOptions& options,
                     std::string* error = nullptr);

// Base point of the fixture project.
constexpr double kGeoFixtureBaseX = 500000.0;
constexpr double kGeoFixtureBaseY = 3500000.0;
