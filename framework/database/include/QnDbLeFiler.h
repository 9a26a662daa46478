/*
 * Turns typed fields into bytes and back for binary filers, so that the filers sharing it agree on
 * one layout. Integers, booleans and doubles pass through putLe and getLe, which reach the
 * deriving filer's putBytes and getBytes by way of put and get. Strings go out as a count followed
 * by raw units, while the reads that take a capacity or a string object are left to the deriving
 * filer. Nothing here stores a position or buffer, and the status answered is the one the byte
 * primitives return.
 */
#pragma once
// The little-endian encoding of typed fields shared by the binary filers:
// Int16/UInt16 2 bytes, Int32/UInt32/Boolean 4, UInt64 8, UInt8 and Bool 1,
// Double the 8 bytes of the value in memory order, Char one UTF-16 unit
// (characters past U+FFFF become U+FFFD), String a UInt64 count of UTF-16
// units with the terminator and the units, narrow string a UInt64 count of
// bytes with the terminator and the bytes.
//
// The filer deriving from it (Filer) supplies the two byte primitives
// get(void*, size_t) and put(const void*, size_t): get fills the bytes, or
// zeros with a status when they are not there.
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "QnDbFiler.h"
#include "vyplat/Text.h"

// Filer must be the class that itself derives from QnDbLeFiler<Filer>, since the byte calls cast
// this to it. A filer may keep getBytes and putBytes private by making this base a friend, as
// QnDbFileMemFiler does.
template <class Filer> class QnDbLeFiler : public QnDbFiler {
public:
    using QnDbFiler::readString;
    using QnDbFiler::readstring;

    Ncad::ErrorStatus readChar(wchar_t* value) override
    {
        uint16_t unit = 0;
        Ncad::ErrorStatus es = getLe(&unit);
        if (value)
            *value = static_cast<wchar_t>(unit);
        return es;
    }
    Ncad::ErrorStatus writeChar(wchar_t value) override
    {
        uint32_t c = static_cast<uint32_t>(value);
        // The test matters only where wchar_t is wider than 16 bits; a plain cut would file
        // U+1F600 as the unrelated unit 0xF600.
        return putLe<uint16_t>(c > 0xFFFF ? uint16_t(0xFFFD) : static_cast<uint16_t>(c));
    }
    // The qualified name is needed: an unqualified call would pick this same override and recurse
    // without end.
    Ncad::ErrorStatus readString(wchar_t* buffer) override { return QnDbFiler::readString(buffer); }
    Ncad::ErrorStatus readString(wchar_t**) override { return Ncad::eOk; }
    Ncad::ErrorStatus writeString(const wchar_t* value) override
    {
        std::string units = vyplat::wideToUtf16le(value ? std::wstring(value) : std::wstring());
        // The count comes from the converted bytes, not the wide length, because a character past
        // U+FFFF takes two units. L"AB" gives 4 bytes, so the count is 3 and the field takes 8 + 4
        // + 2 = 14 bytes. Null is filed like an empty string, with count 1.
        putLe<uint64_t>(units.size() / 2 + 1);
        put(units.data(), units.size());
        static const uint8_t zero[2] = {0, 0};
        return put(zero, 2);
    }
    Ncad::ErrorStatus readchar(char* value) override
    {
        char c = 0;
        Ncad::ErrorStatus es = get(&c, 1);
        if (value)
            *value = c;
        return es;
    }
    Ncad::ErrorStatus writechar(char value) override { return put(&value, 1); }
    Ncad::ErrorStatus readstring(char* buffer) override
    {
        // A null buffer gets capacity 0, so the bounded read refuses it instead of writing through
        // it.
        return readstring(buffer, buffer ? kMaxUnboundedStringUnits : 0);
    }
    Ncad::ErrorStatus readstring(char**) override { return Ncad::eOk; }
    Ncad::ErrorStatus writestring(const char* value) override
    {
        const size_t n = value ? std::strlen(value) : 0;
        putLe<uint64_t>(uint64_t(n) + 1);
        // For a null value n is 0, so putBytes must accept a null pointer with no bytes.
        put(value, n);
        static const char zero = 0;
        return put(&zero, 1);
    }
    Ncad::ErrorStatus readInt32(int32_t* value) override { return getLe(value); }
    Ncad::ErrorStatus writeInt32(int32_t value) override { return putLe(value); }
    Ncad::ErrorStatus readInt16(int16_t* value) override { return getLe(value); }
    Ncad::ErrorStatus writeInt16(int16_t value) override { return putLe(value); }
    Ncad::ErrorStatus readUInt32(uint32_t* value) override { return getLe(value); }
    Ncad::ErrorStatus writeUInt32(uint32_t value) override { return putLe(value); }
    Ncad::ErrorStatus readUInt64(uint64_t* value) override { return getLe(value); }
    Ncad::ErrorStatus writeUInt64(uint64_t value) override { return putLe(value); }
    Ncad::ErrorStatus readUInt16(uint16_t* value) override { return getLe(value); }
    Ncad::ErrorStatus writeUInt16(uint16_t value) override { return putLe(value); }
    Ncad::ErrorStatus readUInt8(uint8_t* value) override { return getLe(value); }
    Ncad::ErrorStatus writeUInt8(uint8_t value) override { return putLe(value); }
    Ncad::ErrorStatus readBoolean(int32_t* value) override { return getLe(value); }
    Ncad::ErrorStatus writeBoolean(int32_t value) override { return putLe(value); }
    Ncad::ErrorStatus readBool(bool* value) override
    {
        // Read as a byte first, because a bool may not hold a stray value such as 2; any nonzero
        // byte becomes true.
        uint8_t b = 0;
        Ncad::ErrorStatus es = getLe(&b);
        if (value)
            *value = b != 0;
        return es;
    }
    Ncad::ErrorStatus writeBool(bool value) override { return putLe<uint8_t>(value ? 1 : 0); }
    Ncad::ErrorStatus readDouble(double* value) override
    {
        uint64_t bits = 0;
        Ncad::ErrorStatus es = getLe(&bits);
        if (value)
            std::memcpy(value, &bits, sizeof(double));
        return es;
    }
    Ncad::ErrorStatus writeDouble(double value) override
    {
        // Going through an integer avoids aliasing trouble and gives a fixed byte order: 1.0 is
        // filed as 00 00 00 00 00 00 F0 3F.
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof(double));
        return putLe(bits);
    }

protected:
    QnDbLeFiler() = default;

    Ncad::ErrorStatus get(void* bytes, size_t count)
    {
        return static_cast<Filer*>(this)->getBytes(bytes, count);
    }
    Ncad::ErrorStatus put(const void* bytes, size_t count)
    {
        return static_cast<Filer*>(this)->putBytes(bytes, count);
    }
    template <typename T> Ncad::ErrorStatus putLe(T value)
    {
        static_assert(std::is_integral<T>::value, "integers only");
        using U = typename std::make_unsigned<T>::type;
        // Unsigned, so that the shifts are well defined for negative values: int32_t -2 becomes FE
        // FF FF FF.
        U u = static_cast<U>(value);
        uint8_t b[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            b[i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
        return put(b, sizeof(T));
    }
    template <typename T> Ncad::ErrorStatus getLe(T* value)
    {
        static_assert(std::is_integral<T>::value, "integers only");
        using U = typename std::make_unsigned<T>::type;
        uint8_t b[sizeof(T)];
        Ncad::ErrorStatus es = get(b, sizeof(T));
        U u = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            u = static_cast<U>(u | (U(b[i]) << (8 * i)));
        // A null target still consumes the bytes, which keeps the stream in step. After a failed
        // get the zeroed bytes make the value 0.
        if (value)
            *value = static_cast<T>(u);
        return es;
    }
};
