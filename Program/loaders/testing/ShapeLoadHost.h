#pragma once
// A load without a program into shape entities: the shape library's sink
// (its entities, one GUID index) with a context that shows nothing and
// answers the settings' defaults, for tests, tools and benchmarks. The
// program has its own context over the same sink. Of the formats' ports it
// answers what a test sets: the geology model's construction database and
// the folder the package reader keeps images in.
#include "GeologyPort.h"
#include "LoadContext.h"
#include "PackagePort.h"
#include "ShapeEntities.h"

class ShapeLoadHost : public LoadContext,
                      public ShapeModelSink,
                      public GeologyPort,
                      public PackagePort {
public:
    CString constructionDbPath() override { return constructionPath; }
    std::wstring imageFolder() override { return keptImageFolder; }

    // The project's construction database ("" keeps chambers in memory).
    CString constructionPath;
    // Where the images of textured meshes that a load brings are kept ("":
    // such meshes get no image).
    std::wstring keptImageFolder;
};
