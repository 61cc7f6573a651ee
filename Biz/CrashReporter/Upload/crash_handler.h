// A fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) writes a crash
// report "Quenrak_<time>.crash" into the crash folder before the process
// dies of that signal: the version, the signal, the stack frames and the
// binary images (the mapped files, read when the handler is installed).
// On the installing thread the handler runs on a stack of its own, so a
// stack overflow there is reported too; it makes only async-signal-safe
// calls. It removes the run marker of
// the crash reporter, whose report would say less about the same run.
#pragma once

#include <string>

namespace biz {

// Installs the handler once per process; a later call changes nothing and
// answers true. False when the folder or the signal stack could not be set
// up.
bool installCrashHandler(const std::string& folder, const std::string& version);

}  // namespace biz
