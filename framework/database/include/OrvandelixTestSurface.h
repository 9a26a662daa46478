// The database library's test surface: the few internals that its own test
// programs drive directly (start-up's path set-up and the colour ramp's
// release without a whole start-up, the mesh builders' key texts, the
// chunked deflate of large records). Outside the library nothing else calls
// these: programs and other libraries go through start-up and the ordinary
// headers.
#pragma once

#include "OrvandelixExport.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

class QnGePoint2d;

// What start-up gives the path manager: the manager's folders derived from
// the framework folder (which ends in '/'), the test data folder
// "<folder>/../data/" and the framework's module list file
// "<folder><file name>.dlcfg". False when the manager cannot be made.
ORVANDELIX_API bool vyInitFrameworkPaths(const wchar_t* frameworkFolder,
                                         const wchar_t* frameworkFileName);

// The process's colour ramp is held by the library until the framework
// client takes it over: vygsGetOrCreateRibbonColorData creates it on first
// use, and vyReleaseRibbonColorData deletes it (the client's shutdown calls
// it; it also runs when the library is unloaded). A call after the release
// creates a fresh ramp with the defaults.
// Deletes the ramp when there is one; the next request creates a new one.
ORVANDELIX_API void vyReleaseRibbonColorData();

// Key texts of the mesh-building functions.
namespace vymesh {

// Room for the longest key: five numbers of at most 13 characters each,
// four separators and a terminator.
constexpr size_t kKeyChars = 96;

// Writes value as "%g" writes it in the C locale (precision 6) and answers
// the number of characters written; buf needs 16 characters. Not
// terminated.
ORVANDELIX_API size_t numberText(char* buf, double value);

// Writes the key text of a vertex, "X_Y_Z" or "X_Y_Z_U_V" with the numbers
// of 10000 times each coordinate, and answers its length; buf needs
// kKeyChars characters. roundXYZ rounds 10000 x, 10000 y and 10000 z to
// whole numbers first (halves away from zero); tex, when given, adds the
// texture coordinate unrounded. Terminated.
ORVANDELIX_API size_t vertexKey(char* buf, double x, double y, double z, const QnGePoint2d* tex,
                                bool roundXYZ);

// A number standing for the text numberText writes for value: two values
// have the same class exactly when their texts are the same, so vertices
// weld by their classes as by their key texts, without writing the texts.
ORVANDELIX_API uint64_t numberClass(double value);

} // namespace vymesh

// The zlib streams of object records: level 1, one stream per record. Large
// records are deflated in chunks of a fixed size on several threads and the
// chunks joined into one stream that plain zlib inflates. The tests pin the
// chunked stream's bytes, and the test support writes records as the
// library does.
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
