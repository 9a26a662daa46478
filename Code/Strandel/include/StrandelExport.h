// Export macro of the Strandel geometry kernel.
#pragma once

#if defined(_WIN32)
#if defined(STRANDEL_BUILDING)
#define STRANDEL_API __declspec(dllexport)
#else
#define STRANDEL_API __declspec(dllimport)
#endif
#else
#define STRANDEL_API __attribute__((visibility("default")))
#endif
