// The module entry of the time-axis plug-in: the command group
// "ZOZAR_TIMEAXIS" and the hand-over of playback work to the UI thread
// through a timer of the host application.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "ChronobarModule.h"
#include "ChronoplayController.h"
#include "ChronoplayExport.h"
#include "OsgFrameSource.h"
#include "VyApDocManager.h"
#include "VyEdCommand.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "VyRxDynamicLinker.h"
#include "VyRxModuleService.h"
#include "vyplat/Host.h"
#include "vyplat/Paths.h"

extern "C" CHRONOPLAY_API int vyrxEntryPoint(int32_t message, void* module);

namespace {

const wchar_t kGroup[] = L"ZOZAR_TIMEAXIS";
constexpr uint32_t kDrainMs = 5;

// Tasks of the playback thread, run by a timer on the UI thread. Without a
// host application the playback thread runs them itself.
class UiQueue {
public:
    void post(std::function<void()> task)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    static void drain(void* context)
    {
        auto* self = static_cast<UiQueue*>(context);
        for (;;) {
            std::function<void()> task;
            {
                // The lock covers only the taking of one task and is released before the task
                // runs, so a task may post another and the playback thread is not held up
                // meanwhile. Tasks run in the order they were posted.
                std::lock_guard<std::mutex> lock(self->m_mutex);
                if (self->m_tasks.empty())
                    return;
                task = std::move(self->m_tasks.front());
                self->m_tasks.pop_front();
            }
            task();
        }
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
};

// What lives from load to unload. The application, timer and controller are filled in by the first
// command, not by load. The timer and the controller's dispatcher both hold the address of the
// queue, so the queue has to outlive them.
struct Module {
    UiQueue queue;
    CWinApp* app = nullptr;
    uintptr_t timer = 0;
    std::unique_ptr<chronoplay::Controller> controller;
    VyRxObject* service = nullptr;
    bool ownsClasses = false;
};
Module* gModule = nullptr;

// Builds the controller on first use; null while the module is not loaded, which the commands
// check.
chronoplay::Controller* controller()
{
    if (!gModule)
        return nullptr;
    if (!gModule->controller) {
        VySceneManager::Dispatcher dispatcher;
        VyApDocImpManager* docs = vyDocManagerPtr();
        gModule->app = docs ? docs->application() : nullptr;
        if (gModule->app && !gModule->timer)
            gModule->timer = gModule->app->SetTimer(kDrainMs, &UiQueue::drain, &gModule->queue);
        // A timer of 0 means there is no application or it gave no timer; the dispatcher then
        // stays empty and the playback thread does the work itself.
        if (gModule->timer) {
            UiQueue* queue = &gModule->queue;
            dispatcher = [queue](std::function<void()> task) { queue->post(std::move(task)); };
        }
        gModule->controller = std::make_unique<chronoplay::Controller>(
            vyplat::tempFolder() + L"Chronoplay/",
            [] {
                // Asked each time a source is wanted, so a window that appears after the first
                // command still counts.
                return chronoplay::hasWindowDevice() ? chronoplay::makeOsgFrameSource() : nullptr;
            },
            dispatcher);
    }
    return gModule->controller.get();
}

// The command running one operation of the controller.
template <void (chronoplay::Controller::*Operation)()> void command()
{
    // Each instantiation is a plain function without arguments, which a table row can hold where a
    // member function pointer would not fit.
    if (chronoplay::Controller* c = controller())
        (c->*Operation)();
}

// Written out because DeriveWithFFMPEG returns bool and so does not match the template's
// parameter; the answer is dropped.
void deriveVideo()
{
    if (chronoplay::Controller* c = controller())
        c->DeriveWithFFMPEG();
}

struct CommandRow {
    const wchar_t* global;
    const wchar_t* local;
    uint32_t flags;
    VyRxFunctionPtr fn;
};
const CommandRow kCommands[] = {
    {L"ZOZAR_TIMEAXIS", L"Chronoplay", 1, command<&chronoplay::Controller::Chronoplay>},
    {L"ZOZAR_SAVETIMEAXIS", L"SaveTimeAxis", 5, command<&chronoplay::Controller::SaveTimeAxis>},
    {L"ZOZAR_LOADTIMEAXIS", L"LoadTimeAxis", 1, command<&chronoplay::Controller::LoadTimeAxis>},
    {L"ZOZAR_PAUSETIMEAXIS", L"PauseTimeAxis", 1, command<&chronoplay::Controller::Pause>},
    {L"ZOZAR_CONTINUETIMEAXIS", L"ContinueTimeAxis", 1, command<&chronoplay::Controller::Continue>},
    {L"ZOZAR_STOPTIMEAXIS", L"StopTimeAxis", 1, command<&chronoplay::Controller::Stop>},
    {L"ZOZAR_ENDVFW", L"EndVFW", 1, command<&chronoplay::Controller::EndVFW>},
    {L"ZOZAR_DERIVEVIDEO", L"DeriveWithFFMPEG", 1, deriveVideo},
};

VyEdCommandStack* commandStack()
{
    return VyEdCommandStack::cast(vyrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
}

void load()
{
    if (gModule)
        return;
    gModule = new Module();
    // Has to be asked before registerClasses. If the classes were there already, somebody else
    // registered them and unload leaves them in place.
    gModule->ownsClasses = VyTimeAxis::desc() == nullptr;
    chronobar::registerClasses();
    vyrxAddModuleService(kGroup, gModule->service);
    if (VyEdCommandStack* stack = commandStack()) {
        for (const CommandRow& row : kCommands)
            stack->addCommand(kGroup, row.global, row.local, row.flags, row.fn, 0, -1, 0);
    }
    // Comes after the registration, so that the new classes are linked into the hierarchy.
    vyRxBuildClassHierarchy();
}

void unload()
{
    if (!gModule)
        return;
    gModule->controller.reset(); // stops playback, completes the video
    // The timer's callback holds the address of the queue, so it is stopped before the module
    // record is deleted.
    if (gModule->timer && gModule->app)
        gModule->app->KillTimer(gModule->timer);
    // Runs what the playback thread posted and the timer had not yet fetched, while the classes
    // are still registered.
    UiQueue::drain(&gModule->queue); // cancelled tasks: they do nothing
    if (VyEdCommandStack* stack = commandStack())
        stack->removeGroup(kGroup);
    vyrxRemoveModuleService(kGroup, gModule->service);
    if (gModule->ownsClasses)
        chronobar::unregisterClasses();
    delete gModule;
    gModule = nullptr;
}

} // namespace

extern "C" CHRONOPLAY_API int vyrxEntryPoint(int32_t message, void*)
{
    // An exception must not cross the C entry point into the host. The answer is 0 for every
    // message, including those not handled here.
    try {
        if (message == kVyRxLoadModule)
            load();
        else if (message == kVyRxUnloadModule)
            unload();
    } catch (...) {
        // A failed load leaves the commands unregistered.
    }
    return 0;
}
