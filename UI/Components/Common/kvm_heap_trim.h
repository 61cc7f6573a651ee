// Views made and dropped in numbers (web views above all: a conversation's
// cells bound to the next conversation, invitation cards scrolled by) leave
// the heap with free pages the allocator keeps for later. Once the
// interface has rested a moment after such a release, they go back to the
// system. GUI thread.
#pragma once

#include <QtGlobal>

namespace kvm {

// How long the interface rests after the last release before the heap's
// free pages are given back.
inline constexpr qint64 kHeapTrimRestMs = 2000;

// Gives the heap's free pages back once the interface has rested (a later
// call starts the rest again), on the interface clock.
void trimHeapAfterRest();

// Gives the heap's free pages back now: for a caller that has waited for
// the interface to rest already.
void trimHeapNow();

// Sets how the allocator keeps what is freed, for the whole process: call
// once at the start of main, before any thread starts.
void holdLittleFreedHeap();

// How often the heap was trimmed (tests).
int heapTrimCount();

}  // namespace kvm
