#pragma once
// Symbol visibility of the geometry library's exported classes and functions.

#if defined(__GNUC__)
#define VENNICK_API __attribute__((visibility("default")))
#define VENNICK_LOCAL __attribute__((visibility("hidden")))
#else
#define VENNICK_API
#define VENNICK_LOCAL
#endif
