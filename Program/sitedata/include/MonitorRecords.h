#pragma once
// Plain records of the monitoring data on their way between the workbook
// import, the point import dialog, the monitoring database and the model
// loader, with the OLE automation dates the database keeps and the small
// interface through which the site-data code shows progress and messages.
#include <cstdint>
#include <string>
#include <vector>

namespace orvista {

// An OLE automation date: days since 1899-12-30 00:00, the fraction being
// the time of day; `valid` is false for a date that could not be read.
struct OleDate {
    double value = 0.0;
    bool valid = false;
};

// The date of a calendar time (year 100 to 9999, whole seconds); invalid
// when any part is out of range.
OleDate OleDateFromParts(int year, int month, int day, int hour = 0, int minute = 0,
                         int second = 0);
// The calendar parts of a date, rounded to the nearest second; false for a
// value outside years 100 to 9999 or not finite.
bool OleDateToParts(double value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second);
// A serial number read as a date: converted to the calendar and back, so
// the value keeps whole seconds; invalid outside the calendar's range.
OleDate OleDateFromSerial(double serial);
// A date text: "2020-06-18", "2020/6/18", "2020.06.18" or "2020年6月18日",
// each optionally followed (after blanks or "T") by "12:00" or "12:00:30";
// invalid for anything else or an impossible day.
OleDate OleDateFromText(const std::wstring& text);
// "2020-06-18 12:00:00"; "" for an invalid date.
std::wstring FormatOleDate(const OleDate& date);
// Half a second in days: dates closer than this are one time.
constexpr double kOleDateHalfSecond = 0.5 / 86400.0;
// Widens the range from `earliest` to `latest` (both invalid while it is
// empty) to take in the date; an invalid date changes nothing.
void WidenDateRange(const OleDate& date, OleDate& earliest, OleDate& latest);

struct MonitorPointRecord {
    std::wstring id;           // point ID (GUID text)
    bool inclinometer = false; // read by the model loader
    std::wstring code;         // CODE
    std::wstring type;         // the type's name when read, its ID before writing
    double x = 0, y = 0, z = 0;
    double depth = 0;                     // read by the model loader
    std::vector<std::wstring> indexNames; // limit names (FLDCODE)
    std::vector<double> indexValues;      // upper limits, same order
};

struct MonitorPointTypeRecord {
    std::wstring id, name;
    int32_t chartStyle = 1;
    std::wstring mpq, unitDes;
    int32_t color = 16775416;
};

struct MonitorObservationRecord {
    std::wstring id;   // the row's ID (GUID text)
    std::wstring code; // point code; the point's ID once stored
    std::wstring type; // type name; the type's ID once stored
    OleDate date;
    double value = 0;
    std::wstring field; // FLDCODE, the column heading
};

// Progress and messages of the site-data operations. Step 0 begins a run
// of `count` steps (-1: endless), positive steps carry a text, -1 ends it.
// The default shows nothing.
class SiteDataUi {
public:
    virtual ~SiteDataUi() = default;
    virtual void progress(int /*step*/, int /*count*/, const std::wstring& /*text*/) {}
    virtual void message(const std::wstring& /*text*/, const std::wstring& /*caption*/) {}
};

} // namespace orvista
