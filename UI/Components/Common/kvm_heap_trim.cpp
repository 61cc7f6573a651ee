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
    const quint64 release = ++lastRelease;
    uiClock().schedule(kHeapTrimRestMs, QCoreApplication::instance(), [release] {
        if (release != lastRelease) return;
        ++trims;
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    });
}

int heapTrimCount() { return trims; }

}  // namespace kvm
