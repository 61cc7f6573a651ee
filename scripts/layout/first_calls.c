/* Linked into the program when it is built to record its layout (see
   scripts/layout.sh): the compiler calls the hook below at the entry of
   every function, and the first call of each is kept, in order. Every few
   seconds, and at exit, the calling addresses are written as offsets into
   their module, one process and module a file, to the folder named by
   QUENRAK_FIRST_CALLS. A program stopped by a kill keeps what it wrote
   last. Calls are kept from the very first one, including those of static
   constructors that run before this file's own; without the variable
   nothing is written. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#define MAX_CALLS (1u << 20)
static uintptr_t calls[MAX_CALLS];
static unsigned long count;

static void write_calls(void) {
    const char* dir = getenv("QUENRAK_FIRST_CALLS");
    if (!dir) return;
    /* A shared library linked with its own copy of this file writes its
       own record, told apart by where its counter lies. */
    char path[512], part[520];
    snprintf(path, sizeof path, "%s/%d-%lx.txt", dir, (int)getpid(), (unsigned long)(uintptr_t)&count);
    snprintf(part, sizeof part, "%s.part", path);
    FILE* out = fopen(part, "w");
    if (!out) return;
    unsigned long n = __atomic_load_n(&count, __ATOMIC_ACQUIRE);
    if (n > MAX_CALLS) n = MAX_CALLS;
    for (unsigned long i = 0; i < n; ++i) {
        Dl_info info;
        /* A slot counted but not yet filled is left for the next write. */
        uintptr_t pc = __atomic_load_n(&calls[i], __ATOMIC_RELAXED);
        if (pc && dladdr((void*)pc, &info) && info.dli_fname)
            fprintf(out, "%s %lx\n", info.dli_fname, (unsigned long)(pc - (uintptr_t)info.dli_fbase));
    }
    fclose(out);
    rename(part, path);
}

static void* keep_writing(void* unused) {
    (void)unused;
    for (;;) {
        sleep(3);
        write_calls();
    }
    return NULL;
}

__attribute__((constructor)) static void start_recording(void) {
    if (!getenv("QUENRAK_FIRST_CALLS")) return;
    atexit(write_calls);
    pthread_t writer;
    if (pthread_create(&writer, NULL, keep_writing, NULL) == 0) pthread_detach(writer);
}

void __sanitizer_cov_trace_pc_guard_init(uint32_t* start, uint32_t* stop) {
    for (uint32_t* guard = start; guard < stop; ++guard) *guard = 1;
}

void __sanitizer_cov_trace_pc_guard(uint32_t* guard) {
    if (!*guard) return;
    *guard = 0;
    unsigned long at = __atomic_fetch_add(&count, 1, __ATOMIC_ACQ_REL);
    if (at < MAX_CALLS) __atomic_store_n(&calls[at], (uintptr_t)__builtin_return_address(0), __ATOMIC_RELAXED);
}
