// Large records deflated in chunks on several threads.
#include "OrvandelixTestSurface.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <libdeflate.h>
#include <zlib.h>

#include "vyplat/Processors.h"
#include "vyplat/System.h"

namespace vyfiler {

namespace {

// The most a chunk refers back: deflate's window.
constexpr size_t kWindowBytes = size_t(1) << MAX_WBITS;

struct Chunk {
    ByteBuffer packed;
    uLong adler = 0;
    bool ok = false;
};

// A raw deflate stream at level 1, set up once and reset for every chunk.
class ChunkDeflater {
public:
    ChunkDeflater() = default;
    ChunkDeflater(const ChunkDeflater&) = delete;
    ChunkDeflater& operator=(const ChunkDeflater&) = delete;
    ~ChunkDeflater()
    {
        if (m_ready)
            deflateEnd(&m_z);
    }

    // Deflates plain[begin, end), primed with up to 32 KiB before begin; the
    // last chunk finishes the deflate data, the others end with a sync flush.
    bool pack(const uint8_t* plain, size_t begin, size_t end, bool last, Chunk& out)
    {
        if (!m_ready) {
            if (deflateInit2(&m_z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                return false;
            m_ready = true;
        } else if (deflateReset(&m_z) != Z_OK) {
            return false;
        }
        if (begin > 0) {
            const size_t from = begin - std::min(begin, kWindowBytes);
            if (deflateSetDictionary(&m_z, plain + from, static_cast<uInt>(begin - from)) != Z_OK)
                return false;
        }
        const size_t n = end - begin;
        // The bound of the data, and room for the flush's empty stored block.
        const size_t room = deflateBound(&m_z, static_cast<uLong>(n)) + 16;
        if (!out.packed.reserve(room))
            return false;
        static const Bytef nothing = 0;
        m_z.next_in = const_cast<Bytef*>(n ? plain + begin : &nothing);
        m_z.avail_in = static_cast<uInt>(n);
        m_z.next_out = out.packed.data.get();
        m_z.avail_out = static_cast<uInt>(room);
        const int result = deflate(&m_z, last ? Z_FINISH : Z_SYNC_FLUSH);
        // A sync flush is complete when room is left over; the bound leaves some.
        if (last ? result != Z_STREAM_END
                 : result != Z_OK || m_z.avail_in != 0 || m_z.avail_out == 0)
            return false;
        out.packed.size = room - m_z.avail_out;
        out.adler = libdeflate_adler32(1, plain + begin, n);
        return true;
    }

private:
    z_stream m_z{};
    bool m_ready = false;
};

} // namespace

unsigned packThreads() { return std::min(vyplat::usableProcessors(), 8u); }

bool deflateInChunks(const uint8_t* plain, size_t n, unsigned threads, ByteBuffer& out)
{
    out.size = 0;
    if (!plain && n > 0)
        return false;
    const size_t count = n == 0 ? 1 : (n + kDeflateChunkBytes - 1) / kDeflateChunkBytes;
    std::vector<Chunk> chunks;
    try {
        chunks.resize(count);
    } catch (...) {
        return false;
    }
    std::atomic<size_t> next{0};
    auto work = [&] {
        ChunkDeflater deflater;
        for (size_t i = next++; i < count; i = next++) {
            const size_t begin = i * kDeflateChunkBytes;
            const size_t end = std::min(n, begin + kDeflateChunkBytes);
            chunks[i].ok = deflater.pack(plain, begin, end, i + 1 == count, chunks[i]);
        }
    };
    std::vector<std::thread> helpers;
    const size_t extra = std::min<size_t>(threads > 1 ? threads - 1 : 0, count - 1);
    for (size_t t = 0; t < extra; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (...) {
            break; // no more threads to be had: the others take the chunks
        }
    }
    work();
    for (std::thread& t : helpers)
        t.join();

    size_t total = 2 + 4;
    for (const Chunk& c : chunks) {
        if (!c.ok)
            return false;
        total += c.packed.size;
    }
    uint8_t* p = out.reserve(total);
    if (!p)
        return false;
    // The header compress2 writes at level 1: deflate, a 32 KiB window, the
    // fastest level, no dictionary.
    *p++ = 0x78;
    *p++ = 0x01;
    uLong adler = 0;
    for (size_t i = 0; i < count; ++i) {
        const Chunk& c = chunks[i];
        std::memcpy(p, c.packed.data.get(), c.packed.size);
        p += c.packed.size;
        const size_t begin = i * kDeflateChunkBytes;
        const size_t length = std::min(n, begin + kDeflateChunkBytes) - begin;
        adler = i == 0 ? c.adler : adler32_combine(adler, c.adler, static_cast<z_off_t>(length));
    }
    for (int shift = 24; shift >= 0; shift -= 8)
        *p++ = static_cast<uint8_t>(adler >> shift);
    out.size = total;
    return true;
}

} // namespace vyfiler
