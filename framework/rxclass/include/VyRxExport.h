#pragma once
// Visibility of the framework's run-time class library.  The library is
// built with hidden visibility; what carries VYRX_API is its public surface.

#if defined(_WIN32)
#if defined(VYRXCLASS_BUILDING)
#define VYRX_API __declspec(dllexport)
#else
#define VYRX_API __declspec(dllimport)
#endif
#define VYRX_MODULE_EXPORT __declspec(dllexport)
#else
#define VYRX_API __attribute__((visibility("default")))
#define VYRX_MODULE_EXPORT __attribute__((visibility("default")))
#endif
