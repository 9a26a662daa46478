// The program in a benchmark: one main window of 1000 x 700 with its user
// folders in a scratch folder, and a change timed until the view has drawn
// its next frame. Needs an X display (Xvfb).
#pragma once

#include "MainFrame.h"
#include "ModelView.h"
#include "OrvistaApp.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <functional>
#include <string>

namespace vybench {

// The program started with its user folders in `home` (made first); null
// when it does not start.
inline OrvistaApp* StartProgram(const std::string& home)
{
    std::system(("mkdir -p '" + home + "'").c_str());
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    OrvistaApp::setDefaultSurfaceFormat();
    static int argc = 1;
    static char name[] = "OrvistaBench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    auto* app = new OrvistaApp;
    if (!app->initInstance({QStringLiteral("Orvista"), QStringLiteral("--size"),
                            QStringLiteral("1000x700"), QStringLiteral("--no-message-boxes")}))
        return nullptr;
    return app;
}

// Ends the program and removes `home`.
inline void EndProgram(OrvistaApp* app, const std::string& home)
{
    app->exitInstance(0);
    delete app;
    delete qApp;
    std::system(("rm -rf '" + home + "'").c_str());
}

// Runs `change` and waits (at most 60 s) for the view's next frame.
inline bool DrawnAfter(OrvistaApp* app, const std::function<void()>& change)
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

} // namespace vybench
