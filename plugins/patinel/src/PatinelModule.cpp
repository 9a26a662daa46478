// The module entry, the module context with its image slots, and the
// commands of the group "ZOZAR_TEXTURETEST".
#include "PatinelModule.h"

#include "DbHostApplicationServices.h"
#include "DbObjectId.h"
#include "CGeDataTriMesh.h"
#include "PatinelEntities.h"
#include "PatinelTestData.h"
#include "QnImage.h"
#include "VyDbDatabase.h"
#include "VyEdCommand.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "VyRxDynamicLinker.h"
#include "VyRxModuleService.h"
#include "VyApDocManager.h"
#include "VySpTriMesh.h"
#include "VyTextureLibrary.h"
#include "vyplat/Host.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using patinel::appendToWorkingDatabase;
using patinel::workingDatabase;

// Registers the texture test commands when the module is loaded and takes them away when it is
// unloaded. A textured command picks a row of kPlacements by its template index, builds the
// entity, fills an image slot if it is empty, attaches the slot's image and appends the entity to
// the working database. The slots live in one shared context, so later commands reuse an image
// until releaseSlot or the unloading frees it. Command names and handlers come from one table,
// rows(), which serves both the registration and commandRows.
const wchar_t kService[] = L"Patinol";
const wchar_t kGroup[] = L"ZOZAR_TEXTURETEST";

// The module context: the texture library and the six image slots.
struct Context {
    // Borrowed from the services object, so it is only set back to null and never deleted here.
    VyTextureLibrary* library = nullptr;
    // Each image is owned by its slot; null means not loaded yet, or that its texture was not
    // found.
    QnImage* slots[6] = {};
};

Context& context()
{
    static Context state;
    return state;
}

VyRxObject* gService = nullptr;

// Texture numbers indexed by patinel::Slot, so the order must follow that enumeration: the slot
// with value 0 shows texture 24, the one with value 1 texture 13.
const int kSlotTexture[6] = {24, 13, 15, 26, 16, 27};

// Loads the image only on first use. If the library has no such texture the slot stays null,
// AttachTexture then adds nothing, and the next call tries again.
void fill(patinel::Slot slot)
{
    Context& state = context();
    if (state.slots[slot])
        return;
    // The library is looked up at the first need, not at load time, and again after releaseContext
    // has cleared it.
    if (!state.library)
        state.library = systemTextureLibraryServices(workingDatabase())->library();
    // The library finds textures by the handle of an id, so the number is wrapped in one; Find
    // takes a non-const reference and needs a named object.
    DbObjectId id(static_cast<long>(kSlotTexture[slot]));
    if (CPrimitiveTexture* texture = state.library->Find(id))
        state.slots[slot] = texture->GetCompleteImage();
}

// ---- placements -----------------------------------------------------------------

struct Placement {
    // Joined to the shape's word to form the command names.
    const wchar_t* suffix;
    TextureUseMode use;
    TextureLocationXMode x;
    TextureLocationYMode y;
    double narrowX; // rectangles and triangles
    double wideX;   // circles, boxes and cylinders
};

// The position of a row is the Index of textured, and addShapeRows shortens names by position, so
// rows cannot be reordered freely. narrowX is the left edge of a shape 200 wide and wideX its
// centre, 100 further: the second row covers x from 250 to 450 about 350.
const Placement kPlacements[11] = {
    {L"bespread", kUseStretch, kLocationXCentre, kLocationYCentre, 0, 100},
    {L"primitiveSize", kUseImageSize, kLocationXCentre, kLocationYCentre, 250, 350},
    {L"holdScale", kUseAspectRatio, kLocationXCentre, kLocationYCentre, 500, 600},
    {L"primitiveSize_LC", kUseImageSize, kLocationLeft, kLocationYCentre, 850, 950},
    {L"primitiveSize_RC", kUseImageSize, kLocationRight, kLocationYCentre, 1100, 1200},
    {L"primitiveSize_CT", kUseImageSize, kLocationXCentre, kLocationTop, 1350, 1450},
    {L"primitiveSize_CB", kUseImageSize, kLocationXCentre, kLocationBottom, 1600, 1700},
    {L"holdScale_LC", kUseAspectRatio, kLocationLeft, kLocationYCentre, 1950, 2050},
    {L"holdScale_RC", kUseAspectRatio, kLocationRight, kLocationYCentre, 2200, 2300},
    {L"holdScale_CT", kUseAspectRatio, kLocationXCentre, kLocationTop, 2450, 2550},
    {L"holdScale_CB", kUseAspectRatio, kLocationXCentre, kLocationBottom, 2700, 2800},
};

// Draws the rectangle upright in the plane y = 0, between z = -50 and z = -250, going down the
// left edge and back up the right one. With releaseAfter the slot is emptied at the end; the
// entity keeps its texture because attachImage gave the table a copy.
void rect(const Placement& p, bool releaseAfter)
{
    auto* e = new CRectTexture;
    const double x = p.narrowX;
    e->SetCorners(QnGePoint(x, 0, -50), QnGePoint(x, 0, -250), QnGePoint(x + 200, 0, -250),
                  QnGePoint(x + 200, 0, -50));
    fill(patinel::kRectSlot);
    e->AttachTexture(context().slots[patinel::kRectSlot], p.use, p.x, p.y);
    appendToWorkingDatabase(e);
    if (releaseAfter)
        patinel::releaseSlot(patinel::kRectSlot);
}

void circle(const Placement& p)
{
    auto* e = new CCircleTexture;
    e->Center(QnGePoint(p.wideX, 0, -400));
    e->Radius(100);
    fill(patinel::kCircleSlot);
    e->AttachTexture(context().slots[patinel::kCircleSlot], p.use, p.x, p.y);
    appendToWorkingDatabase(e);
}

// The base lies at z = -850 and the third point sits above its middle at z = -650, so for narrowX
// = 250 the points have x = 250, 450 and 350.
void triangle(const Placement& p)
{
    auto* e = new CTriangle;
    const double x = p.narrowX;
    e->points(0, QnGePoint(x, 0, -850));
    e->points(1, QnGePoint(x + 200, 0, -850));
    e->points(2, QnGePoint(x + 100, 0, -650));
    fill(patinel::kTriangleSlot);
    e->AttachTexture(context().slots[patinel::kTriangleSlot], p.use, p.x, p.y);
    appendToWorkingDatabase(e);
}

void box(const Placement& p)
{
    auto* e = new CBoxTexture;
    // The centre lies at y = 100 and the depth is 200, so the front of the box is at y = 0, the
    // plane of the rectangles.
    e->Center(QnGePoint(p.wideX, 100, -1150));
    e->LengthX(200);
    e->LengthY(200);
    e->LengthZ(200);
    fill(patinel::kBoxSlot);
    e->AttachTexture(context().slots[patinel::kBoxSlot], p.use, p.x, p.y);
    appendToWorkingDatabase(e);
}

// Uses two slots for three units: the side image serves serial numbers 0 and 1, and the end image
// number 2.
void cylinder(const Placement& p)
{
    auto* e = new CCylinder;
    e->Center(QnGePoint(p.wideX, 100, -1450));
    e->Radius(100);
    e->Height(200);
    fill(patinel::kCylinderSideSlot);
    fill(patinel::kCylinderEndSlot);
    // Must be read after fill, since before the first use the slot still holds null.
    QnImage* side = context().slots[patinel::kCylinderSideSlot];
    e->AttachTexture(0, side, p.use, p.x, p.y);
    e->AttachTexture(1, side, p.use, p.x, p.y);
    e->AttachTexture(2, context().slots[patinel::kCylinderEndSlot], p.use, p.x, p.y);
    appendToWorkingDatabase(e);
}

// One handler per command: the framework calls handlers without arguments.
template <int Shape, int Index> void textured()
{
    const Placement& p = kPlacements[Index];
    switch (Shape) {
    case 0:
        // Only the first rectangle command empties its slot afterwards; the next one to need the
        // image loads it again.
        rect(p, Index == 0);
        break;
    case 1:
        circle(p);
        break;
    case 2:
        triangle(p);
        break;
    case 3:
        box(p);
        break;
    // Shape 4, the last one rows() asks for.
    default:
        cylinder(p);
        break;
    }
}

void sphere()
{
    auto* e = new VySpSphere;
    e->Center(QnGePoint(0, 100, 400));
    e->Radius(100);
    appendToWorkingDatabase(e);
}

void cone()
{
    auto* e = new VySpCone;
    e->Center(QnGePoint(0, 100, 150));
    e->Height(100);
    e->Radius(100);
    appendToWorkingDatabase(e);
}

CWinApp* application()
{
    VyApDocImpManager* manager = vyDocManagerPtr();
    return manager ? manager->application() : nullptr;
}

// Without an application object the text is dropped and the command carries on.
void tellUser(const wchar_t* text)
{
    if (CWinApp* app = application())
        app->ReportFailure(text);
}

void hello() { tellUser(L"hello world!  by Patinel.dll"); }

// The user's choice of a file, or empty when cancelled.
std::wstring chooseFile(const wchar_t* title, const wchar_t* filter, const wchar_t* extension)
{
    CWinApp* app = application();
    std::wstring path;
    VyFileDialogRequest request;
    request.open = true;
    request.title = title;
    request.filter = filter;
    request.defaultExt = extension;
    request.mustExist = true;
    // A missing application is treated like a cancelled dialog, so callers only have to handle the
    // empty path.
    if (!app || !app->PromptFileName(request, path))
        return std::wstring();
    return path;
}

std::wstring chooseTextFile(const wchar_t* subject)
{
    const std::wstring title = std::wstring(L"打开") + subject;
    return chooseFile(title.c_str(), L"txt File(*.txt)", nullptr);
}

// The points must be read before the triangles, because readTinTriangles checks every index
// against the number of points already in the mesh. Cancelling a dialog does not stop the command:
// the reader refuses the empty path and adds nothing.
void triMeshMapTest()
{
    tellUser(L"Test Mesh");
    tellUser(L"开始读取三角网离散点！\n");
    CGeDataTriMesh data;
    patinel::readTinPoints(chooseTextFile(L"离散点文件"), data);
    tellUser(L"读取离散点数据结束！");
    tellUser(L"读取三角网三角面索引");
    patinel::readTinTriangles(chooseTextFile(L"三角面索引文件"), data);
    tellUser(L"读取索引结束");
    auto* mesh = new VySpTriMesh;
    mesh->ResetData(data, false);
    appendToWorkingDatabase(mesh);
}

// The mesh goes in first and without projected images; imagesThenProjected uses the opposite order
// and projects them onto the mesh.
void dataThenImages()
{
    patinel::LoadPointMesh(false);
    patinel::AppendWorldImages();
}

void imagesThenProjected()
{
    patinel::AppendWorldImages();
    patinel::LoadPointMesh(true);
}

void appendChosenImage()
{
    const std::wstring path =
        chooseFile(nullptr, L"图片(*.jpg)|*.jpg|所有文件 (*.*)|*.*||", L".jpg");
    if (!path.empty())
        patinel::AppendWorldImage(path);
}

// Owns its strings, so the character pointers that commandRows hands out stay good as long as the
// row does.
struct Row {
    std::wstring global;
    std::wstring local;
    VyRxFunctionPtr handler;
};

// Makes one row for each index in the sequence, which may not be longer than kPlacements. The
// local name always uses the full word, while the global one may use the short word: shape 2 at
// index 4 gives the local "triangle_primitiveSize_RC" and the global "ZOZAR_tri_primitiveSize_RC".
template <int Shape, size_t... I>
void addShapeRows(std::vector<Row>& rows, const wchar_t* word, const wchar_t* shortWord,
                  std::index_sequence<I...>)
{
    // The pack expansion instantiates a separate function for each index, so handlers[i] belongs
    // to kPlacements[i].
    const VyRxFunctionPtr handlers[] = {&textured<Shape, static_cast<int>(I)>...};
    for (size_t i = 0; i < sizeof...(I); ++i) {
        const std::wstring suffix = kPlacements[i].suffix;
        const std::wstring local = std::wstring(word) + L"_" + suffix;
        // The anchored "primitiveSize" names of the triangle and cylinder
        // would pass the command stack's limit of 31 characters.
        const bool shortened = shortWord && i >= 3 && i <= 6;
        const std::wstring global =
            L"ZOZAR_" + (shortened ? std::wstring(shortWord) + L"_" + suffix : local);
        rows.push_back({global, local, handlers[i]});
    }
}

// Built once, on the first call, and not changed afterwards: 2 plain shapes, 5 times 11 textured
// ones and 5 further commands make 62 rows. Pointers into it therefore stay valid.
const std::vector<Row>& rows()
{
    static const std::vector<Row> table = [] {
        std::vector<Row> out;
        out.push_back({L"ZOZAR_sphere", L"sphere", &sphere});
        out.push_back({L"ZOZAR_cone", L"cone", &cone});
        const auto eleven = std::make_index_sequence<11>();
        // A null short word means that no name of this shape is shortened.
        addShapeRows<0>(out, L"rect", nullptr, eleven);
        addShapeRows<1>(out, L"circle", nullptr, eleven);
        addShapeRows<2>(out, L"triangle", L"tri", eleven);
        addShapeRows<3>(out, L"box", nullptr, eleven);
        addShapeRows<4>(out, L"cylinder", L"cyl", eleven);
        out.push_back({L"ZOZAR_TriMeshMapTest", L"TriMeshMapTest", &triMeshMapTest});
        out.push_back({L"ZOZAR_YXTU_Data_Image", L"YXTU_Data_Image", &dataThenImages});
        out.push_back({L"ZOZAR_YXTU_TextureTest", L"YXTU_TextureTest", &imagesThenProjected});
        out.push_back({L"ZOZAR_YXTU_Append", L"YXTU_Append", &appendChosenImage});
        out.push_back({L"ZOZAR_HELLO_TextureTest", L"HELLO_TextureTest", &hello});
        return out;
    }();
    return table;
}

// May be null, so both loading and unloading test it before use.
VyEdCommandStack* commandStack()
{
    return VyEdCommandStack::cast(vyrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
}

// Each slot is set to null after the delete, so a second call does no harm and a later fill loads
// the image anew.
void releaseContext()
{
    Context& state = context();
    for (QnImage*& image : state.slots) {
        delete image;
        image = nullptr;
    }
    state.library = nullptr;
}

} // namespace

namespace patinel {

// Gives out a table with pointers into the strings of rows(), which live as long as the process
// keeps its statics. The caller must not free anything. The 5 is the same value that the entry
// point passes to addCommand.
const CommandRow* commandRows(int& count)
{
    static std::vector<CommandRow> table = [] {
        std::vector<CommandRow> out;
        for (const Row& row : rows())
            out.push_back({row.global.c_str(), row.local.c_str(), 5});
        return out;
    }();
    count = static_cast<int>(table.size());
    return table.data();
}

// Loads the image if needed, so the result is null only when that failed. The slot keeps
// ownership, and the pointer dies with releaseSlot or the unloading.
QnImage* slotImage(Slot slot)
{
    fill(slot);
    return context().slots[slot];
}

void releaseSlot(Slot slot)
{
    delete context().slots[slot];
    context().slots[slot] = nullptr;
}

// Looks without loading, unlike slotImage.
bool slotFilled(Slot slot) { return context().slots[slot] != nullptr; }

} // namespace patinel

// Acts on the load and unload messages and ignores others. The result is 0 in every case, also
// after an exception, which must not leave this C function.
extern "C" PATINEL_API int vyrxEntryPoint(int32_t message, void*)
{
    try {
        if (message == kVyRxLoadModule) {
            vyrxAddModuleService(kService, gService);
            // Without a command stack only the commands are skipped; the classes below are still
            // set up.
            if (VyEdCommandStack* stack = commandStack())
                for (const Row& row : rows())
                    stack->addCommand(kGroup, row.global.c_str(), row.local.c_str(), 5, row.handler,
                                      0, -1, 0, nullptr);
            CRectTexture::rxInit();
            CBoxTexture::rxInit();
            CCircleTexture::rxInit();
            CCylinder::rxInit();
            CTriangle::rxInit();
            // Comes after the rxInit calls so that the new classes are there when the hierarchy is
            // built.
            vyRxBuildClassHierarchy();
        } else if (message == kVyRxUnloadModule) {
            deleteVyRxClass(CRectTexture::desc());
            deleteVyRxClass(CBoxTexture::desc());
            deleteVyRxClass(CCircleTexture::desc());
            deleteVyRxClass(CCylinder::desc());
            deleteVyRxClass(CTriangle::desc());
            // The handlers are functions of this module, so the group has to go before the
            // module's code does.
            if (VyEdCommandStack* stack = commandStack())
                stack->removeGroup(kGroup);
            vyrxRemoveModuleService(kService, gService);
            // Frees the slot images while the module is still loaded.
            releaseContext();
        }
    } catch (...) {
        // A failed registration leaves the commands unregistered.
    }
    return 0;
}
