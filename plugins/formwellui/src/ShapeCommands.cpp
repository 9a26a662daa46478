// The shape tools' commands: sample shapes and lights, whole-model selection,
// hiding, transparency and erasing, model files (a 3DS model also read back
// from what the view drew), the octree index and checks of the document's
// view.
#include "ShapeCommands.h"

#include "DbHostApplicationServices.h"
#include "FormwellUIModule.h"
#include "LightEditDialog.h"
#include "QnDbExtents.h"
#include "QnEntityGraphInfo.h"
#include "QnGsDevice.h"
#include "QnGsManager.h"
#include "QnGsNode.h"
#include "QnGsView.h"
#include "VyApDocManager.h"
#include "VyDbCmColor.h"
#include "VyDbDatabase.h"
#include "VyDbDatahttp.h"
#include "VyDbOpen.h"
#include "VyEdCommand.h"
#include "VyMulSpTriMesh.h"
#include "VyOctavel.h"
#include "VyOctreeIndex.h"
#include "VySelectionSets.h"
#include "VySpLights.h"
#include "VySpModelFiles.h"
#include "VySpSolids.h"
#include "VySpTriMesh.h"
#include "vyplat/Folders.h"
#include "vyplat/Host.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace formwellui {

namespace {

// Carries out the shape tools' commands on the working database, which each handler looks up
// afresh and which may be absent. Entities are built on the heap, filled in, and handed to
// append(), after which only their id may be used. Handlers that walk the model take a list of ids
// first and then open and close the entities one by one. Registries and octree indexes belong to
// one static state instead: the database and the registry get plain pointers to them, so
// releaseModuleObjects() has to run before the module goes.
struct ModuleObjects {
    std::vector<std::unique_ptr<VyOctavel>> registries;
    std::vector<std::unique_ptr<VyOctreeIndex>> indexes;
    VyOctavel* current = nullptr;
};

ModuleObjects& objects()
{
    static ModuleObjects state;
    return state;
}

VyDbDatabase* workingDatabase()
{
    DbHostApplicationServices* host = dbHostApplicationServices();
    return host ? host->workingDatabase() : nullptr;
}

CWinApp* application()
{
    VyApDocImpManager* manager = vyDocManagerPtr();
    return manager ? manager->application() : nullptr;
}

void tellUser(const wchar_t* text)
{
    if (CWinApp* app = application())
        app->ReportFailure(text);
}

// Appended: closed; refused: deleted. The id, null when refused.
DbObjectId append(VyDbDatabase* db, QnDbEntity* entity)
{
    // The entity passes out of the caller's hands either way, so its colour, size and placement
    // have to be set before this call and its pointer not used after it.
    DbObjectId id;
    if (db->addWqDbEntity(id, entity) == Ncad::eOk) {
        entity->close();
        return id;
    }
    delete entity;
    return DbObjectId();
}

DbObjectIdArray modelIds()
{
    DbObjectIdArray ids;
    vyedDbGet(ids);
    return ids;
}

// Opens the entities one at a time and skips those that cannot be opened, without a word to the
// user. The callback must neither close the entity nor keep its pointer, because the entity is
// closed as soon as the callback returns.
template <class Fn> void forEachOpen(const DbObjectIdArray& ids, WqDb::OpenMode mode, Fn fn)
{
    for (int i = 0; i < ids.length(); ++i) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, ids[i], mode) != Ncad::eOk || !entity)
            continue;
        fn(entity);
        entity->close();
    }
}

// The user's choice of a file, or empty when cancelled.
std::wstring chooseFile(const wchar_t* filter, const wchar_t* extension)
{
    CWinApp* app = application();
    if (!app)
        return std::wstring();
    VyFileDialogRequest request;
    request.open = true;
    request.filter = filter;
    request.defaultExt = extension;
    // Only an existing file can be picked. An empty result also stands for having no application
    // to ask, so callers need just one test.
    request.mustExist = true;
    std::wstring path;
    if (!app->PromptFileName(request, path))
        return std::wstring();
    return path;
}

int randomValue() { return std::rand(); }

// A new folder of the user's own for the texture images of one read-back
// model, ending in '/'; empty when none can be made.
std::wstring newTextureFolder()
{
    // The folder name is appended directly, so this relies on userDataFolder() ending in a
    // separator.
    const std::wstring data = vyplat::userDataFolder();
    if (data.empty() || !vyplat::makeFolderPath(data + L"FormwellUI"))
        return std::wstring();
    const std::wstring folder = vyplat::makeUniqueFolder(data + L"FormwellUI/model-");
    return folder.empty() ? folder : folder + L"/";
}

// Sub-geometry n (from 1) of the graph info as a triangle mesh of its own.
VySpTriMesh* subMesh(const QnEntityGraphInfo& info, int n)
{
    // Allocated here and not freed in this file; the caller has to pass it on, as
    // appendDrawnCopy() does with AddTriMesh().
    auto* mesh = new VySpTriMesh;
    WqArray<QnGePoint> points, normals;
    WqArray<int> faces;
    info.GetGeoPointsArrbyNum(n, points);
    info.GetGeoVertexIndexListbyNum(n, faces);
    info.GetGeoNormalArraybyNum(n, normals);
    mesh->PointArray(points);
    mesh->FaceIndexArray(faces);
    // Despite the setter's name, what goes in is an array of normal vectors, not of indices.
    mesh->NormalIndexArray(normals);
    wchar_t* image = nullptr;
    // A true result hands over an array that has to be freed here with delete[], so the text is
    // copied into path first. Texture coordinates are fetched only for a part that has an image;
    // an untextured part keeps neither.
    if (info.GetGeoImageNamebyNum(n, image)) {
        CString path(image);
        delete[] image;
        mesh->ResetImagePath(path, 40);
        WqArray<QnGePoint2d> coords;
        info.GetGeoTextureArraybyNum(n, coords);
        mesh->SetCoords(coords);
    }
    QnGeMatrix placement;
    info.GetGeoMatrixArrbyNum(n, placement);
    // The points were taken over as they are, so the part's own matrix has to go along. A triangle
    // drawn with a shift of 10 along x keeps its points near the origin and carries the 10 in its
    // placement.
    mesh->SetVyDbEntityMartix(placement);
    return mesh;
}

// The geometry the graphics side drew for the model entity, read back into a
// multi-mesh of the model's colour that is appended beside it. Nothing when
// the model has not been drawn.
void appendDrawnCopy(VyDbDatabase* db, const DbObjectId& id)
{
    QnDbEntity* model = nullptr;
    if (vydbOpenQnDbEntity(model, id, WqDb::kForWrite) != Ncad::eOk || !model)
        return;
    QnGsNode* node = model->gsNode();
    // A folder is made only when there is a node to read from. It has to exist before the read,
    // which is told to put the images there.
    const std::wstring folder = node ? newTextureFolder() : std::wstring();
    QnEntityGraphInfo* info = nullptr;
    VyMulSpTriMesh* copy = nullptr;
    // The read can succeed or fail as a whole: without a true result and an info object, copy
    // stays null and nothing is appended. The info object is not deleted here.
    if (node && node->readGeometryInfo(info, folder.c_str()) && info) {
        copy = new VyMulSpTriMesh;
        // The colour is taken while the model is still open, since the pointer is not used after
        // close() below.
        copy->setColor(model->color(), 1);
        for (int n = 1; n <= info->GetSubNumGeo(); ++n)
            copy->AddTriMesh(subMesh(*info, n));
    }
    // The model is closed before the copy is appended, so no entity is left open while the
    // database is changed.
    model->close();
    // A model without texture images leaves no folder behind.
    if (!folder.empty() && vyplat::listFolder(folder).empty())
        vyplat::removeFolderTree(folder);
    if (copy)
        append(db, copy);
}

} // namespace

VyOctavel* moduleRegistry() { return objects().current; }

// Detaches the registry from the working database first and only then destroys the objects, so
// that the database is not left with a pointer to a destroyed registry. Running it a second time
// finds empty lists and changes nothing.
void releaseModuleObjects()
{
    ModuleObjects& state = objects();
    if (VyDbDatabase* db = workingDatabase()) {
        VyOctavel* held = nullptr;
        db->getOctavel(held, WqDb::kForRead);
        // Each registry is compared, not just the current one. If createIndexManager() ran on one
        // database and then on another, and the first is the working one again, it holds the older
        // registry while current points to the newer.
        for (const auto& registry : state.registries)
            if (registry.get() == held)
                db->setOctavel(nullptr);
    }
    state.current = nullptr;
    state.indexes.clear();
    state.registries.clear();
}

// Looks for name + ext directly in the folder, but in a subfolder for a file named after that
// subfolder: with L"Data" and L".ive", the subfolder Tile_1 is searched for Tile_1.ive. The scan
// of a folder ends at its first match, so subfolders sorted after the match are not entered.
// Results come in scan order, and the list is empty when nothing fits.
std::vector<std::wstring> findModelFiles(const std::wstring& folder, const std::wstring& name,
                                         const std::wstring& ext)
{
    std::vector<std::wstring> found;
    const std::wstring wanted = name + ext;
    // By name regardless of case, so the search does not depend on the order
    // a file system happens to list its entries in.
    std::vector<std::pair<std::wstring, bool>> entries = vyplat::listFolder(folder);
    // All entries are paths in the same folder, so comparing the whole paths orders them by their
    // names.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return _wcsicmp(a.first.c_str(), b.first.c_str()) < 0;
    });
    for (const auto& [path, isFolder] : entries) {
        const std::wstring entry = vyplat::fileNamePart(path);
        if (isFolder) {
            // The subfolder's name replaces the wanted name from here down, while the extension
            // stays the same.
            for (std::wstring& inner : findModelFiles(path, entry, ext))
                found.push_back(std::move(inner));
        } else if (entry == wanted) {
            // Unlike the sorting, this match is case-sensitive: data.ive is passed over when
            // Data.ive is wanted.
            found.push_back(path);
            break;
        }
    }
    return found;
}

namespace cmd {

void hello() { tellUser(L"Hello, Qn Orvandelix 1.0!"); }

void drawShape()
{
    VyDbDatabase* db = workingDatabase();
    if (!db)
        return;
    auto* cylinder = new VySpCylinder;
    cylinder->setColor(static_cast<unsigned long>(213413), 1);
    QnGeMatrix placed;
    // The shift lives in the placement matrix while the centre stays at the origin, so the
    // cylinder appears around x = 50000 although its Center() is still 0.
    placed.setTranslation(QnGeVector(50000, 0, 0));
    cylinder->SetVyDbEntityMartix(placed);
    cylinder->Center(QnGePoint(0, 0, 0));
    cylinder->Radius(5000);
    cylinder->Height(2000);
    append(db, cylinder);
}

void randShapes()
{
    VyDbDatabase* db = workingDatabase();
    if (!db)
        return;
    auto centre = [] {
        // Drawn into named values first, because C++ does not fix the order in which constructor
        // arguments are evaluated; this way x, y and z take successive random numbers in that
        // order.
        const int x = randomValue(), y = randomValue(), z = randomValue();
        return QnGePoint((x - 500) * 1000.0, (y - 500) * 1000.0, (z - 50) * 100.0);
    };
    for (int i = 0; i < 2; ++i) {
        auto* cylinder = new VySpCylinder;
        cylinder->setColorIndex(2, 1);
        cylinder->Center(centre());
        cylinder->Height(randomValue() * 30.0);
        cylinder->Radius(randomValue() * 16.0);
        append(db, cylinder);
    }
    for (int i = 0; i < 2; ++i) {
        auto* box = new VySpBox;
        box->setColorIndex(3, 1);
        box->Center(centre());
        box->LengthX(randomValue() * 50.0);
        box->LengthY(randomValue() * 30.0);
        box->LengthZ(randomValue() * 5.0);
        append(db, box);
    }
}

// Each call makes a new registry and gives it to the database in place of the last one. The
// earlier registries stay alive in the state until release, but indexes added to them are not
// carried over to the new one.
void createIndexManager()
{
    VyDbDatabase* db = workingDatabase();
    if (!db)
        return;
    ModuleObjects& state = objects();
    state.registries.push_back(std::make_unique<VyOctavel>());
    state.current = state.registries.back().get();
    db->setOctavel(state.current);
}

// Builds a new index over the present model on each call, always under the same name, so repeated
// calls leave several of that name in the registry. Entities added later are not put into it.
void drawOctreeBox()
{
    VyDbDatabase* db = workingDatabase();
    if (!db)
        return;
    ModuleObjects& state = objects();
    state.indexes.push_back(std::make_unique<VyOctreeIndex>());
    VyOctreeIndex* index = state.indexes.back().get();
    index->SetIndexName(L"OctreeIndexTest");
    QnDbExtents extents;
    // The root box has to enclose the whole model before the first entity goes in, so the extents
    // are worked out ahead of Create().
    GloGetGroupIdQnExtendsBaseUI(modelIds(), extents);
    index->Create(extents.minPoint(), extents.maxPoint(), 5);
    VyOctavel* registry = nullptr;
    // The registry is asked of the database rather than taken from the module's state. Without one
    // the index is still built and owned by the state, but it is registered nowhere.
    db->getOctavel(registry, WqDb::kForRead);
    if (registry)
        registry->AddIndex(index);
    // InsertModel() is given entities that are open for write, and those that cannot be opened are
    // missing from the index.
    forEachOpen(modelIds(), WqDb::kForWrite, [index](QnDbEntity* e) { index->InsertModel(e); });
}

void drawFormwellAll()
{
    VyDbDatabase* db = workingDatabase();
    if (!db)
        return;
    auto* combo = new VySpComboX;
    combo->setColor(VyDbCmColor(255, 0, 0), 1);
    combo->Center(QnGePoint(600, 0, 0));
    combo->Radius(30);
    combo->Height(30);
    combo->LengthX(50);
    combo->LengthZ(70);
    append(db, combo);
}

void editLight() { openLightEditor(); }

// Places the lights relative to the box around the model, so they follow its size. For a box from
// (0, 0, 0) to (30, 20, 10) the main light stands at (0, 0, 20), the back light at (10, 40, 15)
// and the supplementary light at (30, 0, 15).
void addThreeLights()
{
    VyDbDatabase* db = workingDatabase();
    if (!db)
        return;
    const DbObjectIdArray ids = modelIds();
    // Without entities there is no box to place the lights around.
    if (ids.isEmpty())
        return;
    QnDbExtents extents;
    GloGetGroupIdQnExtendsBaseUI(ids, extents);
    const QnGePoint lo = extents.minPoint(), hi = extents.maxPoint();
    const double dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    // The three points after the position carry light intensities in x, y and z. The last member
    // names the database setter that records the light in its role.
    struct Spec {
        VyDbCmColor colour;
        QnGePoint position, ambient, diffuse, specular;
        bool (VyDbDatabase::*registerAs)(DbObjectId&);
    };
    const Spec lights[] = {
        {VyDbCmColor(0, 255, 0), QnGePoint(lo.x, lo.y, hi.z + dz), QnGePoint(0.3, 0.3, 0.3),
         QnGePoint(0.3, 0.3, 0.3), QnGePoint(0.1, 0.1, 0.1), &VyDbDatabase::SetMainLight},
        {VyDbCmColor(255, 0, 0), QnGePoint(lo.x + dx / 3, hi.y + dy, hi.z + dz / 2),
         QnGePoint(0, 0, 0), QnGePoint(0.3, 0.3, 0.3), QnGePoint(0.03, 0.03, 0.03),
         &VyDbDatabase::SetBackLight},
        {VyDbCmColor(0, 0, 255), QnGePoint(hi.x, lo.y, hi.z + dz / 2), QnGePoint(0, 0, 0),
         QnGePoint(0.3, 0.3, 0.3), QnGePoint(0.03, 0.03, 0.03), &VyDbDatabase::SetSuppLight},
    };
    for (const Spec& spec : lights) {
        auto* light = new VySpLight;
        light->SetLightType(VySpLight::kPoint);
        light->setColor(spec.colour, 1);
        light->SetPosition(spec.position);
        light->SetLightAmbint(spec.ambient);
        light->SetLightDiffuse(spec.diffuse);
        light->SetLightSpe(spec.specular);
        // A light the database refused does not replace the one it holds.
        DbObjectId id = append(db, light);
        if (!id.isNull())
            (db->*spec.registerAs)(id);
    }
}

void highlightAll()
{
    // Every visible model entity not selected yet: the graphics module's
    // un-selection set holds only those deselected since they were drawn.
    if (!workingDatabase())
        return;
    // The ids are gathered while the entities are open one by one, and the selection is made in a
    // single call once all are closed again.
    DbObjectIdArray ids;
    forEachOpen(modelIds(), WqDb::kForRead, [&ids](QnDbEntity* e) {
        if (!e->isErase() && e->visibility() != WqDb::kInvisible && !e->isHighlight())
            ids.append(e->objectId());
    });
    if (!ids.isEmpty())
        vyedSSel(ids);
}

void eraseAll()
{
    if (!workingDatabase())
        return;
    // The list takes in hidden entities as well, so unlike highlightAll() this does not spare
    // them.
    DbObjectIdArray ids = modelIds();
    cDeldDbGet(ids);
}

void unHighlightAll()
{
    // The selected entities of the working database, whether or not the
    // graphics module has drawn them selected yet.
    DbObjectIdArray ids;
    vyedSSGet(ids);
    if (!ids.isEmpty())
        vyedSSFree(ids);
}

// Swaps the highlight of each visible entity. The highlight is switched on the entity itself and
// not through the selection calls that highlightAll() uses.
void purlSelect()
{
    if (!workingDatabase())
        return;
    forEachOpen(modelIds(), WqDb::kForWrite, [](QnDbEntity* e) {
        // Leaves only the callback; forEachOpen() still closes the skipped entity.
        if (e->isErase() || e->visibility() == WqDb::kInvisible)
            return;
        if (e->isHighlight())
            e->unhighlight(0);
        else
            e->highlight(0);
    });
}

void hideAll()
{
    // Takes the set of entities that are not hidden at present and hides it; unHideAll() does the
    // reverse with the hidden set.
    DbObjectIdArray ids;
    acedGetCurrentUnHideSet(ids);
    vyedSHide(ids);
}

void unHideAll()
{
    DbObjectIdArray ids;
    acedGetCurrentHideSet(ids);
    vyedSShow(ids);
}

void transAll()
{
    // The value stays at -1 when the command line brings no number, and a negative value means
    // that nothing is changed. A typed 0 is therefore a valid request.
    int value = -1;
    vyedGetInt(nullptr, &value);
    if (value < 0 || !workingDatabase())
        return;
    const unsigned short transparency = static_cast<unsigned short>(value);
    const DbObjectIdArray ids = modelIds();
    for (int i = 0; i < ids.length(); ++i) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, ids[i], WqDb::kForRead) != Ncad::eOk || !entity)
            continue;
        // Decided on a read-only opening, so that entities already at the wanted value, or erased,
        // are never opened for write. The answer is kept in a variable because the entity is
        // closed before it is used.
        const bool change = !entity->isErase() && entity->transparency() != transparency;
        entity->close();
        // The entity is opened anew, so the pointer is fetched and checked again; a failure here
        // skips just this entity.
        if (!change || vydbOpenQnDbEntity(entity, ids[i], WqDb::kForWrite) != Ncad::eOk || !entity)
            continue;
        entity->setTransparency(transparency, 1);
        entity->close();
    }
}

// Appends the model, has it drawn, then appends a mesh copy of what was drawn. The order matters:
// the graphics side can only draw an entity that is in the database, and the copy can only be read
// once a node exists. Of the file loaders here, this is the one that reports a missing database.
void load3ds()
{
    VyDbDatabase* db = workingDatabase();
    if (!db) {
        tellUser(L"当前数据库出错!!");
        return;
    }
    // A cancelled dialog loads nothing.
    const std::wstring path = chooseFile(L"Solution Files (*.3ds)|*.3ds||", L"3ds");
    if (path.empty())
        return;
    auto* model = new VySp3ds;
    model->setTransparency(50, 1);
    model->SetModelInfo(path.c_str());
    const DbObjectId id = append(db, model);
    if (id.isNull())
        return;
    // The graphics side takes the new model over and draws it; what it drew
    // is then read back.
    vyedCommand(L"redrawall");
    // Goes by id, since the entity was closed by append() and has to be opened again.
    appendDrawnCopy(db, id);
}

void loadDxf()
{
    VyDbDatabase* db = workingDatabase();
    if (!db)
        return;
    const std::wstring path = chooseFile(L"Solution Files (*.dxf)|*.dxf||", L"dxf");
    if (path.empty())
        return;
    auto* model = new VySpDxf;
    model->SetModelInfo(path.c_str());
    append(db, model);
}

void loadIve()
{
    VyDbDatabase* db = workingDatabase();
    if (!db)
        return;
    // The folder of the tile set is the one of the file chosen in it.
    const std::wstring chosen =
        chooseFile(L"Tile models (*.ive;*.osg)|*.ive;*.osg|All files (*.*)|*.*||", L"ive");
    if (chosen.empty())
        return;
    const size_t slash = vyplat::lastSeparator(chosen);
    // Without a separator there is no folder to search, and substr() would otherwise return the
    // whole text as one.
    if (slash == std::wstring::npos)
        return;
    const std::wstring folder = chosen.substr(0, slash);
    std::vector<std::wstring> files = findModelFiles(folder, L"Data", L".ive");
    // The second extension is tried only when the whole tree gave no .ive file, so one run never
    // mixes the two kinds. The chosen file itself is loaded only if the search comes across it.
    if (files.empty())
        files = findModelFiles(folder, L"Data", L".osg");
    for (const std::wstring& file : files) {
        auto* tile = new VySpIve;
        tile->SetModelInfo(file.c_str());
        append(db, tile);
    }
}

void deleteSelected()
{
    DbObjectIdArray ids;
    vyedSSGet(ids);
    // An empty selection is never passed on to the erasing call.
    if (!ids.isEmpty())
        cDeldDbGet(ids);
}

void collisionCheck()
{
    QnGsManager* manager = vygsGetGsManager();
    QnGsDevice* device = manager ? manager->gsDevice() : nullptr;
    if (QnGsView* view = device ? device->view(0) : nullptr)
        view->checkCollision();
}

void offScreen()
{
    QnGsView* view = vygsGetGsView(0);
    CWinApp* app = application();
    // Checked before the dialog opens, so the user is not asked for a file when there is no view
    // to save.
    if (!view || !app)
        return;
    // The picture goes where the user says; a cancel writes nothing.
    VyFileDialogRequest request;
    // A save dialog: mustExist is left unset here because the picture may be a new file, and an
    // existing one is confirmed separately below.
    request.open = false;
    request.filter = L"JPEG Files (*.jpg)|*.jpg||";
    request.defaultExt = L"jpg";
    std::wstring path;
    if (!app->PromptFileName(request, path) || path.empty())
        return;
    if (vyplat::pathExists(path) && !app->ConfirmOverwrite(path.c_str()))
        return;
    if (!view->saveScreenImage(path))
        tellUser((L"屏幕图像保存失败：" + path).c_str());
}

void fileSlices()
{
    VyDbDatabase* db = workingDatabase();
    if (!db)
        return;
    // Into the user's own temporary folder, never a fixed one.
    const std::wstring folder = vyplat::tempFolder();
    if (folder.empty())
        return;
    const std::wstring out = folder + L"FileClice";
    if (!vyplat::makeFolderPath(out))
        return;
    VyDbDatahttp writer;
    writer.SetOperDatabase(db);
    // The database and the folder, ending in '/', are given to the writer before the index file is
    // started.
    writer.SetSavePath((out + L"/").c_str());
    // Entities are saved only after the index file was started, and releaseIndexFile() comes last,
    // after the final write. When the start fails, neither happens.
    if (writer.initIndexFile(L"QnHc_Index_") != Ncad::eOk)
        return;
    writer.SetCliceFileMax(10240);
    writer.SaveConFigFile();
    DbObjectIdArray ids = modelIds();
    writer.SaveEntity(ids);
    writer.releaseIndexFile();
}

} // namespace cmd
} // namespace formwellui
