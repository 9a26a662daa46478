// Shape records that hold a direction (circle, ellipse, cylinder, ellipsoid
// and inflow point): the record has version 1's layout, whose direction goes
// through the filer's vector type and so is dropped by the memory filer that
// every record passes through on save and on copy; the direction travels
// beside the record, in the entity's extended data, as three doubles. Each
// record is checked against bytes written out by hand; version 2, which
// filed the three doubles in the record, still reads, and a version 1 record
// without them reads with the class's default direction.
#include "FormwellModule.h"
#include "FormwellShapes.h"
#include "formwell_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

// Runs five shape classes through their record filers and compares the results with byte vectors
// put together by hand. cases() gives for each class its setters, its own fields with and without
// the direction, and its default direction; fullRecord() joins such fields to a version word and
// the entity's base part, while recordBytes() and readRecord() move records through a memory
// filer. The tests cover writing with read-back and clone, version 2 input, version 1 input, and
// cut or too new records. The fixture loads the module before each test and unloads it afterwards.
class VectorRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startObjectModel();
        vyrxEntryPoint(kVyRxLoadModule, nullptr);
    }
    void TearDown() override { vyrxEntryPoint(kVyRxUnloadModule, nullptr); }
};

// Little-endian bytes of hand-given values: a double by its IEEE 754 bit
// pattern, integers by value.
void d(ByteVector& out, uint64_t bits)
{
    // Shifting by 8 * i puts the lowest byte first whatever the host's byte order: kOne,
    // 0x3FF0000000000000, becomes six zero bytes, then F0, then 3F.
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}
void u16(ByteVector& out, uint16_t v)
{
    // The cast drops the upper byte, so 3600, which is 0x0E10, goes out as 10 0E.
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// A filed string: UInt64 count of UTF-16 units with the terminator, then the
// units.
void str(ByteVector& out, const std::string& ascii)
{
    // The terminator is counted: "w.png" has 5 characters, so the count is 6 and the whole string
    // takes 8 + 6 * 2 = 20 bytes.
    const uint64_t n = ascii.size() + 1;
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    // Going through uint8_t keeps a negative char from being sign-extended into the upper byte of
    // its unit.
    for (char c : ascii)
        u16(out, static_cast<uint8_t>(c));
    u16(out, 0);
}

constexpr uint64_t kZero = 0;
constexpr uint64_t kOne = 0x3FF0000000000000ull;
constexpr uint64_t kTwo = 0x4000000000000000ull;
constexpr uint64_t kThree = 0x4008000000000000ull;
constexpr uint64_t kFour = 0x4010000000000000ull;
constexpr uint64_t kHalf = 0x3FE0000000000000ull;
// With a z of zero, 0.6 and 0.8 form a direction of length 1 (0.36 + 0.64), up to rounding.
// Neither is exact in binary, so the constants are the bit patterns of the nearest doubles.
constexpr uint64_t kPointSix = 0x3FE3333333333333ull;   // 0.6
constexpr uint64_t kPointEight = 0x3FE999999999999Aull; // 0.8
constexpr uint64_t kMinusOne = 0xBFF0000000000000ull;

ByteVector concat(std::initializer_list<ByteVector> parts)
{
    ByteVector out;
    for (const ByteVector& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

ByteVector version(int16_t v)
{
    ByteVector out;
    // The cast changes the type and keeps the 16 bits, so version 1 is filed as 01 00.
    u16(out, static_cast<uint16_t>(v));
    return out;
}

// One class: how to set its fields and direction, where its version stands,
// its own fields as the newest version files them, the same fields as
// version 1 wrote them (no direction), and its default direction.
struct Case {
    const char* name;
    std::function<std::unique_ptr<VyShapeSymbol>()> make;
    std::function<void(VyShapeSymbol&)> fill;
    std::function<void(VyShapeSymbol&, const QnGeVector&)> setDirection;
    std::function<QnGeVector(const VyShapeSymbol&)> direction;
    // True when the version word stands before the base part, as for the inflow point; the other
    // four classes file the base part first.
    bool versionFirst;
    // The own fields with the three direction doubles among them. The tests use these only as
    // input, under version 2 or 3.
    ByteVector newestOwn;
    // The own fields without the direction. They serve as version 1 input and are also what a
    // record written now must contain.
    ByteVector oldOwn;
    // Four cases leave this value-initialised; the inflow point sets it to (0, 0, 1).
    QnGeVector defaultDirection;
};

template <class T> std::function<std::unique_ptr<VyShapeSymbol>()> maker()
{
    // The base pointer type gives the factories of all classes one signature. The object is later
    // deleted through VyShapeSymbol, so that class needs a virtual destructor.
    return [] { return std::unique_ptr<VyShapeSymbol>(new T); };
}

ByteVector recordBytes(const VyShapeSymbol& e)
{
    QnDbFileMemFiler f;
    // An ASSERT cannot stand in a function that returns a value, so a failed filing is reported
    // here and the caller still gets whatever bytes were filed.
    EXPECT_EQ(e.fileOutFields(&f), Ncad::eOk);
    return memFilerBytes(f);
}

Ncad::ErrorStatus readRecord(VyShapeSymbol& e, const ByteVector& bytes)
{
    QnDbFileMemFiler f;
    f.MemFile()->assign(bytes.data(), bytes.size());
    // The status goes back unchecked because the test of cut records wants a failure here.
    return e.fileInFields(&f);
}

ByteVector fullRecord(const Case& c, const VyShapeSymbol& e, int16_t v, const ByteVector& own)
{
    // The base part is taken from the entity itself, so only the version word and the own fields
    // are held against bytes written by hand.
    return c.versionFirst ? concat({version(v), basePart(e), own})
                          : concat({basePart(e), version(v), own});
}

std::vector<Case> cases()
{
    // The list is built anew on each call. In each block the order of the appended bytes is the
    // order of the fields in the record, so a line moved here changes the layout that is expected.
    std::vector<Case> out;
    {
        Case c{"circle",
               maker<VySpCircle>(),
               [](VyShapeSymbol& e) {
                   // The downcast is unchecked. It holds because the tests pass these functions
                   // only objects from the same case's maker, or a clone of one.
                   auto& s = static_cast<VySpCircle&>(e);
                   s.Center(QnGePoint(1, 2, 3));
                   s.Radius(2);
                   s.IsLineMode(1);
               },
               [](VyShapeSymbol& e, const QnGeVector& v) { static_cast<VySpCircle&>(e).Normal(v); },
               [](const VyShapeSymbol& e) { return static_cast<const VySpCircle&>(e).Normal(); },
               false,
               {},
               {},
               {}};
        // Centre, direction, radius: seven doubles, of which version 1 lacks the middle three.
        // With the two 16-bit words that makes 60 bytes here and 36 in oldOwn.
        for (uint64_t b : {kOne, kTwo, kThree, kPointSix, kPointEight, kZero, kTwo})
            d(c.newestOwn, b);
        u16(c.newestOwn, 1);
        // fill() never sets 3600, so the object has to supply this value by itself.
        u16(c.newestOwn, 3600);
        for (uint64_t b : {kOne, kTwo, kThree, kTwo})
            d(c.oldOwn, b);
        u16(c.oldOwn, 1);
        u16(c.oldOwn, 3600);
        out.push_back(c);
    }
    {
        Case c{
            "ellipse",
            maker<VySpEllipse>(),
            [](VyShapeSymbol& e) {
                auto& s = static_cast<VySpEllipse&>(e);
                s.Center(QnGePoint(1, 2, 3));
                s.Axis(4, 0.5);
                s.Num(36);
            },
            [](VyShapeSymbol& e, const QnGeVector& v) { static_cast<VySpEllipse&>(e).Normal(v); },
            [](const VyShapeSymbol& e) { return static_cast<const VySpEllipse&>(e).Normal(); },
            false,
            {},
            {},
            {}};
        for (uint64_t b : {kOne, kTwo, kThree, kPointSix, kPointEight, kZero, kFour, kHalf})
            d(c.newestOwn, b);
        u16(c.newestOwn, 0);
        // This is the value given to Num; the 0 before it is not set by fill().
        u16(c.newestOwn, 36);
        for (uint64_t b : {kOne, kTwo, kThree, kFour, kHalf})
            d(c.oldOwn, b);
        u16(c.oldOwn, 0);
        u16(c.oldOwn, 36);
        out.push_back(c);
    }
    {
        Case c{
            "cylinder",
            maker<VySpCylinder>(),
            [](VyShapeSymbol& e) {
                auto& s = static_cast<VySpCylinder&>(e);
                s.Center(QnGePoint(1, 2, 3));
                s.Radius(0.5);
                s.Height(4);
                s.ImagePath("w.png");
            },
            [](VyShapeSymbol& e, const QnGeVector& v) { static_cast<VySpCylinder&>(e).Normal(v); },
            [](const VyShapeSymbol& e) { return static_cast<const VySpCylinder&>(e).Normal(); },
            false,
            {},
            {},
            {}};
        for (uint64_t b : {kOne, kTwo, kThree, kPointSix, kPointEight, kZero, kHalf, kFour})
            d(c.newestOwn, b);
        // The path closes the record. In version 1's form the own fields take 5 * 8 + 20 = 60
        // bytes.
        str(c.newestOwn, "w.png");
        for (uint64_t b : {kOne, kTwo, kThree, kHalf, kFour})
            d(c.oldOwn, b);
        str(c.oldOwn, "w.png");
        out.push_back(c);
    }
    {
        Case c{
            "ellipsoid",
            maker<VySpEllipsoid>(),
            [](VyShapeSymbol& e) {
                auto& s = static_cast<VySpEllipsoid&>(e);
                s.Center(QnGePoint(1, 2, 3));
                s.Axis(4, 2, 0.5);
                s.IsLineMode(1);
                s.Precision(3);
            },
            [](VyShapeSymbol& e, const QnGeVector& v) { static_cast<VySpEllipsoid&>(e).Normal(v); },
            [](const VyShapeSymbol& e) { return static_cast<const VySpEllipsoid&>(e).Normal(); },
            false,
            {},
            {},
            {}};
        for (uint64_t b : {kOne, kTwo, kThree, kPointSix, kPointEight, kZero, kFour, kTwo, kHalf})
            d(c.newestOwn, b);
        u16(c.newestOwn, 1);
        // The precision is filed as a double although it is set as 3, while the line mode before
        // it takes 16 bits. Version 1's own fields come to 6 * 8 + 2 + 8 = 58 bytes.
        d(c.newestOwn, kThree);
        for (uint64_t b : {kOne, kTwo, kThree, kFour, kTwo, kHalf})
            d(c.oldOwn, b);
        u16(c.oldOwn, 1);
        d(c.oldOwn, kThree);
        out.push_back(c);
    }
    {
        Case c{"inflow point",
               maker<VySpInflowPoint>(),
               [](VyShapeSymbol& e) {
                   auto& s = static_cast<VySpInflowPoint&>(e);
                   s.Center(QnGePoint(1, 2, -1));
                   s.Radius(0.5);
                   s.isDisPlayText(false);
                   s.text(const_cast<char*>("IN"));
               },
               [](VyShapeSymbol& e, const QnGeVector& v) {
                   static_cast<VySpInflowPoint&>(e).Direction(v);
               },
               [](const VyShapeSymbol& e) {
                   return static_cast<const VySpInflowPoint&>(e).Direction();
               },
               true,
               {},
               {},
               {}};
        // Here the radius comes before the direction; in the other four classes the direction
        // follows the centre directly.
        for (uint64_t b : {kOne, kTwo, kMinusOne, kHalf, kPointSix, kPointEight, kZero})
            d(c.newestOwn, b);
        c.newestOwn.push_back(0); // Bool display flag
        str(c.newestOwn, "IN");
        for (uint64_t b : {kOne, kTwo, kMinusOne, kHalf})
            d(c.oldOwn, b);
        c.oldOwn.push_back(0);
        str(c.oldOwn, "IN");
        c.defaultDirection = QnGeVector(0, 0, 1);
        out.push_back(c);
    }
    return out;
}

void expectVector(const QnGeVector& got, const QnGeVector& want)
{
    // The comparison is exact, since the components must come back as the very doubles that were
    // set; no tolerance is allowed.
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.z, want.z);
}

TEST_F(VectorRecordsTest, RecordsHaveVersionOnesLayoutAndKeepTheDirectionBeside)
{
    for (const Case& c : cases()) {
        // Adds the class name to any failure inside the loop, which would otherwise not tell the
        // cases apart.
        SCOPED_TRACE(c.name);
        std::unique_ptr<VyShapeSymbol> e = c.make();
        c.fill(*e);
        c.setDirection(*e, QnGeVector(0.6, 0.8, 0));
        const ByteVector bytes = recordBytes(*e);
        // Version 1 and oldOwn are expected although a direction was set: the own fields must show
        // no trace of it.
        EXPECT_EQ(bytes, fullRecord(c, *e, 1, c.oldOwn));
        // The direction is in the base part's extended data, not left on
        // the entity.
        QnDbFileMemFiler plain;
        // The qualified call bypasses the override, so plain holds just what the base class files
        // for the entity as it stands.
        e->VyShapeSymbol::fileOutFields(&plain);
        EXPECT_GT(basePart(*e).size(), memFilerBytes(plain).size());
        EXPECT_EQ(e->xData(L"FormwellRecord"), nullptr);

        // Read back: the direction arrives whole and files the same bytes.
        std::unique_ptr<VyShapeSymbol> back = c.make();
        // A direction different from the stored one, so that a read which leaves it untouched
        // fails the check below.
        c.setDirection(*back, QnGeVector(7, 7, 7));
        ASSERT_EQ(readRecord(*back, bytes), Ncad::eOk);
        expectVector(c.direction(*back), QnGeVector(0.6, 0.8, 0));
        EXPECT_EQ(recordBytes(*back), bytes);

        // A copy made through the object's own stream keeps it too.
        std::unique_ptr<VyRxObject> copy(e->clone());
        // The cast result is dereferenced on the next line, so a null has to end the test here.
        ASSERT_NE(VyShapeSymbol::cast(copy.get()), nullptr);
        expectVector(c.direction(*VyShapeSymbol::cast(copy.get())), QnGeVector(0.6, 0.8, 0));
    }
}

TEST_F(VectorRecordsTest, VersionTwoRecordsStillRead)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<VyShapeSymbol> source = c.make();
        c.fill(*source);
        c.setDirection(*source, QnGeVector(0.6, 0.8, 0));
        QnDbFileMemFiler plain;
        source->VyShapeSymbol::fileOutFields(&plain);
        // This base part was filed directly, without the step that puts the direction beside the
        // record, so the direction can only come from the three doubles in the own fields.
        const ByteVector base = memFilerBytes(plain);
        const ByteVector old = c.versionFirst ? concat({version(2), base, c.newestOwn})
                                              : concat({base, version(2), c.newestOwn});
        std::unique_ptr<VyShapeSymbol> target = c.make();
        ASSERT_EQ(readRecord(*target, old), Ncad::eOk);
        expectVector(c.direction(*target), QnGeVector(0.6, 0.8, 0));
        // A version 2 record filed again must equal what the source files, which means it turns
        // into version 1's layout with the direction beside it.
        EXPECT_EQ(recordBytes(*target), recordBytes(*source));
    }
}

TEST_F(VectorRecordsTest, VersionOneReadsWithTheDefaultDirection)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<VyShapeSymbol> source = c.make();
        c.fill(*source);
        const ByteVector old = fullRecord(c, *source, 1, c.oldOwn);

        std::unique_ptr<VyShapeSymbol> target = c.make();
        // Set beforehand so that the test passes only if the read resets the direction, not if it
        // merely leaves it alone.
        c.setDirection(*target, QnGeVector(5, -5, 5));
        ASSERT_EQ(readRecord(*target, old), Ncad::eOk);
        expectVector(c.direction(*target), c.defaultDirection);
        // The other fields arrive: filed again, the record is the newest
        // version of the source with the default direction.
        c.setDirection(*source, c.defaultDirection);
        EXPECT_EQ(recordBytes(*target), recordBytes(*source));
    }
}

TEST_F(VectorRecordsTest, CutRecordsAndNewerVersionsChangeNothing)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<VyShapeSymbol> source = c.make();
        c.fill(*source);
        c.setDirection(*source, QnGeVector(0.6, 0.8, 0));
        const ByteVector good = recordBytes(*source);
        std::unique_ptr<VyShapeSymbol> pristine = c.make();
        c.setDirection(*pristine, QnGeVector(5, -5, 5));
        // The bytes of an unfilled object with this direction. Each target below starts in the
        // same state and must still file exactly these bytes after a failed read.
        const ByteVector before = recordBytes(*pristine);
        // Every cut inside the own fields.
        const size_t own = good.size() - c.oldOwn.size();
        for (size_t cut = own; cut < good.size(); ++cut) {
            std::unique_ptr<VyShapeSymbol> target = c.make();
            c.setDirection(*target, QnGeVector(5, -5, 5));
            // EXPECT rather than ASSERT lets the remaining lengths run after a failure, and the
            // streamed cut tells which length it was.
            EXPECT_NE(readRecord(*target, ByteVector(good.begin(), good.begin() + cut)), Ncad::eOk)
                << cut;
            EXPECT_EQ(recordBytes(*target), before) << cut;
        }
        std::unique_ptr<VyShapeSymbol> target = c.make();
        // The body is in version 2's form, so it is the version number 3 alone that has to bring
        // the refusal.
        EXPECT_EQ(readRecord(*target, fullRecord(c, *source, 3, c.newestOwn)), Ncad::eMakeMeProxy);
    }
}

} // namespace
