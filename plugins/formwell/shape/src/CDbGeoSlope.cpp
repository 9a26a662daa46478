// The slope entity: surface, strips, indexes, the legend it fills into the
// shared colour ramp, drawing and field stream.
#include "CDbGeoSlope.h"

#include "FormwellDraw.h"
#include "FormwellFields.h"
#include "FormwellStream.h"
#include "CInterpolationKriging.h"
#include "VyRxClient.h"
#include "VydbRibbonColor.h"
#include "vyplat/Text.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <mutex>

using Vask::CGeoAttributePoint3d;
using Vask::CGeoPoint3d;

namespace {

template <class A> void deleteAll(A& array)
{
    // The array owns its elements, so they are freed before the length drops to zero; resetting
    // the length alone would leak them, and keeping it would leave freed pointers in reach.
    // Deleting a null entry does nothing.
    for (int i = 0; i < array.length(); ++i)
        delete array[i];
    array.setLogicalLength(0);
}

// The ramp is shared by the whole client and read by the frames the
// document's render thread draws: it is changed under the document lock.
template <class F> void withRamp(F change)
{
    // Without a ramp the change is never called, so callers must not count on its side effects.
    VydbRibbonColor* ramp = vygsGetOrCreateRibbonColorData();
    if (!ramp)
        return;
    // The mutex is recursive, so a thread that already holds it can come through here again
    // without blocking itself. When there is no mutex the change still runs, unguarded.
    std::recursive_mutex* lock = acedGetCurrentMutex();
    if (lock) {
        std::lock_guard<std::recursive_mutex> guard(*lock);
        change(*ramp);
    } else {
        change(*ramp);
    }
}

VyDbCmColor packed(unsigned long rgb) { return VyDbCmColor(rgb); }

// A strip's face count as a face total, 0 when it is none.
int faceCount(const CGeoPoint3d& strip)
{
    // A strip keeps its face count in z as a double. NaN, zero, negative values and anything from
    // 2147483647 up give 0, which keeps the cast to int defined; a fraction is cut, so 3.7 counts
    // as 3.
    const double count = strip.z;
    return count > 0 && count < 2147483647.0 ? static_cast<int>(count) : 0;
}

// The centre of the box around the corners of faces [start, start + n);
// false (centre untouched) when those faces name no point.
bool stripCentre(const VyDbPointPtrArray& points, const VyDbIndexPtrArray& faces, int start, int n,
                 CGeoPoint3d& centre)
{
    // The limits start inverted so that the first corner taken sets both. The result is the middle
    // of the box, not the mean of the corners: x values 0, 2 and 10 give 5, not 4.
    double lo[3] = {DBL_MAX, DBL_MAX, DBL_MAX}, hi[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
    // The second test stops a strip whose count runs past the face list from reading beyond its
    // end.
    for (int f = start; f < start + n && f < faces.length(); ++f) {
        if (!faces[f])
            continue;
        for (int corner : {faces[f]->a, faces[f]->b, faces[f]->c}) {
            // Indexes are not range-checked when the mesh is set, so corners outside the points
            // are passed over here.
            if (corner < 0 || corner >= points.length() || !points[corner])
                continue;
            const double c[3] = {points[corner]->x, points[corner]->y, points[corner]->z};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], c[k]);
                hi[k] = std::max(hi[k], c[k]);
            }
        }
    }
    // Limits still inverted in x mean that no corner was taken.
    if (!(lo[0] <= hi[0]))
        return false;
    centre.set((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2);
    return true;
}

} // namespace

VYRX_DEFINE_FULL_MEMBERS(CDbGeoSlope, VyShapeSymbol, 1u);
// Records are written as version 1 while the field table also reads version 2, so index codes go
// out as low bytes, with the whole codes beside the record where a byte cannot hold them.
const int16_t CDbGeoSlope::kStreamVersion = 1;

namespace {

// Lists are filed after a UInt64 count; a count the rest of the record
// cannot hold, or above this, is refused.
constexpr uint64_t kMaxListItems = 1u << 24;

// Reads and checks a list's count before anything is stored for it. Callers pass the least number
// of bytes one item can take, which ties the count to what is left of the record; the fixed
// ceiling is 16,777,216 items.
bool readListCount(QnDbFiler* f, uint64_t bytesPerItem, uint64_t& n)
{
    return f->readUInt64(&n) == Ncad::eOk && f->checkCount(n, bytesPerItem, kMaxListItems);
}

// Colours as red, green and blue bytes.
struct RgbList {
    // The codecs below share one pattern: take reads into a Stage apart from the entity, and store
    // swaps that Stage into the member, which leaves the old contents in the Stage.
    template <class M> using Stage = std::vector<unsigned long>;
    template <class M> static Stage<M> initial(const M&) { return {}; }
    template <class M> void put(QnDbFiler* f, const M& m) const
    {
        f->writeUInt64(m.size());
        for (unsigned long c : m) {
            // Red is the lowest byte, so 0x336699 is filed as 0x99, 0x66, 0x33. Bits above the
            // third byte are not filed; take puts the three bytes back in the same places.
            f->writeUInt8(static_cast<uint8_t>(c & 0xFF));
            f->writeUInt8(static_cast<uint8_t>((c >> 8) & 0xFF));
            f->writeUInt8(static_cast<uint8_t>((c >> 16) & 0xFF));
        }
    }
    template <class M> void take(QnDbFiler* f, Stage<M>& s) const
    {
        uint64_t n = 0;
        if (!readListCount(f, 3, n))
            return;
        for (uint64_t i = 0; i < n; ++i) {
            uint8_t r = 0, g = 0, b = 0;
            f->readUInt8(&r);
            f->readUInt8(&g);
            f->readUInt8(&b);
            s.push_back(r | (static_cast<unsigned long>(g) << 8) |
                        (static_cast<unsigned long>(b) << 16));
        }
    }
    template <class M> void store(M& m, Stage<M>& s) const { m.swap(s); }
    template <class M> void copy(M& to, const M& from) const { to = from; }
};

// Index names of at most 127 units.
struct NameList {
    template <class M> using Stage = std::vector<std::wstring>;
    template <class M> static Stage<M> initial(const M&) { return {}; }
    template <class M> void put(QnDbFiler* f, const M& m) const
    {
        f->writeUInt64(m.size());
        for (const std::wstring& name : m) {
            // One unit of kNameUnits is kept for the terminator that the reading buffer needs, so
            // a longer name is cut here and fits when it is read back.
            const std::wstring bounded = name.substr(0, CDbGeoSlope::kNameUnits - 1);
            f->writeString(bounded.c_str());
        }
    }
    template <class M> void take(QnDbFiler* f, Stage<M>& s) const
    {
        uint64_t n = 0;
        // Names vary in length, so the count is checked against one byte each, the loosest useful
        // bound.
        if (!readListCount(f, 1, n))
            return;
        for (uint64_t i = 0; i < n; ++i) {
            wchar_t buffer[CDbGeoSlope::kNameUnits] = {};
            if (f->readString(buffer, CDbGeoSlope::kNameUnits) != Ncad::eOk)
                return;
            s.emplace_back(buffer);
        }
    }
    template <class M> void store(M& m, Stage<M>& s) const { m.swap(s); }
    template <class M> void copy(M& to, const M& from) const { to = from; }
};

// Index codes: whole (Int32) from version 2; version 1 filed their low
// bytes, and whole codes beside such a record replace them when they are
// as many.
struct CodeList {
    static constexpr bool kFormerForm = true;
    template <class M> using Stage = std::vector<int>;
    template <class M> static Stage<M> initial(const M&) { return {}; }
    template <class M> void put(QnDbFiler* f, const M& m) const
    {
        f->writeUInt64(m.size());
        for (int code : m)
            f->writeInt32(code);
    }
    template <class M> void take(QnDbFiler* f, Stage<M>& s) const
    {
        uint64_t n = 0;
        if (!readListCount(f, 4, n))
            return;
        for (uint64_t i = 0; i < n; ++i) {
            int32_t code = 0;
            f->readInt32(&code);
            s.push_back(code);
        }
    }
    template <class M> void putFormer(QnDbFiler* f, const M& m) const
    {
        f->writeUInt64(m.size());
        // Only the low byte survives: 300 is filed as 44 and -1 as 255. Such codes make
        // carryBeside true, so that their whole values are carried as well.
        for (int code : m)
            f->writeUInt8(static_cast<uint8_t>(code & 0xFF));
    }
    template <class M> void takeFormer(QnDbFiler* f, Stage<M>& s) const
    {
        uint64_t n = 0;
        if (!readListCount(f, 1, n))
            return;
        for (uint64_t i = 0; i < n; ++i) {
            uint8_t code = 0;
            f->readUInt8(&code);
            s.push_back(code);
        }
    }
    // Runs on a Stage that already holds the low bytes from the record and overwrites it in place,
    // so 44 becomes 300 again. The count must match exactly, since codes are paired by position.
    template <class M> void takeBeside(QnDbFiler* f, Stage<M>& s) const
    {
        uint64_t n = 0;
        if (f->readUInt64(&n) != Ncad::eOk)
            return;
        if (n != s.size()) {
            f->setFilerStatus(Ncad::eInvalidInput); // not these codes: passed over
            return;
        }
        for (int& code : s) {
            int32_t v = 0;
            f->readInt32(&v);
            code = v;
        }
    }
    template <class M> void store(M& m, Stage<M>& s) const { m.swap(s); }
    template <class M> void copy(M& to, const M& from) const { to = from; }
};

// One list of doubles per index.
struct ValueLists {
    template <class M> using Stage = std::vector<std::vector<double>>;
    template <class M> static Stage<M> initial(const M&) { return {}; }
    template <class M> void put(QnDbFiler* f, const M& m) const
    {
        f->writeUInt64(m.size());
        for (const std::vector<double>& list : m) {
            f->writeUInt64(list.size());
            for (double v : list)
                f->writeDouble(v);
        }
    }
    template <class M> void take(QnDbFiler* f, Stage<M>& s) const
    {
        uint64_t n = 0;
        // Every inner list takes at least its own 8-byte count, even when empty, so 8 is the least
        // size of an outer item too.
        if (!readListCount(f, 8, n))
            return;
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t m = 0;
            if (!readListCount(f, 8, m))
                return;
            // The inner count has passed its check by now, so this allocation is bounded by the
            // ceiling.
            s.emplace_back(static_cast<size_t>(m));
            for (double& v : s.back())
                f->readDouble(&v);
        }
    }
    template <class M> void store(M& m, Stage<M>& s) const { m.swap(s); }
    template <class M> void copy(M& to, const M& from) const { to = from; }
};

// Strip points filed as three UInt64 (a value outside that range as 0).
struct StripList {
    template <class M> using Stage = std::vector<CGeoPoint3d>;
    template <class M> static Stage<M> initial(const M&) { return {}; }
    template <class M> void put(QnDbFiler* f, const M& m) const
    {
        f->writeUInt64(m.size());
        for (const CGeoPoint3d& p : m)
            for (double v : {p.x, p.y, p.z})
                f->writeUInt64(v >= 0.0 && v < 1.8446744073709552e19 ? static_cast<uint64_t>(v)
                                                                     : 0);
    }
    template <class M> void take(QnDbFiler* f, Stage<M>& s) const
    {
        uint64_t n = 0;
        if (!readListCount(f, 24, n))
            return;
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t x = 0, y = 0, z = 0;
            f->readUInt64(&x);
            f->readUInt64(&y);
            f->readUInt64(&z);
            s.emplace_back(static_cast<double>(x), static_cast<double>(y), static_cast<double>(z));
        }
    }
    template <class M> void store(M& m, Stage<M>& s) const { m.swap(s); }
    template <class M> void copy(M& to, const M& from) const { to = from; }
};

} // namespace

// Describes the record to the shared field reader and writer. The order of the entries is the
// order of the filed fields, so moving or inserting one changes the layout of the record. The last
// three are not filed: afterRead empties the samples, and subWorldDraw works out the largest and
// smallest value again.
template <> struct formwell::FieldTable<CDbGeoSlope> {
    using S = CDbGeoSlope;
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = S::kStreamVersion;
    static constexpr int16_t kRead = 2;
    static const wchar_t* name() { return L"CDbGeoSlope"; }
    static auto fields()
    {
        return std::make_tuple(field(&S::m_perStrip, As<bool>()), field(&S::m_colours, RgbList()),
                               field(&S::m_current, As<int32_t>()), field(&S::m_names, NameList()),
                               field(&S::m_codes, CodeList(), 2), field(&S::m_values, ValueLists()),
                               field(&S::m_countA, As<uint64_t>()),
                               field(&S::m_countB, As<uint64_t>()),
                               field(&S::m_strips, StripList()), field(&S::m_samples, NotFiled()),
                               field(&S::m_max, NotFiled()), field(&S::m_min, NotFiled()));
    }
    // Codes beyond a byte travel whole beside the record.
    static bool carryBeside(const S& s)
    {
        // These are the codes that a single byte cannot give back; when each code lies in 0 to 255
        // the record alone is enough.
        return std::any_of(s.m_codes.begin(), s.m_codes.end(),
                           [](int c) { return c < 0 || c > 255; });
    }
    // A slope read from a record has no strip samples until its attributes
    // are set again.
    static void afterRead(S& s) { s.m_samples.clear(); }
};

CDbGeoSlope::CDbGeoSlope() : m_max(-DBL_MAX), m_min(DBL_MAX) { InitData(); }
CDbGeoSlope::CDbGeoSlope(const CDbGeoSlope& other)
    : VyShapeSymbol(),
      m_max(-DBL_MAX),
      m_min(DBL_MAX)
{
    *this = other;
}
CDbGeoSlope& CDbGeoSlope::operator=(const CDbGeoSlope& other)
{
    // Copying goes through the same field table as filing, so a new member has to be entered there
    // to be copied.
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
CDbGeoSlope::~CDbGeoSlope() = default;

void CDbGeoSlope::InitData()
{
    assertWriteEnabled(1, 1);
    deleteAll(*Get3dPtrArrayOriginal());
    deleteAll(*GetGeNormal3dPtrArray());
    deleteAll(*GetGeFaceIndexArrayOriginal());
    m_names.clear();
    m_codes.clear();
    m_values.clear();
    m_strips.clear();
    m_perStrip = true;
    m_current = 0;
    // The limits are inverted on purpose, so that the first value compared replaces both.
    m_max = -DBL_MAX;
    m_min = DBL_MAX;
    m_colours.clear();
}

// Replaces the whole slope, not just its mesh: InitData also drops strips, index attributes and
// colours, so those must be set after this call.
void CDbGeoSlope::SetParameter(const CGeDataTriMesh& mesh)
{
    InitData();
    for (int i = 0; i < mesh.points.length(); ++i) {
        const CGeDataPoint3D* p = mesh.points[i];
        // A null point still takes a place, because triangles name points by position and leaving
        // it out would shift every later index.
        Get3dPtrArrayOriginal()->append(p ? new QnGePoint(p->x, p->y, p->z) : new QnGePoint());
    }
    for (int i = 0; i < mesh.indexes.length(); ++i) {
        const CGeDataIndex3* t = mesh.indexes[i];
        // A triangle that names a point twice, such as (4, 4, 7), has no area and is dropped.
        // Strip face counts must therefore add up to the faces kept, not to those passed in, or
        // CalculationoFieldGraphProperty refuses to colour the slope.
        if (!t || t->a == t->b || t->b == t->c || t->a == t->c)
            continue;
        GetGeFaceIndexArrayOriginal()->append(new tagGeIndex3{t->a, t->b, t->c});
    }
    VyDbIndexPtrArray& drawn = *GetGeFaceIndexArray();
    // InitData does not touch the drawn faces, so the old ones are freed here. The drawn list then
    // gets its own copies; sharing pointers would free each triangle twice.
    deleteAll(drawn);
    const VyDbIndexPtrArray& faces = *GetGeFaceIndexArrayOriginal();
    for (int i = 0; i < faces.length(); ++i)
        drawn.append(new tagGeIndex3(*faces[i]));
}

// Call this before SetIndexAttributes, which builds its samples from the strips held at that
// moment. Each strip's z is its number of faces, and the strips cover the face list one after
// another in this order.
void CDbGeoSlope::SetSoilStrips(const std::vector<CGeoPoint3d>& strips, size_t countA,
                                size_t countB)
{
    assertWriteEnabled(1, 1);
    m_strips = strips;
    m_countA = countA;
    m_countB = countB;
}

void CDbGeoSlope::SetIndexAttributes(const std::vector<std::wstring>& names,
                                     const std::vector<int>& codes,
                                     const std::vector<std::vector<double>>& values)
{
    assertWriteEnabled(1, 1);
    m_names = names;
    m_codes = codes;
    m_values = values;
    // This range spans all indexes; subWorldDraw narrows it to the current one before the legend
    // is filled. NaN values lose both comparisons and leave the range as it is.
    m_max = -DBL_MAX;
    m_min = DBL_MAX;
    for (const std::vector<double>& list : m_values)
        for (double v : list) {
            m_max = std::max(m_max, v);
            m_min = std::min(m_min, v);
        }
    // One sample per strip: the centre of the box around its faces' corners,
    // with the first index's value.
    m_samples.clear();
    const VyDbPointPtrArray& points = *Get3dPtrArrayOriginal();
    const VyDbIndexPtrArray& faces = *GetGeFaceIndexArray();
    // Strips hold no start of their own: it is the sum of the counts before them. With counts 3
    // and 2, the first strip has faces 0 to 2 and the second 3 and 4.
    int start = 0;
    for (size_t j = 0; j < m_strips.size(); ++j) {
        const int n = faceCount(m_strips[j]);
        CGeoPoint3d centre;
        stripCentre(points, faces, start, n, centre);
        const double value = !m_values.empty() && j < m_values[0].size() ? m_values[0][j] : 0.0;
        m_samples.emplace_back(centre, value);
        start += n;
    }
}

// Takes the first index of that name when several share it; an unknown name leaves the current
// index as it was.
void CDbGeoSlope::SetCurIndex(std::wstring name)
{
    assertWriteEnabled(1, 1);
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == name) {
            m_current = static_cast<int32_t>(i);
            return;
        }
}

void CDbGeoSlope::SetColors(const std::vector<unsigned long>& colours)
{
    assertWriteEnabled(1, 1);
    // An empty list is ignored and the former colours stay; InitData is what empties them.
    if (!colours.empty())
        m_colours = colours;
}

bool CDbGeoSlope::GetIndexAttributes(std::wstring& name, int& code,
                                     std::vector<double>& values) const
{
    // On false the outputs are left untouched. Codes and values may be shorter than the names, so
    // a missing code is answered as 0 and a missing list as an empty one.
    if (m_current < 0 || static_cast<size_t>(m_current) >= m_names.size())
        return false;
    name = m_names[m_current];
    code = static_cast<size_t>(m_current) < m_codes.size() ? m_codes[m_current] : 0;
    values = static_cast<size_t>(m_current) < m_values.size() ? m_values[m_current]
                                                              : std::vector<double>();
    return true;
}

void CDbGeoSlope::GetSoilStrips(std::vector<CGeoPoint3d>& strips, size_t& countA,
                                size_t& countB) const
{
    strips = m_strips;
    countA = static_cast<size_t>(m_countA);
    countB = static_cast<size_t>(m_countB);
}

void CDbGeoSlope::GetSoilStrips(std::vector<CGeoPoint3d>& vertices,
                                std::vector<std::vector<int>>& triangles) const
{
    vertices.clear();
    triangles.clear();
    // The entity's array accessors are not const; the cast is only for reading.
    VyDbEntity* self = const_cast<CDbGeoSlope*>(this);
    const VyDbPointPtrArray& points = *self->Get3dPtrArrayOriginal();
    // Null points are given as the origin rather than skipped, so that the vertex numbers in the
    // triangles still fit. Null faces can be left out, as nothing refers to them by position.
    for (int i = 0; i < points.length(); ++i)
        vertices.emplace_back(points[i] ? points[i]->x : 0.0, points[i] ? points[i]->y : 0.0,
                              points[i] ? points[i]->z : 0.0);
    const VyDbIndexPtrArray& faces = *self->GetGeFaceIndexArrayOriginal();
    for (int i = 0; i < faces.length(); ++i)
        if (faces[i])
            triangles.push_back({faces[i]->a, faces[i]->b, faces[i]->c});
}

Ncad::ErrorStatus CDbGeoSlope::setVisibility(WqDb::Visibility visibility, int flag)
{
    // The legend has to be cleared here, because subWorldDraw returns at once for a hidden slope
    // and never reaches its own clearing.
    if (visibility != 0)
        withRamp([](VydbRibbonColor& ramp) { ramp.ClearColor(); });
    QnDbEntity::setVisibility(visibility, flag);
    return Ncad::eOk;
}

// Spreads the current index's strip values over the drawn faces: counts 3 and 2 with values 5 and
// 8 give 5, 5, 5, 8, 8. When not per strip, krigeCorners then turns the list into three values per
// face. On false the output is empty.
bool CDbGeoSlope::CalculationoFieldGraphProperty(WqArray<double>& faceValues) const
{
    faceValues.setLogicalLength(0);
    if (m_current < 0 || static_cast<size_t>(m_current) >= m_values.size())
        return false;
    const std::vector<double>& values = m_values[m_current];
    if (values.size() != m_strips.size())
        return false;
    const int faces = const_cast<CDbGeoSlope*>(this)->GetGeFaceIndexArray()->length();
    double total = 0.0;
    for (const CGeoPoint3d& s : m_strips) {
        // Stricter than faceCount: a negative, NaN or fractional count rejects the slope instead
        // of being read as 0 or cut, because one wrong count would shift the values of all later
        // strips.
        if (!(s.z >= 0.0) || s.z != std::floor(s.z))
            return false;
        total += s.z;
    }
    // Summing as double avoids integer overflow. As no count is negative and the total equals an
    // int, each count also fits an int, which the casts below and in subWorldDraw rely on.
    if (total != faces)
        return false;
    for (size_t i = 0; i < m_strips.size(); ++i)
        for (int k = 0; k < static_cast<int>(m_strips[i].z); ++k)
            faceValues.append(values[i]);
    if (!m_perStrip)
        krigeCorners(faceValues);
    return true;
}

// Ordinary Kriging of the current index over the slope: one sample per strip
// at the centre of its faces' box carrying the strip's value (built afresh,
// so a slope read from a file, which has no samples, colours the same), then
// an estimate at every vertex a face uses. The result holds the three corner
// values of every face in face order, so neighbouring strips blend into each
// other instead of meeting at a colour step. Estimates stay within the
// index's range, so that the legend covers them; a vertex whose estimate
// cannot be made keeps its face's strip value.
void CDbGeoSlope::krigeCorners(WqArray<double>& values) const
{
    // The result has three values for each one passed in, and its length must fit an int.
    // Otherwise the values stay as they are, one per face.
    if (values.length() > std::numeric_limits<int>::max() / 3)
        return;
    VyDbEntity* self = const_cast<CDbGeoSlope*>(this);
    const VyDbPointPtrArray& points = *self->Get3dPtrArrayOriginal();
    const VyDbIndexPtrArray& faces = *self->GetGeFaceIndexArray();
    // The caller has already checked that the current index is valid and that it has one value per
    // strip, so neither is tested again here.
    const std::vector<double>& stripValues = m_values[static_cast<size_t>(m_current)];
    std::vector<CGeoAttributePoint3d> samples;
    double lo = DBL_MAX, hi = -DBL_MAX;
    int start = 0;
    for (size_t j = 0; j < m_strips.size(); ++j) {
        const int n = faceCount(m_strips[j]);
        CGeoPoint3d centre;
        // Strips without a usable corner or with a non-finite value give no sample, but start
        // still moves on so that later strips keep their own faces.
        if (stripCentre(points, faces, start, n, centre) && std::isfinite(stripValues[j]))
            samples.emplace_back(centre, stripValues[j]);
        start += n;
    }
    for (const CGeoAttributePoint3d& s : samples) {
        lo = std::min(lo, s.attribute());
        hi = std::max(hi, s.attribute());
    }
    Vask::CInterpolationKriging kriging;
    kriging.setParameter(Vask::kOrdinaryKriging, 0, 0);
    kriging.setSamplePoints(samples);

    // Estimates per vertex (NaN: not made yet or not possible).
    const double unset = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> atVertex(static_cast<size_t>(points.length()), unset);
    // Kept apart from the estimates because NaN there also stands for a failed attempt. Each
    // vertex is estimated at most once, however many faces share it, and gives all of them the
    // same value.
    std::vector<bool> tried(static_cast<size_t>(points.length()), false);
    bool fixed = false;
    WqArray<double> corners;
    corners.setGrowLength(8);
    corners.setPhysicalLength(values.length() * 3);
    for (int f = 0; f < faces.length(); ++f) {
        const double own = values[f];
        // A null face yields three corners of -1, which fail the range test below and take the
        // face's own value, so the list stays at three entries per face.
        for (int c : {faces[f] ? faces[f]->a : -1, faces[f] ? faces[f]->b : -1,
                      faces[f] ? faces[f]->c : -1}) {
            double v = unset;
            if (c >= 0 && c < points.length() && points[c] && !samples.empty()) {
                const size_t k = static_cast<size_t>(c);
                if (!tried[k]) {
                    tried[k] = true;
                    CGeoAttributePoint3d q(points[c]->x, points[c]->y, points[c]->z, unset);
                    kriging.calculation(q);
                    // With the linear model the weights do not depend on its
                    // coefficient: the first fit serves every later vertex.
                    const double fitted = kriging.fittedCoefficient();
                    if (!fixed && std::isfinite(fitted) && fitted != 0.0) {
                        kriging.fixVariogram(fitted);
                        fixed = true;
                    }
                    // Kriging can overshoot its samples: with samples from 2 to 8, an estimate of
                    // 9.1 is stored as 8. A non-finite estimate is not stored, and the vertex
                    // stays NaN.
                    if (std::isfinite(q.attribute()))
                        atVertex[k] = std::min(hi, std::max(lo, q.attribute()));
                }
                v = atVertex[k];
            }
            corners.append(std::isnan(v) ? own : v);
        }
    }
    values = corners;
}

// The largest value takes the first colour and the legend runs down to the
// smallest; when the smallest has the larger magnitude the order turns round.
void CDbGeoSlope::fillRamp() const
{
    const size_t n = m_colours.size();
    // The caller must have made sure that there are colours, as their number is the divisor, and
    // must have set the range for the current index.
    const double step = (m_max - m_min) / static_cast<double>(n);
    // With largest value 2, smallest -10 and colours A, B, C, the order is reversed: 2 takes C and
    // -10 takes A.
    const bool reversed = std::fabs(m_min) > std::fabs(m_max);
    std::wstring title;
    if (m_current >= 0 && static_cast<size_t>(m_current) < m_names.size())
        title = m_names[m_current];
    withRamp([&](VydbRibbonColor& ramp) {
        double v = m_max;
        for (size_t j = 0; j < n; ++j) {
            ramp.AddToColorMap(v, packed(m_colours[reversed ? n - 1 - j : j]));
            // For a range of 0 to 10 and five colours the step is 2 and the entries fall at 10, 8,
            // 6, 4 and 2, leaving v at 0. The clamp keeps rounding in the repeated subtraction
            // from going below the smallest value.
            v = std::max(m_min, v - step);
        }
        const VyDbCmColor last = packed(m_colours[reversed ? 0 : n - 1]);
        ramp.AddToColorMap(v, last);
        // Rounding can leave v slightly above the smallest value, so the legend's lower end is
        // entered exactly as well.
        ramp.AddToColorMap(m_min, last);
        ramp.SetSpaceBtn(step);
        ramp.SetGradient(true);
        ramp.SetDrawGradientLine(false);
        ramp.SetTitle(CString(title));
    });
}

int CDbGeoSlope::subWorldDraw(QnGiWorldDraw* draw)
{
    // A hidden slope leaves the shared ramp alone, so it does not wipe a legend that another
    // entity has filled.
    if (visibility() != 0)
        return 1;
    m_max = -DBL_MAX;
    m_min = DBL_MAX;
    if (m_current >= 0 && static_cast<size_t>(m_current) < m_values.size())
        for (double v : m_values[m_current]) {
            m_max = std::max(m_max, v);
            m_min = std::min(m_min, v);
        }
    // Clearing comes before the checks below, so a slope that cannot be coloured leaves no stale
    // legend, and fillRamp adds to an empty ramp.
    withRamp([](VydbRibbonColor& ramp) { ramp.ClearColor(); });
    if (m_colours.empty())
        return 1;
    WqArray<double> faceValues;
    faceValues.setGrowLength(8);
    if (!CalculationoFieldGraphProperty(faceValues))
        return 1;
    fillRamp();
    // Three corners per face in face order, one value per face (per corner
    // when interpolated), and the strips' face counts.
    const VyDbPointPtrArray& points = *Get3dPtrArrayOriginal();
    const VyDbIndexPtrArray& faces = *GetGeFaceIndexArray();
    std::vector<QnGePoint> corners;
    corners.reserve(static_cast<size_t>(faces.length()) * 3);
    // A null face or an index outside the points still gives three corners, at the default point.
    // Skipping them would put the corners out of step with the values and the strip sizes.
    for (int f = 0; f < faces.length(); ++f)
        for (int c : {faces[f] ? faces[f]->a : -1, faces[f] ? faces[f]->b : -1,
                      faces[f] ? faces[f]->c : -1})
            corners.push_back(c >= 0 && c < points.length() && points[c] ? *points[c]
                                                                         : QnGePoint());
    std::vector<int32_t> stripSizes;
    for (const CGeoPoint3d& s : m_strips)
        stripSizes.push_back(static_cast<int32_t>(s.z));
    // The number of values equals the number of faces, or three times that after interpolation.
    // Without a geometry nothing is drawn, though the legend has been filled.
    if (QnGiWorldGeometry* g = formwell::geometryOf(draw))
        g->valueColoredStrips(corners.data(), static_cast<int32_t>(corners.size()),
                              faceValues.asArrayPtr(), faceValues.length(), stripSizes.data(),
                              static_cast<int32_t>(stripSizes.size()));
    return 1;
}

// Version 1 files the low byte of each index code; codes beyond a byte
// travel beside the record, whole, as version 2 filed them.
Ncad::ErrorStatus CDbGeoSlope::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus CDbGeoSlope::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}
