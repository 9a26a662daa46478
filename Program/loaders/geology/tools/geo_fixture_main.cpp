// orv_geo_fixture <out.qnqmd> [version] [extra bodies] [triangles per body]
// Writes a synthetic geology model; see GeoFixture.h.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "GeoFixture.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s <out.qnqmd> [version (1.215)] [extra bodies (0)] "
                     "[triangles per body (20000)]\n",
                     argv[0]);
        return 2;
    }
    GeoFixtureOptions options;
    if (argc > 2)
        options.version = std::strtod(argv[2], nullptr);
    if (argc > 3)
        options.extraBodies = std::atoi(argv[3]);
    if (argc > 4)
        options.bodyTriangles = std::atoi(argv[4]);
    std::string error;
    if (!WriteGeoFixture(argv[1], options, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
