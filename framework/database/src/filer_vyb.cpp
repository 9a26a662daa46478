// The file filer and its compressed object records.
#include "QnDbVybFiler.h"

#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

#include <zlib.h>

#include "QnDbMemoryFiler.h"
#include "QnDbObject.h"
#include "VyRxClass.h"
#include "filer_internal.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

VYRX_DEFINE_FULL_MEMBERS(QnDbVybFiler, QnDbFiler, 1u);

namespace {

// Memory files of records up to this size keep their storage for the next
// record.
constexpr size_t kKeptRecordBytes = size_t(4) << 20;

} // namespace

// Set up on first use; deflateReset and inflateReset give the state of a
// fresh stream, so each record's bytes are those compress2 and uncompress
// give.
struct QnDbVybFiler::Zlib {
    z_stream deflater{};
    z_stream inflater{};
    bool deflating = false;
    bool inflating = false;

    ~Zlib()
    {
        if (deflating)
            deflateEnd(&deflater);
        if (inflating)
            inflateEnd(&inflater);
    }
    z_stream* deflaterAtStart()
    {
        if (!deflating) {
            if (deflateInit(&deflater, 1) != Z_OK)
                return nullptr;
            deflating = true;
        } else if (deflateReset(&deflater) != Z_OK) {
            return nullptr;
        }
        return &deflater;
    }
    z_stream* inflaterAtStart()
    {
        if (!inflating) {
            if (inflateInit(&inflater) != Z_OK)
                return nullptr;
            inflating = true;
        } else if (inflateReset(&inflater) != Z_OK) {
            return nullptr;
        }
        return &inflater;
    }
};

QnDbVybFiler::QnDbVybFiler()
{
    m_controller = new VyDbFilerController;
    m_mem = new QnDbFileMemFiler;
}

QnDbVybFiler::~QnDbVybFiler()
{
    delete m_zlib;
    delete m_controller;
    delete m_mem;
}

void QnDbVybFiler::bindFile(FILE* file)
{
    m_controller->file = file;
    m_bound = file;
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
    m_controller->file = nullptr;
    m_bound = nullptr;
    m_size = -1;
    m_position = -1;
}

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
    FILE* f = m_controller->file;
    if (!f)
        return fail(Ncad::eInvalidInput);
    const bool ok = std::fwrite(bytes, 1, count, f) == count;
    advance(ok, count);
    if (!ok)
        return fail(Ncad::eFileWriteFailed);
    return Ncad::eOk;
}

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
    if (count > kMaxStringUnits || count > uint64_t(bytesRemaining()) / 2)
        return fail(Ncad::eStreamTooLarge);
    std::string bytes(static_cast<size_t>(count) * 2, '\0');
    if (get(&bytes[0], bytes.size()) != Ncad::eOk)
        return m_status;
    size_t textBytes = 0;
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
    FILE* f = m_controller->file;
    if (!f)
        return -1;
    const long pos = std::ftell(f);
    if (pos < 0 || pos > INT32_MAX)
        return -1;
    return static_cast<int32_t>(pos);
}

// ---- object records ------------------------------------------------------------------------

namespace {

// The destination capacity of one compression: (n + 12) * 1.001 + 1, and never
// less than zlib's own bound.
uLongf packCapacity(size_t n)
{
    const double wanted = std::trunc((double(n) + 12.0) * 1.001 + 1.0);
    const uLong bound = compressBound(static_cast<uLong>(n));
    return wanted > double(bound) ? static_cast<uLongf>(wanted) : bound;
}

} // namespace

int32_t QnDbVybFiler::GetObjectDataLength(const QnDbObject* object)
{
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
    const size_t n = static_cast<size_t>(file->length());
    const uLongf m = packCapacity(n);
    if (m_packed.size() < m)
        m_packed.resize(m);
    if (!m_zlib)
        m_zlib = new Zlib;
    // What compress2 does at level 1, on a stream set up once.
    static const Bytef nothing = 0;
    z_stream* z = m_zlib->deflaterAtStart();
    int result = Z_STREAM_ERROR;
    if (z) {
        z->next_in = const_cast<Bytef*>(n ? file->data() : &nothing);
        z->avail_in = static_cast<uInt>(n);
        z->next_out = m_packed.data();
        z->avail_out = static_cast<uInt>(m);
        result = deflate(z, Z_FINISH);
    }
    if (result != Z_STREAM_END) {
        m_packed.clear();
        return fail(Ncad::eFileWriteFailed);
    }
    m_packed.resize(static_cast<size_t>(z->total_out));
    return Ncad::eOk;
}

Ncad::ErrorStatus QnDbVybFiler::writeCompressDataNoobligate(const QnDbObject* object)
{
    if (!object || !m_mem || !m_mem->MemFile())
        return Ncad::eInvalidInput;
    if (pack() == Ncad::eOk) {
        writeInt32(static_cast<int32_t>(m_packed.size()));
        put(m_packed.data(), m_packed.size());
    }
    m_mem->MemFile()->empty(kKeptRecordBytes);
    return m_status;
}

Ncad::ErrorStatus QnDbVybFiler::writeCompressDataobligate(const QnDbObject* object)
{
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
    GetObjectDataLength(object);
    if (pack() != Ncad::eOk)
        return Ncad::eInvalidInput;
    return static_cast<int32_t>(m_packed.size());
}

Ncad::ErrorStatus QnDbVybFiler::readFromMemory(QnDbObject* object)
{
    m_mem->resetFilerStatus();
    m_mem->seek(0, 0);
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
    if (uint64_t(length) > uint64_t(m) * kMaxInflateRatio)
        return fail(Ncad::eBadCompressedData);
    if (m_packed.size() < static_cast<size_t>(m))
        m_packed.resize(static_cast<size_t>(m));
    if (get(m_packed.data(), static_cast<size_t>(m)) != Ncad::eOk)
        return m_status;
    // Inflated straight into the memory file; it must give exactly n bytes
    // and end there, as uncompress checks.
    QnDbMemFile* file = m_mem->MemFile();
    uint8_t* plain = file->fill(static_cast<size_t>(length));
    if (!plain && length > 0)
        return fail(Ncad::eStreamTooLarge);
    if (!m_zlib)
        m_zlib = new Zlib;
    z_stream* z = m_zlib->inflaterAtStart();
    bool whole = false;
    if (z) {
        static Bytef spare = 0;
        Bytef extra = 0;
        z->next_in = m_packed.data();
        z->avail_in = static_cast<uInt>(m);
        z->next_out = length ? plain : &spare;
        z->avail_out = static_cast<uInt>(length);
        int result = inflate(z, Z_NO_FLUSH);
        if ((result == Z_OK || result == Z_BUF_ERROR) && z->avail_out == 0) {
            // Full: the stream must end without another byte of output.
            z->next_out = &extra;
            z->avail_out = 1;
            result = inflate(z, Z_NO_FLUSH);
        }
        whole = result == Z_STREAM_END && z->total_out == uLong(length);
    }
    if (!whole) {
        file->empty(kKeptRecordBytes);
        return fail(Ncad::eBadCompressedData);
    }
    return readFromMemory(object);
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
    readInt16(&frame);
    readInt16(&frame);
    if (failed())
        return m_status;
    Ncad::ErrorStatus es = unpackInto(object, length);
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
    readBytes(nullptr, static_cast<uint32_t>(m));
    if (kind == 1) {
        readInt16(&frame);
        readInt16(&frame);
    }
    return m_status;
}
