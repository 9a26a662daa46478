#pragma once
// Declared fields (library internal). A shape class lists the fields of its
// record once, in record order, in a specialisation of FieldTable (a friend
// of the class):
//
//   template <> struct formwell::FieldTable<VySpCone> {
//       static constexpr Head kHead = Head::kVersionFirst;
//       static constexpr int16_t kWrite = VySpCone::kStreamVersion; // written
//       static constexpr int16_t kRead = 1; // the newest version read
//       static const wchar_t* name() { return L"VySpCone"; }
//       static auto fields()
//       {
//           return std::make_tuple(field(&VySpCone::m_center, As<QnGePoint>()),
//                                  field(&VySpCone::m_radius, As<double>()), ...);
//       }
//   };
//
// and writeFields, readFields and copyFields file, read and copy the object
// from that list (the class's fileOutFields, fileInFields and assignment
// call them). Each field has a codec (how its value goes through the filer;
// a class may define codecs of its own) and the record version it entered
// the record in:
//
// - A field of a version up to kWrite is written in the record; a record of
//   an older version lacks it, and it reads as the initial value the table
//   gives it (the value a new object has). A field later versions dropped
//   (fieldUntil) is read only from the versions that hold it.
// - A field of a later version (one kRead still reads) is carried beside the
//   record, in the object's extended data (FormwellExtras.h), and read from
//   there for records before its version; a codec with a former form (a
//   vector the memory filer drops) still files that form in the record.
//   The beside fields are read as one group: all of them or none. A table
//   may give `static bool carryBeside(const C&)`: false leaves them out
//   (a record of their former form holds the value then).
//
// A read stages every value first and changes the object only when the
// whole record was read. Fields that are copied but never filed (NotFiled,
// ReadAsInitial) take part in copyFields. A table may give
// `static void afterRead(C&)` to repair values a record cannot be trusted
// with. A struct filed inside records (Nested) has a table with fields()
// and, optionally, afterRead.
#include "FormwellExtras.h"
#include "FormwellFieldTable.h"
#include "FormwellStream.h"
#include "FormwellText.h"
#include "QnDbFiler.h"
#include "QnGeDriverPathPoint.h"
#include "QnGeMatrix.h"
#include "QnGePoint.h"
#include "QnGeVector.h"
#include "VyDbCmColor.h"
#include "VyShapeSymbol.h"
#include "WqArray.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace formwell {

// Where the class's Int16 version stands: after the shape-symbol part (most
// classes), before it, or after the whole record part of the parent class
// the table names as Parent (a version of 0 or less there reads as nothing,
// with the filer's status). A table with such a head may give
// `static void copyBase(C&, const C&)`; otherwise the parent's part is
// copied through its stream.
enum class Head { kAfterBase, kVersionFirst, kAfterParent };

// ---- typed values on the filer ------------------------------------------------------------

inline void putValue(QnDbFiler* f, double v) { f->writeDouble(v); }
inline void putValue(QnDbFiler* f, bool v) { f->writeBool(v); }
inline void putValue(QnDbFiler* f, uint8_t v) { f->writeUInt8(v); }
inline void putValue(QnDbFiler* f, int16_t v) { f->writeInt16(v); }
inline void putValue(QnDbFiler* f, uint16_t v) { f->writeUInt16(v); }
inline void putValue(QnDbFiler* f, int32_t v) { f->writeInt32(v); }
inline void putValue(QnDbFiler* f, uint32_t v) { f->writeUInt32(v); }
inline void putValue(QnDbFiler* f, uint64_t v) { f->writeUInt64(v); }
inline void putValue(QnDbFiler* f, const QnGePoint& v) { f->writePoint3d(v); }

inline void takeValue(QnDbFiler* f, double& v) { f->readDouble(&v); }
inline void takeValue(QnDbFiler* f, bool& v) { f->readBool(&v); }
inline void takeValue(QnDbFiler* f, uint8_t& v) { f->readUInt8(&v); }
inline void takeValue(QnDbFiler* f, int16_t& v) { f->readInt16(&v); }
inline void takeValue(QnDbFiler* f, uint16_t& v) { f->readUInt16(&v); }
inline void takeValue(QnDbFiler* f, int32_t& v) { f->readInt32(&v); }
inline void takeValue(QnDbFiler* f, uint32_t& v) { f->readUInt32(&v); }
inline void takeValue(QnDbFiler* f, uint64_t& v) { f->readUInt64(&v); }
inline void takeValue(QnDbFiler* f, QnGePoint& v) { f->readPoint3d(&v); }
inline void putValue(QnDbFiler* f, const QnGeDriverPathPoint& v) { f->writeDriverPathPoint(v); }
inline void takeValue(QnDbFiler* f, QnGeDriverPathPoint& v) { f->readDriverPathPoint(&v); }

// The bytes a value takes in the record (for checking counts).
template <class T> inline constexpr uint64_t kWireBytes = sizeof(T);
template <> inline constexpr uint64_t kWireBytes<QnGePoint> = 24;
template <> inline constexpr uint64_t kWireBytes<QnGeDriverPathPoint> = 64;

// A status a nested object answered becomes the filer's (when it has none
// yet), so that the record's read or write answers it.
inline void passStatus(QnDbFiler* f, Ncad::ErrorStatus es)
{
    if (es != Ncad::eOk && f->filerStatus() == Ncad::eOk)
        f->setFilerStatus(es);
}

// ---- codecs ---------------------------------------------------------------------------------
// A codec gives Stage<M> (what a read collects for a member of type M),
// initial(m) (the stage a record without the field leaves), put, take,
// store (stage into member) and copy (member to member).

// A value filed as the wire type W (converted both ways).
template <class W> struct As {
    template <class M> using Stage = W;
    template <class M> static W initial(const M& m) { return static_cast<W>(m); }
    template <class M> void put(QnDbFiler* f, const M& m) const { putValue(f, static_cast<W>(m)); }
    template <class M> void take(QnDbFiler* f, W& s) const { takeValue(f, s); }
    template <class M> void store(M& m, W& s) const { m = static_cast<M>(s); }
    template <class M> void copy(M& to, const M& from) const { to = from; }
};

// A fixed array of values, each filed as W in turn.
template <class W> struct EachAs {
    template <class M> using Stage = std::array<W, std::extent_v<M>>;
    template <class M> static Stage<M> initial(const M& m)
    {
        Stage<M> s{};
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<W>(m[i]);
        return s;
    }
    template <class M> void put(QnDbFiler* f, const M& m) const
    {
        for (const auto& v : m)
            putValue(f, static_cast<W>(v));
    }
    template <class M> void take(QnDbFiler* f, Stage<M>& s) const
    {
        for (W& v : s)
            takeValue(f, v);
    }
    template <class M> void store(M& m, Stage<M>& s) const
    {
        for (size_t i = 0; i < s.size(); ++i)
            m[i] = static_cast<std::remove_extent_t<M>>(s[i]);
    }
    template <class M> void copy(M& to, const M& from) const
    {
        for (size_t i = 0; i < std::extent_v<M>; ++i)
            to[i] = from[i];
    }
};

// A GBK text field filed as a wide string of at most units-1 units.
struct Ansi {
    size_t units = 256;
    template <class M> using Stage = std::wstring;
    template <class M> static std::wstring initial(const M&) { return std::wstring(); }
    template <class M> void put(QnDbFiler* f, const M& m) const { writeAnsiField(f, m); }
    template <class M> void take(QnDbFiler* f, std::wstring& s) const
    {
        s = readWideField(f, units);
    }
    template <class M> void store(M& m, std::wstring& s) const { copyGbkBounded(m, sizeof m, s); }
    template <class M> void copy(M& to, const M& from) const { std::memcpy(to, from, sizeof to); }
};

// A wide text field filed as a string of at most the array's units.
struct Wide {
    template <class M> using Stage = std::array<wchar_t, std::extent_v<M>>;
    template <class M> static Stage<M> initial(const M&) { return Stage<M>{}; }
    template <class M> void put(QnDbFiler* f, const M& m) const { f->writeString(m); }
    template <class M> void take(QnDbFiler* f, Stage<M>& s) const
    {
        f->readString(s.data(), s.size());
    }
    template <class M> void store(M& m, Stage<M>& s) const { std::memcpy(m, s.data(), sizeof m); }
    template <class M> void copy(M& to, const M& from) const { std::memcpy(to, from, sizeof to); }
};

// A colour in its own stream.
struct Colour {
    template <class M> using Stage = VyDbCmColor;
    template <class M> static VyDbCmColor initial(const M& m) { return m; }
    template <class M> void put(QnDbFiler* f, const M& m) const { m.fileOutFields(f); }
    template <class M> void take(QnDbFiler* f, VyDbCmColor& s) const { s.fileInFields(f); }
    template <class M> void store(M& m, VyDbCmColor& s) const { m = s; }
    template <class M> void copy(M& to, const M& from) const { to = from; }
};

// A direction filed as three doubles. Before its version it went through
// the filer's vector type (which the memory filer drops): that form is
// still written in the record, and an old record reads it as `fallback`
// unless the filer carried it.
struct Direction {
    QnGeVector fallback;
    static constexpr bool kFormerForm = true;
    template <class M> using Stage = QnGeVector;
    template <class M> static QnGeVector initial(const M& m) { return m; }
    template <class M> void put(QnDbFiler* f, const M& m) const { writeVectorDoubles(f, m); }
    template <class M> void take(QnDbFiler* f, QnGeVector& s) const { readVectorDoubles(f, s); }
    template <class M> void putFormer(QnDbFiler* f, const M& m) const { f->writeVector3d(m); }
    template <class M> void takeFormer(QnDbFiler* f, QnGeVector& s) const
    {
        readOldVector(f, s, fallback);
    }
    template <class M> void store(M& m, QnGeVector& s) const { m = s; }
    template <class M> void copy(M& to, const M& from) const { to = from; }
};

// An owned list of values (pointers to points or driving-path points),
// filed with a 16-bit count (at most 65,535 values). A null slot files as
// the value before it (a default value first) and stays null in a copy.
template <class T> struct OwnedList16 {
    template <class M> using Stage = std::vector<T>;
    template <class M> static std::vector<T> initial(const M&) { return {}; }
    template <class M> void put(QnDbFiler* f, const M& m) const
    {
        const int n = m.length() > 65535 ? 65535 : m.length();
        f->writeUInt16(static_cast<uint16_t>(n));
        T last{};
        for (int i = 0; i < n; ++i) {
            if (m[i])
                last = *m[i];
            putValue(f, last);
        }
    }
    template <class M> void take(QnDbFiler* f, std::vector<T>& s) const
    {
        uint16_t n = 0;
        if (f->readUInt16(&n) != Ncad::eOk || !f->checkCount(n, kWireBytes<T>, 65535))
            return;
        s.resize(n);
        for (T& v : s) {
            takeValue(f, v);
            if (f->filerStatus() != Ncad::eOk)
                return;
        }
    }
    template <class M> static void release(M& m)
    {
        for (int i = 0; i < m.length(); ++i)
            delete m[i];
        m.setLogicalLength(0);
    }
    template <class M> void store(M& m, std::vector<T>& s) const
    {
        release(m);
        for (const T& v : s)
            m.append(new T(v));
    }
    template <class M> void copy(M& to, const M& from) const
    {
        release(to);
        for (int i = 0; i < from.length(); ++i)
            to.append(from[i] ? new T(*from[i]) : nullptr);
    }
};
using PointPtrs16 = OwnedList16<QnGePoint>;

// A point list by value, filed with a 16-bit count.
struct Points16 {
    template <class M> using Stage = WqArray<QnGePoint>;
    template <class M> static WqArray<QnGePoint> initial(const M&) { return WqArray<QnGePoint>(); }
    template <class M> void put(QnDbFiler* f, const M& m) const { writePoints16(f, m); }
    template <class M> void take(QnDbFiler* f, WqArray<QnGePoint>& s) const { readPoints16(f, s); }
    template <class M> void store(M& m, WqArray<QnGePoint>& s) const { m = s; }
    template <class M> void copy(M& to, const M& from) const { to = from; }
};

// A list's length once more as a 16-bit count, after the list; read and
// passed over.
struct CountAgain16 {
    template <class M> using Stage = uint16_t;
    template <class M> static uint16_t initial(const M&) { return 0; }
    template <class M> void put(QnDbFiler* f, const M& m) const
    {
        f->writeUInt16(static_cast<uint16_t>(m.length()));
    }
    template <class M> void take(QnDbFiler* f, uint16_t& s) const { f->readUInt16(&s); }
    template <class M> void store(M&, uint16_t&) const {}
    template <class M> void copy(M&, const M&) const {}
};

// A 32-bit value whose former form was the narrower wire type N.
template <class N> struct Widened {
    static constexpr bool kFormerForm = true;
    template <class M> using Stage = int32_t;
    template <class M> static int32_t initial(const M& m) { return m; }
    template <class M> void put(QnDbFiler* f, const M& m) const { f->writeInt32(m); }
    template <class M> void take(QnDbFiler* f, int32_t& s) const { f->readInt32(&s); }
    template <class M> void putFormer(QnDbFiler* f, const M& m) const
    {
        putValue(f, static_cast<N>(m));
    }
    template <class M> void takeFormer(QnDbFiler* f, int32_t& s) const
    {
        N v = 0;
        takeValue(f, v);
        s = v;
    }
    template <class M> void store(M& m, int32_t& s) const { m = s; }
    template <class M> void copy(M& to, const M& from) const { to = from; }
};

// A matrix filed as its sixteen doubles.
struct Matrix16 {
    template <class M> using Stage = QnGeMatrix;
    template <class M> static QnGeMatrix initial(const M& m) { return m; }
    template <class M> void put(QnDbFiler* f, const M& m) const
    {
        const double* values = m;
        for (int i = 0; i < 16; ++i)
            f->writeDouble(values[i]);
    }
    template <class M> void take(QnDbFiler* f, QnGeMatrix& s) const
    {
        double* values = s;
        for (int i = 0; i < 16; ++i)
            f->readDouble(&values[i]);
    }
    template <class M> void store(M& m, QnGeMatrix& s) const { m = s; }
    template <class M> void copy(M& to, const M& from) const { to = from; }
};

// A vector filed as a point.
struct VectorAsPoint {
    template <class M> using Stage = QnGePoint;
    template <class M> static QnGePoint initial(const M& m) { return QnGePoint(m.x, m.y, m.z); }
    template <class M> void put(QnDbFiler* f, const M& m) const
    {
        f->writePoint3d(QnGePoint(m.x, m.y, m.z));
    }
    template <class M> void take(QnDbFiler* f, QnGePoint& s) const { f->readPoint3d(&s); }
    template <class M> void store(M& m, QnGePoint& s) const { m = QnGeVector(s.x, s.y, s.z); }
    template <class M> void copy(M& to, const M& from) const { to = from; }
};

// A part of the record declared by a table of its own (FieldTable<M>
// giving fields() and, optionally, afterRead; it has no versions).
template <class P> void putPart(const P& part, QnDbFiler* filer);
template <class P> void takePart(P& part, QnDbFiler* filer);
struct Nested {
    template <class M> using Stage = M;
    template <class M> static M initial(const M& m) { return m; }
    template <class M> void put(QnDbFiler* f, const M& m) const { putPart(m, f); }
    template <class M> void take(QnDbFiler* f, M& s) const { takePart(s, f); }
    template <class M> void store(M& m, M& s) const { m = s; }
    template <class M> void copy(M& to, const M& from) const { to = from; }
};

// A value that is copied with the object but not filed; a read gives it
// the initial value its field names.
struct ReadAsInitial {
    static constexpr bool kFiled = false;
    static constexpr bool kNeedsInitial = true;
    template <class M> using Stage = M;
    template <class M> static M initial(const M& m) { return m; }
    template <class M> void put(QnDbFiler*, const M&) const {}
    template <class M> void take(QnDbFiler*, M&) const {}
    template <class M> void store(M& m, M& s) const { m = s; }
    template <class M> void copy(M& to, const M& from) const { to = from; }
};

// A value filed for the record's layout but never taken back or copied
// (a number the object gets anew at run time).
struct FiledOnly {
    template <class M> using Stage = M;
    template <class M> static M initial(const M& m) { return m; }
    template <class M> void put(QnDbFiler* f, const M& m) const { putValue(f, m); }
    template <class M> void take(QnDbFiler* f, M& s) const { takeValue(f, s); }
    template <class M> void store(M&, M&) const {}
    template <class M> void copy(M&, const M&) const {}
};

// A flag filed as the filer's 32-bit boolean.
struct Boolean32 {
    template <class M> using Stage = int32_t;
    template <class M> static int32_t initial(const M& m) { return m != 0 ? 1 : 0; }
    template <class M> void put(QnDbFiler* f, const M& m) const { f->writeBoolean(m != 0 ? 1 : 0); }
    template <class M> void take(QnDbFiler* f, int32_t& s) const { f->readBoolean(&s); }
    template <class M> void store(M& m, int32_t& s) const { m = s != 0 ? 1 : 0; }
    template <class M> void copy(M& to, const M& from) const { to = from; }
};

// A value that is copied with the object but not filed (a read leaves it).
struct NotFiled {
    static constexpr bool kFiled = false;
    template <class M> using Stage = char;
    template <class M> static char initial(const M&) { return 0; }
    template <class M> void put(QnDbFiler*, const M&) const {}
    template <class M> void take(QnDbFiler*, char&) const {}
    template <class M> void store(M&, char&) const {}
    template <class M> void copy(M& to, const M& from) const
    {
        if constexpr (std::is_array_v<M>) {
            for (size_t i = 0; i < std::extent_v<M>; ++i)
                to[i] = from[i];
        } else {
            to = from;
        }
    }
};

// ---- fields ---------------------------------------------------------------------------------

template <class Codec, class = void> struct HasFormerForm : std::false_type {
};
template <class Codec>
struct HasFormerForm<Codec, std::void_t<decltype(Codec::kFormerForm)>> : std::true_type {
};
template <class Codec, class = void> struct IsFiled : std::true_type {
};
template <class Codec>
struct IsFiled<Codec, std::void_t<decltype(Codec::kFiled)>> : std::bool_constant<Codec::kFiled> {
};

template <class C, class M, class Codec> struct Field {
    using Member = M;
    using CodecType = Codec;
    using Stage = typename Codec::template Stage<M>;
    M C::*member;
    Codec codec;
    int16_t since;
    // The last record version that holds the field (a later one dropped it).
    int16_t until = INT16_MAX;
};

template <class C, class M, class Codec>
Field<C, M, Codec> field(M C::*member, Codec codec, int16_t since = 1)
{
    return Field<C, M, Codec>{member, codec, since};
}

// A field that later record versions dropped: versions up to `until` hold
// it.
template <class C, class M, class Codec>
Field<C, M, Codec> fieldUntil(M C::*member, Codec codec, int16_t until)
{
    return Field<C, M, Codec>{member, codec, 1, until};
}

// A field that a record may lack (a later version's, or one never filed
// that a read resets) with the value it then reads as: the value a new
// object has.
template <class C, class M, class Codec> struct FieldWithInitial : Field<C, M, Codec> {
    M initialValue;
};

template <class T> struct NotDeduced {
    using type = T;
};

template <class C, class M, class Codec>
FieldWithInitial<C, M, Codec> field(M C::*member, Codec codec, int16_t since,
                                    typename NotDeduced<M>::type initial)
{
    return FieldWithInitial<C, M, Codec>{{member, codec, since}, initial};
}

template <class Codec, class = void> struct NeedsInitial : std::false_type {
};
template <class Codec>
struct NeedsInitial<Codec, std::void_t<decltype(Codec::kNeedsInitial)>> : std::true_type {
};

template <class F, class = void> struct HasInitialValue : std::false_type {
};
template <class F>
struct HasInitialValue<F, std::void_t<decltype(&F::initialValue)>> : std::true_type {
};

// A codec whose stage owns what it read (and cannot be copied) says so
// with kStageOwns; its table carries nothing beside the record.
template <class Codec, class = void> struct StageCopies : std::true_type {
};
template <class Codec>
struct StageCopies<Codec, std::void_t<decltype(Codec::kStageOwns)>> : std::false_type {
};
template <class Tuple> struct AllStagesCopy;
template <class... F>
struct AllStagesCopy<std::tuple<F...>>
    : std::bool_constant<(StageCopies<typename F::CodecType>::value && ...)> {
};

// A codec may read the form carried beside the record differently
// (takeBeside, given the stage the record left).
template <class Codec, class = void> struct HasTakeBeside : std::false_type {
};
template <class Codec>
struct HasTakeBeside<Codec, std::void_t<decltype(&Codec::template takeBeside<int>)>>
    : std::true_type {
};

template <class T, class = void> struct HasCarryBeside : std::false_type {
};
template <class T>
struct HasCarryBeside<T, std::void_t<decltype(&T::carryBeside)>> : std::true_type {
};

template <class T, class = void> struct HasCopyBase : std::false_type {
};
template <class T> struct HasCopyBase<T, std::void_t<decltype(&T::copyBase)>> : std::true_type {
};

template <class T, class = void> struct HasAfterRead : std::false_type {
};
template <class T> struct HasAfterRead<T, std::void_t<decltype(&T::afterRead)>> : std::true_type {
};

template <class Tuple, class F> void eachField(Tuple& t, F&& f)
{
    std::apply([&](auto&... x) { (f(x), ...); }, t);
}

template <class Tuple, class Stages, class F, size_t... I>
void eachFieldAndStageAt(Tuple& t, Stages& s, F& f, std::index_sequence<I...>)
{
    (f(std::get<I>(t), std::get<I>(s)), ...);
}

template <class Tuple, class Stages, class F> void eachFieldAndStage(Tuple& t, Stages& s, F&& f)
{
    eachFieldAndStageAt(t, s, f, std::make_index_sequence<std::tuple_size_v<Tuple>>());
}

// What a read starts from: a field's given initial value, else the value
// the object holds (which a read of the field replaces).
template <class C, class F> typename F::Stage initialStage(const C& self, const F& f)
{
    using Codec = typename F::CodecType;
    static_assert(HasInitialValue<F>::value || !NeedsInitial<Codec>::value,
                  "a field a read resets needs its initial value");
    if constexpr (HasInitialValue<F>::value)
        return Codec::template initial<typename F::Member>(f.initialValue);
    else
        return Codec::template initial<typename F::Member>(self.*(f.member));
}

template <class C, class... F>
std::tuple<typename F::Stage...> initialStages(const C& self, const std::tuple<F...>& fields)
{
    return std::apply(
        [&](const auto&... x) {
            return std::tuple<typename F::Stage...>(initialStage(self, x)...);
        },
        fields);
}

// A field is beside the record when it entered the record after the
// version that is written.
template <class Table, class F> bool isBeside(const F& f) { return f.since > Table::kWrite; }

// Whether a record of the version holds the field in its current form.
template <class F> bool holds(const F& f, int16_t version)
{
    return version >= f.since && version <= f.until;
}

// ---- the generated filing and copy ----------------------------------------------------------

// The class's own fields and its head (see Head) through the filer.
template <class C> Ncad::ErrorStatus writeFields(const C& self, QnDbFiler* filer)
{
    using Table = FieldTable<C>;
    const auto fields = Table::fields();
    bool anyBeside = false;
    eachField(fields, [&](const auto& f) { anyBeside = anyBeside || isBeside<Table>(f); });
    bool carry = anyBeside;
    if constexpr (HasCarryBeside<Table>::value)
        carry = carry && Table::carryBeside(self);
    // A class with fields beside its record always replaces what its object
    // carries there (an empty set leaves nothing).
    std::optional<RecordExtras> extras;
    if (anyBeside)
        extras.emplace(Table::name(), Table::kRead);
    if (carry) {
        eachField(fields, [&](const auto& f) {
            if (isBeside<Table>(f))
                f.codec.template put<typename std::decay_t<decltype(f)>::Member>(extras->filer(),
                                                                                 self.*(f.member));
        });
    }
    std::optional<RecordExtras::OnRecord> carried;
    if (extras)
        carried.emplace(&self, *extras);
    if constexpr (Table::kHead == Head::kVersionFirst) {
        self.assertReadEnabled();
        filer->writeInt16(Table::kWrite);
        const Ncad::ErrorStatus es = self.VyShapeSymbol::fileOutFields(filer);
        if (es != Ncad::eOk)
            return es;
    } else if constexpr (Table::kHead == Head::kAfterParent) {
        using Parent = typename Table::Parent;
        self.assertReadEnabled();
        const Ncad::ErrorStatus es = self.Parent::fileOutFields(filer);
        if (es != Ncad::eOk)
            return es;
        filer->writeInt16(Table::kWrite);
    } else {
        const Ncad::ErrorStatus es = writeShapeHead(&self, filer, Table::kWrite);
        if (es != Ncad::eOk)
            return es;
    }
    eachField(fields, [&](const auto& f) {
        using Fd = std::decay_t<decltype(f)>;
        using Codec = std::decay_t<decltype(f.codec)>;
        if constexpr (IsFiled<Codec>::value) {
            if (holds(f, Table::kWrite))
                f.codec.template put<typename Fd::Member>(filer, self.*(f.member));
            else if constexpr (HasFormerForm<Codec>::value)
                f.codec.template putFormer<typename Fd::Member>(filer, self.*(f.member));
        }
    });
    return filer->filerStatus();
}

// Reads what writeFields wrote (and the older versions the table allows);
// the object changes only when the whole record was read.
template <class C> Ncad::ErrorStatus readFields(C& self, QnDbFiler* filer)
{
    using Table = FieldTable<C>;
    int16_t version = 0;
    if constexpr (Table::kHead == Head::kVersionFirst) {
        self.assertWriteEnabled();
        const Ncad::ErrorStatus head = readVersionFirst(&self, filer, Table::kRead, version);
        if (head != Ncad::eOk || version < 1)
            return head;
    } else if constexpr (Table::kHead == Head::kAfterParent) {
        using Parent = typename Table::Parent;
        self.assertWriteEnabled();
        const Ncad::ErrorStatus base = self.Parent::fileInFields(filer);
        if (base != Ncad::eOk)
            return base;
        if (filer->readInt16(&version) != Ncad::eOk)
            return filer->filerStatus();
        if (version > Table::kRead)
            return Ncad::eMakeMeProxy;
        if (version <= 0)
            return filer->filerStatus();
    } else {
        Ncad::ErrorStatus head = Ncad::eOk;
        if (!beginOwnFields(&self, filer, Table::kRead, version, head))
            return head;
    }
    auto fields = Table::fields();
    bool anyBeside = false;
    eachField(fields, [&](const auto& f) { anyBeside = anyBeside || isBeside<Table>(f); });
    std::optional<RecordExtras> extras;
    bool extended = false;
    if (anyBeside) {
        extras.emplace(Table::name(), Table::kRead);
        extended = extras->takeFrom(&self);
    }
    auto stages = initialStages(self, fields);
    eachFieldAndStage(fields, stages, [&](const auto& f, auto& stage) {
        using Fd = std::decay_t<decltype(f)>;
        using Codec = std::decay_t<decltype(f.codec)>;
        if constexpr (IsFiled<Codec>::value) {
            if (filer->filerStatus() != Ncad::eOk)
                return;
            if (holds(f, version))
                f.codec.template take<typename Fd::Member>(filer, stage);
            else if constexpr (HasFormerForm<Codec>::value)
                f.codec.template takeFormer<typename Fd::Member>(filer, stage);
        }
    });
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    // The fields the record's version lacks, as one group (a table whose
    // stages cannot be copied, such as owned entities, has none).
    if constexpr (AllStagesCopy<decltype(fields)>::value) {
        if (extended) {
            auto beside = stages;
            QnDbFiler* more = extras->filer();
            eachFieldAndStage(fields, beside, [&](const auto& f, auto& stage) {
                using Fd = std::decay_t<decltype(f)>;
                using Codec = std::decay_t<decltype(f.codec)>;
                if (!isBeside<Table>(f) || version >= f.since)
                    return;
                if constexpr (HasTakeBeside<Codec>::value)
                    f.codec.template takeBeside<typename Fd::Member>(more, stage);
                else
                    f.codec.template take<typename Fd::Member>(more, stage);
            });
            if (more->filerStatus() == Ncad::eOk)
                stages = std::move(beside);
        }
    }
    eachFieldAndStage(fields, stages, [&](const auto& f, auto& stage) {
        using Fd = std::decay_t<decltype(f)>;
        f.codec.template store<typename Fd::Member>(self.*(f.member), stage);
    });
    if constexpr (HasAfterRead<Table>::value)
        Table::afterRead(self);
    return Ncad::eOk;
}

// A nested part's fields in order.
template <class P> void putPart(const P& part, QnDbFiler* filer)
{
    const auto fields = FieldTable<P>::fields();
    eachField(fields, [&](const auto& f) {
        using Fd = std::decay_t<decltype(f)>;
        f.codec.template put<typename Fd::Member>(filer, part.*(f.member));
    });
}

// Reads a nested part; it changes only when all of it was read.
template <class P> void takePart(P& part, QnDbFiler* filer)
{
    using Table = FieldTable<P>;
    auto fields = Table::fields();
    auto stages = initialStages(part, fields);
    eachFieldAndStage(fields, stages, [&](const auto& f, auto& stage) {
        using Fd = std::decay_t<decltype(f)>;
        if (filer->filerStatus() == Ncad::eOk)
            f.codec.template take<typename Fd::Member>(filer, stage);
    });
    if (filer->filerStatus() != Ncad::eOk)
        return;
    eachFieldAndStage(fields, stages, [&](const auto& f, auto& stage) {
        using Fd = std::decay_t<decltype(f)>;
        f.codec.template store<typename Fd::Member>(part.*(f.member), stage);
    });
    if constexpr (HasAfterRead<Table>::value)
        Table::afterRead(part);
}

// Copies the base part (through its stream) and every declared field.
template <class C> void copyFields(C& to, const C& from)
{
    using Table = FieldTable<C>;
    if constexpr (HasCopyBase<Table>::value) {
        Table::copyBase(to, from);
    } else if constexpr (Table::kHead == Head::kAfterParent) {
        using Parent = typename Table::Parent;
        QnDbFileMemFiler filer;
        from.Parent::fileOutFields(&filer);
        filer.seek(0, 0);
        to.Parent::fileInFields(&filer);
    } else {
        copyShapePart(&to, from);
    }
    const auto fields = FieldTable<C>::fields();
    eachField(fields, [&](const auto& f) {
        using Fd = std::decay_t<decltype(f)>;
        f.codec.template copy<typename Fd::Member>(to.*(f.member), from.*(f.member));
    });
}

} // namespace formwell
