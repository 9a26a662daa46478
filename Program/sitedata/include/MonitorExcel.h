#pragma once
// Monitoring points and observations read from Excel workbooks.
//
// Point sheets have the headings 点号 (code), 类型 (type) and three
// coordinates, then one column per design limit (the heading is the
// limit's name). Observation sheets have 点号, 类型 and 监测时间 (time),
// then one column per observed field. Sheets with other headings are
// skipped; every data row is read, the last one included.
#include "MonitorRecords.h"

#include <string>
#include <vector>

namespace orvista {

struct Workbook;

// What a read left out, and why a workbook could not be read.
struct ExcelReadReport {
    std::wstring error;      // "" when the workbook was read
    size_t skippedRows = 0;  // rows without a code, type or time, or wider than the headings
    size_t invalidDates = 0; // rows whose time is no date
    size_t sheetsRead = 0;   // sheets whose headings matched
};

// The points of every point sheet, each with a new ID. A workbook that
// cannot be read shows "打开文件失败。" with the reason and gives nothing.
std::vector<MonitorPointRecord> ReadMonitorPointsFromExcel(const std::wstring& path,
                                                           SiteDataUi* ui = nullptr,
                                                           ExcelReadReport* report = nullptr);
// One observation per row and named field column of every observation
// sheet. The time is a date serial number (a number cell, or a text that
// is a number) or a date text; rows whose time is neither are left out.
std::vector<MonitorObservationRecord> ReadMonitorDataFromExcel(const std::wstring& path,
                                                               SiteDataUi* ui = nullptr,
                                                               ExcelReadReport* report = nullptr);

// The same from a workbook already read.
std::vector<MonitorPointRecord> MonitorPointsOfWorkbook(const Workbook& book,
                                                        SiteDataUi* ui = nullptr,
                                                        ExcelReadReport* report = nullptr);
std::vector<MonitorObservationRecord> MonitorDataOfWorkbook(const Workbook& book,
                                                            SiteDataUi* ui = nullptr,
                                                            ExcelReadReport* report = nullptr);

} // namespace orvista
