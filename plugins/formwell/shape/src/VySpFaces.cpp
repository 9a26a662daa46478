// Rectangular and arched faces with composed texture images.
#include "VySpFaces.h"

#include "FormwellDraw.h"
#include "FormwellFields.h"
#include "FormwellStream.h"
#include "FormwellText.h"
#include "vyplat/Text.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// True for a finite value above zero. The finiteness test is needed beside the comparison because
// positive infinity is also greater than 0.0; NaN, zero and negatives fail as well.
bool validStep(double v) { return std::isfinite(v) && v > 0.0; }

} // namespace

// ---- rectangular face ------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpRectFace, VyShapeSymbol, 1u);
const int16_t VySpRectFace::kStreamVersion = 1;

template <> struct formwell::FieldTable<VySpRectFace> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VySpRectFace::kStreamVersion;
    // Reading goes one version further than writing, so records that hold the image size as two
    // 32-bit fields still load.
    static constexpr int16_t kRead = 2;
    static const wchar_t* name() { return L"VySpRectFace"; }
    static auto fields()
    {
        return std::make_tuple(field(&VySpRectFace::m_windows, PointPtrs16()),
                               field(&VySpRectFace::m_corners, EachAs<QnGePoint>()),
                               field(&VySpRectFace::m_vec, As<QnGePoint>()),
                               field(&VySpRectFace::m_width, Widened<uint16_t>(), 2),
                               field(&VySpRectFace::m_height, Widened<int16_t>(), 2),
                               field(&VySpRectFace::m_image, Ansi()),
                               field(&VySpRectFace::m_window, Ansi()));
    }
    // True when a size does not fit its 16-bit slot: the width must lie in 0..65535 and the height
    // in -32768..32767. A 40000 by 300 image fits, while 300 by 40000 does not, because the height
    // slot is signed.
    static bool carryBeside(const VySpRectFace& f)
    {
        return f.m_width < 0 || f.m_width > UINT16_MAX || f.m_height < INT16_MIN ||
               f.m_height > INT16_MAX;
    }
};

VySpRectFace::VySpRectFace() { m_windows.setGrowLength(8); }
VySpRectFace::VySpRectFace(const VySpRectFace& other) : VyShapeSymbol()
{
    m_windows.setGrowLength(8);
    *this = other;
}
VySpRectFace& VySpRectFace::operator=(const VySpRectFace& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
// The face owns its window points: PointArray allocates them and pointerRelease deletes them.
VySpRectFace::~VySpRectFace() { pointerRelease(); }

void VySpRectFace::pointerRelease()
{
    // Entries may be null, since PointArray keeps null positions; deleting a null pointer does
    // nothing.
    for (int i = 0; i < m_windows.length(); ++i)
        delete m_windows[i];
    // The length drops to zero so that a second release or a later draw does not reach the deleted
    // points.
    m_windows.setLogicalLength(0);
}

// An index outside 0..3 gives a default point instead of reading past the four corners.
QnGePoint VySpRectFace::points(int i) const { return i >= 0 && i < 4 ? m_corners[i] : QnGePoint(); }

void VySpRectFace::points(int i, QnGePoint p)
{
    // An index outside 0..3 is ignored and the corners stay as they are.
    if (i >= 0 && i < 4)
        m_corners[i] = p;
}

void VySpRectFace::points(const QnGePoint* corners)
{
    // Null leaves the corners unchanged; any other pointer must lead to at least four points.
    if (!corners)
        return;
    for (int i = 0; i < 4; ++i)
        m_corners[i] = corners[i];
}

void VySpRectFace::PointArray(const WqArray<QnGePoint*>& positions)
{
    assertWriteEnabled(1, 1);
    // The length is checked before the release, so a list that is too long leaves the earlier
    // windows in place.
    if (positions.length() > kMaxWindows)
        return;
    pointerRelease();
    // The points are copied, so the caller keeps its own. A null position stays as a null entry,
    // which keeps the indexes equal to the caller's; drawing skips it.
    for (int i = 0; i < positions.length(); ++i)
        m_windows.append(positions[i] ? new QnGePoint(*positions[i]) : nullptr);
}

void VySpRectFace::Image_RectFace(const char* path)
{
    // The bound is the size of the member array itself. If the member became a pointer, sizeof
    // would give the pointer's size instead.
    formwell::copyGbkBounded(m_image, sizeof m_image, path);
}

void VySpRectFace::Image_Window(const char* path)
{
    formwell::copyGbkBounded(m_window, sizeof m_window, path);
}

int VySpRectFace::subWorldDraw(QnGiWorldDraw* draw)
{
    QnGiWorldGeometry* g = formwell::geometryOf(draw);
    if (!g)
        return 1;
    // Windows are pasted only into a face image; without one the window path is not used and the
    // plain polygon is drawn.
    if (m_image[0]) {
        const std::wstring image = vyplat::ansiToWide(m_image);
        g->beginComposedImageSized(image.c_str(), m_width, m_height);
        if (m_window[0]) {
            const std::wstring window = vyplat::ansiToWide(m_window);
            // The fraction of a window position is cut toward zero: 12.9 becomes 12 and -3.7
            // becomes -3. Null entries are passed over.
            for (int i = 0; i < m_windows.length(); ++i)
                if (const QnGePoint* p = m_windows[i])
                    g->pasteImage(window.c_str(), static_cast<int32_t>(std::trunc(p->x)),
                                  static_cast<int32_t>(std::trunc(p->y)), 0);
        }
    }
    // The face comes after the image has been begun and the windows pasted, so that it is drawn
    // with the composed result.
    g->polygonFace(m_corners, 4);
    return 1;
}

// Version 1 holds the image width unsigned and the height signed in 16 bits;
// sizes beyond them travel beside the record as the two Int32 of version 2.
Ncad::ErrorStatus VySpRectFace::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpRectFace::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}

// ---- arched face ------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpArcRectFace, VyShapeSymbol, 1u);
const int16_t VySpArcRectFace::kStreamVersion = 1;

template <> struct formwell::FieldTable<VySpArcRectFace> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VySpArcRectFace::kStreamVersion;
    static constexpr int16_t kRead = 1;
    static const wchar_t* name() { return L"VySpArcRectFace"; }
    static auto fields()
    {
        return std::make_tuple(field(&VySpArcRectFace::m_center, As<QnGePoint>()),
                               field(&VySpArcRectFace::m_radius, As<double>()),
                               field(&VySpArcRectFace::m_height, As<double>()),
                               field(&VySpArcRectFace::m_step, As<double>()),
                               field(&VySpArcRectFace::m_start, As<double>()),
                               field(&VySpArcRectFace::m_end, As<double>()),
                               field(&VySpArcRectFace::m_image, Ansi()),
                               field(&VySpArcRectFace::m_imageWidth, NotFiled()),
                               field(&VySpArcRectFace::m_imageHeight, NotFiled()));
    }
    // A step from a record has not passed through DetaAngle, so the same test is made here; a
    // zero, negative or non-finite step gives way to the default.
    static void afterRead(VySpArcRectFace& f)
    {
        if (!validStep(f.m_step))
            f.m_step = VySpArcRectFace::kDefaultStep;
    }
};

// Initialised by a constant, so the value is in place before any face with static lifetime is
// constructed.
const double VySpArcRectFace::kDefaultStep = 0.17453292519943295;

VySpArcRectFace::VySpArcRectFace() : m_step(kDefaultStep) {}
VySpArcRectFace::VySpArcRectFace(const VySpArcRectFace& other)
    : VyShapeSymbol(),
      m_step(kDefaultStep)
{
    *this = other;
}
// Also does the work of the copy constructor, which first sets a valid step and then assigns.
VySpArcRectFace& VySpArcRectFace::operator=(const VySpArcRectFace& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpArcRectFace::~VySpArcRectFace() = default;

void VySpArcRectFace::DetaAngle(double v)
{
    // An invalid step is dropped without notice and the previous one stays.
    if (validStep(v))
        m_step = v;
}

void VySpArcRectFace::ImagePath(const char* path)
{
    formwell::copyGbkBounded(m_image, sizeof m_image, path);
}

// The arc face runs from the start to the end angle by the angle step.
int VySpArcRectFace::subWorldDraw(QnGiWorldDraw* draw)
{
    QnGiWorldGeometry* g = formwell::geometryOf(draw);
    if (!g)
        return 1;
    // Declared outside the condition because its buffer must live until arcFaceStepped has used
    // the pointer.
    std::wstring image;
    if (m_image[0]) {
        image = vyplat::ansiToWide(m_image);
        g->beginComposedImageSized(image.c_str(), m_imageWidth, m_imageHeight);
    }
    // An empty image string is handed over as a null pointer, not as an empty path.
    g->arcFaceStepped(m_center, m_start, m_end, m_radius, m_height, m_step,
                      image.empty() ? nullptr : image.c_str());
    return 1;
}

Ncad::ErrorStatus VySpArcRectFace::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpArcRectFace::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}
