#pragma once
// Named spatial indexes of database entities: the common base of an index and
// the registry the working database points to.
#include "OctavelExport.h"
#include "WqArray.h"
#include "vyplat/CString.h"

class OCTAVEL_API IndexBase {
public:
    IndexBase();
    IndexBase(const IndexBase& other);
    IndexBase& operator=(const IndexBase& other);
    virtual ~IndexBase();

    void SetIndexName(CString name);
    CString GetIndexName() const;

private:
    CString m_name;
};

// The registry keeps pointers to indexes in the order they were added; it
// never owns them: removing an entry or destroying the registry leaves the
// index alive.
class OCTAVEL_API VyOctavel {
public:
    VyOctavel();
    VyOctavel(const VyOctavel& other);
    VyOctavel& operator=(const VyOctavel& other);
    ~VyOctavel();

    // Appends the pointer (duplicates and equal names allowed); true.
    bool AddIndex(IndexBase* index);
    // Removes the first entry equal to the pointer, if any; true.
    bool RemoveIndex(IndexBase* index);
    bool RemoveAllIndex();
    // The first index whose name equals `name` regardless of case; false and
    // `found` untouched when there is none.
    bool FindIndex(IndexBase*& found, CString name);

    int count() const { return m_indexes.length(); }

private:
    WqArray<IndexBase*> m_indexes;
};
