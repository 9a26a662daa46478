#pragma once
// The construction database: an SQLite file of the project's underground
// chambers (code, name, mileage prefix and start, centre line and section
// profile), kept in the project's work folder and packed with the project,
// and the chamber entities drawn from it.
//
// The file changes only as a whole: a copy is written in memory and then
// takes the file's place, so a failure leaves the file as it was. Values
// travel as bound parameters; a chamber stored again replaces its rows.
// Views and triggers of the file run nothing, and each statement runs on a
// budget of steps (a damaged file cannot hold the program).
#include <cstdint>
#include <vector>

#include "CGeoPolyline3d.h"
#include "DbObjectId.h"
#include "LoadHost.h"
#include "LocalData.h"
#include "OrvGeologyExport.h"
#include "vyplat/CString.h"

class VyDbEntity;

struct ORVGEOLOGY_API ChamberRecord {
    CString id;   // GUID text of the chamber, also the GUID of its entity
    CString code; // chamber code
    CString name; // chamber name
    bool miline = false;
    CString initial;              // mileage prefix, for example K
    double start = 0.0;           // start mileage
    Vask::CGeoPolyline3d axis;    // centre line, world coordinates
    Vask::CGeoPolyline3d section; // profile in its own plane (first two coordinates)
};

enum class ConstructionDbStatus {
    kOk,
    kNoPath,       // no construction database is set
    kOpenFailed,   // the file is missing or no database
    kCreateFailed, // the schema could not be made
    kWriteFailed,  // a statement failed; the file is unchanged
    kDamaged,      // a view or trigger, or a statement without end; unchanged
};

// What the user is told of a status ("" for success).
ORVGEOLOGY_API CString ConstructionDbMessage(ConstructionDbStatus status);

// The statements that make the tables and indexes of a new database.
ORVGEOLOGY_API const char* ConstructionDbSchema();

// Every chamber of the database (ChamberModel joined with its
// ChamberProperties row) with its axis and section points in order.
ORVGEOLOGY_API ConstructionDbStatus
ReadChamberRecords(const CString& path, std::vector<ChamberRecord>& records,
                   int64_t stepBudget = LocalDbGuard::kDefaultStepBudget);
ORVGEOLOGY_API std::vector<ChamberRecord> ReadChamberRecords(const CString& path);

// Stores the records in one transaction (a missing or empty file is made
// with the schema first): each chamber's model, properties and point rows
// replace what the database held under its ID, and under another ID with
// the same code and name. Numbers are kept to six decimals. When asked,
// `stored` receives every chamber the saved file holds, as
// ReadChamberRecords would read it back (the status is then that read's).
ORVGEOLOGY_API ConstructionDbStatus
WriteChamberRecords(const std::vector<ChamberRecord>& records, const CString& path,
                    int64_t stepBudget = LocalDbGuard::kDefaultStepBudget,
                    std::vector<ChamberRecord>* stored = nullptr);

// The chamber entity of a record, not yet in a database: the section
// (x, y, z) handed over as (z, x, y), white, 90 percent transparent, with
// the record's GUID, code and name. Null when the sink's factory cannot
// make one (no chamber entry, or no axis: said in the log).
ORVGEOLOGY_API VyDbEntity* MakeChamberEntity(LoadHost host, const ChamberRecord& record);

// Reads the host's construction database and adds one chamber entity per
// record on the layer "施工模型-硐室", each entered in the GUID index; the
// ids of the entities added.
ORVGEOLOGY_API std::vector<DbObjectId>
CreateChamberEntities(LoadHost host, ConstructionDbStatus* status = nullptr);
