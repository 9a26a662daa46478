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
#include <QElapsedTimer>

#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

namespace orvbench {

// The scratch folder of the run: "/tmp/<file>-bench-<pid>" once the program
// started.
inline std::string& programScratch()
{
    static std::string home;
    return home;
}

// Starts the program (once per process) named `name` with its user folders
// in the scratch folder, runs `more` on it and zooms to all. Null when the
// program or `more` failed.
inline OrvistaApp* startBareProgram(const char* name, const char* file,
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
                          QStringLiteral("1000x700"), QStringLiteral("--no-message-boxes")}) ||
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

// As startBareProgram, with the synthetic geology model of `options`
// written into "<scratch>/<file>.qnqmd" and opened before `more` runs.
inline OrvistaApp* startProgram(const char* name, const char* file,
                                const GeoFixtureOptions& options,
                                const std::function<bool(OrvistaApp*)>& more = {})
{
    return startBareProgram(name, file, [&](OrvistaApp* a) {
        const std::string path = programScratch() + "/" + file + ".qnqmd";
        return WriteGeoFixture(path, options) &&
               a->document()->open(QString::fromStdString(path)) && (!more || more(a));
    });
}

// Runs `change` and waits (at most 60 s) for the view's next frame.
inline bool drawnAfter(OrvistaApp* app, const std::function<void()>& change)
{
    ModelView* view = app->mainFrame()->view();
    const int target = view->framesDrawn() + 1;
    change();
    QElapsedTimer clock;
    clock.start();
    while (view->framesDrawn() < target && clock.elapsed() < 60000) {
        view->update();
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return view->framesDrawn() >= target;
}

} // namespace orvbench
