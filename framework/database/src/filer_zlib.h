#pragma once
// The zlib streams of object records: level 1, one stream per record. Large
// records are deflated in chunks of a fixed size on several threads and the
// chunks joined into one stream that plain zlib inflates.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "OrvandelixExport.h"

namespace vyfiler {

// Records from this size on are deflated in chunks.
constexpr size_t kChunkedRecordBytes = size_t(4) << 20;
// The plain bytes of one chunk: fixed, so that a record's stream is the same
// on every machine, whatever its number of cores.
constexpr size_t kDeflateChunkBytes = size_t(1) << 20;

// Bytes that are written over before they are read: grown without being
// zero-filled first, and without keeping the old content.
struct ByteBuffer {
    std::unique_ptr<uint8_t[]> data;
    size_t capacity = 0;
    size_t size = 0;

    uint8_t* reserve(size_t n)
    {
        if (n > capacity) {
            data.reset(new (std::nothrow) uint8_t[n]);
            capacity = data ? n : 0;
        }
        return data.get();
    }
};

// The threads a large record is deflated on: the cores this process may
// use, at most 8.
ORVANDELIX_API unsigned packThreads();

// Deflates the n plain bytes into out as one zlib stream at level 1: the
// two-byte header of a level-1 stream, then each chunk of
// kDeflateChunkBytes as raw deflate data with the 32 KiB before it as its
// dictionary, every chunk but the last ended by a sync flush (which ends it
// on a byte boundary), then the Adler-32 sum of all n bytes. Up to `threads`
// threads share the chunks; the bytes do not depend on how many. False when
// zlib or the memory fails.
ORVANDELIX_API bool deflateInChunks(const uint8_t* plain, size_t n, unsigned threads,
                                    ByteBuffer& out);

} // namespace vyfiler
