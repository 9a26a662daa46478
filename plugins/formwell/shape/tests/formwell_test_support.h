#pragma once
// Field streams of shape objects through the framework's memory filer.
#include "QnDbFiler.h"
#include "QnDbMemoryFiler.h"
#include "VyDbOpen.h"
#include "VyRxDictionary.h"
#include "VyRxFramework.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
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

// The shape-symbol part of an entity as its own stream.
template <class T> ByteVector basePart(const T& e)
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
