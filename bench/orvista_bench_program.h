// The program as the window benchmarks run it: one main window per process,
// its user folders and the model in a scratch folder of the run, the
// synthetic geology model opened. Needs an X display (Xvfb).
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

// Starts the program once (later calls answer the same one) under the
// program name `name`, with the fixture of `options` opened and the view
// showing all of it; null when the program or the model did not start. The
// program is taken down, and the scratch folder removed, when the process
// ends.
inline OrvistaApp* benchProgram(const char* name, const GeoFixtureOptions& options)
{
    static std::string home;
    static OrvistaApp* app = [&]() -> OrvistaApp* {
        home = "/tmp/orv-bench-" + std::to_string(getpid());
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
            return nullptr;
        const std::string path = home + "/model.qnqmd";
        if (!WriteGeoFixture(path, options) || !a->document()->open(QString::fromStdString(path)))
            return nullptr;
        a->mainFrame()->view()->zoomAll();
        // The program ends before the statics go.
        std::atexit([] {
            app->exitInstance(0);
            delete app;
            delete qApp;
            std::system(("rm -rf '" + home + "'").c_str());
        });
        return a;
    }();
    return app;
}

} // namespace vybench
