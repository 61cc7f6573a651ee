// The ThreadSanitizer suppressions of the bridge's test programs. Qt is not
// built with the sanitizer, so the hand-over of a queued call through Qt's
// event queue (its locks and atomics inside libQt6Core) is invisible to it,
// and every value carried by a queued call would be reported as raced
// between the posting thread and the GUI thread. Only reports with a frame
// in libQt6Core are suppressed; our own code is checked in full.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUENRAK_BRIDGE_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define QUENRAK_BRIDGE_TSAN 1
#endif

#ifdef QUENRAK_BRIDGE_TSAN
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() { return "race:libQt6Core.so.6\n"; }
#endif
