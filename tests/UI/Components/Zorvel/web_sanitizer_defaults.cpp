// The web engine's own code was not built with the sanitizers of the tests:
// it frees some objects through a base without the size they were made
// with, and keeps caches for the process's life, as fontconfig does. Both
// are reported from every program that shows a page; only those libraries'
// allocations and that one check are set aside, everything of ours stays
// checked.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libQt6WebEngineCore.so\n";
}
