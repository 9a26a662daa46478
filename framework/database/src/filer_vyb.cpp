// The file filer and its compressed object records.
#include "QnDbVybFiler.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <libdeflate.h>
#include <zlib.h>

#include "QnDbMemoryFiler.h"
#include "QnDbObject.h"
#include "VyRxClass.h"
#include "filer_internal.h"
#include "OrvandelixTestSurface.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

VYRX_DEFINE_FULL_MEMBERS(QnDbVybFiler, QnDbFiler, 1u);

namespace {

// Memory files of records up to this size keep their storage for the next
// record.
constexpr size_t kKeptRecordBytes = size_t(4) << 20;
// Records from this size on are compressed on worker threads while packing.
constexpr uint64_t kThreadedRecordBytes = 16 * 1024;

using vyfiler::ByteBuffer;

// The destination capacity of one compression: (n + 12) * 1.001 + 1, and never
// less than zlib's own bound.
uLongf packCapacity(size_t n)
{
    // For n = 1000 the formula gives 1012 * 1.001 + 1 = 1014.012, truncated to 1014. pack deflates
    // in a single call, so the output must have room for the worst case from the start.
    const double wanted = std::trunc((double(n) + 12.0) * 1.001 + 1.0);
    const uLong bound = compressBound(static_cast<uLong>(n));
    return wanted > double(bound) ? static_cast<uLongf>(wanted) : bound;
}

// A deflate stream set up once and reset for every record: deflateReset gives
// the state of a fresh stream, so each record's bytes are those compress2
// gives at level 1. Large records are deflated in chunks on several threads
// instead (one stream all the same, which zlib inflates as any other).
class Deflater {
public:
    Deflater() = default;
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater()
    {
        if (m_ready)
            deflateEnd(&m_z);
    }

    // Compresses the n plain bytes into out; false when zlib fails.
    bool pack(const uint8_t* plain, size_t n, ByteBuffer& out)
    {
        if (n >= vyfiler::kChunkedRecordBytes)
            return vyfiler::deflateInChunks(plain, n, vyfiler::packThreads(), out);
        out.size = 0;
        const uLongf m = packCapacity(n);
        if (!out.reserve(m))
            return false;
        if (!m_ready) {
            if (deflateInit(&m_z, 1) != Z_OK)
                return false;
            m_ready = true;
        } else if (deflateReset(&m_z) != Z_OK) {
            return false;
        }
        // An empty record may come with a null pointer; zlib gets a valid address and still writes
        // a complete, empty stream.
        static const Bytef nothing = 0;
        m_z.next_in = const_cast<Bytef*>(n ? plain : &nothing);
        m_z.avail_in = static_cast<uInt>(n);
        m_z.next_out = out.data.get();
        m_z.avail_out = static_cast<uInt>(m);
        // All input and enough output are at hand, so one call has to finish the stream; any other
        // answer means there are no usable bytes, and out.size stays 0.
        if (deflate(&m_z, Z_FINISH) != Z_STREAM_END)
            return false;
        out.size = static_cast<size_t>(m_z.total_out);
        return true;
    }

private:
    z_stream m_z{};
    bool m_ready = false;
};

} // namespace

// Compression state, made on first use by pack or unpackInto. Writing and reading share the one
// packed buffer, so its bytes hold only until the next record is packed or read.
struct QnDbVybFiler::Zlib {
    Deflater deflater;
    // Inflates whole records: libdeflate takes the same zlib streams as
    // zlib's inflate and gives the same bytes, in less time.
    libdeflate_decompressor* wholeInflater = nullptr;
    // Compressed bytes: the last record packed, or the record being read.
    ByteBuffer packed;

    ~Zlib()
    {
        if (wholeInflater)
            libdeflate_free_decompressor(wholeInflater);
    }
    // Inflates the m packed bytes into exactly the n plain bytes: true when
    // the zlib stream (header, deflate data and Adler-32 sum) is whole and
    // gives n bytes, no fewer and no more, as uncompress checks.
    bool inflateWhole(const uint8_t* packed, size_t m, uint8_t* plain, size_t n)
    {
        if (!wholeInflater && !(wholeInflater = libdeflate_alloc_decompressor()))
            return false;
        static const uint8_t none = 0;
        static uint8_t spare = 0;
        // With nullptr for the actual size, libdeflate accepts only output of exactly n bytes; a
        // shorter result is an error rather than a success with a smaller count.
        return libdeflate_zlib_decompress(wholeInflater, m ? packed : &none, m, n ? plain : &spare,
                                          n, nullptr) == LIBDEFLATE_SUCCESS;
    }
};

// The queue of a save that compresses records on worker threads. Segments are
// in file order: bytes written while a record ahead of them was still being
// compressed, or a record (its Int32 m and compressed bytes, once packed).
// A record's bytes live in a slot whose buffers serve record after record, so
// that neither side allocates per record.
struct QnDbVybFiler::Pipeline {
    struct Slot {
        ByteBuffer plain;
        // A large record's storage taken over from the memory file in place
        // of a copy in plain (freed with QnDbMemFile::freeDetached).
        uint8_t* taken = nullptr;
        size_t takenSize = 0;
        ByteBuffer packed;
        // Written by the worker before it sets done under the mutex, and read by the writer only
        // after it has seen done, so ok and packed need no lock of their own.
        bool ok = false;

        ~Slot() { dropTaken(); }
        void dropTaken()
        {
            QnDbMemFile::freeDetached(taken);
            taken = nullptr;
            takenSize = 0;
        }
        // taken wins over plain, so taken must be null whenever plain holds the record.
        const uint8_t* bytes() const { return taken ? taken : plain.data.get(); }
        size_t size() const { return taken ? takenSize : plain.size; }
    };
    struct Segment {
        std::vector<uint8_t> bytes;   // a plain segment's bytes
        std::unique_ptr<Slot> record; // a record's slot
        bool done = false;            // guarded by mutex
    };

    // Records queued at most per worker before the writer waits for the
    // oldest one.
    static constexpr size_t kRecordsPerWorker = 4;

    // With 4 workers the limit is 16 records. The threads start in the body, after the members
    // they use have been set up.
    explicit Pipeline(unsigned workers) : limit(kRecordsPerWorker * workers)
    {
        for (unsigned i = 0; i < workers; ++i)
            threads.emplace_back([this] { work(); });
    }
    // Workers leave only when stop is set and no job is left, so jobs already queued are still
    // compressed here, though nobody writes their result. The threads are joined before the mutex
    // and the queues go away.
    ~Pipeline()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_all();
        for (std::thread& t : threads)
            t.join();
    }

    void work()
    {
        Deflater deflater;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stop || !jobs.empty(); });
            if (jobs.empty())
                return;
            Segment* s = jobs.front();
            jobs.pop_front();
            // The mutex is dropped while compressing, or the workers would take turns. Until done
            // is set the slot belongs to this worker alone.
            lock.unlock();
            Slot& slot = *s->record;
            slot.ok = deflater.pack(slot.bytes(), slot.size(), slot.packed);
            lock.lock();
            s->done = true;
            finished.notify_all();
        }
    }

    bool isDone(const Segment* s)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return s->done;
    }
    // Only for records: done is set by a worker alone, so waiting for a plain segment would never
    // end.
    void waitFor(const Segment* s)
    {
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [s] { return s->done; });
    }
    // A slot holding a copy of the n bytes; null without memory.
    std::unique_ptr<Slot> freeSlot()
    {
        if (spare.empty())
            return std::make_unique<Slot>();
        std::unique_ptr<Slot> slot = std::move(spare.back());
        spare.pop_back();
        return slot;
    }
    // A slot holding the memory file's storage, which the file lets go.
    std::unique_ptr<Slot> slotTaking(QnDbMemFile* file)
    {
        std::unique_ptr<Slot> slot = freeSlot();
        slot->takenSize = static_cast<size_t>(file->length());
        slot->taken = file->detach();
        return slot;
    }
    std::unique_ptr<Slot> slotWith(const uint8_t* bytes, size_t n)
    {
        std::unique_ptr<Slot> slot = freeSlot();
        // At least one byte is asked for, so that a null result can only mean lack of memory and
        // not an empty record.
        uint8_t* plain = slot->plain.reserve(n ? n : 1);
        if (!plain)
            return nullptr;
        if (n)
            std::memcpy(plain, bytes, n);
        slot->plain.size = n;
        return slot;
    }
    // Keeps the slot for the next record; buffers of large records go.
    void recycle(std::unique_ptr<Slot> slot)
    {
        // Must be cleared: bytes() prefers taken and would hand the old record's storage to the
        // worker in place of the next copy.
        slot->dropTaken();
        // Above 4 MiB a buffer is replaced by an empty one, so a single huge record does not hold
        // its memory for the rest of the save.
        for (ByteBuffer* b : {&slot->plain, &slot->packed})
            if (b->capacity > kKeptRecordBytes)
                *b = ByteBuffer();
        spare.push_back(std::move(slot));
    }
    void submit(std::unique_ptr<Slot> slot)
    {
        auto s = std::make_unique<Segment>();
        s->record = std::move(slot);
        ++queuedRecords;
        // The raw pointer stays good while the deque grows, because the segment lives on the heap,
        // and drain removes it only once done is set.
        Segment* job = s.get();
        segments.push_back(std::move(s));
        {
            std::lock_guard<std::mutex> lock(mutex);
            jobs.push_back(job);
        }
        wake.notify_one();
    }
    bool full() const { return queuedRecords >= limit; }

    const size_t limit;
    std::deque<std::unique_ptr<Segment>> segments; // writer thread only
    std::vector<std::unique_ptr<Slot>> spare;      // writer thread only
    size_t queuedRecords = 0;                      // writer thread only
    std::mutex mutex;
    std::condition_variable wake, finished;
    std::deque<Segment*> jobs;
    bool stop = false;
    std::vector<std::thread> threads;
};

QnDbVybFiler::QnDbVybFiler()
{
    m_controller = new VyDbFilerController;
    m_mem = new QnDbFileMemFiler;
}

QnDbVybFiler::~QnDbVybFiler()
{
    delete m_pipeline;
    delete m_zlib;
    delete m_controller;
    delete m_mem;
}

void QnDbVybFiler::bindFile(FILE* file)
{
    m_controller->file = file;
    m_bound = file;
    // -1 means unknown. Both values are set only when size and position could both be read;
    // bytesRemaining then works from them without asking the system each time.
    m_size = -1;
    m_position = -1;
    const int64_t size = vyplat::openFileSize(file);
    if (size >= 0) {
        const long pos = std::ftell(file);
        if (pos >= 0) {
            m_size = size;
            m_position = pos;
        }
    }
}

void QnDbVybFiler::unbindFile()
{
    // Drained while the controller still has the file; afterwards the queued bytes would have
    // nowhere to go.
    endPacking();
    m_controller->file = nullptr;
    m_bound = nullptr;
    m_size = -1;
    m_position = -1;
}

// After a failed transfer the real position is uncertain, since part of the bytes may have moved,
// so tracking stops until the next seek or bindFile and bytesRemaining asks the file itself.
// Otherwise a write past the end also moves the size: 20 bytes at 90 in a file of 100 give
// position and size 110.
void QnDbVybFiler::advance(bool ok, size_t count)
{
    if (!m_bound || m_position < 0)
        return;
    if (!ok) {
        m_position = -1;
        return;
    }
    m_position += int64_t(count);
    if (m_position > m_size)
        m_size = m_position;
}

// ---- raw bytes -------------------------------------------------------------------------

Ncad::ErrorStatus QnDbVybFiler::putBytes(const void* bytes, size_t count)
{
    if (count == 0)
        return Ncad::eOk;
    if (m_pipeline && !m_pipeline->segments.empty()) {
        // Behind a record still being compressed: queued in order.
        auto& segments = m_pipeline->segments;
        // Plain bytes after a record open a new segment, and further ones join it. A record, an
        // Int16, an Int32 and another record make three segments, the middle one 6 bytes long.
        if (segments.back()->record) {
            segments.push_back(std::make_unique<Pipeline::Segment>());
        }
        std::vector<uint8_t>& queued = segments.back()->bytes;
        const auto* b = static_cast<const uint8_t*>(bytes);
        queued.insert(queued.end(), b, b + count);
        return m_status;
    }
    return writeNow(bytes, count);
}

// Bypasses the queue, so it may be called only when nothing is queued ahead, as in putBytes, or by
// drain for the front segment.
Ncad::ErrorStatus QnDbVybFiler::writeNow(const void* bytes, size_t count)
{
    if (count == 0)
        return Ncad::eOk;
    FILE* f = m_controller->file;
    if (!f)
        return fail(Ncad::eInvalidInput);
    const bool ok = std::fwrite(bytes, 1, count, f) == count;
    advance(ok, count);
    if (!ok)
        return fail(Ncad::eFileWriteFailed);
    return Ncad::eOk;
}

// Each failure clears the whole buffer, including bytes a short read did deliver, so callers see
// zeros and not leftovers.
Ncad::ErrorStatus QnDbVybFiler::getBytes(void* bytes, size_t count)
{
    if (failed()) {
        std::memset(bytes, 0, count);
        return m_status;
    }
    FILE* f = m_controller->file;
    if (!f) {
        std::memset(bytes, 0, count);
        return fail(Ncad::eInvalidInput);
    }
    const bool ok = std::fread(bytes, 1, count, f) == count;
    advance(ok, count);
    if (!ok) {
        std::memset(bytes, 0, count);
        return fail(Ncad::eStreamTruncated);
    }
    return Ncad::eOk;
}

int64_t QnDbVybFiler::bytesRemaining() const
{
    FILE* f = m_controller->file;
    if (!f)
        return 0;
    // The tracked position describes the bound file only; any other file in the controller is
    // asked directly. An unknown size or position counts as nothing left, which makes the length
    // checks of the readers refuse.
    if (f == m_bound && m_position >= 0)
        return m_size > m_position ? m_size - m_position : 0;
    const long pos = std::ftell(f);
    const int64_t size = vyplat::openFileSize(f);
    if (pos < 0 || size < 0)
        return 0;
    return size > pos ? size - pos : 0;
}

// ---- typed fields ------------------------------------------------------------------------

Ncad::ErrorStatus QnDbVybFiler::getWide(std::wstring& value, bool* empty)
{
    value.clear();
    uint64_t count = 0;
    if (getLe(&count) != Ncad::eOk)
        return m_status;
    if (empty)
        *empty = count == 0;
    if (count == 0)
        return Ncad::eOk;
    // Tested before the allocation. The remaining bytes are halved rather than the count doubled,
    // since doubling a huge count could wrap: 10 bytes left allow 5 units at most.
    if (count > kMaxStringUnits || count > uint64_t(bytesRemaining()) / 2)
        return fail(Ncad::eStreamTooLarge);
    std::string bytes(static_cast<size_t>(count) * 2, '\0');
    if (get(&bytes[0], bytes.size()) != Ncad::eOk)
        return m_status;
    size_t textBytes = 0;
    // Text ends at the first zero unit, or at the end of the field if there is none. The whole
    // field has been read by then, so the file stays in step either way.
    while (textBytes + 1 < bytes.size() && (bytes[textBytes] != 0 || bytes[textBytes + 1] != 0))
        textBytes += 2;
    value = vyplat::utf16leToWide(bytes.data(), textBytes);
    return Ncad::eOk;
}

Ncad::ErrorStatus QnDbVybFiler::getNarrow(std::string& value, bool* empty)
{
    value.clear();
    uint64_t count = 0;
    if (getLe(&count) != Ncad::eOk)
        return m_status;
    if (empty)
        *empty = count == 0;
    if (count == 0)
        return Ncad::eOk;
    if (count > kMaxStringUnits || count > uint64_t(bytesRemaining()))
        return fail(Ncad::eStreamTooLarge);
    std::string bytes(static_cast<size_t>(count), '\0');
    if (get(&bytes[0], bytes.size()) != Ncad::eOk)
        return m_status;
    value.assign(bytes.data(), strnlen(bytes.data(), bytes.size()));
    return Ncad::eOk;
}

Ncad::ErrorStatus QnDbVybFiler::readString(std::wstring& value) { return getWide(value, nullptr); }

Ncad::ErrorStatus QnDbVybFiler::readstring(std::string& value) { return getNarrow(value, nullptr); }

Ncad::ErrorStatus QnDbVybFiler::readString(wchar_t* buffer, size_t capacity)
{
    std::wstring text;
    bool empty = false;
    Ncad::ErrorStatus es = getWide(text, &empty);
    // A count of 0 is told apart from an empty text, whose count is 1 for the terminator. It
    // leaves the buffer untouched and does not fail the filer, so later reads go on.
    if (es == Ncad::eOk && empty)
        return Ncad::eInvalidInput;
    const bool whole = vyfiler::storeInBuffer(text, buffer, capacity);
    return es == Ncad::eOk && !whole ? fail(Ncad::eStreamTooLarge) : es;
}

Ncad::ErrorStatus QnDbVybFiler::readstring(char* buffer, size_t capacity)
{
    std::string text;
    bool empty = false;
    Ncad::ErrorStatus es = getNarrow(text, &empty);
    if (es == Ncad::eOk && empty)
        return Ncad::eInvalidInput;
    const bool whole = vyfiler::storeInBuffer(text, buffer, capacity);
    return es == Ncad::eOk && !whole ? fail(Ncad::eStreamTooLarge) : es;
}

Ncad::ErrorStatus QnDbVybFiler::readBytes(void* buffer, uint32_t count)
{
    if (count == 0)
        return m_status;
    if (!buffer) {
        // Keep the stream in step: pass over the bytes.
        if (failed())
            return m_status;
        // fseek moves past the end of a file without complaint, so the size has to be checked
        // first.
        if (uint64_t(bytesRemaining()) < count)
            return fail(Ncad::eStreamTruncated);
        const bool ok = std::fseek(m_controller->file, long(count), SEEK_CUR) == 0;
        advance(ok, count);
        return ok ? Ncad::eOk : fail(Ncad::eStreamTruncated);
    }
    return get(buffer, count);
}

Ncad::ErrorStatus QnDbVybFiler::writeBytes(const void* buffer, uint32_t count)
{
    if (count == 0)
        return Ncad::eOk;
    if (!buffer)
        return fail(Ncad::eInvalidInput);
    return put(buffer, count);
}

Ncad::ErrorStatus QnDbVybFiler::seek(int32_t offset, int origin)
{
    drain(true);
    FILE* f = m_controller->file;
    if (!f || origin < 0 || origin > 2)
        return Ncad::eInvalidInput;
    static const int whence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    const bool ok = std::fseek(f, offset, whence[origin]) == 0;
    if (f == m_bound) {
        const long pos = std::ftell(f);
        m_position = pos >= 0 ? int64_t(pos) : -1;
    }
    return ok ? Ncad::eOk : Ncad::eInvalidInput;
}

int32_t QnDbVybFiler::tell() const
{
    // The queue is part of what has been written, so the position is right only after it is
    // emptied; hence the writing behind a const method.
    const_cast<QnDbVybFiler*>(this)->drain(true);
    FILE* f = m_controller->file;
    if (!f)
        return -1;
    const long pos = std::ftell(f);
    if (pos < 0 || pos > INT32_MAX)
        return -1;
    return static_cast<int32_t>(pos);
}

// ---- object records ------------------------------------------------------------------------

int32_t QnDbVybFiler::GetObjectDataLength(const QnDbObject* object)
{
    // Leaves the object's fields in the memory file, and writeCompressDataNoobligate compresses
    // what it finds there, using the object only for a null test. The length call must therefore
    // come right before the data call for the same object.
    if (!object || !m_mem || !m_mem->MemFile())
        return Ncad::eInvalidInput;
    m_mem->MemFile()->empty(kKeptRecordBytes);
    m_mem->resetFilerStatus();
    Ncad::ErrorStatus es = object->fileOutFields(m_mem);
    if (es == Ncad::eOk)
        es = m_mem->filerStatus();
    if (es != Ncad::eOk)
        fail(es);
    m_mem->seek(0, 0);
    return m_mem->tell();
}

Ncad::ErrorStatus QnDbVybFiler::writeObjectDataLength(const QnDbObject* object)
{
    return writeInt32(GetObjectDataLength(object));
}

Ncad::ErrorStatus QnDbVybFiler::writeObjectData(const QnDbObject* object)
{
    // Kind 2 is a compressed record with no frame around it; readObjectDataByVersion chooses the
    // reader by this number.
    writeInt16(2);
    return writeCompressDataNoobligate(object);
}

Ncad::ErrorStatus QnDbVybFiler::readObjectDataLength(int32_t* length)
{
    readInt32(length);
    return Ncad::eOk;
}

Ncad::ErrorStatus QnDbVybFiler::pack()
{
    QnDbMemFile* file = m_mem->MemFile();
    if (!m_zlib)
        m_zlib = new Zlib;
    if (!m_zlib->deflater.pack(file->data(), static_cast<size_t>(file->length()), m_zlib->packed))
        return fail(Ncad::eFileWriteFailed);
    return Ncad::eOk;
}

Ncad::ErrorStatus QnDbVybFiler::writeCompressDataNoobligate(const QnDbObject* object)
{
    if (!object || !m_mem || !m_mem->MemFile())
        return Ncad::eInvalidInput;
    QnDbMemFile* file = m_mem->MemFile();
    if (m_pipeline && !failed() && file->length() >= kThreadedRecordBytes) {
        // The field stream goes to a worker (a copy, or the storage itself
        // when the memory file would not keep it); smaller records cost less
        // to compress here than to hand over.
        std::unique_ptr<Pipeline::Slot> slot =
            file->capacity() > kKeptRecordBytes
                ? m_pipeline->slotTaking(file)
                : m_pipeline->slotWith(file->data(), static_cast<size_t>(file->length()));
        file->empty(kKeptRecordBytes);
        if (!slot)
            return fail(Ncad::eFileWriteFailed);
        m_pipeline->submit(std::move(slot));
        drain(false);
        // drain(false) stops at the oldest record still being compressed.
        while (m_pipeline->full()) {
            // Holds the writer back so that queued records, and their memory, stay within the
            // limit. There is a front segment, because a full queue has at least four records.
            m_pipeline->waitFor(m_pipeline->segments.front().get());
            drain(false);
        }
        return m_status;
    }
    if (pack() == Ncad::eOk) {
        writeInt32(static_cast<int32_t>(m_zlib->packed.size));
        put(m_zlib->packed.data.get(), m_zlib->packed.size);
    }
    file->empty(kKeptRecordBytes);
    return m_status;
}

void QnDbVybFiler::beginPacking(unsigned workers)
{
    if (m_pipeline || workers == 0)
        return;
    m_pipeline = new Pipeline(workers);
}

Ncad::ErrorStatus QnDbVybFiler::endPacking()
{
    if (m_pipeline) {
        // Drained before the pipeline goes, since its destructor does not write. Only after this
        // are the failures of all workers known, so the status returned tells whether the records
        // were written.
        drain(true);
        delete m_pipeline;
        m_pipeline = nullptr;
    }
    return m_status;
}

// Writes segments strictly from the front. With wait false it stops at the first unfinished record
// even if later ones are ready, as the file order must match the call order.
void QnDbVybFiler::drain(bool wait)
{
    if (!m_pipeline)
        return;
    auto& segments = m_pipeline->segments;
    while (!segments.empty()) {
        Pipeline::Segment* s = segments.front().get();
        if (s->record) {
            if (!m_pipeline->isDone(s)) {
                if (!wait)
                    return;
                m_pipeline->waitFor(s);
            }
            --m_pipeline->queuedRecords;
            const ByteBuffer& packed = s->record->packed;
            if (!s->record->ok) {
                fail(Ncad::eFileWriteFailed);
            } else if (!failed()) {
                const uint32_t m = static_cast<uint32_t>(packed.size);
                // Little-endian by hand, whatever the machine's order: m = 300 is 0x12C and goes
                // out as 2C 01 00 00.
                const uint8_t le[4] = {uint8_t(m), uint8_t(m >> 8), uint8_t(m >> 16),
                                       uint8_t(m >> 24)};
                writeNow(le, sizeof le);
                writeNow(packed.data.get(), packed.size);
            }
            m_pipeline->recycle(std::move(s->record));
        } else if (!failed()) {
            writeNow(s->bytes.data(), s->bytes.size());
        }
        segments.pop_front();
    }
}

Ncad::ErrorStatus QnDbVybFiler::writeCompressDataobligate(const QnDbObject* object)
{
    // Frame of a kind 1 record: two zero Int16 values, then m and the bytes, then two more zeros.
    // The kind itself is not written here.
    writeInt16(0);
    writeInt16(0);
    Ncad::ErrorStatus es = writeCompressDataNoobligate(object);
    if (es != Ncad::eOk)
        return es;
    writeInt16(0);
    return writeInt16(0);
}

int32_t QnDbVybFiler::GetObjectDataCompressLength(const QnDbObject* object)
{
    if (!object || !m_mem || !m_mem->MemFile())
        return Ncad::eInvalidInput;
    // The size is known only after the object has been serialised and compressed in full. The
    // memory file is not emptied, so its fields are still there for a following write.
    GetObjectDataLength(object);
    if (pack() != Ncad::eOk)
        return Ncad::eInvalidInput;
    return static_cast<int32_t>(m_zlib->packed.size);
}

Ncad::ErrorStatus QnDbVybFiler::readFromMemory(QnDbObject* object)
{
    m_mem->resetFilerStatus();
    m_mem->seek(0, 0);
    // The outcome is returned but not passed to fail. The record's bytes have been read from the
    // file by now, so one bad object leaves the filer ready for the next record.
    Ncad::ErrorStatus es = object->fileInFields(m_mem);
    if (es == Ncad::eOk)
        es = m_mem->filerStatus();
    m_mem->MemFile()->empty(kKeptRecordBytes);
    return es;
}

Ncad::ErrorStatus QnDbVybFiler::unpackInto(QnDbObject* object, int32_t length)
{
    int32_t m = 0;
    if (readInt32(&m) != Ncad::eOk)
        return m_status;
    if (length < 0 || m < 0)
        return fail(Ncad::eBadCompressedData);
    if (uint64_t(m) > uint64_t(bytesRemaining()))
        return fail(Ncad::eStreamTooLarge);
    // Limiting length to a multiple of m keeps a tiny record from claiming a huge buffer. With m =
    // 0 only length 0 passes.
    if (uint64_t(length) > uint64_t(m) * kMaxInflateRatio)
        return fail(Ncad::eBadCompressedData);
    if (!m_zlib)
        m_zlib = new Zlib;
    uint8_t* packed = m_zlib->packed.reserve(static_cast<size_t>(m));
    if (!packed && m > 0)
        return fail(Ncad::eStreamTooLarge);
    if (get(packed, static_cast<size_t>(m)) != Ncad::eOk)
        return m_status;
    // Inflated straight into the memory file; it must give exactly n bytes
    // and end there, as uncompress checks.
    QnDbMemFile* file = m_mem->MemFile();
    uint8_t* plain = file->fill(static_cast<size_t>(length));
    if (!plain && length > 0)
        return fail(Ncad::eStreamTooLarge);
    if (!m_zlib->inflateWhole(packed, static_cast<size_t>(m), plain, static_cast<size_t>(length))) {
        file->empty(kKeptRecordBytes);
        return fail(Ncad::eBadCompressedData);
    }
    return readFromMemory(object);
}

Ncad::ErrorStatus QnDbVybFiler::readNewObjectDataByVersion(QnDbObject* made, int32_t length)
{
    return readObjectDataByVersion(made, length);
}

Ncad::ErrorStatus QnDbVybFiler::readCompressObjectDataNoobligate(QnDbObject* object, int32_t length)
{
    if (!object || !m_mem || !m_mem->MemFile())
        return Ncad::eInvalidInput;
    return unpackInto(object, length);
}

Ncad::ErrorStatus QnDbVybFiler::readCompressObjectDataobligate(QnDbObject* object, int32_t length)
{
    if (!object || !m_mem || !m_mem->MemFile())
        return Ncad::eInvalidInput;
    int16_t frame = 0;
    // The frame values are read to keep in step and are not compared with anything.
    readInt16(&frame);
    readInt16(&frame);
    if (failed())
        return m_status;
    Ncad::ErrorStatus es = unpackInto(object, length);
    // Read even when the object rejected its fields, so that the file stands at the next record. A
    // failure of the filer itself takes precedence over the object's result.
    readInt16(&frame);
    readInt16(&frame);
    return failed() ? m_status : es;
}

Ncad::ErrorStatus QnDbVybFiler::readObjectDataByVersion(QnDbObject* object, int32_t length)
{
    if (!object)
        return Ncad::eUnknownClass;
    int16_t kind = 0;
    if (readInt16(&kind) != Ncad::eOk)
        return m_status;
    // A record kind this reader does not know cannot be passed over: the
    // file is out of step from here on.
    if (kind > 2)
        return fail(Ncad::eMakeMeProxy);
    // Only 1 and 2 get past here: 3 gives eMakeMeProxy, 0 and negative numbers eBadVersion.
    if (kind < 1)
        return fail(Ncad::eBadVersion);
    return kind == 2 ? readCompressObjectDataNoobligate(object, length)
                     : readCompressObjectDataobligate(object, length);
}

Ncad::ErrorStatus QnDbVybFiler::readObjectData(QnDbObject* object, int32_t length)
{
    if (!object || !m_mem || !m_mem->MemFile())
        return Ncad::eInvalidInput;
    if (length < 0 || uint64_t(length) > uint64_t(bytesRemaining()))
        return fail(Ncad::eStreamTooLarge);
    QnDbMemFile* file = m_mem->MemFile();
    uint8_t* plain = file->fill(static_cast<size_t>(length));
    if (!plain && length > 0)
        return fail(Ncad::eStreamTooLarge);
    if (get(plain, static_cast<size_t>(length)) != Ncad::eOk) {
        file->empty(kKeptRecordBytes);
        return m_status;
    }
    return readFromMemory(object);
}

Ncad::ErrorStatus QnDbVybFiler::skipObjectData(int16_t kind)
{
    // The caller has read the kind already. Unlike in readObjectDataByVersion, an unknown kind is
    // returned without failing the filer.
    if (kind > 2)
        return Ncad::eMakeMeProxy;
    if (kind < 1)
        return Ncad::eBadVersion;
    int16_t frame = 0;
    if (kind == 1) {
        readInt16(&frame);
        readInt16(&frame);
    }
    int32_t m = 0;
    readInt32(&m);
    if (failed())
        return m_status;
    if (m < 0 || uint64_t(m) > uint64_t(bytesRemaining()))
        return fail(Ncad::eStreamTooLarge);
    // A null buffer makes readBytes move past the bytes. With m = 100 the skip covers 104 bytes
    // for kind 2 and 112 for kind 1, counted after the kind.
    readBytes(nullptr, static_cast<uint32_t>(m));
    if (kind == 1) {
        readInt16(&frame);
        readInt16(&frame);
    }
    return m_status;
}
