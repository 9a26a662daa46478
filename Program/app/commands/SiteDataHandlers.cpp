// The site-data commands: the field graphs of the elevation, of a
// physical-mechanical index and of the monitoring points, and the analyses
// of the monitoring observations.
#include "CommandHandlers.h"

#include "ViewParts.h"
#include "EntityHelpers.h"
#include "FieldGraphDialog.h"
#include "ShellContext.h"
#include "ModelView.h"
#include "MonitorAnalysisDialog.h"
#include "ShellApp.h"

#include <QMessageBox>

namespace handlers {

// The command id picks a row of the table, and that row seeds the session the dialog starts from.
// An id without a row leaves the session at its own defaults, and the mode check further down then
// tests that default mode.
void fieldGraph(ShellContext& shell, const Command& c)
{
    using orvista::FieldMode;
    orvista::FieldGraphSession start;
    // Mode, blending and contour lines by command.
    struct Setup {
        int id;
        FieldMode mode;
        bool gradient, isolines;
    };
    static const Setup setups[] = {
        {cmd::kElevationCloud, FieldMode::Elevation, true, false},
        {cmd::kElevationPatches, FieldMode::Elevation, false, false},
        {cmd::kElevationContoursCloud, FieldMode::Elevation, true, true},
        {cmd::kElevationContoursPatches, FieldMode::Elevation, false, true},
        {cmd::kPhysicalIndex, FieldMode::PhysicalIndex, false, true},
        {cmd::kMonitoringFieldGraph, FieldMode::Monitoring, true, true},
    };
    // The loop runs on after a match, so if two rows ever shared an id, the later one would win.
    for (const Setup& s : setups)
        if (s.id == c.id) {
            start.mode = s.mode;
            start.gradient = s.gradient;
            start.isolines = s.isolines;
        }
    std::vector<DbObjectId> bodies;
    // A monitoring graph opens with an empty body list. The other modes need at least one visible
    // body, and without one the handler leaves before the dialog is built.
    if (start.mode != FieldMode::Monitoring) {
        CollectVisibleEntityIds(bodies);
        if (bodies.empty()) {
            QMessageBox::information(
                ViewParts::of(shell).view(), QStringLiteral("提示"),
                QStringLiteral("当前模型中没有发现土层体和岩层体。无法进行设置。"));
            return;
        }
    }
    ShellApp* app = shell.app();
    // The body list is moved into the dialog, so it must not be read after this point. The
    // callback holds the bare application pointer, which has to stay valid until exec returns.
    FieldGraphDialog dialog(
        start, std::move(bodies), app->monitorDb().toStdWString(),
        [app] { app->command(QStringLiteral("redrawall")); }, shell.mainWindow());
    dialog.exec();
}

void monitorAnalysis(ShellContext& shell, const Command& c)
{
    // The dialog still opens with kind 0 for an id the switch does not name. The numbers passed
    // are 1, 2 and 4, so they cannot be worked out from the order of the cases.
    int kind = 0;
    switch (c.id) {
    case cmd::kAnalysisCharacteristic:
        kind = 1;
        break;
    case cmd::kAnalysisTimeEffect:
        kind = 2;
        break;
    case cmd::kAnalysisRegression:
        kind = 4;
        break;
    default:
        break;
    }
    orvista::MonitorAnalysisDialog dialog(kind, shell.app()->monitorDb().toStdWString(),
                                          shell.mainWindow());
    dialog.exec();
}

} // namespace handlers
