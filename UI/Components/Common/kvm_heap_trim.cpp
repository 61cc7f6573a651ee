#include "UI/Components/Common/kvm_heap_trim.h"

#include <QCoreApplication>

#include "UI/Components/Common/kvm_ui_clock.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kvm {
namespace {

quint64 lastRelease = 0;
int trims = 0;

}  // namespace

void trimHeapAfterRest() {
    // Without an application there is no interface to rest, nor a loop to
    // wait in.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    const quint64 release = ++lastRelease;
    uiClock().schedule(kHeapTrimRestMs, app, [release] {
        if (release == lastRelease) trimHeapNow();
    });
}

void trimHeapNow() {
    ++trims;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void holdLittleFreedHeap() {
#if defined(__GLIBC__)
    // Left to itself the allocator raises its threshold for mapping a
    // block of its own to the largest such block freed so far (a window's
    // picture, a body's text: megabytes), and its threshold for giving
    // back the heap's free top to twice that. After that, every buffer
    // under a few MiB is cut from a heap and leaves a hole there when
    // freed, and each thread's heap keeps megabytes of free top that no
    // trim reaches. A fixed threshold, at the allocator's own starting
    // value, keeps both where they began: big buffers go back to the
    // system as they are freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // One heap per thread (the default allows eight per core) gives the
    // program's eighty threads as many heaps, each holding its own free
    // pages and partly used pages; a few heaps, shared, hold the same
    // blocks in fewer pages. The threads allocate seldom enough that they
    // rarely wait on one another for a heap.
    mallopt(M_ARENA_MAX, 4);
#endif
}

int heapTrimCount() { return trims; }

}  // namespace kvm
