// The view's commands: navigation modes and standard views (framework
// command words), zoom, sections, lights, background, legend,
// transparency, the application looks and roaming.
#include "CommandHandlers.h"

#include "MainFrame.h"
#include "ModelView.h"
#include "OrvistaApp.h"
#include "Roaming.h"

#include <QSettings>

#include "GraphicsModule.h"

namespace handlers {

void sendWord(MainFrame& frame, const Command& c)
{
    frame.app()->command(QString::fromUtf8(c.word));
}

void section(MainFrame& frame, const Command& c)
{
    sendWord(frame, c);
    frame.app()->command(QStringLiteral("ModeEngageRotate"));
}

void zoomSelection(MainFrame& frame, const Command&) { frame.zoomToSelection(); }

void zoomAll(MainFrame& frame, const Command&) { frame.view()->zoomAll(1.0); }

void light(MainFrame& frame, const Command& c) { frame.lightCommand(c.id); }

void skyBox(MainFrame& frame, const Command&) { frame.chooseSkyBox(); }

void noSkyBox(MainFrame& frame, const Command&)
{
    if (lumevar::ViewControl* control = graphicsControl())
        control->removeSkyBox();
    frame.app()->command(QStringLiteral("redrawall"));
}

void backgroundColour(MainFrame& frame, const Command&) { frame.chooseBackgroundColour(); }

void legend(MainFrame& frame, const Command&) { frame.toggleLegend(); }

void look(MainFrame& frame, const Command& c)
{
    frame.applyLook(c.id);
    QSettings().setValue(QStringLiteral("ApplicationLook"), c.id);
}

bool legendShown(const MainFrame& frame, const Command&) { return frame.legendShown(); }

bool lookInUse(const MainFrame& frame, const Command& c) { return frame.look() == c.id; }

void roam(MainFrame& frame, const Command& c)
{
    RoamControl* roaming = frame.roaming();
    roaming->handClockToView();
    switch (c.id) {
    case cmd::kRoamCategory:
        roaming->toggleCategory();
        break;
    case cmd::kRoamRecord:
        roaming->startRecording();
        break;
    case cmd::kRoamStopRecording:
        roaming->stopRecording();
        break;
    case cmd::kRoamPlay:
        roaming->play();
        break;
    case cmd::kRoamPause:
        roaming->togglePause();
        break;
    case cmd::kRoamRestart:
        roaming->restart();
        break;
    case cmd::kRoamStop:
        roaming->stop();
        break;
    case cmd::kRoamVideo:
        roaming->exportVideo();
        break;
    case cmd::kRoamImport:
        roaming->importCommand();
        break;
    case cmd::kRoamEditInfo:
        roaming->editInfo();
        break;
    case cmd::kRoamDelete:
        roaming->deleteCurrent();
        break;
    default:
        break;
    }
}

bool notPlaying(const MainFrame& frame, const Command&) { return !frame.roaming()->playing(); }

bool notRecording(const MainFrame& frame, const Command&) { return !frame.roaming()->recording(); }

bool recording(const MainFrame& frame, const Command&) { return frame.roaming()->recording(); }

bool playing(const MainFrame& frame, const Command&) { return frame.roaming()->playing(); }

bool paused(const MainFrame& frame, const Command&) { return frame.roaming()->paused(); }

const char* pauseLabel(const MainFrame& frame)
{
    return frame.roaming()->paused() ? "继续" : nullptr;
}

} // namespace handlers
