#pragma once
// Symbol tables: database objects that own an ordered list of named records
// and find them by name (ignoring case) or by id. Erased records stay in the
// list; an erased record earlier in the list hides a live one of the same
// name from getAt.
#include <cstdint>
#include <map>

#include "DbObjectId.h"
#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"
#include "QnDbObject.h"
#include "WqArray.h"
#include "WqDb.h"

class WqString;
class VyDbSymbolTable;

class ORVANDELIX_API VyDbSymbolTableRecord : public QnDbObject {
public:
    VYRX_DECLARE_MEMBERS(VyDbSymbolTableRecord);

    static constexpr int kNameUnits = 256; // terminator included

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;
    Ncad::ErrorStatus relevance() override;

    // Keeps at most 255 characters.
    Ncad::ErrorStatus setName(const wchar_t* name);
    Ncad::ErrorStatus getName(const wchar_t*& name) const;
    // A new array (delete[] by the caller) holding the whole stored name.
    Ncad::ErrorStatus getName(wchar_t*& name) const;
    Ncad::ErrorStatus getName(WqString&) const { return Ncad::eNotImplemented; }
    const wchar_t* name() const { return m_name; }

    bool saved() const { return m_saved; }
    void saved(bool value) { m_saved = value; }
    bool isResolved() const { return false; }
    bool isDependent() const { return false; }

    // Records that joined a table are deleted by it.
    ~VyDbSymbolTableRecord() override;

protected:
    VyDbSymbolTableRecord();

    // The symbol-table record stream without a leading version of a
    // subclass: Int16 1, the object fields, 256 name bytes.
    Ncad::ErrorStatus writeRecordFields(QnDbFiler* filer) const;
    Ncad::ErrorStatus readRecordFields(QnDbFiler* filer);

private:
    wchar_t m_name[kNameUnits] = {};
    bool m_saved = false;
};

// Base of every database iterator (not polymorphic).
class ORVANDELIX_API VyDbIterator {
public:
    VyDbIterator(const VyDbIterator&) = default;
    VyDbIterator& operator=(const VyDbIterator&) = default;

    void start(bool first = true, bool = true);
    void step(bool forward = true, bool = true);
    bool done() const;
    Ncad::ErrorStatus seekto(int i);
    bool Index(int i);
    int Index() const { return m_index; }
    int length() const { return m_length; }

protected:
    VyDbIterator() = default;
    ~VyDbIterator() = default;

    int32_t m_length = 0;
    bool m_forward = true;
    int32_t m_index = 0;
};

class ORVANDELIX_API VyDbSymbolTableIterator : public VyDbIterator {
public:
    VyDbSymbolTableIterator();
    VyDbSymbolTableIterator(const VyDbSymbolTableIterator& other);
    VyDbSymbolTableIterator& operator=(const VyDbSymbolTableIterator& other);
    ~VyDbSymbolTableIterator();

    void init(const WqArray<VyDbSymbolTableRecord*>& records, bool = true, bool skipErased = true);
    Ncad::ErrorStatus getRecord(VyDbSymbolTableRecord*& record, WqDb::OpenMode mode, bool = false);
    Ncad::ErrorStatus getRecordId(DbObjectId& id) const;
    Ncad::ErrorStatus seek(DbObjectId id);
    Ncad::ErrorStatus seek(const VyDbSymbolTableRecord* record);

    // The record at the current index, or null outside the snapshot.
    VyDbSymbolTableRecord* current() const;

private:
    WqArray<VyDbSymbolTableRecord*> m_snapshot;
};

class ORVANDELIX_API VyDbSymbolTable : public QnDbObject {
public:
    VYRX_DECLARE_MEMBERS(VyDbSymbolTable);

    ~VyDbSymbolTable() override;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;
    Ncad::ErrorStatus relevance() override;

    // Empties the record list and the id index without deleting records.
    virtual void ClearArrayNoFree();
    // Turns an id read from a file (a number only) into a live id: 14 when
    // bound, 10 when the id is bound already or the table is empty, 3 when
    // the number is 0 or unknown.
    virtual Ncad::ErrorStatus relevance(DbObjectId& id);

    // 0, 22 (no such name) or 81 (the record found is erased).
    Ncad::ErrorStatus getAt(const wchar_t* name, VyDbSymbolTableRecord*& record,
                            WqDb::OpenMode mode, bool openErased = false);
    Ncad::ErrorStatus getAt(const wchar_t* name, DbObjectId& id, bool openErased = false);
    bool has(const wchar_t* name) const;
    bool has(DbObjectId id) const;
    // 0, 95 (a live record has the name) or 124 (no database).
    Ncad::ErrorStatus add(VyDbSymbolTableRecord* record);
    Ncad::ErrorStatus add(DbObjectId& id, VyDbSymbolTableRecord* record);
    Ncad::ErrorStatus newIterator(VyDbSymbolTableIterator*& it, bool = true,
                                  bool skipErased = true) const;

    bool SavedAll() const { return m_savedAll; }
    void SavedAll(bool value) { m_savedAll = value; }

    const WqArray<VyDbSymbolTableRecord*>& records() const { return m_records; }
    int numRecords() const { return m_records.length(); }

protected:
    VyDbSymbolTable();

    // The symbol table stream (Int16 1, object fields, records).
    Ncad::ErrorStatus writeTableFields(QnDbFiler* filer) const;
    Ncad::ErrorStatus readTableFields(QnDbFiler* filer);
    // The first live record whose name equals name ignoring case, else the
    // first erased one of that name, or null.
    VyDbSymbolTableRecord* findByName(const wchar_t* name) const;

    WqArray<VyDbSymbolTableRecord*> m_records;
    std::map<DbObjectId, VyDbSymbolTableRecord*> m_byId;

private:
    void indexRecord(VyDbSymbolTableRecord* record);
    bool m_savedAll = false;
};
