#include "OrvistaApp.h"
#include "StartupTrace.h"

#include <QApplication>

int main(int argc, char** argv)
{
    startupTrace::mark("main entered");
    OrvistaApp::setDefaultSurfaceFormat();
    QApplication qtApp(argc, argv);
    startupTrace::mark("Qt application made");
    OrvistaApp app;
    if (!app.initInstance(QCoreApplication::arguments()))
        return app.exitInstance(1);
    int code = qtApp.exec();
    return app.exitInstance(code);
}
