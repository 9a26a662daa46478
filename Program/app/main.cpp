#include "OrvistaApp.h"

#include <QApplication>
#include <QSurfaceFormat>

int main(int argc, char** argv)
{
    // The scene graph draws with the fixed-function pipeline: it needs a
    // compatibility context, which Qt asks for only with DeprecatedFunctions.
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setOption(QSurfaceFormat::DeprecatedFunctions);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setSamples(4);
    QSurfaceFormat::setDefaultFormat(format);

    QApplication qtApp(argc, argv);
    OrvistaApp app;
    if (!app.initInstance(QCoreApplication::arguments()))
        return app.exitInstance(1);
    int code = qtApp.exec();
    return app.exitInstance(code);
}
