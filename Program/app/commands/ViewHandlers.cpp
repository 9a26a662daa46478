// The view's commands: navigation modes and standard views (framework
// command words), zoom, sections, lights, background, legend,
// transparency, the application looks and roaming.
#include "CommandHandlers.h"

#include "Looks.h"
#include "ViewParts.h"
#include "ShellContext.h"
#include "ModelView.h"
#include "ViewCommands.h"
#include "ShellApp.h"
#include "Roaming.h"
#include "ViewPrinting.h"

#include <QSettings>

#include "GraphicsModule.h"

namespace handlers {

// Decodes the command's word as UTF-8 and hands it to the application's command interpreter. A row
// bound to this handler needs nothing but its word, and one holding other than UTF-8 would reach
// the interpreter garbled.
void sendWord(ShellContext& shell, const Command& c)
{
    shell.app()->command(QString::fromUtf8(c.word));
}

// The section's own word goes out first and the rotate mode is engaged after it, so rotation is
// the last mode asked for when the handler returns.
void section(ShellContext& shell, const Command& c)
{
    sendWord(shell, c);
    shell.app()->command(QStringLiteral("ModeEngageRotate"));
}

void zoomSelection(ShellContext& shell, const Command&)
{
    ViewParts::of(shell).showing().zoomToSelection();
}

void zoomAll(ShellContext& shell, const Command&) { ViewParts::of(shell).view()->zoomAll(1.0); }

// Each id maps to one setup of the light controller; an id outside the three leaves the lights as
// they are.
void light(ShellContext& shell, const Command& c)
{
    switch (c.id) {
    case cmd::kLightSun:
        ViewParts::of(shell).lights().light(LightController::Setup::Sun);
        break;
    case cmd::kLightScene:
        ViewParts::of(shell).lights().light(LightController::Setup::Scene);
        break;
    case cmd::kLightTunnel:
        ViewParts::of(shell).lights().light(LightController::Setup::Tunnel);
        break;
    default:
        break;
    }
}

void skyBox(ShellContext& shell, const Command&) { ViewParts::of(shell).lights().chooseSkyBox(); }

void noSkyBox(ShellContext& shell, const Command&)
{
    // The graphics control can be null, and then there is no sky box to remove. The redraw is
    // requested either way.
    if (lumevar::ViewControl* control = graphicsControl())
        control->removeSkyBox();
    shell.app()->command(QStringLiteral("redrawall"));
}

void backgroundColour(ShellContext& shell, const Command&)
{
    ViewParts::of(shell).lights().chooseBackgroundColour();
}

void legend(ShellContext& shell, const Command&) { ViewParts::of(shell).legend().toggle(); }

void printView(ShellContext& shell, const Command& c)
{
    viewprint::Outcome outcome = viewprint::Outcome::Printed;
    // Preview and quick print are matched by id, and every other command bound here goes through
    // the print dialog.
    if (c.id == cmd::kFilePrintPreview)
        viewprint::preview(ViewParts::of(shell).view(), shell.mainWindow());
    else if (c.id == cmd::kFilePrintQuick)
        outcome = viewprint::printQuick(ViewParts::of(shell).view(), shell.mainWindow());
    else
        outcome = viewprint::printWithDialog(ViewParts::of(shell).view(), shell.mainWindow());
    // A failure goes to the error report and a finished print to the status text. An outcome that
    // is neither of these passes without a message.
    if (outcome == viewprint::Outcome::Failed)
        shell.app()->reportError(QStringLiteral("无法打印视图：打印机不可用或视图还没有画面。"));
    else if (outcome == viewprint::Outcome::Printed)
        shell.progress().setStatusText(QStringLiteral("视图已打印"));
}

// The setting keeps the chosen look's command id: settings stored by earlier
// runs name their look by that number.
void look(ShellContext& shell, const Command& c)
{
    LookInUse::of(shell).apply(shell, c.id);
    // The key must stay the same as the one restoreLook reads. QSettings built without arguments
    // finds its store through the application's organization and name, so those have to be set
    // before either function runs.
    QSettings().setValue(QStringLiteral("ApplicationLook"), c.id);
}

// Applies the stored look through the same call as the look command, but writes nothing back. With
// no stored value the Windows 7 look is used. A stored value that is not a number becomes 0
// through toInt and is passed to apply as it stands, since the fallback covers only a missing key.
void restoreLook(ShellContext& shell)
{
    LookInUse::of(shell).apply(
        shell, QSettings().value(QStringLiteral("ApplicationLook"), cmd::kLookWindows7).toInt());
}

bool legendShown(const ShellContext& shell, const Command&)
{
    return ViewParts::of(shell).legend().shown();
}

// Compares with the look in use and not with the stored setting, so the answer follows a look put
// in place by restoreLook as well.
bool lookInUse(const ShellContext& shell, const Command& c)
{
    return LookInUse::of(shell).id() == c.id;
}

void roam(ShellContext& shell, const Command& c)
{
    RoamControl* roaming = ViewParts::of(shell).roaming();
    // This comes before the switch, so the clock is handed over ahead of every roaming action,
    // even for an id that the switch then ignores.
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
        // One command both pauses and resumes, which is why pauseLabel changes its text with the
        // state.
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

bool notPlaying(const ShellContext& shell, const Command&)
{
    return !ViewParts::of(shell).roaming()->playing();
}

bool notRecording(const ShellContext& shell, const Command&)
{
    return !ViewParts::of(shell).roaming()->recording();
}

bool recording(const ShellContext& shell, const Command&)
{
    return ViewParts::of(shell).roaming()->recording();
}

bool playing(const ShellContext& shell, const Command&)
{
    return ViewParts::of(shell).roaming()->playing();
}

bool paused(const ShellContext& shell, const Command&)
{
    return ViewParts::of(shell).roaming()->paused();
}

// Gives the "continue" text only while roaming is paused and nullptr otherwise, so the caller must
// be ready for null. The text is a string literal: it must not be freed, and it needs no copy to
// stay valid.
const char* pauseLabel(const ShellContext& shell)
{
    return ViewParts::of(shell).roaming()->paused() ? "继续" : nullptr;
}

} // namespace handlers
