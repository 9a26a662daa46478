#pragma once
// One event log shared by the host tests and the modules they load (each
// module links this library, so all of them write into the same list).
#include <string>
#include <vector>

#if defined(__GNUC__)
#define ORV_HOST_LOG_API __attribute__((visibility("default")))
#else
#define ORV_HOST_LOG_API
#endif

namespace orvhost {
ORV_HOST_LOG_API void record(const std::string& event);
ORV_HOST_LOG_API std::vector<std::string> events();
ORV_HOST_LOG_API void clear();
// How many recorded events equal the text.
ORV_HOST_LOG_API int count(const std::string& event);
// Index of the first event equal to the text, -1 when none.
ORV_HOST_LOG_API int indexOf(const std::string& event);
// Named integer settings the tests give the modules (0 when never set).
ORV_HOST_LOG_API void setValue(const std::string& key, long long value);
ORV_HOST_LOG_API long long value(const std::string& key);
} // namespace orvhost
