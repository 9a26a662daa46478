#pragma once
// The file filer: typed fields in a stdio file, and object records that hold
// a whole database object as a zlib-compressed copy of its field stream.
//
// The user opens the file in byte mode ("rb" or "wb"), stores the handle in
// controller()->file before the first operation and closes it afterwards;
// the filer never opens or closes files.
//
// Typed fields take exactly the bytes of the memory filer (QnDbMemoryFiler.h),
// except that a vector takes 24 bytes (x, y, z). Reads are checked like the
// memory filer's: a short read sets eStreamTruncated, a count that the rest of
// the file cannot hold sets eStreamTooLarge, and a failed write sets
// eFileWriteFailed; the status then stays (see QnDbFiler.h).
//
// Object record (a compressed one, as written):
//   String class name, Int32 n (field-stream length), Int16 kind 2,
//   Int32 m, m bytes of a zlib stream (level 1) inflating to the n bytes.
// Kind 1 frames the Int32 m and the bytes with two zero Int16 before and two
// after. A raw record holds the class name, Int32 n and the n bytes.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "OrvandelixExport.h"
#include "QnDbFiler.h"
#include "QnDbLeFiler.h"

class QnDbFileMemFiler;
class QnDbObject;

class ORVANDELIX_API QnDbVybFiler : public QnDbLeFiler<QnDbVybFiler> {
public:
    VYRX_DECLARE_MEMBERS(QnDbVybFiler);
    // The typed fields are the shared little-endian ones.
    using QnDbLeFiler<QnDbVybFiler>::readString;
    using QnDbLeFiler<QnDbVybFiler>::readstring;

    // Largest field stream a record may declare (bytes). The in-memory file
    // holds at most this much anyway.
    static constexpr int32_t kMaxRecordBytes = 0x7FFFFFFF;
    // Deflate never packs more than 1032 bytes into one byte of output, so a
    // record declaring more than this many stream bytes per compressed byte
    // is damaged.
    static constexpr uint64_t kMaxInflateRatio = 1032;

    QnDbVybFiler();
    ~QnDbVybFiler() override;

    QnDbFileMemFiler* memFiler() const { return m_mem; }

    // Stores the file in controller()->file and asks its size and position
    // once: until unbindFile (or until controller()->file is set otherwise)
    // the filer counts what it reads, writes and seeks, and bytesRemaining
    // needs no system call. Nothing else may move the file meanwhile.
    void bindFile(FILE* file);
    // Clears controller()->file and forgets the size.
    void unbindFile();

    // ---- typed fields ---------------------------------------------------------
    // 3 (eInvalidInput), with the buffer untouched and nothing more read,
    // when the stored count is 0.
    Ncad::ErrorStatus readBytes(void* buffer, uint32_t count) override;
    Ncad::ErrorStatus writeBytes(const void* buffer, uint32_t count) override;
    // The stdio seek and position of the file.
    Ncad::ErrorStatus seek(int32_t offset, int origin) override;
    int32_t tell() const override;

    // As readString(wchar_t*): 3 for a stored count of 0.
    Ncad::ErrorStatus readString(wchar_t* buffer, size_t capacity) override;
    Ncad::ErrorStatus readstring(char* buffer, size_t capacity) override;
    Ncad::ErrorStatus readString(std::wstring& value) override;
    Ncad::ErrorStatus readstring(std::string& value) override;
    // Bytes between the position and the end of the file.
    int64_t bytesRemaining() const override;

    // ---- object records -------------------------------------------------------
    // Files the object's fields into the emptied memory filer and answers their
    // length n (they stay there, position 0); 3 without object. A status the
    // object's fileOutFields answers becomes this filer's status.
    int32_t GetObjectDataLength(const QnDbObject* object);
    Ncad::ErrorStatus writeObjectDataLength(const QnDbObject* object);
    // Int16 2, then writeCompressDataNoobligate.
    Ncad::ErrorStatus writeObjectData(const QnDbObject* object);
    Ncad::ErrorStatus readObjectDataLength(int32_t* length);
    // Compresses the bytes the memory filer holds, writes Int32 m and the m
    // bytes and empties the memory filer.
    Ncad::ErrorStatus writeCompressDataNoobligate(const QnDbObject* object);
    // The same framed by two zero Int16 before and after (kind 1).
    Ncad::ErrorStatus writeCompressDataobligate(const QnDbObject* object);
    // Reads the Int16 kind and the body of that kind into the object: 301 for
    // a kind above 2 and 76 for a kind below 1 (only the kind word is read);
    // 35 without object (nothing is read); else the object's status.
    Ncad::ErrorStatus readObjectDataByVersion(QnDbObject* object, int32_t length);
    // The same into an object made for this record, which the caller discards
    // when the read fails. Every record is inflated whole and its checksum
    // checked before the object reads a field of it.
    Ncad::ErrorStatus readNewObjectDataByVersion(QnDbObject* made, int32_t length);
    Ncad::ErrorStatus readCompressObjectDataNoobligate(QnDbObject* object, int32_t length);
    Ncad::ErrorStatus readCompressObjectDataobligate(QnDbObject* object, int32_t length);
    // A raw record body: the n bytes of the field stream.
    Ncad::ErrorStatus readObjectData(QnDbObject* object, int32_t length);
    // The compressed length of the object's field stream; 3 without object.
    int32_t GetObjectDataCompressLength(const QnDbObject* object);

    // Passes over the body of a record of the given kind (1 or 2) without
    // reading it into an object.
    Ncad::ErrorStatus skipObjectData(int16_t kind);

    // ---- records compressed on worker threads -----------------------------------
    // Until endPacking, writeCompressDataNoobligate hands each record to one of
    // up to `workers` threads (each record is a zlib stream of its own) and
    // every later write waits behind it, so the file gets exactly the bytes of
    // the writer without threads. seek and tell first write what is queued.
    // Fewer than one worker: nothing changes.
    void beginPacking(unsigned workers);
    // Writes what is queued and stops the threads; answers the status.
    Ncad::ErrorStatus endPacking();

private:
    // The byte primitives under the typed fields (QnDbLeFiler.h).
    friend class QnDbLeFiler<QnDbVybFiler>;
    Ncad::ErrorStatus putBytes(const void* bytes, size_t count);
    Ncad::ErrorStatus getBytes(void* bytes, size_t count);
    // The count of a string and its units (resp. bytes) up to the first zero;
    // `empty` tells a stored count of 0.
    Ncad::ErrorStatus getWide(std::wstring& value, bool* empty);
    Ncad::ErrorStatus getNarrow(std::string& value, bool* empty);
    // Compresses what the memory filer holds into m_packed.
    Ncad::ErrorStatus pack();
    // Reads Int32 m and the m bytes, inflates them to n bytes and reads the
    // object from them.
    Ncad::ErrorStatus unpackInto(QnDbObject* object, int32_t length);
    Ncad::ErrorStatus readFromMemory(QnDbObject* object);

    // Counts a transfer of count bytes at the tracked position (ok: it
    // succeeded; else the position is asked again when next needed).
    void advance(bool ok, size_t count);

    // Writes the bytes to the file now, past anything queued.
    Ncad::ErrorStatus writeNow(const void* bytes, size_t count);
    // Writes the queued bytes up to the first record still being compressed
    // (all of them when `wait`).
    void drain(bool wait);

    // One deflate stream and one inflater, reused record after record, and
    // the buffer of compressed bytes.
    struct Zlib;
    struct Pipeline;

    QnDbFileMemFiler* m_mem = nullptr;
    Zlib* m_zlib = nullptr;
    Pipeline* m_pipeline = nullptr;
    FILE* m_bound = nullptr;
    int64_t m_size = -1;
    int64_t m_position = -1; // -1: not known
};
