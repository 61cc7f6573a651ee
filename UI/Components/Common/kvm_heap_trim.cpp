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

int heapTrimCount() { return trims; }

}  // namespace kvm
