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
};

// Writes a new file (an existing one is replaced); false with a reason.
bool WriteGeoFixture(const std::string& path, const GeoFixtureOptions& options,
                     std::string* error = nullptr);

// Base point of the fixture project.
constexpr double kGeoFixtureBaseX = 500000.0;
constexpr double kGeoFixtureBaseY = 3500000.0;
