// Render field data of mesh entities: property values by name and their
// field stream.
#include "VydbChangTuData.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QnDbFiler.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the values are filed as the bytes of little-endian doubles");

namespace {

constexpr int16_t kChangTuVersion = 1;

// A property takes at least an empty string (its UInt64 count) and its Int32
// value count.
constexpr uint64_t kMinPropertyBytes = 8 + 4;

// Marks the stream as announcing more than it can hold (the reader stops
// there) and answers that status.
Ncad::ErrorStatus refuseOversized(QnDbFiler* filer)
{
    filer->setFilerStatus(Ncad::eStreamTooLarge);
    return filer->filerStatus();
}

} // namespace

// ---------------------------------------------------------------------------
// propertyData

propertyData::propertyData() = default;
propertyData::propertyData(const propertyData& other) = default;
propertyData& propertyData::operator=(const propertyData& other) = default;
propertyData::~propertyData() = default;

// ---------------------------------------------------------------------------
// VydbChangTuData

const wchar_t* const VydbChangTuData::kElevationKey = L"高程";
const wchar_t* const VydbChangTuData::kDefaultRenderType = L"原始数据";

VydbChangTuData::VydbChangTuData() : m_renderChangType(kDefaultRenderType) {}

VydbChangTuData::VydbChangTuData(const VydbChangTuData& other)
    : m_renderChangType(other.m_renderChangType)
{
    copyFrom(other);
}

VydbChangTuData& VydbChangTuData::operator=(const VydbChangTuData& other)
{
    if (this == &other)
        return *this;
    Release();
    m_renderChangType = other.m_renderChangType;
    copyFrom(other);
    return *this;
}

VydbChangTuData::~VydbChangTuData() { Release(); }

void VydbChangTuData::copyFrom(const VydbChangTuData& other)
{
    for (const auto& entry : other.m_properties)
        if (entry.second)
            m_properties.emplace(entry.first, new propertyData(*entry.second));
}

void VydbChangTuData::Release()
{
    for (auto& entry : m_properties)
        delete entry.second;
    m_properties.clear();
}

int VydbChangTuData::PushBack(CString key, propertyData* data)
{
    if (!data)
        return -1;
    // A record held under another key stays there alone: two entries owning
    // one record would free it twice.
    for (const auto& entry : m_properties)
        if (entry.second == data && entry.first != key)
            return -1;
    // The record held before is given up, not deleted: whoever pushed it may
    // still use it.
    m_properties[key] = data;
    return 0;
}

int VydbChangTuData::FindKeyType(CString key, propertyData*& out) const
{
    auto it = m_properties.find(key);
    if (it == m_properties.end())
        return 0;
    out = it->second;
    return 1;
}

int VydbChangTuData::GetAllKey(CStringArray& keys) const
{
    for (const auto& entry : m_properties)
        if (entry.first != kElevationKey)
            keys.Add(entry.first);
    return keys.GetSize();
}

Ncad::ErrorStatus VydbChangTuData::fileOutFields(QnDbFiler* filer) const
{
    if (!filer)
        return Ncad::eInvalidInput;
    // Everything that could make the stream unreadable is refused before the
    // first byte is written.
    if (m_properties.size() > size_t(kMaxStreamProperties))
        return Ncad::eInvalidInput;
    for (const auto& entry : m_properties)
        if (entry.first.GetLength() > kMaxStreamKeyChars ||
            (entry.second && entry.second->values.length() > kMaxStreamValues))
            return Ncad::eInvalidInput;

    filer->writeInt16(kChangTuVersion);
    filer->writeInt16(static_cast<int16_t>(m_properties.size()));
    for (const auto& entry : m_properties) {
        filer->writeString(entry.first.GetString());
        const int32_t n = entry.second ? entry.second->values.length() : 0;
        filer->writeInt32(n);
        if (n > 0)
            filer->writeBytes(entry.second->values.asArrayPtr(), uint32_t(n) * sizeof(double));
    }
    return filer->filerStatus();
}

Ncad::ErrorStatus VydbChangTuData::fileInFields(QnDbFiler* filer)
{
    if (!filer)
        return Ncad::eInvalidInput;
    int16_t version = 0;
    filer->readInt16(&version);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    if (version > kChangTuVersion)
        return Ncad::eMakeMeProxy;
    if (version != kChangTuVersion)
        return filer->filerStatus();

    int16_t count = 0;
    filer->readInt16(&count);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    // A negative count cannot come from a map this class files: the data
    // behind it could not be found.
    if (count < 0)
        return refuseOversized(filer);
    if (!filer->checkCount(uint64_t(count), kMinPropertyBytes, uint64_t(kMaxStreamProperties)))
        return filer->filerStatus();

    // The records are read aside and join the map only when all were read.
    std::vector<std::pair<CString, std::unique_ptr<propertyData>>> read;
    read.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        std::wstring key;
        filer->readString(key);
        if (filer->filerStatus() != Ncad::eOk)
            return filer->filerStatus();
        if (key.size() > size_t(kMaxStreamKeyChars))
            return refuseOversized(filer);
        int32_t n = 0;
        filer->readInt32(&n);
        if (filer->filerStatus() != Ncad::eOk)
            return filer->filerStatus();
        if (n < 0)
            return refuseOversized(filer);
        if (!filer->checkCount(uint64_t(n), sizeof(double), uint64_t(kMaxStreamValues)))
            return filer->filerStatus();

        auto record = std::make_unique<propertyData>();
        record->values.setLogicalLength(n);
        if (record->values.length() != n)
            return refuseOversized(filer); // the memory for the values cannot be had
        double* values = record->values.asArrayPtr();
        for (int32_t k = 0; k < n; ++k)
            filer->readDouble(values + k);
        if (filer->filerStatus() != Ncad::eOk)
            return filer->filerStatus();
        read.emplace_back(CString(std::move(key)), std::move(record));
    }

    // A key already held keeps its record; the one read is dropped.
    for (auto& entry : read)
        if (m_properties.find(entry.first) == m_properties.end())
            m_properties.emplace(entry.first, entry.second.release());
    return filer->filerStatus();
}
