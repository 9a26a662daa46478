// The editor: order of notification, duplicates, removal (also during a
// notification), arguments by reference and ownership at destruction.

#include <functional>
#include <string>
#include <vector>

#include "RxTestSupport.h"

namespace {

// Checks what reaches an editor's reactors, and in what order, when its fire methods are called.
// NamedReactor appends its name and the event to the shared gLog, so comparing gLog with a list of
// strings checks both who was called and the sequence. The fixture empties the log and fetches the
// editor before its tests run. The reactor list holds plain pointers, so tests with reactors on
// the stack take them out again before returning. The final test starts and shuts down the class
// system itself, because it has to look at counters after the editor is gone.
std::vector<std::wstring> gLog;

class NamedReactor : public VyRxEventReactor {
public:
    // The optional counter goes up in the destructor, so a test can tell whether and how often
    // somebody else deleted the reactor. It has to outlive the reactor.
    explicit NamedReactor(std::wstring name, int* deaths = nullptr)
        : mName(std::move(name)),
          mDeaths(deaths)
    {
    }
    ~NamedReactor() override
    {
        if (mDeaths)
            ++*mDeaths;
    }
    void MouseMoving(double x, double, double) override
    {
        gLog.push_back(mName + L" move " + std::to_wstring(static_cast<int>(x)));
        // The log entry is written before onMove runs, so gLog keeps the order of notification
        // even when the callback changes the reactor list.
        if (onMove)
            onMove();
    }
    void MouseMoving(double, double, double, double) override { gLog.push_back(mName + L" move4"); }
    void LeftMouseClick(double x, double y, double z) override
    {
        // Logging the sum makes a lost coordinate visible: a click at 1, 2, 3 must read 6.
        gLog.push_back(mName + L" click " + std::to_wstring(static_cast<int>(x + y + z)));
    }
    void leftMouseDragging(void*& a, void*&) override
    {
        gLog.push_back(mName + L" drag");
        // Writing through the reference lets the test see that the caller's own variable arrived
        // here and not a copy.
        a = this;
    }
    void LeftMouseRelease(void*&, void*& b) override
    {
        gLog.push_back(mName + L" release");
        b = nullptr;
    }
    void DraggerChanged(void*&, void*&, bool* flag) override
    {
        gLog.push_back(mName + L" dragger");
        // The flag may be null; one test fires the event that way and still expects the log entry.
        if (flag)
            *flag = !*flag;
    }
    std::function<void()> onMove;

private:
    std::wstring mName;
    int* mDeaths;
};

class VyRxClassEditorTest : public VyRxStartedTest {
protected:
    void SetUp() override
    {
        VyRxStartedTest::SetUp();
        gLog.clear();
        ed = editor();
        ASSERT_NE(ed, nullptr);
    }
    VyEditor* ed = nullptr;
};

} // namespace

TEST_F(VyRxClassEditorTest, AnEditorWithoutReactorsDoesNothing)
{
    void* a = this;
    void* b = nullptr;
    bool flag = true;
    ed->fireMouseMoving(1, 2, 3);
    ed->fireLeftMouseClick(1, 2, 3);
    ed->fireLeftMouseDragging(a, b);
    ed->fireLeftMouseRelease(a, b);
    ed->fireDraggerChanged(a, b, &flag);
    ed->removeReactor(nullptr);
    EXPECT_EQ(a, static_cast<void*>(this));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(gLog.empty());
}

TEST_F(VyRxClassEditorTest, ReactorsHearEventsInOrderAndDuplicatesTwice)
{
    NamedReactor a(L"A"), b(L"B"), c(L"C");
    ed->addReactor(&a);
    ed->addReactor(&b);
    ed->addReactor(&c);
    ed->addReactor(nullptr); // an empty place is passed over
    ed->fireMouseMoving(1, 0, 0);
    EXPECT_EQ(gLog, (std::vector<std::wstring>{L"A move 1", L"B move 1", L"C move 1"}));

    gLog.clear();
    ed->removeReactor(&b);
    ed->addReactor(&a); // A twice
    // The list is now A, C, A, so A hears the click both before and after C.
    ed->fireLeftMouseClick(1, 2, 3);
    EXPECT_EQ(gLog, (std::vector<std::wstring>{L"A click 6", L"C click 6", L"A click 6"}));

    gLog.clear();
    ed->removeReactor(&a); // the first occurrence goes
    ed->fireLeftMouseClick(0, 0, 2);
    EXPECT_EQ(gLog, (std::vector<std::wstring>{L"C click 2", L"A click 2"}));

    ed->removeReactor(&b); // no longer in the list: nothing changes
    ed->removeReactor(&a);
    ed->removeReactor(&c);
    ed->removeReactor(nullptr);
    gLog.clear();
    ed->fireMouseMoving(1, 1, 1);
    EXPECT_TRUE(gLog.empty());
}

TEST_F(VyRxClassEditorTest, EachFireReachesItsOwnNotificationWithArgumentsByReference)
{
    NamedReactor a(L"A");
    ed->addReactor(&a);
    void* first = nullptr;
    void* second = this;
    bool flag = false;
    // Each call leaves a trace in the caller's variables: the drag puts the address of a in first,
    // the release clears second, which began as this, and the dragger event turns flag from false
    // to true.
    ed->fireLeftMouseDragging(first, second);
    EXPECT_EQ(first, static_cast<void*>(&a));
    ed->fireLeftMouseRelease(first, second);
    EXPECT_EQ(second, nullptr);
    ed->fireDraggerChanged(first, second, &flag);
    EXPECT_TRUE(flag);
    ed->fireDraggerChanged(first, second, nullptr);
    EXPECT_EQ(gLog,
              (std::vector<std::wstring>{L"A drag", L"A release", L"A dragger", L"A dragger"}));
    ed->removeReactor(&a);
}

TEST_F(VyRxClassEditorTest, APlainReactorMadeByNameDoesNothing)
{
    VyRxObject* obj = nullptr;
    ASSERT_EQ(WqNewObject(obj, L"VyRxEventReactor"), Ncad::eOk);
    VyRxEventReactor* plain = VyRxEventReactor::cast(obj);
    ASSERT_NE(plain, nullptr);
    ed->addReactor(plain);
    void* a = nullptr;
    void* b = nullptr;
    bool flag = false;
    ed->fireMouseMoving(1, 2, 3);
    ed->fireLeftMouseClick(1, 2, 3);
    ed->fireLeftMouseDragging(a, b);
    ed->fireDraggerChanged(a, b, &flag);
    // These two notifications are called on the reactor directly, not through the editor.
    plain->MouseMoving(1, 2, 3, 4);
    plain->commandWillStart(L"x");
    EXPECT_FALSE(flag);
    EXPECT_EQ(a, nullptr);
    ed->removeReactor(plain);
    WqDeleteObject(obj);
}

TEST_F(VyRxClassEditorTest, RemovalDuringANotificationSkipsNoOtherReactor)
{
    int deaths = 0;
    NamedReactor a(L"A"), c(L"C"), d(L"D");
    // B lives on the heap because A's callback deletes it in the middle of the notification;
    // calling B afterwards would touch freed memory.
    auto* b = new NamedReactor(L"B", &deaths);
    ed->addReactor(&a);
    ed->addReactor(b);
    ed->addReactor(&c);
    ed->addReactor(&d);

    // A removes itself, then B, which its owner deletes at once; C adds D
    // again (not heard in this notification).
    a.onMove = [&] {
        ed->removeReactor(&a);
        ed->removeReactor(b);
        delete b;
    };
    // The list is C, D by now and becomes C, D, D. The new entry is first heard with the next
    // event, move 8.
    c.onMove = [&] { ed->addReactor(&d); };
    ed->fireMouseMoving(7, 0, 0);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(gLog, (std::vector<std::wstring>{L"A move 7", L"C move 7", L"D move 7"}));

    // Without this reset C would add one more D with every further event.
    a.onMove = nullptr;
    c.onMove = nullptr;
    gLog.clear();
    ed->fireMouseMoving(8, 0, 0);
    EXPECT_EQ(gLog, (std::vector<std::wstring>{L"C move 8", L"D move 8", L"D move 8"}));

    // The last reactor removing the first during a walk: the walk still ends
    // at the list's end without reading a stale place.
    d.onMove = [&] { ed->removeReactor(&c); };
    gLog.clear();
    ed->fireMouseMoving(9, 0, 0);
    EXPECT_EQ(gLog, (std::vector<std::wstring>{L"C move 9", L"D move 9", L"D move 9"}));
    d.onMove = nullptr;
    gLog.clear();
    ed->fireMouseMoving(10, 0, 0);
    EXPECT_EQ(gLog, (std::vector<std::wstring>{L"D move 10", L"D move 10"}));
    ed->removeReactor(&d);
    ed->removeReactor(&d);
}

TEST(VyRxClassEditorLifecycle, DestroyingTheEditorDeletesOnlyTheReactorsHandedOverToIt)
{
    vyRxClassInitialize();
    VyEditor* ed = VyEditor::cast(vyrxSysRegistry()->at(L"VyEditor"));
    ASSERT_NE(ed, nullptr);
    int adoptedDeaths = 0;
    int keptDeaths = 0;
    int removedDeaths = 0;
    auto* adopted = new NamedReactor(L"adopted", &adoptedDeaths);
    auto* adoptedThenRemoved = new NamedReactor(L"removed", &removedDeaths);
    NamedReactor kept(L"kept", &keptDeaths);
    ed->adoptReactor(adopted);
    ed->adoptReactor(adoptedThenRemoved);
    ed->addReactor(&kept);
    ed->addReactor(adopted); // twice in the list, deleted once
    // Removal also ends the editor's ownership, so this reactor survives the shutdown and the test
    // deletes it itself.
    ed->removeReactor(adoptedThenRemoved);

    // The editor is destroyed here, so ed must not be used below this call.
    vyRxClassUninitialize();
    EXPECT_EQ(adoptedDeaths, 1);
    EXPECT_EQ(keptDeaths, 0);
    EXPECT_EQ(removedDeaths, 0);
    delete adoptedThenRemoved;
    EXPECT_EQ(removedDeaths, 1);
}
