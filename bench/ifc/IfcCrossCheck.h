#pragma once
// The IFC import checked against web-ifc: both sides mesh every product of
// a file with the same circle segments; the products with geometry (by
// #number) must be the same, the triangles per product class agree within
// a share and every product's box within a length. A class with fewer
// triangles than that passes when each of its products whose count differs
// is a closed mesh here with web-ifc's volume: the same solid, triangulated
// with fewer corners. Used by the import tests, the import benchmark and
// the compare_ifc tool.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ifccheck {

struct ProductMesh {
    std::string cls;  // upper-case entity name
    std::string name; // the product's Name (UTF-8)
    size_t triangles = 0;
    std::array<double, 6> box{}; // low x, y, z, high x, y, z (file units, z up)
    // The sum of the signed tetrahedra its triangles span with its first
    // corner (file units cubed); outward-facing triangles give a positive
    // volume.
    double volume = 0;
    // Ours: every edge (corners welded within a micrometre) is used by
    // exactly two triangles, once in each direction.
    bool closed = false;
};

// The volume a mesh encloses (see ProductMesh::volume); triangles index
// `points` (x, y, z per corner).
double SignedVolume(const std::vector<double>& points,
                    const std::vector<std::array<uint32_t, 3>>& triangles);
// Whether every edge of the mesh is used exactly once in each direction,
// corners within `weld` (file units) of each other taken as one; triangles
// whose corners weld together are left out.
bool ClosedMesh(const std::vector<double>& points,
                const std::vector<std::array<uint32_t, 3>>& triangles, double weld);

// How far apart two volumes may be and still be the same solid: a share of
// web-ifc's volume, or 1e-6 m³ for tiny ones.
constexpr double kVolumeShare = 0.001;
constexpr double kTinyVolumeCubicMetres = 1e-6;

struct Side {
    std::map<uint32_t, ProductMesh> products; // only those with triangles
    std::map<uint32_t, std::string> reasons;  // ours: what the engine said of a product
    // Ours: products without a body representation ("Body", "Mesh" or
    // "Facetation" with items), which the import never meshes; web-ifc
    // meshes other representations too ("Surface", "Reference").
    std::set<uint32_t> bodiless;
    double seconds = 0; // opening and meshing
    double peakMiB = 0; // the process's peak memory (web-ifc: its own)
    std::string error;  // "" when the side ran
    size_t triangles() const;
};

// Where web-ifc is run from: the script, node and the folder that holds
// web-ifc's node_modules.
struct Peer {
    std::string script, node = "node", webIfcDir;
};

// The peer this build found: the script beside this file, node and the
// folder the install script fills; WEBIFC_DIR, when set, names the folder.
Peer DefaultPeer();

// Our engine on the file, every product with `segments` circle segments;
// spaces and openings are left out as web-ifc leaves them out. With
// `styleParts` every product is split into its style parts too, as the
// import does (the benchmark times that). Without `measure` a product
// keeps only its class and its triangle count: no name, box, volume or
// closedness is worked out (runs that only count and time).
Side RunOurs(const std::string& path, int segments, bool styleParts = false, bool measure = true);
// web-ifc on the file through the script; error says why it did not run
// (node or web-ifc missing, the file refused).
// `warmRuns` opens and meshes the file that many times before the timed
// run, untimed, so that web-ifc is timed warm as the import is in a
// process that has opened files before.
Side RunWebIfc(const Peer& peer, const std::string& path, int segments, int warmRuns = 0);

// How many metres one length unit of the file is (1 when it names none).
double LengthUnitMetres(const std::string& path);

struct ClassRow {
    std::string cls;
    size_t products[2] = {0, 0};  // web-ifc, ours
    size_t triangles[2] = {0, 0}; // web-ifc, ours
    bool ok = true;
    // Off in triangles, but fewer here and every product whose count
    // differs is closed here with web-ifc's volume (then ok too).
    bool sameSolids = false;
    size_t productsRetriangulated = 0; // products whose count differs (sameSolids)
    double largestVolumeShare = 0;     // their largest |ours - web-ifc| / |web-ifc|
};

struct Difference {
    uint32_t id = 0;
    std::string cls, name;
    long long theirs = -1, ours = -1; // triangles; -1: no geometry on that side
    double boxDelta = 0;              // largest coordinate difference (file units)
    double volumes[2] = {0, 0};       // web-ifc, ours ("triangles")
    bool closed = false;              // ours ("triangles")
    std::string what;                 // "only web-ifc", "only ours", "box", "triangles", "volume"
    std::string reason;               // what our engine said of the product
};

struct Comparison {
    std::vector<ClassRow> classes;
    std::vector<Difference> differences; // products missing on a side or off in box
    size_t onlyTheirs = 0, onlyOurs = 0, boxOff = 0, classesOff = 0;
    // Products web-ifc meshes from representations other than a body: not
    // compared, listed in the report.
    size_t notBodies = 0;
    bool ok() const { return onlyTheirs == 0 && onlyOurs == 0 && boxOff == 0 && classesOff == 0; }
    // The per-class table and the product differences, one per line.
    std::string report() const;
    // One line per class that passes as the same solids with fewer
    // triangles: its triangles and how close the volumes came; "" if none.
    std::string notes() const;
    // One line: counts of what is off.
    std::string summary() const;
};

// Compares the sides: triangles per class within `share` of web-ifc's (or
// fewer as the same solids, see ClassRow::sameSolids), boxes within
// `boxTolerance` (file units). Volumes are the same within kVolumeShare or
// `tinyVolume` (file units cubed), whichever is larger. Products of
// `ours.bodiless` are left out of the comparison (they are listed as "not
// a body").
Comparison Compare(const Side& theirs, const Side& ours, double share, double boxTolerance,
                   double tinyVolume);

} // namespace ifccheck
