// Debug checks: conditions the program's correctness rests on (which
// sequence an object is used on, which queues may wait on each other) and
// that no input can break. A failed check names itself and aborts. They are
// on in every test build, sanitizer builds included, and compiled out where
// NDEBUG is defined (release builds). Never put work with side effects in
// the condition.
#pragma once

#include <cstdio>
#include <cstdlib>

#if defined(NDEBUG)
#define ZORVEL_DCHECK(condition, message) \
    do {                                  \
        (void)sizeof(condition);          \
    } while (false)
#else
#define ZORVEL_DCHECK(condition, message)                                                               \
    do {                                                                                                \
        if (!(condition)) {                                                                             \
            std::fprintf(stderr, "debug check failed at %s:%d: %s (%s)\n", __FILE__, __LINE__, message, \
                         #condition);                                                                   \
            std::abort();                                                                               \
        }                                                                                               \
    } while (false)
#endif
