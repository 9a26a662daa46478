#include "OrvistaApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    OrvistaApp::setDefaultSurfaceFormat();
    QApplication qtApp(argc, argv);
    OrvistaApp app;
    if (!app.initInstance(QCoreApplication::arguments()))
        return app.exitInstance(1);
    int code = qtApp.exec();
    return app.exitInstance(code);
}
