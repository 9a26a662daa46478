#pragma once
// The memory filer: typed fields in a growable in-memory byte file.
//
// Its byte encoding is the encoding of every object record of the object
// database file and of object copies (clone). All values are little-endian
// and follow each other without alignment or separator:
//
//   Int16, UInt16 2 bytes     Int32, UInt32 4     UInt64 8     UInt8 1
//   Boolean 4 (the int)       Bool 1              Double 8 (IEEE 754)
//   Char 2 (one UTF-16 unit)  char 1              ObjectId 4 (the integer id)
//   Point3d 24 (x, y, z)      DriverPathPoint 64  Vector3d 0 (not carried)
//   Bytes: the count given
//   String: UInt64 count = UTF-16 units + 1, then the units and a zero unit
//   string: UInt64 count = bytes + 1, then the bytes and a zero byte
//
// tell() answers the length of the data held, not the position: after
// seek(0, 0), tell() is the number of bytes an object wrote.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "OrvandelixExport.h"
#include "QnDbFiler.h"
#include "QnDbLeFiler.h"

// Content of a memory file written by another thread in order from its
// start: the writing thread tells how far it reaches, readers wait for the
// bytes they need.
class ORVANDELIX_API QnDbMemArrival {
public:
    // Nothing there yet, more to come.
    void start();
    // The bytes up to end are there.
    void reach(uint64_t end);
    // No more bytes come.
    void stop();
    // Waits until the bytes up to end are there; false when they never will.
    bool await(uint64_t end)
    {
        return end <= m_ready.load(std::memory_order_acquire) || awaitSlowly(end);
    }

private:
    bool awaitSlowly(uint64_t end);

    std::atomic<uint64_t> m_ready{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopped = false;
};

// A growable byte file with a read/write position. Capacity is a multiple of
// 1024 bytes: a write past it grows it to the smallest multiple of 1024 that
// holds the data, or to twice the old capacity when that is more.
class ORVANDELIX_API QnDbMemFile {
public:
    static constexpr size_t kGrowBy = 1024;
    // tell() answers an Int32, so the data never grows past this.
    static constexpr uint64_t kMaxLength = 0x7FFFFFFF;

    QnDbMemFile();
    ~QnDbMemFile();
    QnDbMemFile(const QnDbMemFile&) = delete;
    QnDbMemFile& operator=(const QnDbMemFile&) = delete;

    // Writes at the position (a gap after the end reads as zeros); the length
    // becomes the larger of the old length and the end of the write. False,
    // with nothing written, when the data would pass kMaxLength or memory
    // cannot be had.
    bool write(const void* data, size_t count);
    // Writes count bytes at the position as write() does, bytes the caller
    // then fills through the pointer answered (their values until then are
    // undefined). Null, with nothing written, for no bytes and where write()
    // fails.
    uint8_t* writeInPlace(size_t count);
    // Copies at most the bytes between the position and the length and
    // advances by what it copied; answers that count.
    size_t read(void* data, size_t count);
    // origin 0 from the start, 1 from the position, 2 from the end. False,
    // with the position unchanged, for an unknown origin or a position below
    // 0 or above kMaxLength.
    bool seek(int64_t offset, int origin);

    uint64_t position() const { return m_position; }
    uint64_t length() const { return m_length; }
    size_t capacity() const { return m_capacity; }
    // Bytes between the position and the length (0 past the end).
    uint64_t remaining() const { return m_position < m_length ? m_length - m_position : 0; }
    const uint8_t* data() const { return m_data; }

    // Hands the storage to the caller (free it with freeDetached); the file is
    // left with no storage, length 0 and position 0.
    uint8_t* detach();
    static void freeDetached(uint8_t* storage);
    // Releases the storage: no storage, length 0, position 0.
    void clear();
    // Length 0 and position 0; the storage is kept for the next content when
    // its capacity is at most keep bytes, else released as by clear().
    void empty(size_t keep);
    // Makes the content count bytes of storage the caller fills through the
    // pointer answered (their values until then are undefined); position 0.
    // Null, with the file unchanged, when the bytes cannot be held.
    uint8_t* fill(size_t count);
    // Replaces the content by a copy of the bytes; position 0. False (content
    // unchanged) when the bytes cannot be held.
    bool assign(const void* data, size_t count);

    // While set, the content (as fill made it) arrives from another thread
    // as the arrival tells; null: all of it is there.
    void setArrival(QnDbMemArrival* arrival) { m_arrival = arrival; }
    // Waits until the content up to end is there; false when it never will
    // be. Any thread may ask.
    bool awaitBytes(uint64_t end) const { return !m_arrival || m_arrival->await(end); }

private:
    bool reserve(uint64_t needed);

    uint8_t* m_data = nullptr;
    size_t m_capacity = 0;
    uint64_t m_length = 0;
    uint64_t m_position = 0;
    QnDbMemArrival* m_arrival = nullptr;
};

class ORVANDELIX_API QnDbFileMemFiler : public QnDbLeFiler<QnDbFileMemFiler> {
public:
    VYRX_DECLARE_MEMBERS(QnDbFileMemFiler);
    // The typed fields are the shared little-endian ones.
    using QnDbLeFiler<QnDbFileMemFiler>::readString;
    using QnDbLeFiler<QnDbFileMemFiler>::readstring;

    QnDbFileMemFiler();
    ~QnDbFileMemFiler() override;

    QnDbMemFile* MemFile() const { return m_file; }

    // Vectors are not carried: nothing is written or read, the target stays.
    Ncad::ErrorStatus readVector3d(QnGeVector* vector) override;
    Ncad::ErrorStatus writeVector3d(const QnGeVector& vector) override;
    Ncad::ErrorStatus readBytes(void* buffer, uint32_t count) override;
    Ncad::ErrorStatus writeBytes(const void* buffer, uint32_t count) override;
    Ncad::ErrorStatus seek(int32_t offset, int origin) override;
    // The length of the data held (not the position).
    int32_t tell() const override;

    Ncad::ErrorStatus readString(wchar_t* buffer, size_t capacity) override;
    Ncad::ErrorStatus readstring(char* buffer, size_t capacity) override;
    Ncad::ErrorStatus readString(std::wstring& value) override;
    Ncad::ErrorStatus readstring(std::string& value) override;
    int64_t bytesRemaining() const override;
    // Waits until the count bytes from the position are there (see
    // QnDbMemFile::setArrival); when they never will be, the filer fails
    // with Ncad::eBadCompressedData. Answers the status.
    Ncad::ErrorStatus awaitBytes(uint64_t count);

    // For long runs of values filed as raw bytes: room for count bytes at the
    // position, which the caller fills at once (before any other call on the
    // filer), so that the file holds what writeBytes of the same bytes would
    // have written. Null, with the filer failed (Ncad::eStreamTooLarge), when
    // the bytes cannot be had; null for no bytes or a failed filer.
    uint8_t* writeInPlace(size_t count);
    // The count bytes at the position, which the caller reads at once (before
    // any other call on the filer); the position moves past them, as
    // readBytes would move it. Null, with the filer failed as readBytes would
    // fail it, when they are not there; null for no bytes or a failed filer.
    const uint8_t* readInPlace(size_t count);

private:
    // The byte primitives under the typed fields (QnDbLeFiler.h).
    friend class QnDbLeFiler<QnDbFileMemFiler>;
    Ncad::ErrorStatus putBytes(const void* bytes, size_t count);
    Ncad::ErrorStatus getBytes(void* bytes, size_t count);
    // UInt64 count and the units (resp. bytes) behind it, up to the first
    // zero; the count is checked against the data left and kMaxStringUnits.
    Ncad::ErrorStatus getWide(std::wstring& value);
    Ncad::ErrorStatus getNarrow(std::string& value);

    QnDbMemFile* m_file = nullptr;
};
