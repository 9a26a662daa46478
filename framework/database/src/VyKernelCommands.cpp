// The kernel command group "ZOZAR_KERNEL" and the hand-over of a database's
// pending changes to its graphics model.
#include <chrono>
#include <cmath>
#include <cwchar>
#include <string>
#include <thread>

#include "DbHostApplicationServices.h"
#include "HostInternal.h"
#include "QnDbExtents.h"
#include "QnGsDevice.h"
#include "QnGsManager.h"
#include "QnGsView.h"
#include "VyApDocManager.h"
#include "VyDbDatabase.h"
#include "VyDbImpDatabase.h"
#include "VyDbOpen.h"
#include "VyEdCommand.h"
#include "VyFramework.h"
#include "VyGloPathManger.h"
#include "VyRxClient.h"
#include "VyRxDictionary.h"
#include "VySelectionSets.h"
#include "WqLogger.h"
#include "vyplat/Debug.h"

namespace {

constexpr const wchar_t* kGroup = L"ZOZAR_KERNEL";
constexpr const wchar_t* kVybFilter = L"RaDudaverizu 图形 (*.vyb)|*.vyb|所有文件 (*.*)|*.*||";

// finish() writes this and vyKernelLastStatus() reads it back. cmdRedrawAll and cmdNothing never
// call finish(), so after them it still holds the status of the command before.
Ncad::ErrorStatus gLastStatus = Ncad::eOk;

// The stack is looked up in the registry at each call, not cached. Without a registry or a stack
// the result is null, and registering or removing the commands then does nothing.
VyEdCommandStack* commandStack()
{
    VyRxDictionary* registry = vyrxSysRegistry();
    return registry ? VyEdCommandStack::cast(registry->at(L"CAD_REGISTERED_COMMANDS")) : nullptr;
}

// The application object is reached through the document manager, so the result is null while
// there is no manager.
CWinApp* application()
{
    VyApDocImpManager* manager = vyDocManagerPtr();
    return manager ? manager->application() : nullptr;
}

// Records a command's outcome; a failure is logged and shown by the program.
void finish(Ncad::ErrorStatus status, const std::wstring& failure = std::wstring())
{
    // The status is stored before the early return below, so silent outcomes are recorded too. A
    // cancelled file prompt, for example, passes eUserCancelled without a text: it is remembered
    // but neither logged nor shown.
    gLastStatus = status;
    if (status == Ncad::eOk || failure.empty())
        return;
    if (WqLogger* logger = WqLogger::getSysLogger())
        if (logger->isEnabledFor(WqLogger::kError))
            logger->log(WqLogger::kError, __FILE__, __LINE__, __func__, L"%ls (%d)",
                        failure.c_str(), static_cast<int>(status));
    if (CWinApp* app = application())
        app->ReportFailure(failure.c_str());
}

// Asks for an object-database file to open (existing) or to save.
bool promptVyb(CWinApp* app, bool open, std::wstring& path)
{
    VyFileDialogRequest request;
    request.open = open;
    // Opening demands a file that exists, while saving may name a new one.
    request.mustExist = open;
    request.filter = kVybFilter;
    request.defaultExt = L".vyb";
    return app->PromptFileName(request, path);
}

std::wstring fileTitle(const std::wstring& path)
{
    // Both separators count and the last one wins: "a/b\c.vyb" gives "c.vyb", and a name without a
    // separator comes back whole.
    const size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// ---- commands ------------------------------------------------------------------------

void cmdNew()
{
    VyApDocImpManager* manager = vyDocManagerPtr();
    if (!manager)
        return finish(Ncad::eNoApplication);
    const Ncad::ErrorStatus es = manager->newDocument(nullptr);
    finish(es, es == Ncad::eOk ? L"" : L"新建文档失败");
}

void cmdOpen()
{
    VyApDocImpManager* manager = vyDocManagerPtr();
    CWinApp* app = application();
    if (!manager || !app || !app->HasDocTemplate())
        return finish(Ncad::eNoApplication);
    std::wstring path;
    if (!promptVyb(app, true, path))
        return finish(Ncad::eUserCancelled);

    // The file goes into a database of its own, read on a thread of its own
    // while this thread waits; the open model is replaced only when the
    // whole file was read.
    VyDbDatabase* fresh = new VyDbDatabase(false);
    // Written by the reader thread and read here only after join(), which makes the write visible
    // without a lock. The lambda captures locals by reference, so the join must come before any
    // return.
    Ncad::ErrorStatus es = Ncad::eOk;
    std::thread reader([&] { es = fresh->readFile(path.c_str()); });
    reader.join();
    if (es != Ncad::eOk) {
        delete fresh;
        return finish(es, L"打开文件失败：" + path);
    }
    if (VyGloPathManger* paths = VyGloPathManger::GetOrCreateVyGloPathManger())
        paths->SetSysVybPath(path.c_str());
    // Until this call succeeds the database belongs to this function, which deletes it on failure;
    // after success it must not be deleted here.
    es = manager->openDocumentFile(path.c_str(), fresh);
    if (es != Ncad::eOk) {
        delete fresh;
        return finish(es, L"打开文件失败：" + path);
    }
    fresh->ImpDb()->applyStoredCamera(); // the new document's view
    // The database is named explicitly, so the hand-over does not depend on which one is the
    // working database.
    VyUpdateElementEffect(fresh);
    finish(Ncad::eOk);
}

void cmdClose()
{
    VyApDocImpManager* manager = vyDocManagerPtr();
    if (!manager || !manager->curDocument())
        return finish(Ncad::eInvalidInput);
    // No failure text goes along, so an unsuccessful close is only recorded in the last status.
    finish(manager->closeDocument(manager->curDocument()));
}

// Serves both save commands. A database that already has a file name is written back without a
// prompt unless askForName is set; one without a name goes through the prompt even for a plain
// save.
void saveDocument(bool askForName)
{
    VyApDocImpManager* manager = vyDocManagerPtr();
    VyApDocument* doc = manager ? manager->curDocument() : nullptr;
    VyDbDatabase* db = doc ? doc->database() : nullptr;
    if (!db)
        return finish(Ncad::eInvalidInput);
    const wchar_t* stored = db->originalFileName();
    if (!askForName && stored && stored[0]) {
        const Ncad::ErrorStatus es = db->save();
        return finish(es, es == Ncad::eOk ? L"" : std::wstring(L"保存文件失败：") + stored);
    }
    CWinApp* app = application();
    if (!app)
        return finish(Ncad::eNoApplication);
    std::wstring path;
    if (!promptVyb(app, false, path) || path.empty())
        return finish(Ncad::eUserCancelled);
    if (FILE* existing = std::fopen(std::string(path.begin(), path.end()).c_str(), "rb")) {
        std::fclose(existing);
        if (!app->ConfirmOverwrite(path.c_str()))
            return finish(Ncad::eUserCancelled);
    }
    const Ncad::ErrorStatus es = db->saveAs(path.c_str());
    if (es != Ncad::eOk)
        return finish(es, L"保存文件失败：" + path);
    // The document's path and title change only after saveAs() succeeded, so a failed save leaves
    // the old name showing.
    if (CDocument* cDoc = doc->cDoc()) {
        cDoc->SetPathName(path.c_str(), true);
        cDoc->SetTitle(fileTitle(path).c_str());
    }
    finish(Ncad::eOk);
}

void cmdSave() { saveDocument(false); }
void cmdSaveAs() { saveDocument(true); }

void cmdDocInfo()
{
    std::wstring text;
    VyApDocImpManager* manager = vyDocManagerPtr();
    if (VyApDocument* doc = manager ? manager->curDocument() : nullptr) {
        text += std::wstring(L"\n文档标题：") + doc->docTitle();
        text += std::wstring(L"\n文件名称：") + doc->fileName();
    }
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    text += std::wstring(L"\nDB文件：") + (db ? db->originalFileName() : L"");
    OutputDebugStringW(text.c_str());
    finish(Ncad::eOk);
}

void cmdRedrawAll()
{
    // Runs after most commands: it leaves the status of the command before.
    VyRxDocClient* client = vyCurrentDocClient();
    if (!client)
        return;
    // The integer argument is read from the command input and dropped.
    int unused = -1;
    vyedGetInt(nullptr, &unused);
    // Pending changes are handed to the graphics model before the worker is woken, so that the
    // update it runs can already show them.
    VyUpdateElementEffect(nullptr);
    client->wake();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// No effect of its own: editor reactors hear of it.
void cmdNothing() {}

void cmdOperView()
{
    wchar_t* argument = nullptr;
    vyedGetString(nullptr, 0, &argument);
    const int view = vyStandardViewIndex(argument);
    // The camera is placed for the model's box and the zoom fits that box:
    // the model is measured once for both.
    const VyModelExtentsOnce once;
    // An unknown or missing keyword gives -1: the camera keeps its direction and only the zoom
    // below runs.
    if (view >= 0)
        vyPlaceStandardView(view);
    vyedCommand(L"OPER_ZOOM");
    finish(Ncad::eOk);
}

void cmdInsertVyb()
{
    CWinApp* app = application();
    if (!app)
        return finish(Ncad::eNoApplication);
    std::wstring path;
    if (!promptVyb(app, true, path))
        return finish(Ncad::eUserCancelled);
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    if (!db)
        return finish(Ncad::eInvalidInput);
    if (VyGloPathManger* paths = VyGloPathManger::GetOrCreateVyGloPathManger())
        paths->SetSysVybPath(path.c_str());
    // Reads straight into the working database on the calling thread, unlike cmdOpen, which fills
    // a separate one first. A failure returns before the hand-over below.
    const Ncad::ErrorStatus es = db->readFile(path.c_str(), true);
    if (es != Ncad::eOk)
        return finish(es, L"插入文件失败：" + path);
    VyUpdateElementEffect(db);
    finish(Ncad::eOk);
}

void cmdSdi()
{
    // Starts outside the accepted values, so if no number is stored the setting stays as it is.
    // Any value other than 0 or 1 is ignored as well, and the command still reports eOk.
    int value = -1;
    vyedGetInt(nullptr, &value);
    if (value == 0 || value == 1)
        GetOrCreateVyRxClient()->setSingleDocument(value);
    finish(Ncad::eOk);
}

// Every model entity of the working database erased; the redraw that follows
// the command takes their scene nodes out of the views.
void cmdEraseAll()
{
    DbObjectIdArray ids;
    vyedDbGet(ids);
    finish(cDeldDbGet(ids));
}

} // namespace

// ---- standard views and the stored camera ------------------------------------------------

int vyStandardViewIndex(const wchar_t* name)
{
    // The position in this table is the view number that vyPlaceStandardView() passes on, so the
    // order must not change, and the loop bound of 10 must follow the table's length. The match is
    // exact and case-sensitive: "top" gives 4, "Top" gives -1.
    static const wchar_t* const kKeywords[] = {
        L"left",   L"front",     L"right",      L"back",     L"top",
        L"bottom", L"leftfront", L"rightfront", L"leftback", L"rightback"};
    for (int i = 0; name && i < 10; ++i)
        if (std::wcscmp(name, kKeywords[i]) == 0)
            return i;
    return -1;
}

// Works on the first view of the current graphics device. It returns false and leaves the camera
// alone when a link in the chain from manager to view is missing or the model has no valid
// extents.
bool vyPlaceStandardView(int view)
{
    VyApDocImpManager* manager = vyDocManagerPtr();
    QnGsManager* gs = manager ? manager->gsManager(nullptr) : nullptr;
    QnGsDevice* device = gs ? gs->gsDevice() : nullptr;
    QnGsView* gsView = device ? device->view(0) : nullptr;
    if (!gsView)
        return false;
    QnDbExtents extents;
    vyModelExtents(extents);
    if (!extents.isValidExtends())
        return false; // nothing visible: no camera to place
    // The order of the three points is fixed for the call below: minimum corner, maximum corner,
    // centre.
    const QnGePoint box[3] = {extents.minPoint(), extents.maxPoint(), extents.mcenter()};
    QnGePoint eye, target, up;
    GetPointEyeTargeUpQnExtendsAPI(box, view, eye, target, up);
    // The up direction comes back as a point, and its coordinates are repacked as a vector.
    gsView->setView(eye, target, QnGeVector(up.x, up.y, up.z), 0.0, 0.0);
    return true;
}

// ---- hand-over -------------------------------------------------------------------------

void VyUpdateElementEffect(VyDbDatabase* database)
{
    // A null argument stands for the working database, which is how cmdRedrawAll calls this.
    VyDbDatabase* db = database ? database : dbHostApplicationServices()->workingDatabase();
    if (!db)
        return;
    VyDbImpDatabase* imp = db->ImpDb();
    // With nothing pending, the function leaves before it takes a lock or pauses the rendering,
    // which keeps frequent redraws cheap.
    if (!imp || !imp->hasPending())
        return;
    VyApDocImpManager* manager = vyDocManagerPtr();
    QnGsManager* gs = manager ? manager->gsManager(nullptr) : nullptr;
    QnGsDevice* device = gs ? gs->gsDevice() : nullptr;
    VyRxDocClient* client = vyCurrentDocClient();
    // Without a device or a document record the pending lists are left untouched, so a later call
    // can still hand them over.
    if (!device || !client)
        return;
    // The document mutex is taken before the critical section. Code that needs both must keep this
    // order, or two threads could each wait for the lock the other holds.
    std::lock_guard<std::recursive_mutex> frameLock(client->documentMutex);
    device->pauseRendering();
    {
        std::lock_guard<std::recursive_mutex> section(client->criticalSection);
        imp->announceAdded();
        imp->passPendingLists();
        imp->collectEntities();
    }
    // Rendering resumes once the critical section is released but while the document mutex is
    // still held.
    device->resumeRendering();
}

// The same three hand-over steps under the critical section alone: no device is needed, rendering
// is not paused, the document mutex is not taken and there is no early exit when nothing is
// pending.
void VyUpdateElementEffect1(VyDbDatabase* database)
{
    VyDbDatabase* db = database ? database : dbHostApplicationServices()->workingDatabase();
    if (!db || !db->ImpDb())
        return;
    VyRxDocClient* client = vyCurrentDocClient();
    if (!client)
        return;
    std::lock_guard<std::recursive_mutex> section(client->criticalSection);
    VyDbImpDatabase* imp = db->ImpDb();
    imp->announceAdded();
    imp->passPendingLists();
    imp->collectEntities();
}

Ncad::ErrorStatus vyKernelLastStatus() { return gLastStatus; }

// ---- registration ------------------------------------------------------------------------

void vyRegisterKernelCommands()
{
    VyEdCommandStack* stack = commandStack();
    if (!stack)
        return;
    struct Row {
        const wchar_t* global;
        const wchar_t* local;
        uint32_t flags;
        VyRxFunctionPtr fn;
    };
    // Each row gives the global name, the local name, the flags and the function. The wink timer
    // in VyRxClient.cpp issues "redrawall", the local name of cmdRedrawAll, so renaming that row
    // would cut the timer off from its redraw.
    static const Row kRows[] = {
        {L"ZOZAR_NEW", L"new", 5, cmdNew},
        {L"ZOZAR_OPEN", L"open", 1, cmdOpen},
        {L"ZOZAR_CLOSE", L"close", 5, cmdClose},
        {L"ZOZAR_SAVE", L"save", 5, cmdSave},
        {L"ZOZAR_SAVEAS", L"saveas", 5, cmdSaveAs},
        {L"ZOZAR_DOCINFO", L"docinfo", 5, cmdDocInfo},
        {L"ZOZAR_redrawall", L"redrawall", 1, cmdRedrawAll},
        {L"ZOZAR_EscapeKey", L"EscapeKey", 1, cmdNothing},
        {L"ZOZAR_SelectedCmds", L"SelectedCmds", 1, cmdNothing},
        {L"ZOZAR_operView", L"operView", 5, cmdOperView},
        {L"ZOZAR_InsertVyb", L"InsertVyb", 5, cmdInsertVyb},
        {L"ZOZAR_SDI", L"SDI", 5, cmdSdi},
        {L"ZOZAR_EARSEALL", L"earseall", 5, cmdEraseAll},
    };
    // Every command goes in under the one group name, which lets vyRemoveKernelCommands() drop
    // them all with a single call.
    for (const Row& row : kRows)
        stack->addCommand(kGroup, row.global, row.local, row.flags, row.fn, 0, -1, 0, nullptr);
}

void vyRemoveKernelCommands()
{
    if (VyEdCommandStack* stack = commandStack())
        stack->removeGroup(kGroup);
}
