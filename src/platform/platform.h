#pragma once

#include <QtGlobal>

// The few calls that only some systems have, each with a fallback, so that
// the rest of the program builds anywhere Qt does.
namespace platform {

// Makes big freed blocks go back to the system at once (glibc keeps them in
// the heap otherwise). Does nothing where the allocator has no such setting.
void returnBigBlocksToSystem();

// Hands the heap's free pages back to the system (glibc keeps them unless
// asked). Takes a few milliseconds: call it off the window's thread. Calls
// from several threads take turns. Does nothing where the allocator cannot be
// asked.
void returnFreeHeapPages();

// Lets the calling thread yield to the others (a nice value of 10 where
// threads have their own, as on Linux). False where that cannot be done.
bool lowerThisThreadPriority();

// The process's resident memory in KiB; -1 where the system does not tell.
qint64 residentKb();

// Processor time of the calling thread in nanoseconds; falls back to the
// process's processor time where threads are not counted apart.
qint64 threadCpuNs();

} // namespace platform
