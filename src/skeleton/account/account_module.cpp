#include "src/skeleton/account/account_module.h"

#include <mutex>
#include <utility>

#include "driver/util/log_line.h"

namespace wan {

namespace {

std::mutex& factoryMutex() {
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

AccountModule::Factory& factorySlot() {
    static AccountModule::Factory* factory = new AccountModule::Factory();
    return *factory;
}

}  // namespace

void AccountModule::SetFactory(Factory factory) {
    std::lock_guard<std::mutex> lock(factoryMutex());
    factorySlot() = std::move(factory);
}

std::shared_ptr<AccountModule> AccountModule::Make(const std::shared_ptr<SDKContext>& context, SDKRoot* root) {
    Factory factory;
    {
        std::lock_guard<std::mutex> lock(factoryMutex());
        factory = factorySlot();
    }
    if (!factory) {
        LogError("AccountModule", "Make", "", "no account module installed");
        return nullptr;
    }
    return factory(context, root);
}

}  // namespace wan
