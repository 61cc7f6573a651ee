#include "driver/rpc/thread_finger_print.h"

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"

namespace wan {

namespace {

constexpr const char* kFingerPrintKey = "fp";

std::shared_ptr<zorvel_gen::PlatformThread> currentThread() {
    auto factory = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory.load();
    return factory ? factory->current_thread() : nullptr;
}

}  // namespace

void SetThreadFingerPrint(const std::string& fingerPrint) {
    if (auto thread = currentThread()) thread->set_value(fingerPrint, kFingerPrintKey);
}

void ClearThreadFingerPrint() { SetThreadFingerPrint(std::string()); }

std::string GetThreadFingerPrint() {
    auto thread = currentThread();
    return thread ? thread->value_for_key(kFingerPrintKey) : std::string();
}

ThreadFingerPrintScope::ThreadFingerPrintScope(const std::string& fingerPrint) { SetThreadFingerPrint(fingerPrint); }

ThreadFingerPrintScope::~ThreadFingerPrintScope() { ClearThreadFingerPrint(); }

}  // namespace wan
