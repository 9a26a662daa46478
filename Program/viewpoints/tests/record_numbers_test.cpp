// The number texts of the view and roam records, held against the C
// library: doubles are written exactly as "%.15G" writes them and read back
// exactly as strtod reads them, over many values of every kind.
#include "RecordXml.h"

#include <vyplat/Locale.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using viewpoints::formatXmlDouble;
using viewpoints::parseXmlDouble;

struct Random {
    uint64_t state = 0x2545F4914F6CDD1Dull;
    uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

double fromBits(uint64_t bits)
{
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Values where the text of 15 digits is hard to get right: powers of ten
// and their neighbours (where the decimal exponent changes), the bounds of
// the plain form (1e-4 and 1e15), values whose sixteenth digit is a 5 that
// ends the exact value (ties, rounded to even), values that round up into
// the next power of ten, integers, huge, tiny and subnormal values, and
// random bit patterns, random decimals and random binary fractions.
std::vector<double> hardValues()
{
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  0.1,
                                  1.0 / 3.0,
                                  2.0 / 3.0,
                                  1e-4,
                                  9.99999999999999e-5,
                                  9.999999999999995e-5,
                                  0.000099999999999999995,
                                  1e15,
                                  999999999999999.0,
                                  999999999999999.4,
                                  999999999999999.5,
                                  999999999999999.6,
                                  99999999999999.95,
                                  9.999999999999995,
                                  0.9999999999999995,
                                  100000000000000.5,
                                  100000000000001.5,
                                  100000000000002.5,
                                  10000000000000.25,
                                  10000000000000.75,
                                  1000000000000.125,
                                  1e300,
                                  -1e-300,
                                  1e308,
                                  DBL_MAX,
                                  DBL_MIN,
                                  -DBL_MIN,
                                  4.9e-324,
                                  DBL_MIN / 3,
                                  9007199254740993.0,
                                  4503599627370496.5,
                                  2251799813685248.25,
                                  500123.456789,
                                  3500456.123456,
                                  0.577350269189626,
                                  123456789012345678.0};
    for (int e = -30; e <= 30; ++e) {
        const double p = std::pow(10.0, e);
        values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300), -p, 5 * p,
                                     9.5 * p, 0.5 * p});
    }
    Random random;
    for (int i = 0; i < 20000; ++i) {
        // Any bit pattern.
        const double any = fromBits(random.next());
        if (std::isfinite(any))
            values.push_back(any);
        // A binary fraction in the plain range: 53 bits at a scale from
        // 2^-66 to 2^49.
        const int scale = static_cast<int>(random.next() % 116) - 66;
        values.push_back(std::ldexp(static_cast<double>(random.next() >> 11), scale - 52));
        // Decimals of a few digits, as people type them.
        values.push_back(static_cast<double>(random.next() % 10000000) /
                         std::pow(10.0, static_cast<int>(random.next() % 12)));
        // Survey coordinates.
        values.push_back(static_cast<double>(random.next() % 400000000000ull) / 1e5 - 2e6);
        // Ties at the sixteenth digit: an integer of 15 digits and a half,
        // at several binary scales.
        const uint64_t whole = 100000000000000ull + random.next() % 900000000000000ull;
        values.push_back((static_cast<double>(whole) + 0.5) *
                         std::ldexp(1.0, -static_cast<int>(random.next() % 40)));
    }
    return values;
}

std::string cLibraryText(double v)
{
    char text[64];
    vyplat::c_snprintf(text, sizeof text, "%.15G", v);
    return text;
}

} // namespace

TEST(RecordNumberTexts, DoublesAreWrittenAsTheCLibraryWritesFifteenDigits)
{
    size_t mismatches = 0;
    for (double v : hardValues()) {
        // The record writes 0 for either zero.
        const std::string expected = v == 0.0 ? "0" : cLibraryText(v);
        const std::string written = formatXmlDouble(v);
        if (written != expected && ++mismatches <= 20)
            ADD_FAILURE() << "written " << written << ", the C library writes " << expected;
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST(RecordNumberTexts, WideTextsAreTheNarrowTextsAndStayInTheirRoom)
{
    size_t mismatches = 0;
    for (double v : hardValues()) {
        const std::string narrow = formatXmlDouble(v);
        // Room for 32 characters and a guard past it.
        std::wstring room(40, L'#');
        const size_t n = viewpoints::formatXmlDouble(v, &room[0]);
        const std::wstring wide = room.substr(0, n);
        if ((wide != std::wstring(narrow.begin(), narrow.end()) ||
             room.substr(32) != std::wstring(8, L'#')) &&
            ++mismatches <= 20)
            ADD_FAILURE() << narrow << " written wide differs or overran its room";
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST(RecordNumberTexts, TextsAreReadAsTheCLibraryReadsThem)
{
    std::vector<std::string> texts = {
        "0",
        "-0",
        "1",
        "-1",
        "0.5",
        "1.",
        "00012.50",
        "1e5",
        "1E+05",
        "2.5E-07",
        "-2.5e-7",
        "9007199254740993",
        "9007199254740992",
        "12345678901234567890",
        "0.0000000000000000000000123456789",
        "1e22",
        "1e23",
        "123456789e-22",
        "123456789e-23",
        "4.9E-324",
        "1.7976931348623157E+308",
        "0.30000000000000004",
        "3500000.12345679",
        "1.23456789012346E+17",
        "0.100000000000000005551115123125782702118158340454101562500001",
        "7.5e1000",
        "-7.5e-1000"};
    // The record's own texts of many values, and 17-digit texts of them.
    for (double v : hardValues()) {
        texts.push_back(formatXmlDouble(v));
        char seventeen[64];
        vyplat::c_snprintf(seventeen, sizeof seventeen, "%.17g", v);
        texts.push_back(seventeen);
    }
    size_t mismatches = 0;
    for (const std::string& text : texts) {
        char* end = nullptr;
        const double expected = vyplat::c_strtod(text.c_str(), &end);
        const double read = parseXmlDouble(text.c_str());
        // Bit for bit: a zero keeps its sign.
        if (std::memcmp(&read, &expected, sizeof read) != 0 && ++mismatches <= 20)
            ADD_FAILURE() << text << " read as " << read << ", the C library reads " << expected;
    }
    EXPECT_EQ(mismatches, 0u);
}
