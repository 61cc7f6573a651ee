/*
 * Keeps one process-wide converter behind a mutex: SetApiMigrate replaces it, and
 * ApiMigrate::GetInstance returns a shared pointer that stays valid for its holder after a later
 * replacement.
 */
#include "presenters/attachment/cloud_drive.h"

#include <mutex>
#include <utility>

#include "src/skeleton/user/user.h"

namespace wan {
namespace {

std::mutex& converterMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<zorvel_gen::ApiMigrate>& converterSlot() {
    static std::shared_ptr<zorvel_gen::ApiMigrate> converter;
    return converter;
}

}  // namespace

void SetApiMigrate(std::shared_ptr<zorvel_gen::ApiMigrate> converter) {
    std::lock_guard<std::mutex> lock(converterMutex());
    converterSlot() = std::move(converter);
}

}  // namespace wan

namespace zorvel_gen {

// Null until a converter has been set, or after null was set.
std::shared_ptr<ApiMigrate> ApiMigrate::GetInstance() {
    std::lock_guard<std::mutex> lock(wan::converterMutex());
    return wan::converterSlot();
}

}  // namespace zorvel_gen
