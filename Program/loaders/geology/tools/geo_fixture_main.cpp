// orv_geo_fixture <out.qnqmd> [version] [extra bodies] [triangles per body]
//                 [--endless-view] [--damaged-mesh]
//                 [--layered-solids] [--turn=DEGREES] [--seed=N]
// Writes a synthetic geology model; see GeoFixture.h.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GeoFixture.h"
#include "vyplat/Locale.h"

// Switches are taken out first and may stand anywhere, even before the path; what is left is read
// by position. For "out.qnqmd --seed=3 1.185 2", args holds the program name, the path, "1.185"
// and "2", so the version is 1.185, extraBodies is 2 and bodyTriangles keeps its 20000. Exit
// codes: 0 written, 1 the writer failed, 2 no path given.
int main(int argc, char** argv)
{
    // The switches of crafted damage may stand anywhere after the path.
    GeoFixtureOptions options;
    // Starts with argv[0], so the path is args[1]. A misspelt switch also lands here and shifts
    // the positions after it.
    std::vector<const char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--endless-view") == 0)
            options.endlessView = true;
        else if (std::strcmp(argv[i], "--damaged-mesh") == 0)
            options.damagedMesh = true;
        else if (std::strcmp(argv[i], "--layered-solids") == 0)
            options.layeredSolids = true;
        else if (std::strncmp(argv[i], "--turn=", 7) == 0)
            options.turnDegrees = vyplat::c_strtod(argv[i] + 7, nullptr);
        else if (std::strncmp(argv[i], "--seed=", 7) == 0)
            options.seed = static_cast<unsigned>(std::strtoul(argv[i] + 7, nullptr, 10));
        else
            args.push_back(argv[i]);
    }
    if (args.size() < 2) {
        std::fprintf(stderr,
                     "usage: %s <out.qnqmd> [version (1.215)] [extra bodies (0)] "
                     "[triangles per body (20000)] [--endless-view] [--damaged-mesh] "
                     "[--layered-solids] [--turn=DEGREES] [--seed=N]\n",
                     argv[0]);
        return 2;
    }
    if (args.size() > 2)
        options.version = vyplat::c_strtod(args[2], nullptr);
    // atoi answers 0 for text that does not begin with a number.
    if (args.size() > 3)
        options.extraBodies = std::atoi(args[3]);
    if (args.size() > 4)
        options.bodyTriangles = std::atoi(args[4]);
    std::string error;
    if (!WriteGeoFixture(args[1], options, &error)) {
        std::fprintf(stderr, "%s: %s\n", args[1], error.c_str());
        return 1;
    }
    return 0;
}
