/*
 * Converts between calendar parts, text and OLE serial dates, where the whole part counts days
 * from 1899-12-30 and the fraction is the time of day. OleDateFromParts is the gate that checks
 * ranges: text and serials both pass through it, and input that fails comes back as a default
 * OleDate instead of an error. Day counts go through two inverse functions based on 1970, shifted
 * by kEpochOffset.
 */
#include "MonitorRecords.h"

#include <cmath>
#include <cstdio>
#include <cwctype>

namespace orvista {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are taken to start in March, so the leap day falls at their end. 1970-01-01 becomes
    // year 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

const int64_t kEpochOffset = 25569; // 1970-01-01 as an OLE date

// month must be 1 to 12, as it indexes the table; OleDateFromParts tests it earlier in the same
// condition.
int daysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

} // namespace

OleDate OleDateFromParts(int year, int month, int day, int hour, int minute, int second)
{
    OleDate date;
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return date;
    const double days = static_cast<double>(
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
        kEpochOffset);
    // On day -1, 1899-12-29, 06:00 gives -1 - 0.25 = -1.25.
    const double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    // Before 1899-12-30 the fraction counts forward from the negative day.
    date.value = days >= 0 ? days + time : days - time;
    date.valid = true;
    return date;
}

bool OleDateToParts(double value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second)
{
    // The bounds are 0100-01-01 and 10000-01-01; testing them first keeps the casts below in
    // range, NaN included.
    if (!std::isfinite(value) || value < -657434.0 || value >= 2958466.0)
        return false;
    double whole = std::trunc(value);
    double fraction = std::fabs(value - whole);
    // Rounded to whole seconds: 0.25 gives 21600, 06:00. For the positive value 1.999999 the
    // 86399.91 seconds round to 86400, so the day goes up to 2 and the time to 00:00.
    int64_t seconds = std::llround(fraction * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += value >= 0 ? 1 : -1;
    }
    civilFromDays(static_cast<int64_t>(whole) - kEpochOffset, year, month, day);
    hour = static_cast<int>(seconds / 3600);
    minute = static_cast<int>(seconds / 60 % 60);
    second = static_cast<int>(seconds % 60);
    // The carry can still push the last second of 9999 into the year 10000.
    return year >= 100 && year <= 9999;
}

OleDate OleDateFromSerial(double serial)
{
    // Going through the parts and back drops fractions of a second.
    int y, mo, d, h, mi, s;
    if (!OleDateToParts(serial, y, mo, d, h, mi, s))
        return OleDate();
    return OleDateFromParts(y, mo, d, h, mi, s);
}

OleDate OleDateFromText(const std::wstring& text)
{
    // The cursor at moves through the text. Accepted are year, month and day with one separator
    // throughout, or 年, 月 and an optional 日, then optionally a time with or without seconds:
    // 2024-3-5, 2024/03/05 12:30, 2024年3月5日 8:05:30.
    size_t at = 0;
    auto blanks = [&] {
        while (at < text.size() && std::iswspace(static_cast<wint_t>(text[at])))
            ++at;
    };
    auto number = [&](int maxDigits, int& out) {
        size_t digits = 0;
        out = 0;
        while (at < text.size() && text[at] >= L'0' && text[at] <= L'9' &&
               digits < static_cast<size_t>(maxDigits)) {
            out = out * 10 + (text[at] - L'0');
            ++at;
            ++digits;
        }
        return digits > 0;
    };
    blanks();
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!number(4, y) || at >= text.size())
        return OleDate();
    const wchar_t sep = text[at];
    const bool chinese = sep == L'年';
    if (!chinese && sep != L'-' && sep != L'/' && sep != L'.')
        return OleDate();
    ++at;
    if (!number(2, mo) || at >= text.size() || text[at] != (chinese ? L'月' : sep))
        return OleDate();
    ++at;
    if (!number(2, d))
        return OleDate();
    if (chinese && at < text.size() && text[at] == L'日')
        ++at;
    const size_t dateEnd = at;
    if (at < text.size() && text[at] == L'T')
        ++at;
    blanks();
    if (at < text.size()) {
        // Something must separate the date from what follows, so 2024-01-011 is refused at its
        // third day digit.
        if (at == dateEnd && text[at] != L'T')
            return OleDate();
        if (!number(2, h) || at >= text.size() || text[at] != L':')
            return OleDate();
        ++at;
        if (!number(2, mi))
            return OleDate();
        if (at < text.size() && text[at] == L':') {
            ++at;
            if (!number(2, s))
                return OleDate();
        }
        blanks();
        if (at != text.size())
            return OleDate();
    }
    return OleDateFromParts(y, mo, d, h, mi, s);
}

std::wstring FormatOleDate(const OleDate& date)
{
    int y, mo, d, h, mi, s;
    if (!date.valid || !OleDateToParts(date.value, y, mo, d, h, mi, s))
        return std::wstring();
    wchar_t buffer[40];
    std::swprintf(buffer, 40, L"%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
    return buffer;
}

void WidenDateRange(const OleDate& date, OleDate& earliest, OleDate& latest)
{
    if (!date.valid)
        return;
    // The first valid date becomes both ends.
    if (!earliest.valid || date.value < earliest.value)
        earliest = date;
    if (!latest.valid || date.value > latest.value)
        latest = date;
}

} // namespace orvista
