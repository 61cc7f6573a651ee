/* Records which of the program's functions run, for the link order of a
 * release build (see hot_functions.py). Linked into a build compiled with
 * -fsanitize-coverage=func,trace-pc-guard: each function calls the hook on
 * its first run, and the hook appends the return address to
 * $QUENRAK_HOT_FUNCTIONS.<pid>.pcs, beside a copy of the process's memory
 * map in $QUENRAK_HOT_FUNCTIONS.<pid>.maps. Without the variable it records
 * nothing. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static int out = -1;

void __sanitizer_cov_trace_pc_guard_init(uint32_t *start, uint32_t *stop) {
    for (uint32_t *guard = start; guard < stop; ++guard) *guard = 1;
}

static void copy_maps(const char *prefix) {
    char name[4096];
    snprintf(name, sizeof name, "%s.%d.maps", prefix, (int)getpid());
    int in = open("/proc/self/maps", O_RDONLY);
    int to = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char buffer[65536];
    ssize_t n;
    while (in >= 0 && to >= 0 && (n = read(in, buffer, sizeof buffer)) > 0) {
        if (write(to, buffer, (size_t)n) != n) break;
    }
    if (in >= 0) close(in);
    if (to >= 0) close(to);
}

void __sanitizer_cov_trace_pc_guard(uint32_t *guard) {
    if (!*guard) return;
    *guard = 0;
    void *pc = __builtin_return_address(0);
    if (out < 0) {
        const char *prefix = getenv("QUENRAK_HOT_FUNCTIONS");
        if (!prefix) return;
        copy_maps(prefix);
        char name[4096];
        snprintf(name, sizeof name, "%s.%d.pcs", prefix, (int)getpid());
        out = open(name, O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out < 0) return;
    }
    if (write(out, &pc, sizeof pc) != (ssize_t)sizeof pc) return;
}
