// The fingerprint of the work running now: a short text that marks what one
// activity started, so that the tasks and requests it starts can carry it
// on. It is a per-thread value under "fp" of the current platform thread; a
// job posted to another thread does not see it unless it sets it there.
//
// On a thread that is not a platform thread, set and clear do nothing and
// get answers "".
#pragma once

#include <string>

namespace wan {

void SetThreadFingerPrint(const std::string& fingerPrint);
void ClearThreadFingerPrint();
std::string GetThreadFingerPrint();

// Sets the fingerprint for its lifetime and clears it at the end (also when
// the scope is left by an exception).
class ThreadFingerPrintScope final {
public:
    explicit ThreadFingerPrintScope(const std::string& fingerPrint);
    ~ThreadFingerPrintScope();

    ThreadFingerPrintScope(const ThreadFingerPrintScope&) = delete;
    ThreadFingerPrintScope& operator=(const ThreadFingerPrintScope&) = delete;
};

}  // namespace wan
