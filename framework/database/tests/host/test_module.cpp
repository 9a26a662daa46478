// A run-time module for the start-up tests: records each message it gets.
#include <string>

#include "VyRxDynamicLinker.h"
#include "host_test_log.h"

extern "C" VYRX_MODULE_EXPORT int vyrxEntryPoint(int message, void*)
{
    orvhost::record(std::string(ORV_HOST_MODULE_TAG) + ":" + std::to_string(message));
    return 0;
}
