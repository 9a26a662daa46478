#pragma once
// Time stamps of the start-up and loading phases, written to stderr when the
// environment variable ORVISTA_TRACE is set: milliseconds since the program's
// own code began to run, the phase that just ended and the processor time
// the process has used so far.
namespace startupTrace {

void mark(const char* phase);

} // namespace startupTrace
