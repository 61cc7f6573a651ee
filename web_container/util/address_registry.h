// A process-wide map from an account address to the one object of that
// address: made on the first request, kept until the process ends or, with
// `GetOrRenew`, until the caller finds it stale. Any
// thread; one lock guards look-up and creation, so two first requests for
// one address get the same object.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace wan {

template <class T>
class AddressRegistry {
public:
    // Never destroyed: the objects outlive every caller.
    static AddressRegistry& shared() {
        static AddressRegistry* instance = new AddressRegistry();
        return *instance;
    }

    template <class Make>
    std::shared_ptr<T> GetOrMake(const std::string& address, Make&& make) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto& object = objects_[address];
        if (!object) object = std::forward<Make>(make)();
        return object;
    }

    // As `GetOrMake`, but an object `keep` refuses (one made for an
    // earlier sign-in of the address) is replaced by a new one.
    template <class Keep, class Make>
    std::shared_ptr<T> GetOrRenew(const std::string& address, Keep&& keep, Make&& make) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto& object = objects_[address];
        if (!object || !keep(*object)) object = std::forward<Make>(make)();
        return object;
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<T>> objects_;
};

}  // namespace wan
