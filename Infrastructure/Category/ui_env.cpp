/*
 * One immutable set of environment values is shared by the whole process behind a mutex, built
 * from the machine on first request and only ever replaced whole. Whoever holds the shared pointer
 * keeps its set alive through a replacement.
 */
#include "Infrastructure/Category/ui_env.h"

#include <QLocale>
#include <QTimeZone>
#include <atomic>
#include <mutex>

namespace kvm {

namespace {
std::mutex g_envMutex;
std::shared_ptr<const UiEnv> g_env;
std::atomic<uint64_t> g_generation{1};
}  // namespace

uint64_t uiEnvGeneration() { return g_generation.load(std::memory_order_acquire); }

UiEnv systemUiEnv() {
    UiEnv env;
    env.now = [] { return QDateTime::currentDateTimeUtc(); };
    env.zone = QTimeZone::systemTimeZoneId();
    const QLocale system = QLocale::system();
    env.languages = system.uiLanguages();
    env.regionLocale = system.name().toUtf8();
    // Qt counts Monday 1 ... Sunday 7; the calendar helpers count Sunday 1.
    env.firstWeekday = static_cast<int>(system.firstDayOfWeek()) % 7 + 1;
    return env;
}

std::shared_ptr<const UiEnv> uiEnvPtr() {
    std::lock_guard lock(g_envMutex);
    if (!g_env) g_env = std::make_shared<const UiEnv>(systemUiEnv());
    return g_env;
}

void setUiEnv(UiEnv env) {
    // Building the new set before taking the lock keeps the copying out of readers' way.
    auto next = std::make_shared<const UiEnv>(std::move(env));
    std::lock_guard lock(g_envMutex);
    g_env = std::move(next);
    g_generation.fetch_add(1, std::memory_order_acq_rel);
}

ScopedUiEnv::ScopedUiEnv(UiEnv env) : previous_(uiEnvPtr()) { setUiEnv(std::move(env)); }

ScopedUiEnv::~ScopedUiEnv() {
    // Restoring also raises the generation instead of putting the old number back, so caches
    // filled under the replaced values notice.
    std::lock_guard lock(g_envMutex);
    g_env = previous_;
    g_generation.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace kvm
