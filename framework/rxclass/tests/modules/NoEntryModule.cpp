// A module without an entry point: it is loaded and never started.

#include "VyRxExport.h"

extern "C" VYRX_MODULE_EXPORT int vyrxTestNoEntryAnswer() { return 42; }
