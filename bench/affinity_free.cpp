// Preloaded into a viewer process, this library leaves every thread of the
// process free to run on every processor: the calls that would tie a thread
// to chosen processors succeed and change nothing. osgviewer ties its main
// thread and its draw thread to processors of its own choosing when its view
// is realized; with this library it runs, as the program does, wherever the
// system places its threads.
#include <pthread.h>
#include <sched.h>

extern "C" {

int sched_setaffinity(pid_t, size_t, const cpu_set_t*) { return 0; }

int pthread_setaffinity_np(pthread_t, size_t, const cpu_set_t*) { return 0; }

} // extern "C"
