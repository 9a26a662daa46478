// The program as the window benchmarks run it: one main window in the
// benchmark's own process, its user folders in a scratch folder of the run,
// with a synthetic geology model open. The program and the folder go when
// the process ends. Needs an X display (Xvfb).
#pragma once

#include "Document.h"
#include "GeoFixture.h"
#include "MainFrame.h"
#include "ModelView.h"
#include "OrvistaApp.h"

#include <QApplication>

#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

namespace orvbench {

// Starts the program (once per process) named `name`, writes the fixture
// with the options into "<scratch>/<file>.qnqmd", opens it, runs `more` on
// the opened model and zooms to it. Null when the program, the model or
// `more` failed.
// The scratch folder of the run: "/tmp/<file>-bench-<pid>" once the program
// started.
inline std::string& programScratch()
{
    static std::string home;
    return home;
}

inline OrvistaApp* startProgram(const char* name, const char* file,
                                const GeoFixtureOptions& options,
                                const std::function<bool(OrvistaApp*)>& more = {})
{
    static std::string& home = programScratch();
    static OrvistaApp* started = nullptr;
    if (started)
        return started;
    home = std::string("/tmp/") + file + "-bench-" + std::to_string(getpid());
    std::system(("mkdir -p '" + home + "'").c_str());
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    OrvistaApp::setDefaultSurfaceFormat();
    static int argc = 1;
    static std::string programName = name;
    static char* argv[] = {programName.data(), nullptr};
    new QApplication(argc, argv);
    auto* a = new OrvistaApp;
    if (!a->initInstance({QStringLiteral("Orvista"), QStringLiteral("--size"),
                          QStringLiteral("1000x700"), QStringLiteral("--no-message-boxes")}))
        return nullptr;
    const std::string path = home + "/" + file + ".qnqmd";
    if (!WriteGeoFixture(path, options) || !a->document()->open(QString::fromStdString(path)) ||
        (more && !more(a)))
        return nullptr;
    a->mainFrame()->view()->zoomAll();
    started = a;
    // The program ends before the statics it made go: registered after they
    // were made, this runs first.
    std::atexit([] {
        started->exitInstance(0);
        delete started;
        delete qApp;
        std::system(("rm -rf '" + home + "'").c_str());
    });
    return a;
}

} // namespace orvbench
