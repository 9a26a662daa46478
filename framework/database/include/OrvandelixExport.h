#pragma once
// Symbol visibility of the Orvandelix shared library.

#if defined(_WIN32)
#if defined(ORVANDELIX_BUILDING)
#define ORVANDELIX_API __declspec(dllexport)
#else
#define ORVANDELIX_API __declspec(dllimport)
#endif
#else
#define ORVANDELIX_API __attribute__((visibility("default")))
#endif
