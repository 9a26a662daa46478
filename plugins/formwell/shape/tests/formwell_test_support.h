#pragma once
// Field streams of shape objects through the framework's memory filer.
#include "QnDbFiler.h"
#include "QnDbMemoryFiler.h"
#include "VyDbOpen.h"
#include "VyRxDictionary.h"
#include "VyRxClass.h"
#include "VyRxFramework.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using ByteVector = std::vector<uint8_t>;

inline ByteVector memFilerBytes(const QnDbFileMemFiler& f)
{
    const QnDbMemFile* m = f.MemFile();
    return ByteVector(m->data(), m->data() + m->length());
}

// The bytes an object files through a fresh memory filer.
template <class T> ByteVector streamOf(const T& object)
{
    QnDbFileMemFiler f;
    EXPECT_EQ(object.fileOutFields(&f), Ncad::eOk);
    return memFilerBytes(f);
}

// Reads an object from the bytes through a fresh memory filer.
template <class T> Ncad::ErrorStatus readInto(T& object, const ByteVector& bytes)
{
    QnDbFileMemFiler f;
    f.MemFile()->assign(bytes.data(), bytes.size());
    return object.fileInFields(&f);
}

// The shape-symbol part of an entity as its record carries it: with the
// extended data in which the record keeps what its layout has no place for
// (found by reading the part back from the record; the classes that file
// their version first have it two bytes in).
template <class T> ByteVector basePart(const T& e)
{
    QnDbFileMemFiler plain;
    e.VyShapeSymbol::fileOutFields(&plain);
    const ByteVector alone = memFilerBytes(plain);
    QnDbFileMemFiler out;
    e.fileOutFields(&out);
    const ByteVector record = memFilerBytes(out);
    const size_t head = 16;
    const size_t skip = record.size() >= head && alone.size() >= head &&
                                std::equal(alone.begin(), alone.begin() + head, record.begin())
                            ? 0
                            : 2;
    std::unique_ptr<VyRxObject> made(e.isA() ? e.isA()->create() : nullptr);
    auto* fresh = static_cast<T*>(made.get());
    QnDbFileMemFiler in;
    in.MemFile()->assign(record.data() + skip, record.size() - skip);
    if (!fresh || fresh->VyShapeSymbol::fileInFields(&in) != Ncad::eOk)
        return alone;
    const size_t used = record.size() - skip - static_cast<size_t>(in.bytesRemaining());
    return ByteVector(record.begin() + skip, record.begin() + skip + used);
}

// The shape-symbol part without anything kept beside the record, as the
// records written before carried it.
template <class T> ByteVector plainBasePart(const T& e)
{
    QnDbFileMemFiler f;
    e.VyShapeSymbol::fileOutFields(&f);
    return memFilerBytes(f);
}

// Builds an expected record: a prefix, the base part, then typed fields.
struct Expected {
    QnDbFileMemFiler f;
    void bytes(const ByteVector& b) { f.writeBytes(b.data(), static_cast<uint32_t>(b.size())); }
    ByteVector result() const { return memFilerBytes(f); }
};

// The class registry with the object model and the memory filer, as a
// program has them before it loads modules.
// Everything is taken down again when the test program ends.
inline void stopObjectModel()
{
    vydbRxUninitObjectModel();
    vyRxClassUninitialize();
}

inline void startObjectModel()
{
    if (!vyrxSysRegistry()->at(L"ClassDictionary")) {
        vyRxClassInitialize();
        static bool registered = false;
        if (!registered) {
            registered = true;
            std::atexit(&stopObjectModel);
        }
    }
    QnDbFiler::rxInit();
    QnDbFileMemFiler::rxInit();
    vydbRxInitObjectModel();
}
