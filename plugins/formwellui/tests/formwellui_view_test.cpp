// The shape tools' view commands in the running framework, with the graphics
// module drawing into a hosted window: the screen image of the document's
// view, the collision check, and a 3DS model read back from what the view
// drew.
#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QnGpOsgModelObject.h"
#include "QnGpOsgViewKernelGs.h"
#include "QnGsManager.h"
#include "QnGsOsgView.h"
#include "VyDbOpen.h"
#include "VyEdCommand.h"
#include "VyFramework.h"
#include "VyMulSpTriMesh.h"
#include "VySelectionSets.h"
#include "VySpModelFiles.h"
#include "VySpTriMesh.h"
#include "lumevar_test_support.h"
#include "three_ds_bytes.h"
#include "view_test_support.h"
#include "widget_app.h"
#include "vyplat/Folders.h"
#include "vyplat/Text.h"

namespace {

// The program's side: the widget's documents, file prompts answered in turn
// (then cancelled), and the program's module list beside a test file name.
class ChoosingApp : public WidgetApp {
public:
    using WidgetApp::WidgetApp;
    bool PromptFileName(const VyFileDialogRequest& request, std::wstring& path) override
    {
        opens.push_back(request.open);
        if (answers.empty())
            return false;
        path = answers.front();
        answers.pop_front();
        return true;
    }
    bool ConfirmOverwrite(const wchar_t*) override
    {
        ++overwriteQuestions;
        return false;
    }
    void ReportFailure(const wchar_t* text) override { messages.push_back(text); }
    std::wstring ModuleFileName() const override { return programFile; }

    std::deque<std::wstring> answers;
    std::vector<bool> opens;
    std::vector<std::wstring> messages;
    int overwriteQuestions = 0;
    std::wstring programFile;
};

// The framework started on a shown 240 x 180 widget with the shape tools
// loaded from the program's module list, and the user's data folder in the
// test's folder; a new document is open. It ends with the object.
struct Framework {
    explicit Framework(const viewtest::TempFolder& dir)
    {
        const char* data = std::getenv("XDG_DATA_HOME");
        keptData = data ? data : "";
        hadData = data != nullptr;
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        app.programFile = vyplat::utf8ToWide(dir / "program");
        std::ofstream(dir / "program.dlcfg") << "Formwell.dll\nFormwellUI.dll\n";
        widget.resize(240, 180);
        widget.show();
        QApplication::processEvents();
        vyInitialize(&app);
        TestMesh::rxInit();
        opened = vyedCommand(L"new") == kVyCmdRan;
    }
    ~Framework()
    {
        // The test's class goes while the class dictionary still stands, as
        // a module's classes go when it is unloaded: once the framework has
        // ended, deleting it finds no dictionary and the class is lost.
        if (VyRxClass* cls = TestMesh::desc())
            deleteVyRxClass(cls);
        vyUninitialize();
        if (hadData)
            setenv("XDG_DATA_HOME", keptData.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    Framework(const Framework&) = delete;
    Framework& operator=(const Framework&) = delete;

    QnGsOsgView* view()
    {
        auto* v = dynamic_cast<QnGsOsgView*>(vygsGetGsView(0));
        if (v && v->kernel())
            v->kernel()->hudAxesCamera()->setNodeMask(0);
        return v;
    }
    QImage frame() { return widget.grabFramebuffer().convertToFormat(QImage::Format_RGB32); }

    QApplication* qt = viewtest::app();
    lumevarqt::HostGLWidget widget{nullptr, 0};
    ChoosingApp app{&widget};
    std::string keptData;
    bool hadData = false;
    bool opened = false;
};

bool greenish(QRgb c) { return qGreen(c) > qRed(c) + 40 && qGreen(c) > qBlue(c) + 40; }

// Within the loss of a JPEG picture of flat colours.
bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 24 && std::abs(qGreen(a) - qGreen(b)) <= 24 &&
           std::abs(qBlue(a) - qBlue(b)) <= 24;
}

std::string readAll(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(FormwellUIInView, ScreenImageShowsTheModelAndTheCollisionCheckKeepsTheCamera)
{
    viewtest::TempFolder dir;
    Framework framework(dir);
    ASSERT_TRUE(framework.opened);
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    ASSERT_NE(db, nullptr);
    // A green 10 x 10 plate at survey coordinates, seen from straight above
    // its centre: the centre is drawn at the middle of the picture.
    auto* plate = new TestMesh;
    plate->setRectangle(500000.0, 3500000.0, 5, 10, 10);
    plate->setColor(VyDbCmColor(0, 110, 0));
    ASSERT_EQ(db->addWqDbEntity(plate), Ncad::eOk);
    plate->close();
    ASSERT_EQ(vyedCommand(L"redrawall"), kVyCmdRan);
    QnGsOsgView* view = framework.view();
    ASSERT_NE(view, nullptr);
    view->setView(QnGePoint(500005, 3500005, 120), QnGePoint(500005, 3500005, 5),
                  QnGeVector(0, 1, 0), 0, 0);
    framework.frame(); // the camera change is taken in this frame
    const QImage window = framework.frame();
    viewtest::keepPicture(window, "formwell_window.png");
    ASSERT_TRUE(greenish(window.pixel(120, 90))) << std::hex << window.pixel(120, 90);

    const osg::Matrixd looking = view->kernel()->getCamera()->getViewMatrix();
    vyedCommand(L"CollisionCheck");
    framework.frame();
    EXPECT_EQ(view->kernel()->getCamera()->getViewMatrix(), looking);

    // A cancelled save dialog writes nothing.
    vyedCommand(L"OffScreen");
    ASSERT_EQ(framework.app.opens, std::vector<bool>{false});
    for (const auto& entry : vyplat::listFolder(vyplat::utf8ToWide(dir.path.string())))
        EXPECT_EQ(entry.first.find(L".jpg"), std::wstring::npos);

    const std::string shot = dir / "shot.jpg";
    framework.app.answers = {vyplat::utf8ToWide(shot)};
    vyedCommand(L"OffScreen");
    const QImage image = viewtest::loadImage(shot);
    viewtest::keepPicture(image, "formwell_offscreen.png");
    ASSERT_EQ(image.size(), QSize(240, 180));
    EXPECT_TRUE(near(image.pixel(120, 90), window.pixel(120, 90)))
        << std::hex << image.pixel(120, 90);
    EXPECT_TRUE(near(image.pixel(3, 3), window.pixel(3, 3))) << std::hex << image.pixel(3, 3);
    EXPECT_FALSE(near(image.pixel(120, 90), image.pixel(3, 3)));
    EXPECT_TRUE(framework.app.messages.empty());

    // An existing file is replaced only when the user agrees (here: not).
    std::ofstream(dir / "kept.jpg") << "kept";
    framework.app.answers = {vyplat::utf8ToWide(dir / "kept.jpg")};
    vyedCommand(L"OffScreen");
    EXPECT_EQ(framework.app.overwriteQuestions, 1);
    EXPECT_EQ(readAll(dir / "kept.jpg"), "kept");

    // A picture that cannot be written is reported.
    framework.app.answers = {vyplat::utf8ToWide(dir / "no-folder/shot.jpg")};
    vyedCommand(L"OffScreen");
    ASSERT_EQ(framework.app.messages.size(), 1u);
    EXPECT_NE(framework.app.messages[0].find(L"no-folder/shot.jpg"), std::wstring::npos);
}

TEST(FormwellUIInView, Load3dsAddsTheDrawnModelAsAMultiMeshWithItsPicture)
{
    viewtest::TempFolder dir;
    Framework framework(dir);
    ASSERT_TRUE(framework.opened);
    // A textured unit square and its picture.
    const three_ds::Bytes bytes = three_ds::square("paint.png");
    std::ofstream(dir / "square.3ds", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    QImage paint(4, 4, QImage::Format_RGB32);
    paint.fill(qRgb(200, 30, 30));
    ASSERT_TRUE(paint.save(QString::fromStdString(dir / "paint.png")));

    framework.app.answers = {vyplat::utf8ToWide(dir / "square.3ds")};
    vyedCommand(L"load3ds");
    DbObjectIdArray ids;
    vyedDbGet(ids);
    ASSERT_EQ(ids.length(), 2);
    VySp3ds* model = nullptr;
    VyMulSpTriMesh* copy = nullptr;
    QnDbEntity* e = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(e, ids[0], WqDb::kForRead), Ncad::eOk);
    model = VySp3ds::cast(e);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->transparency(), 50);
    const VyDbCmColor modelColour = model->color();
    e->close();
    ASSERT_EQ(vydbOpenQnDbEntity(e, ids[1], WqDb::kForRead), Ncad::eOk);
    copy = VyMulSpTriMesh::cast(e);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->color() == modelColour);
    ASSERT_EQ(copy->GetSubNum(), 1);
    VySpTriMesh* square = copy->GetSubMesh(0);
    ASSERT_EQ(square->GetPoint3dCount(), 4);
    EXPECT_EQ(square->GetFaceIndexCount(), 2);
    // The square's corners, placed where the view drew them.
    double maxX = -1e300, maxY = -1e300;
    const QnGeMatrix placement = square->GetVyDbShapeMartix();
    for (int i = 0; i < 4; ++i) {
        QnGePoint p = *square->PointByIndex(i);
        p.transformBy(placement);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    EXPECT_NEAR(maxX, 1.0, 1e-6);
    EXPECT_NEAR(maxY, 1.0, 1e-6);
    WqArray<QnGePoint2d> coords;
    square->GetCoords(coords);
    EXPECT_EQ(coords.length(), 4);
    e->close();

    // The picture was written into a folder of the user's own data.
    std::vector<std::wstring> pictures;
    vyplat::collectFiles(pictures, vyplat::utf8ToWide(dir / "data/FormwellUI"));
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_NE(pictures[0].find(L"/model-"), std::wstring::npos);
    EXPECT_NE(pictures[0].find(L"paint.png"), std::wstring::npos);
}
