// The module: loaded from a module list it registers the 38 shape classes
// with their parents and the "Formwell" service; unloaded it removes them.
// Shapes are created by name and down-cast; streams of newer versions are
// refused.
#include "FormwellModule.h"
#include "FormwellShapes.h"
#include "QnDbFiler.h"
#include "QnDbMemoryFiler.h"
#include "VyDbOpen.h"
#include "VyMulSpTriMesh.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "VyRxDynamicLinker.h"
#include "VySpTriMesh.h"
#include "formwell_test_support.h"
#include "vyplat/Module.h"
#include "vyplat/Text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Looked up afresh on each call, so the tests see the registry as it stands after a load or
// unload.
VyRxDictionary* classDictionary()
{
    return VyRxDictionary::cast(vyrxSysRegistry()->at(L"ClassDictionary"));
}

VyRxDictionary* serviceDictionary()
{
    return VyRxDictionary::cast(vyrxSysRegistry()->at(L"ServiceDictionary"));
}

VyRxDynamicLinker* linker()
{
    return VyRxDynamicLinker::cast(vyrxSysRegistry()->at(L"DynamicLinker"));
}

// Unloads the module after each test, so that no registration carries over into the next. The list
// files are removed later, in the destructor.
class FormwellModuleTest : public ::testing::Test {
protected:
    void SetUp() override { startObjectModel(); }
    void TearDown() override { vyrxEntryPoint(kVyRxUnloadModule, nullptr); }

    // The process id in the name keeps test processes running side by side apart. A second call
    // within one test overwrites the first file.
    std::wstring writeList(const std::string& text)
    {
        const std::string path = "/tmp/formwell-" + std::to_string(getpid()) + ".dlcfg";
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before the path is handed to the linker.
        std::ofstream(path) << text;
        lists.push_back(path);
        return vyplat::utf8ToWide(path);
    }
    ~FormwellModuleTest() override
    {
        for (const std::string& p : lists)
            std::remove(p.c_str());
    }
    std::vector<std::string> lists;
};

TEST_F(FormwellModuleTest, ModuleListLoadsTheClassesAndTheServiceAndUnloadsThem)
{
    // Makes sure the classes are absent before the list is loaded; otherwise the checks after
    // loading could pass without the list having done anything.
    vyrxEntryPoint(kVyRxUnloadModule, nullptr);
    EXPECT_EQ(VySpTriMesh::desc(), nullptr);
    // A cast must cope with a null object even while the class has no descriptor.
    EXPECT_EQ(VySpTriMesh::cast(nullptr), nullptr);
    ASSERT_NE(linker(), nullptr);
    ASSERT_TRUE(linker()->loadModuleList(writeList("// shapes\nFormwell.dll\n").c_str()));

    int count = 0;
    const formwell::ShapeClassName* names = formwell::shapeClassNames(count);
    // Fatal, because the loops below depend on the table of names.
    ASSERT_EQ(count, 38);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(vyplat::wideToUtf8(names[i].name));
        VyRxClass* cls = VyRxClass::cast(classDictionary()->at(names[i].name));
        ASSERT_NE(cls, nullptr);
        ASSERT_NE(cls->parent(), nullptr);
        // Compares the parent by name, as the table gives it, so a class hung under the wrong
        // parent is caught even if it registers.
        EXPECT_STREQ(cls->parent()->name(), names[i].parent);
        EXPECT_STREQ(cls->name(), names[i].name);
        EXPECT_STREQ(cls->registrationName(), names[i].name);
        EXPECT_STREQ(cls->ownerName(), L"\"\"");
        int32_t version = 0, maintenance = 0;
        cls->getClassVersion(version, maintenance);
        EXPECT_EQ(version, 29);
        EXPECT_EQ(maintenance, 6);
        EXPECT_EQ(cls->flags(), 1u);
        // Records are created by name.
        std::unique_ptr<VyRxObject> made(cls->create());
        ASSERT_NE(made, nullptr);
        // The object must report the very descriptor that created it, not merely one of the same
        // name.
        EXPECT_EQ(made->isA(), cls);
    }
    // Misspelt names are part of the file format.
    EXPECT_NE(classDictionary()->at(L"VySpUnivesal"), nullptr);
    EXPECT_NE(classDictionary()->at(L"CDbGeoSlope"), nullptr);
    EXPECT_NE(serviceDictionary()->at(L"Formwell"), nullptr);

    // Down-casts follow the class tree.
    VySpLight light;
    // Each pair takes one cast up to a base, which must return the same object, and one to an
    // unrelated class, which must return null.
    EXPECT_EQ(VySpShape::cast(&light), &light);
    EXPECT_EQ(VySpBox::cast(&light), nullptr);
    VySpTriMesh mesh;
    EXPECT_EQ(VyShapeSymbol::cast(&mesh), &mesh);
    EXPECT_EQ(VyMulSpTriMesh::cast(&mesh), nullptr);

    ASSERT_TRUE(linker()->unloadModule(L"Formwell.dll", false));
    // The same table drives the check after unloading, so a class left behind is found by its
    // name.
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(classDictionary()->at(names[i].name), nullptr);
    EXPECT_EQ(serviceDictionary()->at(L"Formwell"), nullptr);
    EXPECT_EQ(VySpMileageLine::desc(), nullptr);
}

// Repeats the registration both for one class through rxInit and for the whole module. The
// descriptor's address must not change, since pointers taken after the first load would otherwise
// go stale.
TEST_F(FormwellModuleTest, RegisteringTwiceKeepsOneDescriptor)
{
    vyrxEntryPoint(kVyRxLoadModule, nullptr);
    VyRxClass* first = VySpBox::desc();
    ASSERT_NE(first, nullptr);
    VySpBox::rxInit();
    vyrxEntryPoint(kVyRxLoadModule, nullptr);
    EXPECT_EQ(VySpBox::desc(), first);
    EXPECT_EQ(vyrxEntryPoint(7, nullptr), 0);
}

// Table of the version handling: the version written is the record layout's
// own, a version above the newest read is refused, the record reads back,
// and the version-first classes refuse version 0.
TEST_F(FormwellModuleTest, ShapeStreamsRefuseNewerVersions)
{
    vyrxEntryPoint(kVyRxLoadModule, nullptr);
    // One row per class: whether its version opens the stream or follows the base part, the
    // version it writes and the newest it reads. Where the last two differ, as 6 and 7 for
    // VySpTriMesh, the class reads a layout it does not write.
    struct Case {
        const wchar_t* name;
        bool versionFirst;
        int16_t written, newestRead;
    } cases[] = {{L"VySpBox", false, 1, 1},
                 {L"VySpSphere", true, 1, 1},
                 {L"VySpCone", true, 1, 1},
                 {L"VySpLight", false, 2, 2}, // the placed-shape part's version
                 {L"VySpInflowPoint", true, 1, 2},
                 {L"CDbGeoSlope", false, 1, 2},
                 {L"VySpEllipse", false, 1, 2},
                 {L"VySpMonitoringPoint", true, 1, 1},
                 {L"VySpText", false, 1, 2},
                 {L"VySpTriMesh", false, 6, 7},
                 {L"VySpCircle", false, 1, 2},
                 {L"VySpCylinder", false, 1, 2},
                 {L"VySpEllipsoid", false, 1, 2},
                 {L"VySpAutoTransform", false, 1, 2},
                 {L"VySpClipBox", false, 1, 2},
                 {L"VySpRectFace", false, 1, 2},
                 {L"VySpDxf", false, 1, 2},
                 {L"VyMulSpTriMesh", false, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(vyplat::wideToUtf8(c.name));
        VyRxClass* cls = VyRxClass::cast(classDictionary()->at(c.name));
        ASSERT_NE(cls, nullptr);
        std::unique_ptr<VyRxObject> made(cls->create());
        // An unchecked cast, so every class named in the table must derive from VyShapeSymbol.
        auto* shape = static_cast<VyShapeSymbol*>(made.get());
        QnDbFileMemFiler out;
        ASSERT_EQ(shape->fileOutFields(&out), Ncad::eOk);
        ByteVector bytes = memFilerBytes(out);
        EXPECT_EQ(readInto(*shape, bytes), Ncad::eOk);
        // The version is the first Int16 or the one after the base part
        // (read back, as it carries what the record keeps beside it).
        size_t at = 0;
        if (!c.versionFirst) {
            std::unique_ptr<VyRxObject> other(cls->create());
            QnDbFileMemFiler in;
            in.MemFile()->assign(bytes.data(), bytes.size());
            // The qualified call bypasses the class's own override and reads the base part alone.
            // What the filer has consumed is then the version's position: of 100 bytes with 60
            // remaining, it is at 40.
            ASSERT_EQ(static_cast<VyShapeSymbol*>(other.get())->VyShapeSymbol::fileInFields(&in),
                      Ncad::eOk);
            at = bytes.size() - static_cast<size_t>(in.bytesRemaining());
        }
        // Both bytes of the version must lie inside the stream before they are read and
        // overwritten.
        ASSERT_LT(at + 1, bytes.size());
        // The low byte comes first: the bytes 6 and 0 give version 6.
        EXPECT_EQ(int16_t(bytes[at] | bytes[at + 1] << 8), c.written);
        // Changes the version and nothing else, so the refusal can come only from that number. For
        // VySpTriMesh it becomes 8, one above the newest read.
        bytes[at] = static_cast<uint8_t>(c.newestRead + 1);
        bytes[at + 1] = 0;
        EXPECT_EQ(readInto(*shape, bytes), Ncad::eMakeMeProxy);
        if (c.versionFirst) {
            // For these classes the version sits at offset 0, so clearing the first two bytes
            // makes it version 0.
            bytes[0] = 0;
            bytes[1] = 0;
            EXPECT_EQ(readInto(*shape, bytes), Ncad::eBadVersion);
        }
    }
}

} // namespace
