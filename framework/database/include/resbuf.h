#pragma once
// Result buffers: singly linked chains of typed values, and the registered
// application name under which extended data is stored.
//
// Type codes known to the framework (any other code is a node without
// value):
//   5003  shortValue  16-bit integer
//   5005  text        wide text owned by the node; allocated with
//                     new wchar_t[] and freed by acutRelRb with delete[]
//   5009  point       three doubles x, y, z
//   5010  longValue   32-bit integer
//   0     ends an argument list of acutBuildList; never stored
#include <cstdint>

#include "OrvandelixExport.h"

enum : int16_t {
    kResbufShort = 5003,
    kResbufText = 5005,
    kResbufPoint = 5009,
    kResbufLong = 5010,
};

union resval {
    int16_t shortValue;
    int32_t longValue;
    wchar_t* text;
    double point[3];
};

struct resbuf {
    resbuf* next;
    int16_t type;
    resval value;
};

// Characters of the registered application name, terminator included.
constexpr int kRegAppNameChars = 133;

extern "C" {

// A new node: next null, value zeroed, type = code (kept as 16 bits). The
// caller owns it.
ORVANDELIX_API resbuf* acutNewRb(int code);

// A new chain from (code, value...) groups ending with code 0: 5003 and 5010
// take one int, 5005 one wchar_t* that the node takes over (a new wchar_t[]
// buffer, or null), 5009 three doubles. A non-zero unknown code adds no node
// and the next argument is read as a code. Null when the first code is not
// one of the four.
ORVANDELIX_API resbuf* acutBuildList(int code, ...);

// Frees every node of the chain and the texts of its 5005 nodes; 1.
ORVANDELIX_API int acutRelRb(resbuf* chain);

// Number of nodes (0 for null).
ORVANDELIX_API int acutRbLength(const resbuf* chain);

// When a current document exists: clears its application-name field and
// copies the name into it (cut to kRegAppNameChars - 1 characters); 1 in
// every case.
ORVANDELIX_API int acdbRegApp(const wchar_t* appName);

// The current document's application-name field; null without a current
// document.
ORVANDELIX_API wchar_t* acedGetAppName();

} // extern "C"

// The documents register where the current document's application-name
// field lives (an array of kRegAppNameChars characters, or null when there is
// no current document). Without a provider there is no current document.
// Answers the provider it replaces.
typedef wchar_t* (*VyAppNameFieldProvider)();
ORVANDELIX_API VyAppNameFieldProvider vySetAppNameFieldProvider(VyAppNameFieldProvider provider);

// Deep copy of a chain (texts duplicated); null for null.
ORVANDELIX_API resbuf* vyCopyRbChain(const resbuf* chain);

// True when both chains have the same length, codes and values (texts
// compared as wide strings; other codes compare by code alone).
ORVANDELIX_API bool vyRbChainsEqual(const resbuf* a, const resbuf* b);
