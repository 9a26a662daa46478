#pragma once
// What a reader of a model file is handed: the context of the load (the
// user, the program's settings) and the sink its model goes to, whose
// factory makes the entities of the reader's records. Readers are written
// against these alone, so they build and are tested without a display; the
// program implements the context and the sink once, tests and tools
// headless. What one format alone asks of the program (a database of its
// own, a folder, a pane that takes part of its model) is a small interface
// in that reader's folder, its port: the reader asks for it (port), and the
// program's host of a load implements it beside the context and the sink.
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

    // The format's port that the context or the sink implements; where
    // neither does, one that answers the port's defaults (a port's members
    // all have them, and keep no state).
    template <class Port> Port& port() const
    {
        static_assert(std::is_polymorphic_v<Port> && std::is_default_constructible_v<Port>,
                      "a port is an interface whose members all have defaults");
        if (Port* own = dynamic_cast<Port*>(&context))
            return *own;
        if (Port* own = dynamic_cast<Port*>(&sink))
            return *own;
        static Port defaults;
        return defaults;
    }

    LoadContext& context;
    ModelSink& sink;
};
