// The time-axis plug-in loaded from the program's module list, its eight
// commands run through the command line, and gone again after unload; and
// the video writer in a folder without the encoder module.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "DbHostApplicationServices.h"
#include "QnDbEntity.h"
#include "VyApDocManager.h"
#include "VyDbDatabase.h"
#include "VyEdCommand.h"
#include "VyFramework.h"
#include "VyRxDictionary.h"
#include "VyVideo.h"
#include "host/host_support.h"
#include "vyplat/Folders.h"
#include "vyplat/Module.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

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

// This program's folder holds the plug-in but not the encoder module: no
// video can be opened, the writer names the missing module, and neither the
// earlier file at the target nor a temporary file is touched or left.
TEST(ChronoplayHost, WithoutTheEncoderModuleNoVideoIsOpenedAndTheWriterSaysWhy)
{
    ASSERT_EQ(vyplat::pathKind(vyplat::moduleFolder() + L"libChronobarVideo.so"),
              vyplat::PathKind::None);
    const std::string folder = ::testing::TempDir() + "chronoplay_no_encoder/";
    const std::wstring wideFolder(folder.begin(), folder.end());
    vyplat::makeFolderPath(wideFolder);
    for (const auto& entry : vyplat::listFolder(wideFolder)) // an earlier run's
        vyplat::removeFile(entry.first);
    const std::string target = folder + "earlier.avi";
    std::ofstream(target, std::ios::binary | std::ios::trunc) << "an earlier video";

    VyVideoWriter writer;
    EXPECT_FALSE(writer.Open(wideFolder + L"earlier.avi", 64, 48, 24));
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_NE(writer.ErrorText().find(L"libChronobarVideo.so"), std::wstring::npos)
        << vyplat::wideToUtf8(writer.ErrorText());
    VyRgbImage picture;
    picture.width = 64;
    picture.height = 48;
    picture.rgb.assign(64 * 48 * 3, 128);
    EXPECT_FALSE(writer.AddFrame(picture));
    EXPECT_FALSE(writer.Close());
    // Tried again, the module is still missing: the same answer.
    EXPECT_FALSE(writer.Open(wideFolder + L"earlier.avi", 64, 48, 24));
    EXPECT_NE(writer.ErrorText().find(L"libChronobarVideo.so"), std::wstring::npos);

    ASSERT_TRUE(VyWriteBmp(wideFolder + L"seq-0.bmp", picture));
    VyMediaManager media;
    ASSERT_NE(media.CreateVideo(wideFolder + L"seq-"), nullptr);
    EXPECT_FALSE(media.DeriveVideo(wideFolder + L"derived.avi"));

    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "an earlier video");
    std::vector<std::wstring> names;
    for (const auto& entry : vyplat::listFolder(wideFolder))
        names.push_back(vyplat::fileNamePart(entry.first));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"earlier.avi", L"seq-0.bmp"}));
}

} // namespace
