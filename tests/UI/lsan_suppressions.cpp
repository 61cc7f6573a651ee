// Fontconfig keeps its caches of the system's fonts for the process's life
// and Qt never frees them: LeakSanitizer reports them at exit from every
// program that draws text. Only that library's allocations are ignored.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
