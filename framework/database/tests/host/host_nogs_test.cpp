// Start-up without any graphics module and without module lists.
#include <string>
#include <vector>

#include "DbHostApplicationServices.h"
#include "VyApDocManager.h"
#include "VyEdCommand.h"
#include "VyFramework.h"
#include "QnGsClient.h"
#include "VyRxClient.h"
#include "VyRxDictionary.h"
#include "host_support.h"
#include "vyplat/Debug.h"

namespace {

// Starts the host twice with no graphics module to load, once with an application object and once
// without. The first run collects debug output during start-up, then opens, redraws and closes a
// document whose graphics pointers stay null, and ends by checking what shutdown clears. The
// second run shows that the new command still counts as run when there is no application, while
// the refusal appears only in the kernel status.
TEST(HostWithoutGraphics, StartsWithOneFailureLineAndDocumentsWithoutGraphics)
{
    std::vector<std::wstring> lines;
    vyplat::DebugSink previous =
        vyplat::setDebugSink([&](const std::wstring& line) { lines.push_back(line); });
    HostTestApp app;
    vyInitialize(&app);
    // The sink holds a reference to the local vector, so the previous one goes back before the
    // vector dies; anything logged later is not counted.
    vyplat::setDebugSink(previous);

    const std::wstring tail = L"****************************加载失败！\n";
    int failures = 0;
    // Only the end of each line is compared, so the text in front may vary. The size check keeps
    // the subtraction from wrapping on a line shorter than the tail.
    for (const std::wstring& line : lines)
        if (line.size() >= tail.size() &&
            line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            ++failures;
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(GetOrCreateVyRxClient()->gsClient()->moduleCount(), 0);
    auto* stack = VyEdCommandStack::cast(vyrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
    ASSERT_NE(stack, nullptr);
    EXPECT_NE(stack->lookupLocalCmd(L"InsertVyb"), nullptr);
    ASSERT_NE(dbHostApplicationServices()->workingDatabase(), nullptr);

    // Documents work without graphics objects.
    ASSERT_EQ(vyedCommand(L"new"), kVyCmdRan);
    // kVyCmdRan says only that the command ran; its outcome has to be read from the kernel status.
    EXPECT_EQ(vyKernelLastStatus(), Ncad::eOk);
    auto* doc = VyApImpDocument::cast(vyDocManagerPtr()->curDocument());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->gsManager(), nullptr);
    EXPECT_EQ(doc->gsModel(), nullptr);
    EXPECT_NE(acedGetCurrentMutex(), nullptr);
    EXPECT_EQ(vyedCommand(L"redrawall"), kVyCmdRan);
    EXPECT_EQ(vyedCommand(L"close"), kVyCmdRan);
    EXPECT_EQ(GetOrCreateVyRxClient()->documentClientCount(), 0);

    vyUninitialize();
    EXPECT_EQ(dbHostApplicationServices()->workingDatabase(), nullptr);
    EXPECT_FALSE(vyrxServiceIsRegistered(L"AnyService"));
    vyrxRegisterService(L"AnyService");
    EXPECT_FALSE(vyrxServiceIsRegistered(L"AnyService"));
}

TEST(HostWithoutGraphics, NoApplicationMeansNoDocument)
{
    vyInitialize(nullptr);
    EXPECT_EQ(vyedCommand(L"new"), kVyCmdRan);
    EXPECT_EQ(vyKernelLastStatus(), Ncad::eNoApplication);
    EXPECT_EQ(vyDocManagerPtr()->documentCount(), 0);
    vyUninitialize();
}

} // namespace
