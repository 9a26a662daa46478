// Compares the IFC import with web-ifc on IFC files: per file the triangles
// per product class of both sides and per product what differs (missing on
// a side, box apart, triangles apart within a class that is off).
//   compare_ifc [--segments N] [--share S] [--box-mm D] [--webifc DIR]
//               [--node PATH] [--script PATH] [--all] file.ifc...
// --all prints the class table of files that agree too. Exit code 1 when a
// file differs beyond the tolerances, 2 when a side could not run.
#include "IfcCrossCheck.h"

#include <vyplat/Locale.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    ifccheck::Peer peer = ifccheck::DefaultPeer();
    int segments = 36;
    double share = 0.05, boxMm = 1.0;
    bool all = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--segments" && more)
            segments = std::atoi(argv[++i]);
        else if (a == "--share" && more)
            share = vyplat::c_strtod(argv[++i], nullptr);
        else if (a == "--box-mm" && more)
            boxMm = vyplat::c_strtod(argv[++i], nullptr);
        else if (a == "--webifc" && more)
            peer.webIfcDir = argv[++i];
        else if (a == "--node" && more)
            peer.node = argv[++i];
        else if (a == "--script" && more)
            peer.script = argv[++i];
        else if (a == "--all")
            all = true;
        else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        } else
            files.push_back(a);
    }
    if (files.empty() || segments < 3) {
        std::fprintf(stderr, "usage: compare_ifc [--segments N>=3] [--share S] [--box-mm D] "
                             "[--webifc DIR] [--node PATH] [--script PATH] [--all] file.ifc...\n");
        return 2;
    }
    int result = 0;
    for (const std::string& f : files) {
        const ifccheck::Side theirs = ifccheck::RunWebIfc(peer, f, segments);
        const ifccheck::Side ours = ifccheck::RunOurs(f, segments);
        if (!theirs.error.empty() || !ours.error.empty()) {
            std::printf("== %s: %s%s\n", f.c_str(), theirs.error.c_str(), ours.error.c_str());
            result = 2;
            continue;
        }
        const double tolerance = boxMm * 0.001 / ifccheck::LengthUnitMetres(f);
        const ifccheck::Comparison c = ifccheck::Compare(theirs, ours, share, tolerance);
        std::string verdict = c.ok() ? "agrees" : c.summary();
        if (c.ok() && c.notBodies)
            verdict += " (" + std::to_string(c.notBodies) +
                       " products web-ifc meshes from other representations than a body are "
                       "not compared)";
        std::fputs(vyplat::c_format(
                       "== %s: %s; web-ifc %zu products %zu triangles %.3f s, ours %zu products "
                       "%zu triangles %.3f s\n",
                       f.c_str(), verdict.c_str(), theirs.products.size(), theirs.triangles(),
                       theirs.seconds, ours.products.size(), ours.triangles(), ours.seconds)
                       .c_str(),
                   stdout);
        if (!c.ok() || all)
            std::printf("%s", c.report().c_str());
        if (!c.ok() && result == 0)
            result = 1;
    }
    return result;
}
