#include "OrvistaApp.h"
#include "StartupTrace.h"

#include <QApplication>

#include <malloc.h>

int main(int argc, char** argv)
{
    startupTrace::mark("main entered");
    // A large model passes through arrays of hundreds of megabytes that
    // live only while it is read and drawn. Taken from the heap and kept
    // there when freed, the next such array reuses their pages instead of
    // the system mapping, clearing and unmapping fresh ones every time.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // The heap grows by 64 MiB more than asked at a time (address space
    // only: a page is backed when it is first touched). Each growth takes
    // the process's address-space lock for writing, and waits there while
    // other threads back pages ahead (vyplat::HeapRoomAhead) under it:
    // growing by a mesh's arrays at a time would wait at every few meshes.
    mallopt(M_TOP_PAD, 64 << 20);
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
