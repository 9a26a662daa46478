/*
 * Drives one animation of the working database at a time: a scene manager plays it, and an
 * observer registered with that manager records or redraws each played position. Chronoplay builds
 * the demonstration only when no manager is present and otherwise replays the one it finds, while
 * LoadTimeAxis starts from a fresh manager each time. Both end in Pretreatment followed by
 * Preview. Stop, EndVFW, a reload and destruction go through finish, which ends the playback
 * thread before an observer is destroyed.
 */
#include "ChronoplayController.h"

#include "DbHostApplicationServices.h"
#include "QnDbEntity.h"
#include "QnGsManager.h"
#include "VyApDocManager.h"
#include "VyDbOpen.h"
#include "VyEdCommand.h"
#include "vyplat/Folders.h"

namespace chronoplay {

namespace {

// The key frames of the demonstration: position, visible, transparency.
struct DemoKey {
    int pos;
    bool visible;
    int transparency;
};
const DemoKey kDemo[] = {{60, true, 10}, {120, true, 70}, {180, false, 10}, {240, true, 10}};

} // namespace

bool hasWindowDevice()
{
    VyApDocImpManager* docs = vyDocManagerPtr();
    if (!docs || !docs->curDocument())
        return false;
    QnGsManager* gs = vygsGetGsManager(nullptr);
    return gs && gs->gsDevice();
}

void ViewRedraw::Update(CommandType type, QnDbEntity*)
{
    if (m_hasDevice && type == kPlayedPosition)
        vyedCommand(L"redrawall");
}

Controller::Controller(const std::wstring& folder, SourceFactory sources,
                       VySceneManager::Dispatcher dispatcher)
    : m_folder(folder),
      m_sources(std::move(sources)),
      m_dispatcher(std::move(dispatcher))
{
    // With the slash in place, file names are simply appended: "/tmp/x" becomes "/tmp/x/" and the
    // scene "/tmp/x/Chronoplax".
    if (!m_folder.empty() && m_folder.back() != L'/')
        m_folder += L'/';
    vyplat::makeFolderPath(m_folder);
}

Controller::~Controller()
{
    // Members die in reverse order of declaration, which would take the observers before the
    // manager that still points to them; finish destroys them in the order that works.
    if (m_manager)
        finish(false);
    else
        m_recorder.reset();
}

std::unique_ptr<VySceneManager> Controller::newManager()
{
    auto manager = std::make_unique<VySceneManager>();
    manager->SetDispatcher(m_dispatcher);
    // Off-screen pictures of each position come from the recorder's source.
    manager->SetOffscreenFactory(
        [sources = m_sources]() -> VySceneManager::OffscreenView {
            std::shared_ptr<FrameSource> source = sources ? sources() : nullptr;
            if (!source)
                return {};
            return [source](int width, int height, VyRgbImage& image) {
                return source->Capture(width, height, image);
            };
        },
        m_folder + L"derive/");
    return manager;
}

void Controller::Chronoplay()
{
    if (!dbHostApplicationServices()->workingDatabase())
        return;
    DbObjectIdArray ids;
    vyedDbGet(ids);
    if (ids.isEmpty())
        return;
    // After EndVFW the kept manager is replayed as it is, with no new recorder, so the completed
    // video is not written again.
    if (!m_manager) {
        m_manager = newManager();
        auto* axis = new VyTimeAxis();
        auto* action = new VyAction();
        m_manager->AddTimeAxis(axis);
        m_manager->SetCurrentTimeAxis(0);
        m_manager->AddAction(action);
        m_manager->SetCurrentAction(0);
        for (const DemoKey& key : kDemo) {
            m_manager->InsertCrucialFrame(key.pos);
            m_manager->BindFrameData(key.pos, ids, key.visible, false, key.transparency);
        }
        m_recorder = std::make_unique<VideoDerive>(m_folder, m_sources ? m_sources() : nullptr);
        m_manager->RegisterOb(m_recorder.get());
        for (int i = 0; i < ids.length(); ++i) {
            QnDbEntity* entity = nullptr;
            if (vydbOpenQnDbEntity(entity, ids[i], WqDb::kForWrite) != Ncad::eOk || !entity)
                continue;
            entity->setVisibility(WqDb::kInvisible, 1);
            // Closed at once, so that no entity is left open for write when playback begins.
            entity->close();
        }
    }
    if (!m_manager->IsPlaying()) {
        m_manager->Pretreatment();
        m_manager->Preview(m_rate);
    }
}

void Controller::SaveTimeAxis()
{
    if (m_manager)
        m_manager->Save(ScenePath());
}

void Controller::LoadTimeAxis()
{
    if (!dbHostApplicationServices()->workingDatabase())
        return;
    if (m_manager)
        finish(false); // the earlier animation goes first
    m_manager = newManager();
    // Without a scene file the manager stays empty and is previewed all the same.
    m_manager->Open(ScenePath());
    m_redraw = std::make_unique<ViewRedraw>(hasWindowDevice());
    m_manager->RegisterOb(m_redraw.get());
    m_manager->Pretreatment();
    m_manager->Preview(m_rate);
}

void Controller::Pause()
{
    if (m_manager)
        m_manager->Pause();
}

void Controller::Continue()
{
    if (m_manager)
        m_manager->Continue();
}

void Controller::finish(bool keepManager)
{
    if (m_manager) {
        m_manager->Stop();
        m_manager->Join();
        m_manager->RecoverOriginState();
        m_manager->NotifyOb(kCurrentPosition, nullptr);
        // The manager was given a plain pointer, so the recorder is taken off before the reset
        // below destroys it.
        m_manager->RemoveOb(m_recorder.get());
    }
    m_recorder.reset();
    // A kept manager may still have the redraw observer registered, so the two stay or go
    // together, the manager first.
    if (!keepManager) {
        m_manager.reset();
        m_redraw.reset();
    }
}

void Controller::Stop() { finish(false); }

void Controller::EndVFW() { finish(true); }

bool Controller::DeriveWithFFMPEG()
{
    // The prefix is the recorder's ImagePrefix, built from the folder, so this also works after
    // EndVFW has destroyed the recorder.
    VyMediaManager media;
    if (!media.CreateVideo(m_folder + L"temp/temp-"))
        return false;
    return media.DeriveVideo(DerivedVideoPath());
}

} // namespace chronoplay
