// Start-up and shutdown with a recording graphics module and recording
// modules in both module lists (the list files lie beside this program).
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <fstream>

#include "DbHostApplicationServices.h"
#include "QnDbExtents.h"
#include "QnGsDevice.h"
#include "QnGsManager.h"
#include "QnGsView.h"
#include "VyApDocManager.h"
#include "VyDbDatabase.h"
#include "VyDbImpDatabase.h"
#include "QnGsNode.h"
#include "VyEdCommand.h"
#include "VyEditor.h"
#include "VyEditorReactor.h"
#include "VyFramework.h"
#include "QnGsClient.h"
#include "VyRxClient.h"
#include "VyRxDictionary.h"
#include "VySelectionSets.h"
#include "host_support.h"
#include "vyplat/Debug.h"

// Drives the host from start-up to shutdown through command words and checks two things: the state
// of the host's own objects and the event log that the recording modules write through orvhost.
// The fixture owns the application object, but each test calls start() itself, and most then run
// "new" to get a current document. A test usually clears the log just before the step it examines
// and then looks up events by name, count or position. The document's worker thread logs
// device.update at times of its own, so tests wait for that event, filter it out or first bring
// the worker to a known point.
VYRX_DEFINE_FULL_MEMBERS(HostBoxEntity, QnDbEntity, 3071);

namespace {

// Looks up one built-in command as the sign that the kernel is up. The registry pointer is tested
// first because this is also asked after stop().
bool kernelRegistered()
{
    VyRxDictionary* registry = vyrxSysRegistry();
    auto* stack =
        registry ? VyEdCommandStack::cast(registry->at(L"CAD_REGISTERED_COMMANDS")) : nullptr;
    return stack && stack->lookupLocalCmd(L"redrawall") != nullptr;
}

// SetUp leaves the host stopped, so a test decides when start-up happens. TearDown calls stop()
// even after a test that has stopped the host itself, so stop() must tolerate a second call in a
// row.
class HostStartup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log and the named values are shared by all tests of the process; leftovers from an
        // earlier test would upset the counts and the continuous state.
        orvhost::clear();
        orvhost::setValue("continuous", 0);
    }
    void start()
    {
        vyInitialize(&app);
        // The test entity's class is registered once the kernel is up, and stop() removes it
        // before the kernel goes down. Keep the two orders mirrored.
        HostBoxEntity::rxInit();
    }
    void stop()
    {
        // Tested because TearDown comes here again after a test that has already stopped the host.
        if (VyRxClass* cls = HostBoxEntity::desc())
            deleteVyRxClass(cls);
        vyUninitialize();
    }
    void TearDown() override { stop(); }

    // The host is given this object's address, so it has to outlive vyUninitialize(); as a fixture
    // member it is still there when TearDown runs.
    HostTestApp app;
};

TEST_F(HostStartup, LoadsModulesInOrderAndStopsThemLastLoadedFirst)
{
    start();
    ASSERT_TRUE(kernelRegistered());
    ASSERT_NE(dbHostApplicationServices()->workingDatabase(), nullptr);
    // The plain library comes before the graphics module.
    ASSERT_GE(orvhost::indexOf("plain:loaded"), 0);
    // indexOf gives -1 for an event that was not logged, and -1 would pass the order check below,
    // so both events are asserted to exist first.
    ASSERT_GE(orvhost::indexOf("lumevar:loaded"), 0);
    EXPECT_LT(orvhost::indexOf("plain:loaded"), orvhost::indexOf("lumevar:loaded"));
    // B is named by both lists: the framework's linker loads it, once.
    EXPECT_EQ(orvhost::count("A:1"), 1);
    EXPECT_EQ(orvhost::count("B:1"), 1);
    EXPECT_EQ(orvhost::count("C:1"), 1);
    QnGsClient* gs = GetOrCreateVyRxClient()->gsClient();
    ASSERT_EQ(gs->moduleCount(), 1);
    EXPECT_NE(gs->moduleRecord(0)->createFactoryFn, nullptr);
    EXPECT_NE(gs->moduleRecord(0)->deleteFactoryFn, nullptr);
    // A module that lacks this entry point is still counted as loaded; the two factory functions
    // are present.
    EXPECT_EQ(gs->moduleRecord(0)->createDrawGraph, nullptr);
    ASSERT_EQ(gs->libraryLoader()->count(), 1);

    orvhost::clear();
    stop();
    EXPECT_FALSE(kernelRegistered());
    EXPECT_EQ(dbHostApplicationServices()->workingDatabase(), nullptr);
    EXPECT_EQ(vyDocManagerPtr(), nullptr);
    // System linker first (C), then the framework's (B, then A).
    const std::vector<std::string> stops = [] {
        std::vector<std::string> out;
        // Keeps only three-character events such as "C:2", the modules' stop messages. Longer ones
        // such as "lumevar:freed" drop out, so the remaining list can be compared as a whole,
        // order included.
        for (const std::string& e : orvhost::events())
            if (e.size() == 3 && e[1] == ':' && e[2] == '2')
                out.push_back(e);
        return out;
    }();
    EXPECT_EQ(stops, (std::vector<std::string>{"C:2", "B:2", "A:2"}));
    // The graphics module goes before its plain library.
    ASSERT_GE(orvhost::indexOf("lumevar:freed"), 0);
    EXPECT_LT(orvhost::indexOf("lumevar:freed"), orvhost::indexOf("plain:freed"));
}

TEST_F(HostStartup, StartsStopsAndStartsAgainInOneProcess)
{
    // The later rounds fail if a shutdown leaves something behind that stops the next start-up.
    // The log is cleared in each round, so a count of 1 means once per round.
    for (int run = 0; run < 3; ++run) {
        orvhost::clear();
        start();
        ASSERT_TRUE(kernelRegistered()) << run;
        EXPECT_EQ(orvhost::count("A:1"), 1) << run;
        // The leading underscore is accepted: this opens a document just as the plain word does.
        EXPECT_EQ(vyedCommand(L"_new"), kVyCmdRan);
        EXPECT_EQ(vyKernelLastStatus(), Ncad::eOk);
        ASSERT_NE(acedGetCurrentMutex(), nullptr) << run;
        EXPECT_NE(vygsGetGsView(0), nullptr) << run;
        // The document is still open here, so shutdown itself has to close it and release its
        // factory, exactly once.
        stop();
        EXPECT_EQ(orvhost::count("factory.deleted"), 1) << run;
        EXPECT_EQ(acedGetCurrentMutex(), nullptr) << run;
    }
}

TEST_F(HostStartup, NewDocumentMakesGraphicsObjectsAndCloseReleasesThem)
{
    start();
    orvhost::clear();
    ASSERT_EQ(vyedCommand(L"new"), kVyCmdRan);
    VyApDocImpManager* manager = vyDocManagerPtr();
    ASSERT_EQ(manager->documentCount(), 1);
    auto* doc = VyApImpDocument::cast(manager->curDocument());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->myLockMode(), VyAp::kNotLocked);
    EXPECT_EQ(doc->formatForSave(), VyApDocument::kVyb);
    EXPECT_EQ(doc->database(), dbHostApplicationServices()->workingDatabase());
    EXPECT_EQ(doc->database()->gsModel(), doc->gsModel());
    // These events are checked for presence only; the order in which the objects are made is left
    // open.
    for (const char* e :
         {"factory.created", "utils.created", "model.created", "device.created:window",
          "view.created", "utils.drawGraph:null", "device.add", "view.setModel"})
        EXPECT_GE(orvhost::indexOf(e), 0) << e;
    // Opening the document registers one timer with the application, and closing it has to remove
    // that timer again, which the check for an empty list below confirms.
    EXPECT_EQ(app.timers.size(), 1u);
    EXPECT_EQ(app.timers.begin()->second.interval, 800u);
    EXPECT_EQ(vygsGetApDocument(doc->cDoc()), doc);
    EXPECT_EQ(vygsGetGsManager(doc->cView()), doc->gsManager());

    // Fetched now because there is no current document after the close. The database is read again
    // afterwards, so it has to outlive its document.
    VyDbDatabase* db = doc->database();
    ASSERT_EQ(vyedCommand(L"close"), kVyCmdRan);
    EXPECT_EQ(manager->documentCount(), 0);
    EXPECT_EQ(manager->curDocument(), nullptr);
    EXPECT_EQ(acedGetCurrentMutex(), nullptr);
    EXPECT_TRUE(app.timers.empty());
    // The database no longer points at the deleted model.
    EXPECT_EQ(db->gsModel(), nullptr);
    for (const char* e : {"device.erase", "view.deleted", "device.deleted", "model.deleted",
                          "utils.deleted", "factory.deleted"})
        EXPECT_GE(orvhost::indexOf(e), 0) << e;
    // The application keeps its document objects after they are closed, which is why the flag can
    // still be read here.
    EXPECT_TRUE(app.documents.back()->closed);
}

TEST_F(HostStartup, RedrawAllHandsOverEveryPendingListInsideTheMutex)
{
    start();
    ASSERT_EQ(vyedCommand(L"new"), kVyCmdRan);
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    // Adding an entity to the database only puts it on the pending lists; the graphics model hears
    // of it when redrawall runs.
    for (int i = 0; i < 3; ++i)
        db->addWqDbEntity(new HostBoxEntity);
    ASSERT_TRUE(db->ImpDb()->hasPending());
    orvhost::clear();
    ASSERT_EQ(vyedCommand(L"redrawall 0"), kVyCmdRan);
    EXPECT_FALSE(db->ImpDb()->hasPending());
    EXPECT_EQ(orvhost::count("model.onadd"), 3);
    // Appended entities are on the added and the modified list.
    EXPECT_EQ(orvhost::count("model.entities:3:mutex"), 2);
    // The hand-over has to lie between pause and resume: model.onadd comes after the pause and the
    // entity lists come before the resume. A missing resume needs no check of its own, since its
    // -1 cannot be greater than the position of a logged event.
    const int pause = orvhost::indexOf("device.pause");
    const int resume = orvhost::indexOf("device.resume");
    ASSERT_GE(pause, 0);
    EXPECT_LT(pause, orvhost::indexOf("model.onadd"));
    EXPECT_GT(resume, orvhost::indexOf("model.entities:3:mutex"));
    // The worker was woken and asked the device for a frame.
    EXPECT_TRUE(waitForEvent("device.update"));
}

TEST_F(HostStartup, RedrawAllWithEmptyListsTakesNoMutexButWakesTheWorker)
{
    start();
    ASSERT_EQ(vyedCommand(L"new"), kVyCmdRan);
    // This first redraw hands over whatever opening the document left pending, so the one under
    // test finds empty lists.
    ASSERT_EQ(vyedCommand(L"redrawall"), kVyCmdRan);
    VyRxDocClient* client = vyCurrentDocClient();
    ASSERT_NE(client, nullptr);
    orvhost::clear();
    // Another thread holds the document mutex until the command has
    // returned (or, should the command wait for the mutex, until a bound
    // runs out): a hand-over that took it would have waited for the holder.
    std::recursive_mutex* mutex = acedGetCurrentMutex();
    // Guards the two flags held and returned. releasedByCommand is written by the holder alone and
    // read only after the join.
    std::mutex m;
    std::condition_variable cv;
    bool held = false, returned = false, releasedByCommand = false;
    // The holder must be a different thread: the document mutex is recursive, so the thread that
    // runs the command could take it again without waiting, and the test would prove nothing.
    std::thread holder([&] {
        std::lock_guard<std::recursive_mutex> lock(*mutex);
        std::unique_lock<std::mutex> state(m);
        held = true;
        cv.notify_all();
        // Returns the predicate's value: true when the command came back while the document mutex
        // was still held, false after 30 seconds. In the second case the holder lets go of the
        // mutex, so a waiting command can finish and the test fails instead of hanging.
        releasedByCommand = cv.wait_for(state, std::chrono::seconds(30), [&] { return returned; });
    });
    {
        std::unique_lock<std::mutex> state(m);
        // The command may start only once the document mutex is really taken. The predicate also
        // covers a holder that set the flag and notified before this wait began.
        cv.wait(state, [&] { return held; });
    }
    EXPECT_EQ(vyedCommand(L"redrawall 1"), kVyCmdRan);
    {
        std::lock_guard<std::mutex> state(m);
        returned = true;
        cv.notify_all();
    }
    // The join comes before releasedByCommand is read and before the locals that the thread refers
    // to go out of scope.
    holder.join();
    EXPECT_TRUE(releasedByCommand);
    EXPECT_EQ(orvhost::indexOf("device.pause"), -1);
    EXPECT_TRUE(waitForEvent("device.update"));
}

TEST_F(HostStartup, LockModeFourSuppressesFramesAndTheWindowingHook)
{
    start();
    ASSERT_EQ(vyedCommand(L"new"), kVyCmdRan);
    VyApDocImpManager* manager = vyDocManagerPtr();
    ASSERT_EQ(manager->lockDocument(manager->curDocument(), VyAp::kWrite), Ncad::eOk);
    // A frame the worker began before the lock is logged before it takes
    // its next wake-up.
    VyRxDocClient* client = vyCurrentDocClient();
    ASSERT_TRUE(workerTookWakeUp(client));
    orvhost::clear();
    // Two wake-ups taken: the pass the first one began is over.
    ASSERT_TRUE(workerTookWakeUp(client));
    ASSERT_TRUE(workerTookWakeUp(client));
    EXPECT_FALSE(handleWindowingProc(WM_LBUTTONDOWN));
    EXPECT_FALSE(handleWindowingProc(WM_PAINT));
    EXPECT_EQ(orvhost::indexOf("device.update"), -1);
    // An empty log also rules out view events: without the lock, the same button message logs
    // view.pause and view.deleteThread, as the next test shows.
    EXPECT_TRUE(orvhost::events().empty());

    ASSERT_EQ(manager->unlockDocument(manager->curDocument()), Ncad::eOk);
    EXPECT_EQ(manager->curDocument()->myLockMode(), VyAp::kNotLocked);
    // The worker is woken by hand, so the check does not depend on unlocking to do it.
    vyCurrentDocClient()->wake();
    EXPECT_TRUE(waitForEvent("device.update"));
}

namespace {

// The hook's events without the device updates that the document's worker
// thread may log at any moment.
std::vector<std::string> hookEvents()
{
    std::vector<std::string> out;
    for (const std::string& e : orvhost::events())
        if (e != "device.update")
            out.push_back(e);
    return out;
}

} // namespace

TEST_F(HostStartup, WindowingHookFollowsTheContinuousRenderingState)
{
    start();
    ASSERT_EQ(vyedCommand(L"new"), kVyCmdRan);
    orvhost::setValue("continuous", 1);
    orvhost::clear();
    // The return value follows the state: true while rendering is continuous, false once it is
    // off, whatever the message.
    EXPECT_TRUE(handleWindowingProc(WM_TIMER));
    EXPECT_EQ(hookEvents(), (std::vector<std::string>{"view.enabled:1", "view.resume"}));

    orvhost::setValue("continuous", 0);
    orvhost::clear();
    EXPECT_FALSE(handleWindowingProc(WM_LBUTTONDOWN));
    // Leaving continuous rendering pauses the view, ends its thread and asks
    // the device for one frame, in that order.
    EXPECT_EQ(hookEvents(), (std::vector<std::string>{"view.pause", "view.deleteThread"}));
    const std::vector<std::string> all = orvhost::events();
    // Searched from the back because the worker may have logged updates of its own before the
    // hook's events.
    const auto lastUpdate = std::find(all.rbegin(), all.rend(), "device.update");
    ASSERT_NE(lastUpdate, all.rend());
    // Turns the reverse iterator into a forward index. With three events and the update last,
    // lastUpdate equals rbegin(), so the sum is 3 - 0 - 1 = 2, to be compared with the position of
    // view.deleteThread.
    EXPECT_GT(all.rend() - lastUpdate - 1, orvhost::indexOf("view.deleteThread"));
    orvhost::clear();
    // The hook acts on the state and not just on its change: with rendering still off, the next
    // message logs the same pair again.
    EXPECT_FALSE(handleWindowingProc(WM_TIMER));
    EXPECT_EQ(hookEvents(), (std::vector<std::string>{"view.pause", "view.deleteThread"}));
}

TEST_F(HostStartup, OperViewFrontPlacesTheEyeInFrontOfTheBox)
{
    start();
    ASSERT_EQ(vyedCommand(L"new"), kVyCmdRan);
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    auto* a = new HostBoxEntity;
    // Together the two boxes span (0, 0, 0) to (10, 4, 2). That gives the centre (5, 2, 1) and the
    // longest side 10 used below, and puts the eye at a y of about 2 - 31 = -29.
    a->setBox(QnGePoint(0, 0, 0), QnGePoint(10, 1, 2));
    auto* b = new HostBoxEntity;
    b->setBox(QnGePoint(3, 2, 0), QnGePoint(4, 4, 1));
    db->addWqDbEntity(a);
    db->addWqDbEntity(b);
    orvhost::clear();
    ASSERT_EQ(vyedCommand(L"operView front"), kVyCmdRan);
    // d = 2 * 1.55f * 10; eye = centre - (0, d, 0).
    const double d = 2.0 * static_cast<double>(1.55f) * 10.0;
    EXPECT_DOUBLE_EQ(d, 30.999999046325684);
    QnGsView* view = vygsGetGsView(0);
    ASSERT_NE(view, nullptr);
    EXPECT_DOUBLE_EQ(view->position().x, 5.0);
    EXPECT_DOUBLE_EQ(view->position().y, 2.0 - d);
    EXPECT_DOUBLE_EQ(view->position().z, 1.0);
    EXPECT_DOUBLE_EQ(view->target().y, 2.0);
    EXPECT_DOUBLE_EQ(view->upVector().z, 1.0);
    // A word that names no view places no camera.
    orvhost::clear();
    ASSERT_EQ(vyedCommand(L"operView sideways"), kVyCmdRan);
    EXPECT_EQ(orvhost::indexOf("view.setView"), -1);
}

// The boxes the zoom word measured, as the program's zoom does.
std::vector<QnDbExtents> gZoomBoxes;
// Stands in for the zoom command as a plain function without state, so it leaves its result in the
// global list. Run from inside operView, it gets the box that was already measured for the camera.
void recordZoom()
{
    QnDbExtents box;
    vyModelExtents(box);
    gZoomBoxes.push_back(box);
}

// A standard view places the camera for the model's box and then zooms to
// it: the model is measured once for both, and afresh by the next command,
// which sees an entity added in between.
TEST_F(HostStartup, AStandardViewMeasuresTheModelOnceForThePlacementAndTheZoom)
{
    start();
    ASSERT_EQ(vyedCommand(L"new"), kVyCmdRan);
    VyEdCommandStack* stack =
        VyEdCommandStack::cast(vyrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
    ASSERT_NE(stack, nullptr);
    // Registers the word that operView runs after it has placed the camera. A group name of its
    // own lets removeGroup take the command out at the end.
    ASSERT_EQ(stack->addCommand(L"ZOOMTEST", L"OPER_ZOOM", L"OPER_ZOOM", 1, &recordZoom),
              Ncad::eOk);
    gZoomBoxes.clear();
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    auto* a = new HostBoxEntity;
    a->setBox(QnGePoint(0, 0, 0), QnGePoint(10, 1, 2));
    db->addWqDbEntity(a);

    // The counter is not reset between tests, so the checks use the difference from this value.
    const unsigned long before = vyModelExtentsMeasured();
    ASSERT_EQ(vyedCommand(L"operView front"), kVyCmdRan);
    EXPECT_EQ(vyModelExtentsMeasured() - before, 1u);
    ASSERT_EQ(gZoomBoxes.size(), 1u);
    EXPECT_EQ(gZoomBoxes[0].maxPoint().x, 10.0);
    EXPECT_DOUBLE_EQ(vygsGetGsView(0)->target().x, 5.0);

    auto* b = new HostBoxEntity;
    // This box stretches the model to x = 14 and y = 4, so the centre moves from x = 5 to x = 7. A
    // box kept from the first command would still give 10 and 5.
    b->setBox(QnGePoint(3, 2, 0), QnGePoint(14, 4, 1));
    db->addWqDbEntity(b);
    ASSERT_EQ(vyedCommand(L"operView front"), kVyCmdRan);
    EXPECT_EQ(vyModelExtentsMeasured() - before, 2u);
    ASSERT_EQ(gZoomBoxes.size(), 2u);
    EXPECT_EQ(gZoomBoxes[1].maxPoint().x, 14.0);
    EXPECT_EQ(gZoomBoxes[1].maxPoint().y, 4.0);
    EXPECT_DOUBLE_EQ(vygsGetGsView(0)->target().x, 7.0);

    // Outside a command every ask measures; a guard keeps one box for its
    // life, nested guards too.
    QnDbExtents box;
    EXPECT_TRUE(vyModelExtents(box));
    EXPECT_EQ(vyModelExtentsMeasured() - before, 3u);
    {
        // Two asks under the guards cost one measurement, which takes the count from 3 to 4. The
        // second ask comes after inner has ended, so the end of a nested guard must not drop the
        // box that outer still keeps.
        const VyModelExtentsOnce outer;
        {
            const VyModelExtentsOnce inner;
            EXPECT_TRUE(vyModelExtents(box));
        }
        EXPECT_TRUE(vyModelExtents(box));
        EXPECT_EQ(box.minPoint().x, 0.0);
        EXPECT_EQ(box.maxPoint().x, 14.0);
    }
    EXPECT_EQ(vyModelExtentsMeasured() - before, 4u);
    stack->removeGroup(L"ZOOMTEST");
}

TEST_F(HostStartup, OpenOfADamagedFileKeepsTheOpenModel)
{
    start();
    ASSERT_EQ(vyedCommand(L"new"), kVyCmdRan);
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    DbObjectId id;
    db->addWqDbEntity(id, new HostBoxEntity);
    const std::wstring path = vyplat::tempFolder() + L"host_damaged.vyb";
    {
        // The block closes the stream, so the bytes are written out before the command opens the
        // file.
        std::ofstream out(std::string(path.begin(), path.end()), std::ios::binary);
        out << "RURORUZOZOZI VIR02" << std::string(40, '\x7f');
    }
    // Queues one reply for the next file prompt. The second open below finds the queue empty, and
    // that counts as cancelling.
    app.answers.push_back(path);
    ASSERT_EQ(vyedCommand(L"open"), kVyCmdRan);
    EXPECT_NE(vyKernelLastStatus(), Ncad::eOk);
    EXPECT_EQ(app.failures.size(), 1u);
    EXPECT_EQ(dbHostApplicationServices()->workingDatabase(), db);
    EXPECT_EQ(vyDocManagerPtr()->documentCount(), 1);
    // The entity of the open model can still be reached through its id, so the failed read has not
    // replaced or emptied the database.
    EXPECT_NE(id.objectPtr(), nullptr);
    // Cancelling the prompt changes nothing either.
    ASSERT_EQ(vyedCommand(L"open"), kVyCmdRan);
    EXPECT_EQ(vyKernelLastStatus(), Ncad::eUserCancelled);
    EXPECT_EQ(dbHostApplicationServices()->workingDatabase(), db);
}

TEST_F(HostStartup, SelectionSetsCopyResidentIdsInIdOrder)
{
    start();
    DbObjectIdArray ids;
    // Without a current document there are no sets: the copying call reports an error and the
    // direct accessor gives null, so callers have to check.
    EXPECT_EQ(acedGetCurrentSelectionSet(ids), Ncad::eInvalidInput);
    EXPECT_EQ(GetCurrentSelectionSet(), nullptr);
    ASSERT_EQ(vyedCommand(L"new"), kVyCmdRan);
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    DbObjectId a, b;
    db->addWqDbEntity(a, new HostBoxEntity);
    db->addWqDbEntity(b, new HostBoxEntity);
    // Inserted in the reverse order on purpose: the set sorts by id, so the copy comes out
    // ascending whatever the order of insertion.
    GetCurrentSelectionSet()->insert(b);
    GetCurrentSelectionSet()->insert(a);
    ASSERT_EQ(acedGetCurrentSelectionSet(ids), Ncad::eOk);
    ASSERT_EQ(ids.length(), 2);
    EXPECT_TRUE(ids[0] < ids[1]);
    // Nothing has been put in the wink set. The call reports eInvalidInput and still clears the
    // array, dropping the two ids left from the selection; an empty selection set, by contrast,
    // gives eOk in the erase-all test.
    EXPECT_EQ(acedGetCurrentWinkSet(ids), Ncad::eInvalidInput);
    EXPECT_EQ(ids.length(), 0);

    DbObjectIdArray both;
    both.append(a);
    both.append(b);
    // The result is not a count, since two ids go in and 1 comes back. The get and free calls
    // below return 0 instead, so the three cannot share one success test.
    EXPECT_EQ(vyedSSel(both), 1);
    DbObjectIdArray selected;
    selected.append(a); // kept: vyedSSGet appends
    EXPECT_EQ(vyedSSGet(selected), 0);
    // One id kept plus two appended makes 3. The first entity is now in the array twice, as
    // duplicates are not filtered out.
    EXPECT_EQ(selected.length(), 3);
    EXPECT_EQ(vyedSSFree(both), 0);
    DbObjectIdArray none;
    // The selection was freed above, so nothing is appended.
    vyedSSGet(none);
    EXPECT_EQ(none.length(), 0);
}

// A graphics node that records when its colour is applied again.
class WinkNode : public QnGsNode {
public:
    bool bounds(QnDbExtents&) override { return false; }
    void* drawGraphObject() override { return nullptr; }
    int setGeometryChanged(int) override { return 0; }
    int isGeometryChanged() override { return 0; }
    bool applyColorMaterial() override
    {
        orvhost::record("node.applyColor");
        return true;
    }
    bool readGeometryInfo(QnEntityGraphInfo*&, const wchar_t*) override { return false; }
};

// Collects the text of every command announced to it, so a test can tell whether a timer pass ran
// a command and which one.
class RedrawReactor : public VyEditorReactor {
public:
    void commandWillStart(const wchar_t* text) override { commands.push_back(text); }
    std::vector<std::wstring> commands;
};

TEST_F(HostStartup, WinkTimerRecoloursWinkingEntitiesAndRedraws)
{
    start();
    ASSERT_EQ(vyedCommand(L"new"), kVyCmdRan);
    VyEditor* editor = VyEditor::cast(vyrxSysRegistry()->at(L"VyEditor"));
    ASSERT_NE(editor, nullptr);
    RedrawReactor reactor;
    editor->addReactor(&reactor);
    // An empty wink set: no command runs.
    app.fireTimers();
    EXPECT_TRUE(reactor.commands.empty());

    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    DbObjectId withNode, withoutNode;
    auto* a = new HostBoxEntity;
    db->addWqDbEntity(withNode, a);
    db->addWqDbEntity(withoutNode, new HostBoxEntity);
    a->setGsNode(new WinkNode);
    GetCurrentWinkSet()->insert(withoutNode);
    app.fireTimers(); // nothing to re-colour: no command
    EXPECT_TRUE(reactor.commands.empty());
    // Both entities are in the set now, yet the colour is applied once: the one without a node is
    // passed over, and a single redrawall serves the whole pass.
    GetCurrentWinkSet()->insert(withNode);
    app.fireTimers();
    EXPECT_EQ(orvhost::count("node.applyColor"), 1);
    EXPECT_EQ(reactor.commands, (std::vector<std::wstring>{L"redrawall"}));
    // The reactor lives on the stack, so the editor must let go of it before the test returns and
    // the fixture shuts the host down.
    editor->removeReactor(&reactor);
}

// The list has to be gathered afresh before it is read, so that entities added since the last
// count are included.
int entityCount(VyDbDatabase* db)
{
    db->ImpDb()->collectEntities();
    return db->ImpDb()->modelEntities().length();
}

// Deletes a file left by an earlier run, so that saveas meets a new name and asks no overwrite
// question. It does not matter if there was none, as the result of the removal is ignored.
std::wstring tempFile(const wchar_t* name)
{
    const std::wstring path = vyplat::tempFolder() + name;
    std::remove(std::string(path.begin(), path.end()).c_str());
    return path;
}

TEST_F(HostStartup, CameraOfTheFirstViewSurvivesSaveAndOpen)
{
    start();
    ASSERT_EQ(vyedCommand(L"new"), kVyCmdRan);
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    db->addWqDbEntity(new HostBoxEntity);
    QnGsView* view = vygsGetGsView(0);
    ASSERT_NE(view, nullptr);
    view->setPivotPoint(QnGePoint(1.5, -2.25, 3));
    // The up vector has unit length, 0.36 + 0.64 = 1. Neither 0.6 nor 0.8 is exact in binary, so
    // the equality checks after the open would fail if the file kept them in single precision.
    view->setView(QnGePoint(500000.125, 3000000.5, 120.75), QnGePoint(500010, 3000020, 5),
                  QnGeVector(0, 0.6, 0.8), 0, 0);
    const std::wstring path = tempFile(L"host_camera.vyb");
    app.answers.push_back(path);
    ASSERT_EQ(vyedCommand(L"saveas"), kVyCmdRan);
    ASSERT_EQ(vyKernelLastStatus(), Ncad::eOk);
    EXPECT_TRUE(app.overwriteQuestions.empty()); // a new file needs no question
    HostTestDocument* first = app.documents.back().get();
    EXPECT_EQ(first->GetTitle(), L"host_camera.vyb");
    EXPECT_EQ(first->recent, (std::vector<std::wstring>{path}));

    // A camera elsewhere, then open: the new document's view gets the file's.
    view->setView(QnGePoint(0, 0, 0), QnGePoint(1, 0, 0), QnGeVector(0, 0, 1), 0, 0);
    app.answers.push_back(path);
    ASSERT_EQ(vyedCommand(L"open"), kVyCmdRan);
    ASSERT_EQ(vyKernelLastStatus(), Ncad::eOk);
    // Opening adds a document beside the first one, whose moved view stays alive; that makes the
    // pointer comparison below meaningful.
    EXPECT_EQ(vyDocManagerPtr()->documentCount(), 2);
    QnGsView* opened = vygsGetGsView(0);
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened, view);
    EXPECT_EQ(opened->position().x, 500000.125);
    EXPECT_EQ(opened->position().y, 3000000.5);
    EXPECT_EQ(opened->position().z, 120.75);
    EXPECT_EQ(opened->target().y, 3000020.0);
    EXPECT_EQ(opened->upVector().y, 0.6);
    EXPECT_EQ(opened->upVector().z, 0.8);
    EXPECT_EQ(opened->pivotPoint().y, -2.25);
    VyDbDatabase* read = dbHostApplicationServices()->workingDatabase();
    EXPECT_NE(read, db);
    EXPECT_EQ(entityCount(read), 1);
}

TEST_F(HostStartup, SaveAsOverAnExistingFileAsksFirst)
{
    start();
    ASSERT_EQ(vyedCommand(L"new"), kVyCmdRan);
    const std::wstring path = tempFile(L"host_overwrite.vyb");
    {
        std::ofstream out(std::string(path.begin(), path.end()));
        out << "keep me";
    }
    app.allowOverwrite = false;
    app.answers.push_back(path);
    ASSERT_EQ(vyedCommand(L"saveas"), kVyCmdRan);
    EXPECT_EQ(vyKernelLastStatus(), Ncad::eUserCancelled);
    ASSERT_EQ(app.overwriteQuestions.size(), 1u);
    // Read back from the disk, since the status alone would not show whether the file had been cut
    // short before the question was asked.
    std::ifstream in(std::string(path.begin(), path.end()));
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "keep me");

    // "save" without a file name asks for one; cancelling writes nothing.
    ASSERT_EQ(vyedCommand(L"save"), kVyCmdRan);
    // The refused saveas has not given the database a file name, so this command still has to
    // prompt.
    EXPECT_EQ(app.prompts.back(), "save");
    EXPECT_EQ(vyKernelLastStatus(), Ncad::eUserCancelled);

    app.allowOverwrite = true;
    app.answers.push_back(path);
    ASSERT_EQ(vyedCommand(L"saveas"), kVyCmdRan);
    EXPECT_EQ(vyKernelLastStatus(), Ncad::eOk);
    // Now the database has a name: "save" writes without asking.
    const size_t prompts = app.prompts.size();
    // No answer is queued at this point, so a prompt would show up twice: in the prompt count and
    // as eUserCancelled.
    ASSERT_EQ(vyedCommand(L"save"), kVyCmdRan);
    EXPECT_EQ(vyKernelLastStatus(), Ncad::eOk);
    EXPECT_EQ(app.prompts.size(), prompts);
}

TEST_F(HostStartup, InsertVybAddsTheFileEntitiesAndKeepsTheOthers)
{
    start();
    ASSERT_EQ(vyedCommand(L"new"), kVyCmdRan);
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    for (int i = 0; i < 2; ++i)
        db->addWqDbEntity(new HostBoxEntity);
    const std::wstring path = tempFile(L"host_insert.vyb");
    app.answers.push_back(path);
    ASSERT_EQ(vyedCommand(L"saveas"), kVyCmdRan);
    ASSERT_EQ(vyKernelLastStatus(), Ncad::eOk);
    // Added after the save, so the file holds two entities and the open database three. Inserting
    // the file brings its two in as new entities beside the ones they were saved from: 3 + 2 = 5.
    db->addWqDbEntity(new HostBoxEntity);
    ASSERT_EQ(entityCount(db), 3);

    app.answers.push_back(path);
    ASSERT_EQ(vyedCommand(L"InsertVyb"), kVyCmdRan);
    ASSERT_EQ(vyKernelLastStatus(), Ncad::eOk);
    EXPECT_EQ(dbHostApplicationServices()->workingDatabase(), db);
    EXPECT_EQ(entityCount(db), 5);

    // A file that does not read adds nothing.
    const std::wstring bad = tempFile(L"host_insert_bad.vyb");
    {
        std::ofstream out(std::string(bad.begin(), bad.end()), std::ios::binary);
        out << "not a database";
    }
    app.answers.push_back(bad);
    ASSERT_EQ(vyedCommand(L"InsertVyb"), kVyCmdRan);
    EXPECT_NE(vyKernelLastStatus(), Ncad::eOk);
    EXPECT_EQ(entityCount(db), 5);
}

TEST_F(HostStartup, SingleDocumentRuleClosesEveryOpenDocument)
{
    start();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(vyedCommand(L"new"), kVyCmdRan);
    ASSERT_EQ(vyDocManagerPtr()->documentCount(), 3);
    // The command itself runs, but the value 2 is not taken over and the setting stays 0.
    ASSERT_EQ(vyedCommand(L"SDI 2"), kVyCmdRan);
    EXPECT_EQ(GetOrCreateVyRxClient()->singleDocument(), 0);
    ASSERT_EQ(vyedCommand(L"SDI 1"), kVyCmdRan);
    ASSERT_EQ(GetOrCreateVyRxClient()->singleDocument(), 1);
    // The rule shows its effect when the next document is opened: the three open ones are closed
    // and one new one remains. The application then holds four document objects, three of them
    // marked closed.
    ASSERT_EQ(vyedCommand(L"new"), kVyCmdRan);
    EXPECT_EQ(vyDocManagerPtr()->documentCount(), 1);
    EXPECT_EQ(GetOrCreateVyRxClient()->documentClientCount(), 1);
    int closed = 0;
    for (auto& doc : app.documents)
        closed += doc->closed ? 1 : 0;
    EXPECT_EQ(closed, 3);
}

} // namespace

// Both entities go into all six sets and one into the intersection list, so an erase that forgets
// a container leaves an id there that the checks find.
TEST_F(HostStartup, EraseAllTakesTheErasedIdsOutOfTheSelectionHideAndWinkSets)
{
    start();
    ASSERT_EQ(vyedCommand(L"new"), kVyCmdRan);
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    DbObjectId a, b;
    db->addWqDbEntity(a, new HostBoxEntity);
    db->addWqDbEntity(b, new HostBoxEntity);
    VyRxDocClient* client = vyCurrentDocClient();
    ASSERT_NE(client, nullptr);
    for (std::set<DbObjectId>* set :
         {GetCurrentSelectionSet(), GetCurrentUnSelectionSet(), GetCurrentHideSet(),
          GetCurrentUnHideSet(), GetCurrentWinkSet(), GetCurrentUnWinkSet()}) {
        ASSERT_NE(set, nullptr);
        set->insert(a);
        set->insert(b);
    }
    GetCurrentSortIntersectEnt()->push_back(b);

    ASSERT_EQ(vyedCommand(L"earseall"), kVyCmdRan);
    EXPECT_EQ(vyKernelLastStatus(), Ncad::eOk);
    for (std::set<DbObjectId>* set :
         {GetCurrentSelectionSet(), GetCurrentUnSelectionSet(), GetCurrentHideSet(),
          GetCurrentUnHideSet(), GetCurrentWinkSet(), GetCurrentUnWinkSet()})
        EXPECT_TRUE(set->empty());
    EXPECT_TRUE(GetCurrentSortIntersectEnt()->empty());
    DbObjectIdArray ids;
    // An empty selection in an open document is a valid result with length 0, unlike the call
    // without a document, which reports an error.
    EXPECT_EQ(acedGetCurrentSelectionSet(ids), Ncad::eOk);
    EXPECT_EQ(ids.length(), 0);

    // An entity added afterwards is selected as usual.
    DbObjectId c;
    db->addWqDbEntity(c, new HostBoxEntity);
    GetCurrentSelectionSet()->insert(c);
    ASSERT_EQ(acedGetCurrentSelectionSet(ids), Ncad::eOk);
    EXPECT_EQ(ids.length(), 1);
}
