#pragma once
// A small reader of Excel workbooks: .xlsx (the zip package with its
// workbook, relationships, shared strings and sheets) and .xls (through
// freexl). Each sheet comes out as rows of typed cells; a cell keeps its
// column, so gaps in a row stay gaps. Numbers keep their value and a
// round-trip text, dates stay serial numbers. Nothing is written anywhere.
#include <cstddef>
#include <string>
#include <vector>

namespace orvista {

struct WorkbookCell {
    enum Kind { Empty, Number, Text, Boolean, Error };
    Kind kind = Empty;
    std::wstring text; // Text and Error cells
    double number = 0; // Number and Boolean cells
    bool empty() const { return kind == Empty || (kind == Text && text.empty()); }
    // The value as text: numbers in their shortest round-trip form,
    // booleans as TRUE or FALSE.
    std::wstring display() const;
};

struct WorkbookSheet {
    std::wstring name;
    // rows[0] is row 1; each row holds cells up to its last one.
    std::vector<std::vector<WorkbookCell>> rows;
    // The cell at a 0-based row and column (an empty cell outside).
    const WorkbookCell& cell(size_t row, size_t column) const;
};

struct Workbook {
    std::vector<WorkbookSheet> sheets;
};

// What a workbook may hold before it is refused as too large.
struct WorkbookLimits {
    size_t maxCells = 4000000;        // places up to each row's last cell, gaps included
    size_t maxPartBytes = 256u << 20; // one unpacked part of an .xlsx
    size_t maxRows = 1048576, maxColumns = 16384;
};

// Reads the file by its content (a zip package or a BIFF compound file);
// false with a message in error when it is not a workbook, is damaged or
// too large.
bool ReadWorkbook(const std::wstring& path, Workbook& book, std::wstring& error,
                  const WorkbookLimits& limits = WorkbookLimits());
// An .xlsx package held in memory.
bool ReadXlsxBytes(const std::string& bytes, Workbook& book, std::wstring& error,
                   const WorkbookLimits& limits = WorkbookLimits());

// The shortest text that reads back as the same double ("43970.5", "0.1").
std::wstring NumberText(double value);

} // namespace orvista
