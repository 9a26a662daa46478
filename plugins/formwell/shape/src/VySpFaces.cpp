// Rectangular and arched faces with composed texture images.
#include "VySpFaces.h"

#include "FormwellDraw.h"
#include "FormwellStream.h"
#include "FormwellText.h"
#include "vyplat/Text.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr size_t kTextUnits = 256;

bool validStep(double v) { return std::isfinite(v) && v > 0.0; }

} // namespace

// ---- rectangular face ------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpRectFace, VyShapeSymbol, 1u);
const int16_t VySpRectFace::kStreamVersion = 1;

VySpRectFace::VySpRectFace() { m_windows.setGrowLength(8); }
VySpRectFace::VySpRectFace(const VySpRectFace& other) : VyShapeSymbol()
{
    m_windows.setGrowLength(8);
    *this = other;
}
VySpRectFace& VySpRectFace::operator=(const VySpRectFace& other)
{
    if (this != &other) {
        formwell::copyShapePart(this, other);
        for (int i = 0; i < 4; ++i)
            m_corners[i] = other.m_corners[i];
        pointerRelease();
        for (int i = 0; i < other.m_windows.length(); ++i)
            m_windows.append(other.m_windows[i] ? new QnGePoint(*other.m_windows[i]) : nullptr);
        m_width = other.m_width;
        m_height = other.m_height;
        m_vec = other.m_vec;
        std::memcpy(m_image, other.m_image, sizeof m_image);
        std::memcpy(m_window, other.m_window, sizeof m_window);
    }
    return *this;
}
VySpRectFace::~VySpRectFace() { pointerRelease(); }

void VySpRectFace::pointerRelease()
{
    for (int i = 0; i < m_windows.length(); ++i)
        delete m_windows[i];
    m_windows.setLogicalLength(0);
}

QnGePoint VySpRectFace::points(int i) const { return i >= 0 && i < 4 ? m_corners[i] : QnGePoint(); }

void VySpRectFace::points(int i, QnGePoint p)
{
    if (i >= 0 && i < 4)
        m_corners[i] = p;
}

void VySpRectFace::points(const QnGePoint* corners)
{
    if (!corners)
        return;
    for (int i = 0; i < 4; ++i)
        m_corners[i] = corners[i];
}

void VySpRectFace::PointArray(const WqArray<QnGePoint*>& positions)
{
    assertWriteEnabled(1, 1);
    if (positions.length() > kMaxWindows)
        return;
    pointerRelease();
    for (int i = 0; i < positions.length(); ++i)
        m_windows.append(positions[i] ? new QnGePoint(*positions[i]) : nullptr);
}

void VySpRectFace::Image_RectFace(const char* path)
{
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
    if (m_image[0]) {
        const std::wstring image = vyplat::ansiToWide(m_image);
        g->beginComposedImageSized(image.c_str(), m_width, m_height);
        if (m_window[0]) {
            const std::wstring window = vyplat::ansiToWide(m_window);
            for (int i = 0; i < m_windows.length(); ++i)
                if (const QnGePoint* p = m_windows[i])
                    g->pasteImage(window.c_str(), static_cast<int32_t>(std::trunc(p->x)),
                                  static_cast<int32_t>(std::trunc(p->y)), 0);
        }
    }
    g->polygonFace(m_corners, 4);
    return 1;
}

// Version 1 holds the image width unsigned and the height signed in 16 bits;
// sizes beyond them travel beside the record as the two Int32 of version 2.
Ncad::ErrorStatus VySpRectFace::fileOutFields(QnDbFiler* filer) const
{
    formwell::RecordExtras extras(L"VySpRectFace", 2);
    if (m_width < 0 || m_width > UINT16_MAX || m_height < INT16_MIN || m_height > INT16_MAX) {
        extras.filer()->writeInt32(m_width);
        extras.filer()->writeInt32(m_height);
    }
    const formwell::RecordExtras::OnRecord carried(this, extras);
    const Ncad::ErrorStatus es = formwell::writeShapeHead(this, filer, kStreamVersion);
    if (es != Ncad::eOk)
        return es;
    formwell::writePointPtrs16(filer, m_windows);
    for (const QnGePoint& p : m_corners)
        filer->writePoint3d(p);
    filer->writePoint3d(m_vec);
    filer->writeUInt16(static_cast<uint16_t>(m_width));
    filer->writeInt16(static_cast<int16_t>(m_height));
    formwell::writeAnsiField(filer, m_image);
    formwell::writeAnsiField(filer, m_window);
    return filer->filerStatus();
}

Ncad::ErrorStatus VySpRectFace::fileInFields(QnDbFiler* filer)
{
    int16_t version = 0;
    Ncad::ErrorStatus head = Ncad::eOk;
    if (!formwell::beginOwnFields(this, filer, 2, version, head))
        return head;
    formwell::RecordExtras extras(L"VySpRectFace", 2);
    const bool extended = extras.takeFrom(this);
    WqArray<QnGePoint> windows;
    if (!formwell::readPoints16(filer, windows))
        return filer->filerStatus();
    QnGePoint corners[4], vec;
    for (QnGePoint& p : corners)
        filer->readPoint3d(&p);
    filer->readPoint3d(&vec);
    int32_t width = 0, height = 0;
    if (version == 1) {
        // The first records held the width unsigned and the height signed.
        uint16_t w = 0;
        int16_t h = 0;
        filer->readUInt16(&w);
        filer->readInt16(&h);
        width = w;
        height = h;
        int32_t wide[2] = {0, 0};
        if (extended && extras.filer()->readInt32(&wide[0]) == Ncad::eOk &&
            extras.filer()->readInt32(&wide[1]) == Ncad::eOk) {
            width = wide[0];
            height = wide[1];
        }
    } else {
        filer->readInt32(&width);
        filer->readInt32(&height);
    }
    const std::wstring image = formwell::readWideField(filer, kTextUnits);
    const std::wstring window = formwell::readWideField(filer, kTextUnits);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    pointerRelease();
    for (int i = 0; i < windows.length(); ++i)
        m_windows.append(new QnGePoint(windows[i]));
    for (int i = 0; i < 4; ++i)
        m_corners[i] = corners[i];
    m_vec = vec;
    m_width = width;
    m_height = height;
    formwell::copyGbkBounded(m_image, sizeof m_image, image);
    formwell::copyGbkBounded(m_window, sizeof m_window, window);
    return Ncad::eOk;
}

// ---- arched face ------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpArcRectFace, VyShapeSymbol, 1u);
const int16_t VySpArcRectFace::kStreamVersion = 1;
const double VySpArcRectFace::kDefaultStep = 0.17453292519943295;

VySpArcRectFace::VySpArcRectFace() : m_step(kDefaultStep) {}
VySpArcRectFace::VySpArcRectFace(const VySpArcRectFace& other)
    : VyShapeSymbol(),
      m_step(kDefaultStep)
{
    *this = other;
}
VySpArcRectFace& VySpArcRectFace::operator=(const VySpArcRectFace& other)
{
    if (this != &other) {
        formwell::copyShapePart(this, other);
        m_center = other.m_center;
        m_radius = other.m_radius;
        m_height = other.m_height;
        m_step = other.m_step;
        m_start = other.m_start;
        m_end = other.m_end;
        std::memcpy(m_image, other.m_image, sizeof m_image);
        m_imageWidth = other.m_imageWidth;
        m_imageHeight = other.m_imageHeight;
    }
    return *this;
}
VySpArcRectFace::~VySpArcRectFace() = default;

void VySpArcRectFace::DetaAngle(double v)
{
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
    std::wstring image;
    if (m_image[0]) {
        image = vyplat::ansiToWide(m_image);
        g->beginComposedImageSized(image.c_str(), m_imageWidth, m_imageHeight);
    }
    g->arcFaceStepped(m_center, m_start, m_end, m_radius, m_height, m_step,
                      image.empty() ? nullptr : image.c_str());
    return 1;
}

Ncad::ErrorStatus VySpArcRectFace::fileOutFields(QnDbFiler* filer) const
{
    const Ncad::ErrorStatus es = formwell::writeShapeHead(this, filer, kStreamVersion);
    if (es != Ncad::eOk)
        return es;
    filer->writePoint3d(m_center);
    for (double v : {m_radius, m_height, m_step, m_start, m_end})
        filer->writeDouble(v);
    formwell::writeAnsiField(filer, m_image);
    return filer->filerStatus();
}

Ncad::ErrorStatus VySpArcRectFace::fileInFields(QnDbFiler* filer)
{
    int16_t version = 0;
    Ncad::ErrorStatus head = Ncad::eOk;
    if (!formwell::beginOwnFields(this, filer, kStreamVersion, version, head))
        return head;
    QnGePoint center;
    double v[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    filer->readPoint3d(&center);
    for (double& d : v)
        filer->readDouble(&d);
    const std::wstring image = formwell::readWideField(filer, kTextUnits);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    m_center = center;
    m_radius = v[0];
    m_height = v[1];
    m_step = validStep(v[2]) ? v[2] : kDefaultStep;
    m_start = v[3];
    m_end = v[4];
    formwell::copyGbkBounded(m_image, sizeof m_image, image);
    return Ncad::eOk;
}
