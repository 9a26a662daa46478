#pragma once
// Time stamps of the start-up and loading phases, written to stderr when the
// environment variable ORVISTA_TRACE is set: milliseconds since the program's
// own code began to run, and the phase that just ended.
namespace startupTrace {

void mark(const char* phase);

} // namespace startupTrace
