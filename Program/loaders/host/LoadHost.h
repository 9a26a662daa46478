#pragma once
// What a reader of a model file is handed: the context of the load (the
// user, the program's settings) and the sink its model goes to, whose
// factory makes the entities of the reader's records. Readers are written
// against these alone, so they build and are tested without a display; the
// program implements the context and the sink once, tests and tools
// headless.
#include <type_traits>

#include "LoadContext.h"
#include "ModelSink.h"

struct LoadHost {
    LoadHost(LoadContext& c, ModelSink& s) : context(c), sink(s) {}
    // An object that is both (the program's host of a load, a test's).
    template <class Host, class = std::enable_if_t<std::is_base_of_v<LoadContext, Host> &&
                                                   std::is_base_of_v<ModelSink, Host>>>
    LoadHost(Host& host) : context(host),
                           sink(host)
    {
    }

    LoadContext& context;
    ModelSink& sink;
};
