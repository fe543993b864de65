// The JACK library's threads, started so that a busy machine cannot make it
// free a thread's object before the thread has run.
//
// PortAudio asks the JACK library for a client at every device listing, even
// where no JACK server runs.  The JACK library then starts a message thread
// and, if the new thread has not been scheduled within about a second of
// being created, gives it up and frees its object, which the thread still
// reads once it runs: the process crashes.  On a loaded machine (seen at a
// load of 17 on 8 cores) a new thread can wait that long for its first turn.
// The JACK library lets a program create its threads; the creator made here
// returns only once the new thread runs, so that the library's wait starts
// with its thread already going.
//
// startJackThreadsWhenRunning() installs that creator, createThreadWhenRunning(),
// once per process, where PortAudio loaded the JACK library (this library does
// not link it); any thread, before the first Pa_Initialize.
// jackThreadsStarted() counts the threads created through it.
#pragma once

#include <cstdint>

#include <pthread.h>

namespace bc {

void startJackThreadsWhenRunning();
int64_t jackThreadsStarted();

// The creator: pthread_create()'s arguments and result; on success it returns
// once the new thread has run (its first turn on a processor has begun), and
// then calls routine(arg) there.  On any thread; the JACK library's own
// threads call it.
int createThreadWhenRunning(pthread_t *thread, const pthread_attr_t *attributes, void *(*routine)(void *), void *arg);

// A function of the JACK library where PortAudio loaded it (this library does
// not link it); null where it is not loaded or has no such function.
void *loadedJackFunction(const char *name);

} // namespace bc
