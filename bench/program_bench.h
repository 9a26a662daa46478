// The whole program started once for a benchmark of its window: its user
// folders in a scratch folder of the run, a 1000 x 700 window without
// message boxes, and a synthetic geology model open and zoomed to. The
// program ends and the scratch folder goes when the benchmark exits. Needs
// an X display (Xvfb).
#pragma once

#include "Document.h"
#include "GeoFixture.h"
#include "MainFrame.h"
#include "ModelView.h"
#include "OrvistaApp.h"

#include <QApplication>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace vybench {

// "/tmp/<stem>-<pid>": the scratch folder of the run, named by the first
// call (startProgram's).
inline const std::string& programScratch(const std::string& stem = std::string())
{
    static const std::string home = "/tmp/" + stem + "-" + std::to_string(getpid());
    return home;
}

// The program, started on the first call (later calls answer the same one);
// null when it or its model did not start. `name` is the program's name,
// `model` the geology model written and opened.
inline OrvistaApp* startProgram(const char* name, const GeoFixtureOptions& model)
{
    static OrvistaApp* app = [&] {
        const std::string& home = programScratch(name);
        std::system(("mkdir -p '" + home + "'").c_str());
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        OrvistaApp::setDefaultSurfaceFormat();
        static int argc = 1;
        static std::string program = name;
        static char* argv[] = {program.data(), nullptr};
        new QApplication(argc, argv);
        auto* a = new OrvistaApp;
        if (!a->initInstance({QStringLiteral("Orvista"), QStringLiteral("--size"),
                              QStringLiteral("1000x700"), QStringLiteral("--no-message-boxes")}))
            return static_cast<OrvistaApp*>(nullptr);
        const std::string path = home + "/model.qnqmd";
        if (!WriteGeoFixture(path, model) || !a->document()->open(QString::fromStdString(path)))
            return static_cast<OrvistaApp*>(nullptr);
        a->mainFrame()->view()->zoomAll();
        // The program ends before the statics go.
        std::atexit([] {
            OrvistaApp* started = startProgram(nullptr, GeoFixtureOptions());
            started->exitInstance(0);
            delete started;
            delete qApp;
            std::system(("rm -rf '" + programScratch() + "'").c_str());
        });
        return a;
    }();
    return app;
}

} // namespace vybench
