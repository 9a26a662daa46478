// The time-axis plug-in loaded from the program's module list, its eight
// commands run through the command line, and gone again after unload.
#include <cstdlib>
#include <string>

#include "DbHostApplicationServices.h"
#include "QnDbEntity.h"
#include "VyApDocManager.h"
#include "VyDbDatabase.h"
#include "VyEdCommand.h"
#include "VyFramework.h"
#include "VyRxDictionary.h"
#include "host_support.h"
#include "vyplat/Folders.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"

namespace {

const wchar_t* const kWords[] = {L"Chronoplay",    L"SaveTimeAxis",     L"LoadTimeAxis",
                                 L"PauseTimeAxis", L"ContinueTimeAxis", L"StopTimeAxis",
                                 L"EndVFW",        L"DeriveWithFFMPEG"};

// A plain entity of the framework's own class.
class PlainEntity : public QnDbEntity {
public:
    PlainEntity() = default;
};

bool allVisible(const std::vector<QnDbEntity*>& entities, bool visible)
{
    for (const QnDbEntity* e : entities)
        if ((e->visibility() == WqDb::kVisible) != visible)
            return false;
    return true;
}

TEST(ChronoplayHost, TheModuleListLoadsThePluginAndItsCommandsDriveTheAnimation)
{
    // The plug-in's files go to a folder of this test.
    const std::string tmp = ::testing::TempDir() + "chronoplay_host";
    vyplat::makeFolderPath(std::wstring(tmp.begin(), tmp.end()));
    setenv("TMPDIR", tmp.c_str(), 1);

    HostTestApp app;
    vyInitialize(&app);
    auto* stack = VyEdCommandStack::cast(vyrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
    ASSERT_NE(stack, nullptr);
    for (const wchar_t* word : kWords)
        EXPECT_NE(stack->lookupLocalCmd(word), nullptr) << std::wstring(word).c_str();
    EXPECT_NE(stack->lookupGlobalCmd(L"ZOZAR_DERIVEVIDEO"), nullptr);
    auto* services = VyRxDictionary::cast(vyrxSysRegistry()->at(L"ServiceDictionary"));
    ASSERT_NE(services, nullptr);
    EXPECT_NE(services->at(L"ZOZAR_TIMEAXIS"), nullptr);

    ASSERT_EQ(vyedCommand(L"new"), kVyCmdRan);
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(vyedCommand(L"SaveTimeAxis"), kVyCmdRan); // nothing to save yet
    std::vector<QnDbEntity*> entities;
    for (int i = 0; i < 3; ++i) {
        entities.push_back(new PlainEntity());
        ASSERT_EQ(db->addWqDbEntity(entities.back()), Ncad::eOk);
    }

    // Played on its own thread; its redraws come through the UI timer.
    ASSERT_EQ(vyedCommand(L"Chronoplay"), kVyCmdRan);
    EXPECT_TRUE(allVisible(entities, false));
    ASSERT_FALSE(app.timers.empty());
    app.fireTimers();
    EXPECT_EQ(vyedCommand(L"PauseTimeAxis"), kVyCmdRan);
    app.fireTimers();
    EXPECT_EQ(vyedCommand(L"ContinueTimeAxis"), kVyCmdRan);
    EXPECT_EQ(vyedCommand(L"SaveTimeAxis"), kVyCmdRan);
    EXPECT_EQ(vyedCommand(L"StopTimeAxis"), kVyCmdRan);
    EXPECT_TRUE(allVisible(entities, true));
    EXPECT_EQ(vyedCommand(L"StopTimeAxis"), kVyCmdRan); // nothing left to stop

    const std::wstring scene = vyplat::tempFolder() + L"Chronoplay/Chronoplax";
    EXPECT_EQ(vyplat::pathKind(scene), vyplat::PathKind::File);
    ASSERT_EQ(vyedCommand(L"LoadTimeAxis"), kVyCmdRan);
    EXPECT_TRUE(allVisible(entities, false));
    app.fireTimers();
    EXPECT_EQ(vyedCommand(L"EndVFW"), kVyCmdRan);
    EXPECT_TRUE(allVisible(entities, true));
    EXPECT_EQ(vyedCommand(L"DeriveWithFFMPEG"), kVyCmdRan); // no pictures: nothing made
    EXPECT_EQ(vyplat::pathKind(vyplat::tempFolder() + L"Chronoplay/temp/test.avi"),
              vyplat::PathKind::None);
    ASSERT_EQ(vyedCommand(L"Chronoplay"), kVyCmdRan); // replays the kept animation
    EXPECT_EQ(vyedCommand(L"StopTimeAxis"), kVyCmdRan);
    EXPECT_TRUE(allVisible(entities, true));

    vyUninitialize();
    EXPECT_EQ(vyedCommand(L"Chronoplay"), kVyCmdNotFound);
}

} // namespace
