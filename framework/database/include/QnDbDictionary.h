#pragma once
// VyDbDictionary: a database object that maps text keys to database objects
// and owns them. The working database keeps one as its named-objects
// dictionary; the object-database file stores it with every entry.
//
// Keys compare case-sensitively by UTF-16 code units, so two keys that differ
// only in case are two keys. Every traversal (iterator snapshot, field
// stream, relevance, destruction) runs in ascending key order.
//
// Field stream (version 1):
//   Int16 1, the base fields of QnDbObject, UInt16 entry count, then per
//   entry in key order: String key, String registered class name of the
//   entry object, the entry object's own field stream (no length in front).
#include <cstdint>
#include <map>
#include <string>

#include "DbObjectId.h"
#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"
#include "QnDbObject.h"
#include "WqArray.h"
#include "WqDb.h"

class CString;

namespace VyRx {
// Kind of dictionary iteration; the framework's dictionaries ignore it.
enum DictIterType : int32_t {
    kDictSorted = 0,
    kDictCollated = 1,
};
} // namespace VyRx

// Orders keys by their UTF-16 code units.
struct ORVANDELIX_API VyDbDictionaryKeyLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
};

class ORVANDELIX_API VyDbDictionaryIterator : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(VyDbDictionaryIterator);
    ~VyDbDictionaryIterator() override;

    virtual const wchar_t* name() const = 0;
    virtual Ncad::ErrorStatus getObject(QnDbObject*& object, WqDb::OpenMode mode) = 0;
    virtual DbObjectId objectId() const = 0;
    virtual bool done() const = 0;
    virtual bool next() = 0;
    virtual bool setPosition(DbObjectId id) = 0;

protected:
    VyDbDictionaryIterator();
};

class ORVANDELIX_API VyDbDictionary : public QnDbObject {
public:
    VYRX_DECLARE_MEMBERS(VyDbDictionary);

    // Keys and class names longer than this are refused by the reader
    // (characters, without the terminator).
    static constexpr size_t kMaxStreamKeyChars = 4096;
    // Most entries a stream may announce (the count is a UInt16).
    static constexpr uint32_t kMaxStreamEntries = 65535;
    // Deepest nesting of dictionaries in dictionaries that is filed or read
    // (the outermost counts 1); deeper streams are refused with
    // eStreamTooLarge, deeper dictionaries are not written (eInvalidInput).
    static constexpr int kMaxNestingDepth = 64;

    VyDbDictionary();
    ~VyDbDictionary() override;

    // Adds (key, object) and takes the object over. The object joins the
    // dictionary's database and gets the database's next id, which is also
    // given in id; a dictionary without database gives no id. eOk.
    // A key already present changes nothing at all (the object stays the
    // caller's and gets no id): eDuplicateKey. Null key or object, a key
    // longer than kMaxStreamKeyChars or holding a value that is not a
    // Unicode character (a lone surrogate, beyond U+10FFFF), the dictionary
    // itself, an object held here or below, or a dictionary that holds this
    // one: eInvalidInput.
    Ncad::ErrorStatus setAt(const wchar_t* key, QnDbObject* object, DbObjectId& id);

    // The entry object with its open mode set to mode; eKeyNotFound for a
    // missing key (object untouched).
    Ncad::ErrorStatus getAt(const wchar_t* key, QnDbObject*& object, WqDb::OpenMode mode) const;
    // The entry object's id; eKeyNotFound (id untouched) for a missing key.
    Ncad::ErrorStatus getAt(const wchar_t* key, DbObjectId& id) const;

    bool has(const wchar_t* key) const;
    // True when an entry object carries this (non-null) id.
    bool has(DbObjectId id) const;

    // Unlinks the entry; the object is the caller's again. eKeyNotFound when
    // the key (resp. an object with the id) is missing.
    Ncad::ErrorStatus remove(const wchar_t* key);
    Ncad::ErrorStatus remove(const wchar_t* key, DbObjectId& id);
    Ncad::ErrorStatus remove(DbObjectId id);

    int32_t numEntries() const;
    // The key of the entry whose object carries the id; eKeyNotFound when
    // there is none (name untouched).
    Ncad::ErrorStatus nameAt(DbObjectId id, std::wstring& name) const;
    // Gives the entry under oldName the key newName. False when oldName is
    // missing, newName is taken, empty or not fileable as a key.
    bool setName(const wchar_t* oldName, const wchar_t* newName);

    // A snapshot of the entries in key order (ordinary allocator; the caller
    // deletes it). It must not outlive the entry objects.
    VyDbDictionaryIterator* newIterator(VyRx::DictIterType type = VyRx::kDictSorted) const;

    Ncad::ErrorStatus relevance() override;
    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

    // True when the object is an entry of this dictionary or of a dictionary
    // below it.
    bool holds(const QnDbObject* object) const;
    // 1 for a dictionary without dictionaries among its entries.
    int nestingDepth() const;

    typedef std::map<std::wstring, QnDbObject*, VyDbDictionaryKeyLess> EntryMap;
    const EntryMap& entries() const { return m_entries; }

private:
    VyDbDictionary(const VyDbDictionary&) = delete;
    VyDbDictionary& operator=(const VyDbDictionary&) = delete;

    EntryMap m_entries;
};

class ORVANDELIX_API VyDbImpDictionaryIterator : public VyDbDictionaryIterator {
public:
    VYRX_DECLARE_MEMBERS(VyDbImpDictionaryIterator);

    VyDbImpDictionaryIterator();
    ~VyDbImpDictionaryIterator() override;

    // Empties the snapshot and takes every non-null entry object in key
    // order; position 0.
    void Init(const VyDbDictionary::EntryMap& entries);

    // Null: the snapshot keeps no names.
    const wchar_t* name() const override;
    // eOutOfRange when the position is outside the snapshot.
    Ncad::ErrorStatus getObject(QnDbObject*& object, WqDb::OpenMode mode) override;
    // The id of the object at the position; the null id outside.
    DbObjectId objectId() const override;
    bool done() const override;
    // Advances; true while the position is inside the snapshot.
    bool next() override;
    // Moves to the object carrying the id; false (position kept) when the
    // snapshot has none.
    bool setPosition(DbObjectId id) override;

private:
    int32_t m_count = 0;
    int32_t m_position = 0;
    WqArray<QnDbObject*> m_objects;
};
