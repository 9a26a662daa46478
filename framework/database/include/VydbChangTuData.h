#pragma once
// Render field data of a mesh entity: for each property name, one value per
// vertex of the entity's mesh, and the name of the property that is drawn as
// a field map. Mesh builders store vertex elevations under "高程" and every
// further sampled attribute under the attribute's own name.
//
// Field stream (version 1):
//   Int16 1, Int16 number of properties m, then per property in key order:
//   String key, Int32 number of values n, Bytes n x 8 (the values as IEEE
//   doubles, little-endian: on the binary filers the same bytes as n Doubles).
// The render type, the colours and the tag of a record are not filed.
#include <cstdint>
#include <map>

#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"
#include "VyDbCmColor.h"
#include "WqArray.h"
#include "vyplat/CString.h"
#include "vyplat/CStringArray.h"

class QnDbFiler;

// The values of one property. Copying copies both arrays.
class ORVANDELIX_API propertyData {
public:
    propertyData();
    propertyData(const propertyData& other);
    propertyData& operator=(const propertyData& other);
    ~propertyData();

    WqArray<double> values; // one value per vertex, in vertex order
    WqArray<VyDbCmColor, WqArrayObjectCopyReallocator<VyDbCmColor>> colors; // not filed
    int32_t tag = 0; // not used by the framework
};

class ORVANDELIX_API VydbChangTuData final {
public:
    // Key of the vertex elevations; GetAllKey leaves it out.
    static const wchar_t* const kElevationKey;
    // Render type of a new object.
    static const wchar_t* const kDefaultRenderType;

    // Most properties a stream holds (the count is filed as a signed Int16).
    static constexpr int32_t kMaxStreamProperties = 0x7FFF;
    // Longest key filed or read, in characters without the terminator.
    static constexpr int32_t kMaxStreamKeyChars = 4096;
    // Most values of one property filed or read (n x 8 bytes stays well
    // inside one Bytes field and one memory file).
    static constexpr int32_t kMaxStreamValues = 0x0FFFFFFF;

    VydbChangTuData();
    // Copies the render type and every property record (no record is shared).
    VydbChangTuData(const VydbChangTuData& other);
    VydbChangTuData& operator=(const VydbChangTuData& other);
    // Not virtual: nothing derives from the class.
    ~VydbChangTuData();

    // Deletes every property record and empties the map.
    void Release();

    // Stores data under key and takes it over; a record held under key before
    // is taken out of the map without being deleted (its holder keeps it).
    // 0; -1 for a null record or one already held under another key, which
    // changes nothing.
    int PushBack(CString key, propertyData* data);
    // 1 and out set when key is present (case-sensitive); else 0, out untouched.
    int FindKeyType(CString key, propertyData*& out) const;
    // Appends every key except "高程" in key order; answers the new size.
    int GetAllKey(CStringArray& keys) const;

    CString GetRenderChangType() const { return m_renderChangType; }
    void SetRenderChangType(CString type) { m_renderChangType = type; }

    const std::map<CString, propertyData*>& properties() const { return m_properties; }

    // Reads properties into the map (not emptied first; a key already held
    // keeps its record). The map changes only when the whole stream was read:
    // a damaged stream leaves it as it was and answers the filer's status.
    // 301 for a newer version; a version of 0 or below reads nothing more.
    virtual Ncad::ErrorStatus fileInFields(QnDbFiler* filer);
    // Writes nothing and answers eInvalidInput when the map cannot be filed
    // (more than kMaxStreamProperties records, a key longer than
    // kMaxStreamKeyChars, more than kMaxStreamValues values in a record).
    virtual Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const;

private:
    void copyFrom(const VydbChangTuData& other);

    std::map<CString, propertyData*> m_properties;
    CString m_renderChangType;
};
