#pragma once
// The typed field stream through which every persistent class writes
// (fileOutFields) and reads (fileInFields) its fields.
//
// The stream carries no type tags, names or lengths of its own: a reader must
// call exactly the operations the writer called, in the same order. Three
// filers implement the interface: the memory filer (QnDbFileMemFiler), the
// text stream filer (QnDbStreamFiler) and the object-database file filer.
//
// Status. A filer carries one status value. It starts at eOk and stays so
// while every operation succeeds. A read that finds fewer bytes than the
// field needs, or a count that the remaining data cannot hold, sets the
// status (Ncad::eStreamTruncated, Ncad::eStreamTooLarge); from then on every
// read answers that status at once and stores zero into its target, so a
// reader that runs on never sees garbage and every loop bounded by a count
// read from the stream ends. Writes do not look at a read status. The status
// stays until resetFilerStatus (or setFilerStatus(eOk)); code that reuses a
// filer resets it first. Readers end a section by returning filerStatus().
//
// Strings. writeString files a wide string as UTF-16 units, writestring a
// narrow string as bytes; both with a count that includes the terminator (the
// exact form is the filer's). Reading into a caller's buffer: use the forms
// with a capacity; a string longer than capacity-1 is refused with
// eStreamTooLarge (the buffer then holds the cut, terminated text and the
// stream stays in step). The forms without a capacity trust the caller's
// buffer to hold kMaxUnboundedStringUnits units (resp. bytes) and refuse
// anything longer. The std::wstring / std::string forms take any length the
// data can hold.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <string>

#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"
#include "VyRxObject.h"
#include "WqDb.h"

class DbObjectId;
class QnGePoint;
class QnGeVector;
class QnGeDriverPathPoint;
class QnDbMemFile;

// An abstract handle. No filer transfers one.
class ORVANDELIX_API DbHandle {
public:
    virtual ~DbHandle();
};

// Abstract root of filer controllers; nothing derives from it.
class ORVANDELIX_API DbFilerController {
public:
    virtual ~DbFilerController();
};

// Where a filer's bytes go. Plain record: the destructor releases nothing
// (the user opens and closes the stdio file and the stream; the memory filer
// deletes its own in-memory file). Copying copies the three pointers.
class ORVANDELIX_API VyDbFilerController {
public:
    VyDbFilerController() = default;
    VyDbFilerController(const VyDbFilerController&) = default;
    VyDbFilerController& operator=(const VyDbFilerController&) = default;
    virtual ~VyDbFilerController();

    FILE* file = nullptr;             // stdio file of a file filer
    std::wiostream* stream = nullptr; // wide text stream of a stream filer
    QnDbMemFile* memFile = nullptr;   // in-memory file of a memory filer
};

class ORVANDELIX_API QnDbFiler : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(QnDbFiler);

    // Largest buffer the capacity-less string reads write into (units or
    // bytes, terminator included).
    static constexpr size_t kMaxUnboundedStringUnits = 512;
    // No string longer than this (units or bytes, terminator included) is
    // accepted from any stream.
    static constexpr uint64_t kMaxStringUnits = uint64_t(1) << 24;

    ~QnDbFiler() override;

    // ---- the operations in table order -----------------------------------
    virtual Ncad::ErrorStatus filerStatus() const;
    virtual WqDb::FilerType filerType() const;
    virtual void setFilerStatus(Ncad::ErrorStatus status);
    virtual void resetFilerStatus();
    virtual Ncad::ErrorStatus dwgVersion(WqDb::WqDbFileVersion& version,
                                         WqDb::MaintenanceReleaseVersion& release) const;

    // Reads the integer id (Int32) into the id's stub; the stub's object
    // pointer stays as it was. Writes the integer id as Int32.
    virtual Ncad::ErrorStatus readObjectId(DbObjectId* id);
    virtual Ncad::ErrorStatus writeObjectId(const DbObjectId& id);

    virtual Ncad::ErrorStatus readChar(wchar_t* value) = 0;
    virtual Ncad::ErrorStatus writeChar(wchar_t value) = 0;
    // Reads into a buffer of kMaxUnboundedStringUnits wide characters.
    virtual Ncad::ErrorStatus readString(wchar_t* buffer);
    // Not supported by the filers: the pointer is left as it was.
    virtual Ncad::ErrorStatus readString(wchar_t** value);
    virtual Ncad::ErrorStatus writeString(const wchar_t* value) = 0;

    virtual Ncad::ErrorStatus readchar(char* value) = 0;
    virtual Ncad::ErrorStatus writechar(char value) = 0;
    // Reads into a buffer of kMaxUnboundedStringUnits bytes.
    virtual Ncad::ErrorStatus readstring(char* buffer) = 0;
    // Not supported by the filers: the pointer is left as it was.
    virtual Ncad::ErrorStatus readstring(char** value);
    virtual Ncad::ErrorStatus writestring(const char* value) = 0;

    // Not supported by the filers: nothing is transferred.
    virtual Ncad::ErrorStatus readDbHandle(DbHandle* handle);
    virtual Ncad::ErrorStatus writeDbHandle(const DbHandle& handle);

    virtual Ncad::ErrorStatus readInt32(int32_t* value) = 0;
    virtual Ncad::ErrorStatus writeInt32(int32_t value) = 0;
    virtual Ncad::ErrorStatus readInt16(int16_t* value) = 0;
    virtual Ncad::ErrorStatus writeInt16(int16_t value) = 0;
    virtual Ncad::ErrorStatus readUInt32(uint32_t* value) = 0;
    virtual Ncad::ErrorStatus writeUInt32(uint32_t value) = 0;
    virtual Ncad::ErrorStatus readUInt64(uint64_t* value) = 0;
    virtual Ncad::ErrorStatus writeUInt64(uint64_t value) = 0;
    virtual Ncad::ErrorStatus readUInt16(uint16_t* value) = 0;
    virtual Ncad::ErrorStatus writeUInt16(uint16_t value) = 0;
    virtual Ncad::ErrorStatus readUInt8(uint8_t* value) = 0;
    virtual Ncad::ErrorStatus writeUInt8(uint8_t value) = 0;
    // An int-sized truth value (4 bytes in binary filers).
    virtual Ncad::ErrorStatus readBoolean(int32_t* value) = 0;
    virtual Ncad::ErrorStatus writeBoolean(int32_t value) = 0;
    // A one-byte bool.
    virtual Ncad::ErrorStatus readBool(bool* value) = 0;
    virtual Ncad::ErrorStatus writeBool(bool value) = 0;
    virtual Ncad::ErrorStatus readDouble(double* value) = 0;
    virtual Ncad::ErrorStatus writeDouble(double value) = 0;

    // x, y, z through readDouble / writeDouble (w is not transferred).
    virtual Ncad::ErrorStatus readPoint3d(QnGePoint* point);
    virtual Ncad::ErrorStatus writePoint3d(const QnGePoint& point);
    // The eight doubles in member order.
    virtual Ncad::ErrorStatus readDriverPathPoint(QnGeDriverPathPoint* point);
    virtual Ncad::ErrorStatus writeDriverPathPoint(const QnGeDriverPathPoint& point);
    // x, y, z where a filer carries vectors (the memory and stream filers
    // carry nothing for a vector; see their headers).
    virtual Ncad::ErrorStatus readVector3d(QnGeVector* vector);
    virtual Ncad::ErrorStatus writeVector3d(const QnGeVector& vector);

    virtual Ncad::ErrorStatus readBytes(void* buffer, uint32_t count) = 0;
    virtual Ncad::ErrorStatus writeBytes(const void* buffer, uint32_t count) = 0;

    // Not supported by the filers: nothing is transferred.
    virtual Ncad::ErrorStatus readAddress(void** address);
    virtual Ncad::ErrorStatus writeAddress(const void* address);

    // origin 0 from the start, 1 from the current position, 2 from the end.
    virtual Ncad::ErrorStatus seek(int32_t offset, int origin) = 0;
    virtual int32_t tell() const = 0;

    // ---- bounded and owning string reads ---------------------------------
    // capacity counts the terminator; a capacity of 0 reads and refuses.
    virtual Ncad::ErrorStatus readString(wchar_t* buffer, size_t capacity) = 0;
    virtual Ncad::ErrorStatus readstring(char* buffer, size_t capacity) = 0;
    virtual Ncad::ErrorStatus readString(std::wstring& value) = 0;
    virtual Ncad::ErrorStatus readstring(std::string& value) = 0;

    // Bytes left between the read position and the end of the data, or -1
    // when the filer cannot tell (text streams).
    virtual int64_t bytesRemaining() const;

    // Checks a count just read from the stream before a reader loops over
    // it: each item takes at least minBytesPerItem bytes, and no more than
    // maxCount items are accepted. When the remaining data cannot hold the
    // count (or it exceeds maxCount) the status becomes eStreamTooLarge and
    // the answer is false. A filer in error answers false.
    bool checkCount(uint64_t count, uint64_t minBytesPerItem, uint64_t maxCount);

    VyDbFilerController* controller() const { return m_controller; }

protected:
    QnDbFiler();
    QnDbFiler(const QnDbFiler&) = delete;
    QnDbFiler& operator=(const QnDbFiler&) = delete;

    // Sets the status unless one is already set; answers the status now held.
    Ncad::ErrorStatus fail(Ncad::ErrorStatus status);
    bool failed() const { return m_status != Ncad::eOk; }

    VyDbFilerController* m_controller = nullptr;
    Ncad::ErrorStatus m_status = Ncad::eOk;
};

// Declared for the exported interface; nothing derives from them or creates
// them.
class ORVANDELIX_API QnModelFiler : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(QnModelFiler);
    ~QnModelFiler() override;

protected:
    QnModelFiler();
};

class ORVANDELIX_API QnMdOsgFiler : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(QnMdOsgFiler);
    ~QnMdOsgFiler() override;

protected:
    QnMdOsgFiler();
};

class ORVANDELIX_API QnEdJig : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(QnEdJig);
    ~QnEdJig() override;

protected:
    QnEdJig();
};
