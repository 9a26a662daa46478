// Test-data readers of the texture plug-in: TIN text files, the point files
// and images of the test-data folder, and world files.
#include "PatinelTestData.h"

#include "CGeDataTriMesh.h"
#include "DbHostApplicationServices.h"
#include "PatinelEntities.h"
#include "QnDbTextureUnit.h"
#include "QnImage.h"
#include "VyDbCmColor.h"
#include "VyDbDatabase.h"
#include "VyDbOpen.h"
#include "VyDbTextureTable.h"
#include "VyGloPathManger.h"
#include "VySpCurves.h"
#include "vyplat/Folders.h"
#include "vyplat/Locale.h"
#include "vyplat/Paths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace patinel {

namespace {

// The white-space separated words of a file opened read-only; false when the
// path is too long or the file cannot be opened.
bool readWords(const std::wstring& path, std::vector<std::string>& words)
{
    // The empty path of a cancelled dialog ends here as a failure.
    if (path.empty() || path.size() > kMaxDataPathChars)
        return false;
    // Binary mode leaves carriage returns in the data, but they count as white space when words
    // are extracted, so both kinds of line end work.
    std::ifstream in(vyplat::toFsPath(path), std::ios::binary);
    if (!in)
        return false;
    std::string word;
    while (in >> word)
        words.push_back(word);
    return true;
}

// Accepts a word only if the whole of it is a finite number: "12.5" passes, while "12.5m" and
// "inf" do not.
bool realOf(const std::string& word, double& value)
{
    char* end = nullptr;
    value = vyplat::c_strtod(word.c_str(), &end);
    return end && end != word.c_str() && *end == '\0' && std::isfinite(value);
}

bool intOf(const std::string& word, int32_t& value)
{
    // The number is parsed in 64 bits and then checked, so 3000000000 is refused instead of
    // wrapping to a negative index.
    int64_t wide = 0;
    if (!vyplat::parseInt64(word, wide) || wide < INT32_MIN || wide > INT32_MAX)
        return false;
    value = static_cast<int32_t>(wide);
    return true;
}

// Puts exactly one slash in when the root lacks it. With no root the result is the bare relative
// path.
std::wstring testDataFolder(const wchar_t* under)
{
    const wchar_t* root = vyGetDataForTestPath();
    std::wstring folder = root ? root : L"";
    if (!folder.empty() && folder.back() != L'/')
        folder += L'/';
    return folder + under;
}

bool endsWithNoCase(const std::wstring& text, const std::wstring& tail)
{
    // This check also keeps the subtraction of the sizes below from wrapping around.
    if (text.size() < tail.size())
        return false;
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::towlower(text[text.size() - tail.size() + i]) != std::towlower(tail[i]))
            return false;
    return true;
}

// The search goes on behind the inserted text, so a replacement is not replaced again. The text to
// look for must not be empty, since an empty one matches everywhere.
std::wstring replaceAll(std::wstring text, const std::wstring& from, const std::wstring& to)
{
    for (size_t at = text.find(from); at != std::wstring::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Looks for a world file under several names and works out the placement from it. If none can be
// read, the result is still true and corner, width and height keep what the caller put in, so
// callers must set them beforehand.
bool readWorld(const std::wstring& imagePath, double pixelsW, double pixelsH, QnGePoint& corner,
               double& width, double& height)
{
    double a = 0, e = 0, c = 0, f = 0;
    // The lower-case name is the usual one; on a file system that tells case
    // apart, the folders keep theirs, and the name may keep its own too.
    const size_t slash = imagePath.rfind(L'/');
    // Without a slash the whole path is the name and the folder part below is empty.
    const size_t nameAt = slash == std::wstring::npos ? 0 : slash + 1;
    std::wstring beside = imagePath;
    if (endsWithNoCase(beside, L".jpg"))
        beside.replace(beside.size() - 4, 4, L".jgw");
    else if (endsWithNoCase(beside, L".tif"))
        beside.replace(beside.size() - 4, 4, L".tfw");
    // Tried in this order. For "/Data/A.JPG" they are "/data/a.jgw", "/Data/a.jgw" and
    // "/Data/A.jgw".
    const std::wstring candidates[] = {
        worldFileName(imagePath),
        imagePath.substr(0, nameAt) + worldFileName(imagePath.substr(nameAt)),
        beside,
    };
    bool read = false;
    // With another extension, such as ".png", a candidate can equal the image path; it is skipped
    // so that the image is not read as a world file.
    for (const std::wstring& name : candidates)
        if (name != imagePath && (read = readWorldValues(name, a, e, c, f)))
            break;
    if (!read)
        return true;
    const WorldPlacement p = placeByWorld(a, e, c, f, pixelsW, pixelsH);
    corner.x = p.x;
    corner.y = p.y;
    width = p.width;
    height = p.height;
    return true;
}

} // namespace

// Adds one point for every three words. The first triple that is not numeric ends the reading but
// keeps the points before it, and the result is still true; false means only that the file could
// not be read.
bool readTinPoints(const std::wstring& path, CGeDataTriMesh& mesh)
{
    std::vector<std::string> words;
    if (!readWords(path, words))
        return false;
    // An incomplete triple at the end is left out: 7 words give 2 points.
    for (size_t i = 0; i + 3 <= words.size(); i += 3) {
        double v[3];
        if (!realOf(words[i], v[0]) || !realOf(words[i + 1], v[1]) || !realOf(words[i + 2], v[2]))
            break;
        auto* p = new CGeDataPoint3D;
        p->x = v[0];
        p->y = v[1];
        p->z = v[2];
        mesh.points.append(p);
    }
    return true;
}

// Reads zero-based vertex indices, three to a triangle, into a mesh that must already have its
// points. As with the points, a bad triple ends the reading and the earlier triangles stay.
bool readTinTriangles(const std::wstring& path, CGeDataTriMesh& mesh)
{
    std::vector<std::string> words;
    if (!readWords(path, words))
        return false;
    const int32_t points = mesh.points.length();
    for (size_t i = 0; i + 3 <= words.size(); i += 3) {
        int32_t v[3];
        if (!intOf(words[i], v[0]) || !intOf(words[i + 1], v[1]) || !intOf(words[i + 2], v[2]))
            break;
        // With 4 points the indices 0 to 3 are valid; with none the first triangle already ends
        // the loop.
        if (std::any_of(v, v + 3, [&](int32_t n) { return n < 0 || n >= points; }))
            break; // a vertex the mesh does not have
        auto* t = new CGeDataIndex3;
        t->a = v[0];
        t->b = v[1];
        t->c = v[2];
        mesh.indexes.append(t);
    }
    return true;
}

// Each point takes four words: a whole-number label, y, x and z. The label is checked but not
// kept. Points are appended to what the array already holds, which lets LoadPoints gather several
// files.
bool readSurveyPoints(const std::wstring& path, WqArray<QnGePoint>& points)
{
    std::vector<std::string> words;
    if (!readWords(path, words))
        return false;
    for (size_t i = 0; i + 4 <= words.size(); i += 4) {
        int32_t label = 0;
        double y = 0, x = 0, z = 0;
        if (!intOf(words[i], label) || !realOf(words[i + 1], y) || !realOf(words[i + 2], x) ||
            !realOf(words[i + 3], z))
            break;
        // The file gives y before x, so "7 500 200 30" becomes the point (200, 500, 30).
        points.append(QnGePoint(x, y, z));
    }
    return true;
}

// Lowers the whole path and replaces the extension wherever it occurs, also in a folder name:
// "/x.jpg/A.tif" gives "/x.jgw/a.tfw". That is why readWorld also applies it to the file name
// alone.
std::wstring worldFileName(const std::wstring& imagePath)
{
    std::wstring lower = imagePath;
    for (wchar_t& ch : lower)
        ch = static_cast<wchar_t>(std::towlower(ch));
    return replaceAll(replaceAll(lower, L".jpg", L".jgw"), L".tif", L".tfw");
}

// Needs six lines with one number each. The outputs are written only after all six have been
// parsed, so a failed attempt leaves them untouched for the next candidate.
bool readWorldValues(const std::wstring& worldPath, double& a, double& e, double& c, double& f)
{
    if (worldPath.size() > kMaxDataPathChars)
        return false;
    std::ifstream in(vyplat::toFsPath(worldPath), std::ios::binary);
    if (!in)
        return false;
    double values[6];
    for (double& value : values) {
        std::string line;
        if (!std::getline(in, line))
            return false;
        // Lines are read in binary mode, so a carriage return from a Windows line end is still
        // there and has to be cut off before parsing.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!vyplat::parseDouble(line, value))
            return false;
    }
    // The second and third lines must be numbers too, but their values are not used.
    a = values[0];
    e = values[3];
    c = values[4];
    f = values[5];
    return true;
}

// Takes c as the left edge and f as the upper edge, and turns them into the lower left corner. For
// a = 0.5, e = -0.5, c = 100, f = 900 and 400 by 200 pixels, the width is 200, the height 100 and
// the corner (100, 800). The absolute values are needed because e is usually negative.
WorldPlacement placeByWorld(double a, double e, double c, double f, double pixelsW, double pixelsH)
{
    WorldPlacement p;
    p.width = std::fabs(pixelsW * std::fabs(a));
    p.height = std::fabs(pixelsH * std::fabs(e));
    p.x = c;
    p.y = f - p.height;
    return p;
}

bool ReadWorldFile(const std::wstring& imagePath, QnImage* image, QnGePoint& corner, double& width,
                   double& height)
{
    if (!image)
        return false;
    return readWorld(imagePath, image->S(), image->T(), corner, width, height);
}

// Works like ReadWorldFile but takes 6586 by 5906 pixels for every image, whatever its real size;
// the image is only tested for null.
bool ReadWorldFileFixedSize(const std::wstring& imagePath, QnImage* image, QnGePoint& corner,
                            double& width, double& height)
{
    if (!image)
        return false;
    return readWorld(imagePath, 6586, 5906, corner, width, height);
}

void AppendWorldImage(const std::wstring& imagePath)
{
    // AttachTexture gives the texture table a copy, so this image can be freed when the function
    // ends.
    auto image = std::make_unique<QnImage>();
    image->SetImagePath(imagePath.c_str());
    image->InitData();

    auto* rect = new CRectTexture;
    rect->AttachTexture(image.get(), kUseStretch, kLocationLeft, kLocationBottom);
    // Without a world file these values stand and all four corners fall on the origin.
    QnGePoint corner(0, 0, 0);
    double w = 0, h = 0;
    ReadWorldFile(imagePath, image.get(), corner, w, h);
    const double x = corner.x, y = corner.y;
    // The order is upper left, lower left, lower right, upper right, the same way round as in the
    // rectangle commands.
    rect->SetCorners(QnGePoint(x, y + h, 0), QnGePoint(x, y, 0), QnGePoint(x + w, y, 0),
                     QnGePoint(x + w, y + h, 0));
    appendToWorkingDatabase(rect);

    // A vertical line from the image's lower left corner up to z = 3000.
    auto* marker = new VySpPolyline;
    WqArray<QnGePoint> line;
    line.append(QnGePoint(x, y, 0));
    line.append(QnGePoint(x, y, 3000));
    marker->PointArray(line);
    marker->setColor(VyDbCmColor(1, 0, 0), 1);
    appendToWorkingDatabase(marker);
}

std::vector<std::wstring> filesEndingIn(const std::wstring& folder, const std::wstring& extension)
{
    std::vector<std::wstring> files;
    for (const auto& [path, isFolder] : vyplat::listFolder(folder))
        if (!isFolder && endsWithNoCase(path, extension))
            files.push_back(path);
    // Sorting makes the result independent of the order of the folder listing; ProjectImages
    // numbers its texture units by it.
    std::sort(files.begin(), files.end());
    return files;
}

void AppendWorldImages()
{
    for (const std::wstring& path : filesEndingIn(testDataFolder(L"yxtu/yxtu/jpg"), L".jpg"))
        AppendWorldImage(path);
}

// Points and images must be loaded before the mesh is appended, since appendToWorkingDatabase
// closes or deletes it.
void LoadPointMesh(bool withImages)
{
    auto* mesh = new CDrawTriMesh;
    mesh->LoadPoints(testDataFolder(L"yxtu/lisandian"));
    if (withImages)
        mesh->ProjectImages(testDataFolder(L"yxtu/yxtu/jpg"));
    appendToWorkingDatabase(mesh);
}

} // namespace patinel

// ---- the drawn point mesh --------------------------------------------------------

CDrawTriMesh::CDrawTriMesh() : m_points(0, 8) { patinel::makeMaterialRecord(this, m_fields); }

Ncad::ErrorStatus CDrawTriMesh::fileInFields(QnDbFiler* filer)
{
    // The read has to come before the clean-up, which compares the record id it leaves with the
    // one the constructor made.
    const Ncad::ErrorStatus status = VySpTriMesh::fileInFields(filer);
    patinel::dropUnusedRecord(this, m_fields);
    return status;
}

CDrawTriMesh::~CDrawTriMesh() = default;

void CDrawTriMesh::LoadPoints(const std::wstring& folder)
{
    assertWriteEnabled();
    // Emptied first, so loading again replaces the points instead of adding to them. A file that
    // cannot be read adds nothing and the others still count.
    m_points.setLogicalLength(0);
    for (const std::wstring& path : patinel::filesEndingIn(folder, L".dat"))
        patinel::readSurveyPoints(path, m_points);
}

// Adds one texture and one projected texture unit to the mesh's material record for each JPEG
// file, placed by its world file. A failure with one image does not stop the rest.
void CDrawTriMesh::ProjectImages(const std::wstring& folder)
{
    assertWriteEnabled();
    if (!m_fields.database)
        return;
    int number = 0;
    for (const std::wstring& path : patinel::filesEndingIn(folder, L".jpg")) {
        auto* image = new QnImage;
        image->SetImagePath(path.c_str());
        image->InitData();
        QnGePoint corner(0, 0, 0);
        double w = 0, h = 0;
        patinel::ReadWorldFileFixedSize(path, image, corner, w, h);
        DbObjectId textureId;
        VyDbTextureTable* textures = nullptr;
        // The table takes the image over on success or as a duplicate. On any other path the image
        // is deleted here, and after this block it must not be used.
        if (m_fields.database->getSymbolTable(textures, WqDb::kForWrite) == Ncad::eOk && textures) {
            const Ncad::ErrorStatus added = textures->add(image, textureId);
            if (added != Ncad::eOk && added != Ncad::eDuplicateImage)
                delete image;
            textures->close();
        } else {
            delete image;
        }
        QnDbObject* object = nullptr;
        if (vydbOpenQnDbObject(object, MaterialTextureTableRecordId(), WqDb::kForWrite) ==
                Ncad::eOk &&
            object) {
            if (auto* record = VyDbMaterialTextureTableRecord::cast(object)) {
                auto* unit = new QnDbTextureUnit;
                // Only the first eight images, 0 to 7, get a number of their own; units after them
                // keep the one they were made with.
                if (number <= 7)
                    unit->State_nId(number);
                unit->ProjectionTexture(true);
                unit->LoadTexture(textureId);
                unit->ProjectionBasePoint(corner);
                unit->ProjectionRealTexWith(w);
                unit->ProjectionRealTexHeight(h);
                DbObjectId unitId;
                // A unit the record refuses is still owned here.
                if (record->appendDbTextureUnit(unitId, unit) != Ncad::eOk)
                    delete unit;
            }
            object->close();
        }
        // Counts files, not units, so an image that failed still uses up its number.
        ++number;
    }
}

// Hands the loaded points to the base class at each drawing, just before it draws. With no loaded
// points the call is left out, so the base class keeps the ones it has.
int CDrawTriMesh::subWorldDraw(QnGiWorldDraw* draw)
{
    if (m_points.length() > 0)
        VySpTriMesh::PointArray(m_points);
    return VySpTriMesh::subWorldDraw(draw);
}
