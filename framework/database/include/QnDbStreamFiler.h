#pragma once
// The text stream filer: typed fields as text on a wide-character stream
// that the user stores in the controller's `stream` field before use.
//
//   Int16, UInt16, Int32, UInt32, Boolean   decimal value, then "\n"
//   UInt8                                   decimal value 0..255, then "\n"
//   Bool                                    1 or 0, then "\n"
//   Double                                  six significant digits, then "\n"
//   UInt64                                  decimal value, no separator
//   Point3d, DriverPathPoint                three resp. eight Doubles
//   ObjectId                                Int32 of the integer id
//   String                                  UInt64 of UTF-16 units + 1, then the
//                                           characters (no separator, no zero)
//   string                                  UInt64 of bytes + 1 only
//   Char, char, Bytes, Vector3d, handles,   nothing
//   addresses
//
// Numbers are written and parsed in the C locale whatever the stream's
// locale. Reads skip leading white space. A String is read back as the
// count and then count - 1 UTF-16 units' worth of characters. seek and tell
// act on the controller's stdio `file`.
//
// Without a stream every transfer answers eInvalidInput and sets the status;
// without a file seek answers eInvalidInput and tell -1. The end of the
// text sets eStreamTruncated, a malformed or out-of-range number
// eInvalidInput.
#include <string>

#include "OrvandelixExport.h"
#include "QnDbFiler.h"

class ORVANDELIX_API QnDbStreamFiler : public QnDbFiler {
public:
    VYRX_DECLARE_MEMBERS(QnDbStreamFiler);

    QnDbStreamFiler();
    ~QnDbStreamFiler() override;

    Ncad::ErrorStatus readChar(wchar_t* value) override;
    Ncad::ErrorStatus writeChar(wchar_t value) override;
    Ncad::ErrorStatus readString(wchar_t* buffer) override;
    Ncad::ErrorStatus readString(wchar_t** value) override;
    Ncad::ErrorStatus writeString(const wchar_t* value) override;
    Ncad::ErrorStatus readchar(char* value) override;
    Ncad::ErrorStatus writechar(char value) override;
    Ncad::ErrorStatus readstring(char* buffer) override;
    Ncad::ErrorStatus readstring(char** value) override;
    Ncad::ErrorStatus writestring(const char* value) override;
    Ncad::ErrorStatus readInt32(int32_t* value) override;
    Ncad::ErrorStatus writeInt32(int32_t value) override;
    Ncad::ErrorStatus readInt16(int16_t* value) override;
    Ncad::ErrorStatus writeInt16(int16_t value) override;
    Ncad::ErrorStatus readUInt32(uint32_t* value) override;
    Ncad::ErrorStatus writeUInt32(uint32_t value) override;
    Ncad::ErrorStatus readUInt64(uint64_t* value) override;
    Ncad::ErrorStatus writeUInt64(uint64_t value) override;
    Ncad::ErrorStatus readUInt16(uint16_t* value) override;
    Ncad::ErrorStatus writeUInt16(uint16_t value) override;
    Ncad::ErrorStatus readUInt8(uint8_t* value) override;
    Ncad::ErrorStatus writeUInt8(uint8_t value) override;
    Ncad::ErrorStatus readBoolean(int32_t* value) override;
    Ncad::ErrorStatus writeBoolean(int32_t value) override;
    Ncad::ErrorStatus readBool(bool* value) override;
    Ncad::ErrorStatus writeBool(bool value) override;
    Ncad::ErrorStatus readDouble(double* value) override;
    Ncad::ErrorStatus writeDouble(double value) override;
    Ncad::ErrorStatus readVector3d(QnGeVector* vector) override;
    Ncad::ErrorStatus writeVector3d(const QnGeVector& vector) override;
    Ncad::ErrorStatus readBytes(void* buffer, uint32_t count) override;
    Ncad::ErrorStatus writeBytes(const void* buffer, uint32_t count) override;
    Ncad::ErrorStatus seek(int32_t offset, int origin) override;
    int32_t tell() const override;

    Ncad::ErrorStatus readString(wchar_t* buffer, size_t capacity) override;
    Ncad::ErrorStatus readstring(char* buffer, size_t capacity) override;
    Ncad::ErrorStatus readString(std::wstring& value) override;
    Ncad::ErrorStatus readstring(std::string& value) override;

private:
    Ncad::ErrorStatus putText(const std::string& ascii, bool newline);
    // Reads one number token (white space skipped first) as ASCII text.
    Ncad::ErrorStatus getToken(std::string& token, bool floating);
    Ncad::ErrorStatus getSigned(int64_t& value, int64_t lo, int64_t hi);
    Ncad::ErrorStatus getUnsigned(uint64_t& value, uint64_t hi);
};
