// What the interface's date and text helpers take from the machine and the
// user: the current instant, the time zone, the preferred languages, the
// machine's region locale and the user's first day of the week. Everything
// reads it through `kvm::uiEnv()`; tests replace it with `ScopedUiEnv`, so
// that a date text does not depend on the machine that runs it.
//
// Set on the main thread before the helpers run (start-up or a test's
// opening); read from any thread.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <cstdint>
#include <memory>

namespace kvm {

struct UiEnv {
    std::function<QDateTime()> now;  // the current instant
    QByteArray zone;                 // IANA zone identifier of the machine
    QStringList languages;           // the user's preferred languages, first first
    QByteArray regionLocale;         // the machine's locale ("en_US"), for formats with no language
    int firstWeekday = 1;            // the user's week start, 1 Sunday ... 7 Saturday
};

// The machine's values: the system clock, zone, languages and locale.
UiEnv systemUiEnv();

// The values in force (the machine's unless replaced).
std::shared_ptr<const UiEnv> uiEnvPtr();
inline const UiEnv& uiEnv() { return *uiEnvPtr(); }
void setUiEnv(UiEnv env);
// Grows whenever other values come into force; caches compare it.
uint64_t uiEnvGeneration();

// Replaces the values for its life and puts the previous ones back.
class ScopedUiEnv {
public:
    explicit ScopedUiEnv(UiEnv env);
    ~ScopedUiEnv();
    ScopedUiEnv(const ScopedUiEnv&) = delete;
    ScopedUiEnv& operator=(const ScopedUiEnv&) = delete;

private:
    std::shared_ptr<const UiEnv> previous_;
};

}  // namespace kvm
