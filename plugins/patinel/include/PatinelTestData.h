#pragma once
// Test data of the texture plug-in: triangle meshes read from text files,
// point meshes of the test-data folder and images placed on the ground by
// their world files (".jgw" beside a ".jpg", ".tfw" beside a ".tif").
#include "PatinelEntities.h"
#include "PatinelExport.h"
#include "QnGePoint.h"
#include "VySpTriMesh.h"
#include "WqArray.h"

#include <string>
#include <vector>

class CGeDataTriMesh;
class QnImage;

namespace patinel {

// Longest path the readers take; longer ones are refused.
constexpr size_t kMaxDataPathChars = 499;

// A TIN point file: x, y and z a record, separated by white space; reading
// stops at the first record that is not three numbers. Appends to `mesh`;
// false (nothing read) when the path is too long or cannot be opened.
PATINEL_API bool readTinPoints(const std::wstring& path, CGeDataTriMesh& mesh);
// A TIN triangle file: three vertex numbers a record, as the points are read.
// Records with a number outside the points read so far are refused: reading
// stops there.
PATINEL_API bool readTinTriangles(const std::wstring& path, CGeDataTriMesh& mesh);
// A point file of the test data: a label and three reals a record (the label
// ignored, then y, x and z). Opened read-only. Appends to `points`.
PATINEL_API bool readSurveyPoints(const std::wstring& path, WqArray<QnGePoint>& points);

// The world file of an image path: the path in lower case with ".jpg" made
// ".jgw" and ".tif" made ".tfw".
PATINEL_API std::wstring worldFileName(const std::wstring& imagePath);

// Where an image of W by H pixels lies by its world file: the upper-left
// corner C, F; width = |W * |A||, height = |H * |E||; corner = (C, F - height).
struct WorldPlacement {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};
// False, with `out` untouched, when the world file cannot be read whole.
PATINEL_API bool readWorldValues(const std::wstring& worldPath, double& a, double& e, double& c,
                                 double& f);
PATINEL_API WorldPlacement placeByWorld(double a, double e, double c, double f, double pixelsW,
                                        double pixelsH);

// False without an image; otherwise true, and the corner, width and height
// set from the world file when it can be read (left as they are when not).
PATINEL_API bool ReadWorldFile(const std::wstring& imagePath, QnImage* image, QnGePoint& corner,
                               double& width, double& height);
// The same for an image of 6586 by 5906 pixels, whatever the image's size.
PATINEL_API bool ReadWorldFileFixedSize(const std::wstring& imagePath, QnImage* image,
                                        QnGePoint& corner, double& width, double& height);

// Adds a textured rectangle where the image lies and a red marker line from
// its corner 3000 up, to the working database.
PATINEL_API void AppendWorldImage(const std::wstring& imagePath);
// AppendWorldImage for every ".jpg" of "<test data>/yxtu/yxtu/jpg", by name.
PATINEL_API void AppendWorldImages();
// Adds one CDrawTriMesh made from the point files of the test data, with the
// images of the test data projected onto it when `withImages` is set.
PATINEL_API void LoadPointMesh(bool withImages);

// The files of a folder whose names end in `extension` (case ignored), by name.
PATINEL_API std::vector<std::wstring> filesEndingIn(const std::wstring& folder,
                                                    const std::wstring& extension);

} // namespace patinel

// A triangle mesh drawn from a point list of its own; saved and read back as
// a VySpTriMesh. Not registered.
class PATINEL_API CDrawTriMesh : public VySpTriMesh {
public:
    CDrawTriMesh();
    ~CDrawTriMesh() override;
    // Replaces the point list with the points of every point file in the folder.
    void LoadPoints(const std::wstring& folder);
    // Appends a georeferenced texture unit per ".jpg" image of the folder.
    void ProjectImages(const std::wstring& folder);
    const WqArray<QnGePoint>& points() const { return m_points; }
    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    WqArray<QnGePoint> m_points;
    patinel::TextureFields m_fields;
};
