// The memory filer and its in-memory byte file.
#include "QnDbMemoryFiler.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "VyRxClass.h"
#include "filer_internal.h"
#include "vyplat/Text.h"

// ---------------------------------------------------------------------------
// QnDbMemArrival

void QnDbMemArrival::start()
{
    // Opens a new round: nothing has arrived and nobody has stopped it. It must run before the
    // first reach or wait of that round, or old values would answer for new bytes.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ready.store(0, std::memory_order_release);
    m_stopped = false;
}

void QnDbMemArrival::reach(uint64_t end)
{
    {
        // The store is atomic but still needs the lock: without it, a waiter that has just found
        // too little and is about to sleep would miss the notification.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ready.store(end, std::memory_order_release);
    }
    m_changed.notify_all();
}

void QnDbMemArrival::stop()
{
    {
        // m_ready stays as it is, so bytes that arrived before the stop can still be used.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
    }
    m_changed.notify_all();
}

bool QnDbMemArrival::awaitSlowly(uint64_t end)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_stopped || end <= m_ready.load(); });
    // Asked again because the wait also ends on a stop. If 4096 bytes are ready at that moment, a
    // wait for 4000 answers true and one for 5000 false.
    return end <= m_ready.load();
}

// ---------------------------------------------------------------------------
// QnDbMemFile

QnDbMemFile::QnDbMemFile() = default;

QnDbMemFile::~QnDbMemFile() { std::free(m_data); }

bool QnDbMemFile::reserve(uint64_t needed)
{
    if (needed <= m_capacity)
        return true;
    if (needed > kMaxLength)
        return false;
    // Rounds up to a whole number of kGrowBy steps: if the step were 4096, 5000 would become 8192.
    uint64_t grown = (needed + kGrowBy - 1) / kGrowBy * kGrowBy;
    // At least double: a file written in many small pieces is copied a
    // bounded number of times, not once per kGrowBy bytes.
    if (grown < 2 * uint64_t(m_capacity))
        grown = 2 * uint64_t(m_capacity);
    // Doubling may overshoot the limit. The cap is the first multiple of kGrowBy above kMaxLength,
    // so it still covers any needed size that passed the test above.
    if (grown > (kMaxLength + kGrowBy) / kGrowBy * kGrowBy)
        grown = (kMaxLength + kGrowBy) / kGrowBy * kGrowBy;
    // Kept apart from m_data: when realloc fails, the old block is still valid and still owned.
    void* p = std::realloc(m_data, static_cast<size_t>(grown));
    if (!p)
        return false;
    m_data = static_cast<uint8_t*>(p);
    m_capacity = static_cast<size_t>(grown);
    return true;
}

bool QnDbMemFile::write(const void* data, size_t count)
{
    if (count == 0)
        return true;
    if (!data)
        return false;
    uint8_t* at = writeInPlace(count);
    if (!at)
        return false;
    std::memcpy(at, data, count);
    return true;
}

// Reserves room at the position and moves past it before the caller has filled it. The pointer
// holds only until the buffer next grows or is released. Null means failure or a count of 0.
uint8_t* QnDbMemFile::writeInPlace(size_t count)
{
    // count is compared with the limit first, so the subtraction cannot wrap, as adding count to
    // the position might.
    if (count == 0 || count > kMaxLength || m_position > kMaxLength - count)
        return nullptr;
    uint64_t end = m_position + count;
    if (!reserve(end))
        return nullptr;
    // seek may go past the end. With length 10 and position 16, bytes 10 to 15 are zeroed here, so
    // old buffer content never becomes part of the file.
    if (m_position > m_length)
        std::memset(m_data + m_length, 0, static_cast<size_t>(m_position - m_length));
    uint8_t* at = m_data + m_position;
    m_position = end;
    if (end > m_length)
        m_length = end;
    return at;
}

// Gives what is left when that is less than count, and answers how much was copied. Without a
// target nothing is copied and the position stays.
size_t QnDbMemFile::read(void* data, size_t count)
{
    uint64_t n = remaining();
    if (n > count)
        n = count;
    if (n == 0 || !data)
        return 0;
    std::memcpy(data, m_data + m_position, static_cast<size_t>(n));
    m_position += n;
    return static_cast<size_t>(n);
}

// Origins are those of fseek: 0 start, 1 position, 2 end. With length 100, offset -20 from the end
// gives 80. A refused seek leaves the position alone, and no seek changes the length.
bool QnDbMemFile::seek(int64_t offset, int origin)
{
    int64_t base;
    switch (origin) {
    case 0:
        base = 0;
        break;
    case 1:
        base = static_cast<int64_t>(m_position);
        break;
    case 2:
        base = static_cast<int64_t>(m_length);
        break;
    default:
        return false;
    }
    // Both operands are far inside int64_t: no overflow.
    int64_t target = base + offset;
    if (target < 0 || uint64_t(target) > kMaxLength)
        return false;
    m_position = static_cast<uint64_t>(target);
    return true;
}

// Hands the buffer to the caller, who must release it with freeDetached, since it comes from
// malloc or realloc. The file is then empty and can be used again.
uint8_t* QnDbMemFile::detach()
{
    uint8_t* p = m_data;
    m_data = nullptr;
    m_capacity = 0;
    m_length = 0;
    m_position = 0;
    return p;
}

void QnDbMemFile::freeDetached(uint8_t* storage) { std::free(storage); }

void QnDbMemFile::clear() { freeDetached(detach()); }

// Empties the file but holds on to a buffer of up to keep bytes, which saves an allocation when
// the file is filled again.
void QnDbMemFile::empty(size_t keep)
{
    if (m_capacity > keep) {
        clear();
        return;
    }
    m_length = 0;
    m_position = 0;
}

// Sets the length at once and leaves the content to the caller, with the position at 0 for
// reading. If allocation fails, the old content is untouched.
uint8_t* QnDbMemFile::fill(size_t count)
{
    if (count > kMaxLength)
        return nullptr;
    if (count > m_capacity) {
        // Nothing of the old content is kept: no copy.
        const uint64_t grown = (count + kGrowBy - 1) / kGrowBy * kGrowBy;
        uint8_t* p = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(grown)));
        if (!p)
            return nullptr;
        std::free(m_data);
        m_data = p;
        m_capacity = static_cast<size_t>(grown);
    }
    m_length = count;
    m_position = 0;
    return m_data;
}

bool QnDbMemFile::assign(const void* data, size_t count)
{
    if (count > kMaxLength || (count > 0 && !data))
        return false;
    if (count == 0) {
        clear();
        return true;
    }
    uint64_t grown = (count + kGrowBy - 1) / kGrowBy * kGrowBy;
    uint8_t* p = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(grown)));
    if (!p)
        return false;
    // Copied before the old block is freed, so data may point into this file's own buffer.
    std::memcpy(p, data, count);
    std::free(m_data);
    m_data = p;
    m_capacity = static_cast<size_t>(grown);
    m_length = count;
    m_position = 0;
    return true;
}

// ---------------------------------------------------------------------------
// QnDbFileMemFiler

VYRX_DEFINE_FULL_MEMBERS(QnDbFileMemFiler, QnDbFiler, 1u);

QnDbFileMemFiler::QnDbFileMemFiler()
{
    m_file = new QnDbMemFile;
    m_controller = new VyDbFilerController;
    // The controller only refers to the file; the filer owns both and deletes each once.
    m_controller->memFile = m_file;
}

QnDbFileMemFiler::~QnDbFileMemFiler()
{
    delete m_file;
    delete m_controller;
}

Ncad::ErrorStatus QnDbFileMemFiler::putBytes(const void* bytes, size_t count)
{
    if (!m_file->write(bytes, count))
        return fail(Ncad::eStreamTooLarge);
    return Ncad::eOk;
}

Ncad::ErrorStatus QnDbFileMemFiler::getBytes(void* bytes, size_t count)
{
    // Each failing path fills the target with zeros, so a caller that checks the status later does
    // not work with uninitialised bytes.
    if (failed()) {
        std::memset(bytes, 0, count);
        return m_status;
    }
    if (m_file->remaining() < count) {
        std::memset(bytes, 0, count);
        return fail(Ncad::eStreamTruncated);
    }
    // The length can cover bytes that are still arriving. If they never come, the error is
    // eBadCompressedData and not eStreamTruncated.
    if (!m_file->awaitBytes(m_file->position() + count)) {
        std::memset(bytes, 0, count);
        return fail(Ncad::eBadCompressedData);
    }
    m_file->read(bytes, count);
    return Ncad::eOk;
}

Ncad::ErrorStatus QnDbFileMemFiler::getWide(std::wstring& value)
{
    value.clear();
    uint64_t count = 0;
    if (getLe(&count) != Ncad::eOk)
        return m_status;
    if (count == 0)
        return Ncad::eOk;
    // Halving the remaining bytes avoids an overflow in count * 2: 10 bytes left allow 5 units.
    // The test comes before any byte of the text is touched.
    if (count > kMaxStringUnits || count > m_file->remaining() / 2)
        return fail(Ncad::eStreamTooLarge);
    size_t bytes = static_cast<size_t>(count) * 2;
    if (!m_file->awaitBytes(m_file->position() + bytes))
        return fail(Ncad::eBadCompressedData);
    const char* start = reinterpret_cast<const char*>(m_file->data() + m_file->position());
    size_t textBytes = 0;
    // The text ends at the first zero unit, but the seek below skips all counted units. With count
    // 4 and "AB" followed by two zero units, textBytes is 4 and the position moves by 8.
    while (textBytes + 1 < bytes && (start[textBytes] != 0 || start[textBytes + 1] != 0))
        textBytes += 2;
    value = vyplat::utf16leToWide(start, textBytes);
    m_file->seek(static_cast<int64_t>(bytes), 1);
    return Ncad::eOk;
}

Ncad::ErrorStatus QnDbFileMemFiler::getNarrow(std::string& value)
{
    value.clear();
    uint64_t count = 0;
    if (getLe(&count) != Ncad::eOk)
        return m_status;
    if (count == 0)
        return Ncad::eOk;
    if (count > kMaxStringUnits || count > m_file->remaining())
        return fail(Ncad::eStreamTooLarge);
    size_t n = static_cast<size_t>(count);
    if (!m_file->awaitBytes(m_file->position() + n))
        return fail(Ncad::eBadCompressedData);
    const char* start = reinterpret_cast<const char*>(m_file->data() + m_file->position());
    // Cuts at the first zero byte, while the position still moves past all n bytes.
    value.assign(start, strnlen(start, n));
    m_file->seek(static_cast<int64_t>(n), 1);
    return Ncad::eOk;
}

Ncad::ErrorStatus QnDbFileMemFiler::readString(std::wstring& value) { return getWide(value); }

Ncad::ErrorStatus QnDbFileMemFiler::readstring(std::string& value) { return getNarrow(value); }

Ncad::ErrorStatus QnDbFileMemFiler::readString(wchar_t* buffer, size_t capacity)
{
    std::wstring text;
    // The string is read whole before it is stored, so the position is past it even if the buffer
    // is too small. With capacity 4, "ABCDE" leaves "ABC" in the buffer and sets eStreamTooLarge.
    Ncad::ErrorStatus es = getWide(text);
    const bool whole = vyfiler::storeInBuffer(text, buffer, capacity);
    return es == Ncad::eOk && !whole ? fail(Ncad::eStreamTooLarge) : es;
}

Ncad::ErrorStatus QnDbFileMemFiler::readstring(char* buffer, size_t capacity)
{
    std::string text;
    Ncad::ErrorStatus es = getNarrow(text);
    const bool whole = vyfiler::storeInBuffer(text, buffer, capacity);
    return es == Ncad::eOk && !whole ? fail(Ncad::eStreamTooLarge) : es;
}

Ncad::ErrorStatus QnDbFileMemFiler::readVector3d(QnGeVector*) { return m_status; }

Ncad::ErrorStatus QnDbFileMemFiler::writeVector3d(const QnGeVector&) { return Ncad::eOk; }

Ncad::ErrorStatus QnDbFileMemFiler::readBytes(void* buffer, uint32_t count)
{
    if (count == 0)
        return m_status;
    if (!buffer) {
        // Keep the stream in step: skip the bytes.
        if (failed())
            return m_status;
        if (m_file->remaining() < count)
            return fail(Ncad::eStreamTruncated);
        m_file->seek(count, 1);
        return Ncad::eOk;
    }
    return get(buffer, count);
}

Ncad::ErrorStatus QnDbFileMemFiler::writeBytes(const void* buffer, uint32_t count)
{
    if (count == 0)
        return Ncad::eOk;
    // A null buffer is an error only with a non-zero count; count 0 has already returned eOk.
    if (!buffer)
        return fail(Ncad::eInvalidInput);
    return put(buffer, count);
}

Ncad::ErrorStatus QnDbFileMemFiler::seek(int32_t offset, int origin)
{
    // A refused seek is only returned, not recorded, so the filer can go on reading or writing at
    // its old position.
    return m_file->seek(offset, origin) ? Ncad::eOk : Ncad::eInvalidInput;
}

int32_t QnDbFileMemFiler::tell() const { return static_cast<int32_t>(m_file->length()); }

int64_t QnDbFileMemFiler::bytesRemaining() const
{
    return static_cast<int64_t>(m_file->remaining());
}

Ncad::ErrorStatus QnDbFileMemFiler::awaitBytes(uint64_t count)
{
    // count is relative to the current position, whereas the file waits for an absolute end. An
    // earlier failure is returned without waiting.
    if (!failed() && !m_file->awaitBytes(m_file->position() + count))
        return fail(Ncad::eBadCompressedData);
    return m_status;
}

uint8_t* QnDbFileMemFiler::writeInPlace(size_t count)
{
    if (count == 0 || failed())
        return nullptr;
    uint8_t* at = m_file->writeInPlace(count);
    if (!at)
        fail(Ncad::eStreamTooLarge);
    return at;
}

// Answers a pointer into the file's own buffer and moves past the bytes, so nothing is copied. The
// pointer must not be used after the buffer grows or is released. Null with a count above 0 means
// the status holds the reason.
const uint8_t* QnDbFileMemFiler::readInPlace(size_t count)
{
    if (count == 0 || failed())
        return nullptr;
    if (m_file->remaining() < count) {
        fail(Ncad::eStreamTruncated);
        return nullptr;
    }
    if (!m_file->awaitBytes(m_file->position() + count)) {
        fail(Ncad::eBadCompressedData);
        return nullptr;
    }
    const uint8_t* at = m_file->data() + m_file->position();
    m_file->seek(static_cast<int64_t>(count), 1);
    return at;
}
