#include "OrvistaApp.h"
#include "StartupTrace.h"

#include <QApplication>

#include <vyplat/System.h>

int main(int argc, char** argv)
{
    startupTrace::mark("main entered");
    // A large model passes through arrays of hundreds of megabytes that
    // live only while it is read and drawn: they stay in the heap when freed.
    vyplat::keepLargeBlocksInHeap();
    OrvistaApp::setDefaultSurfaceFormat();
    QApplication qtApp(argc, argv);
    startupTrace::mark("Qt application made");
    OrvistaApp app;
    app.setProcessEndsOnExit(true);
    if (!app.initInstance(QCoreApplication::arguments()))
        return app.exitInstance(1);
    int code = qtApp.exec();
    return app.exitInstance(code);
}
