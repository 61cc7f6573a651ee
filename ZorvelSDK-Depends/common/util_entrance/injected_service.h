// One injected platform service in a process-wide holder: a shared pointer
// that any thread may read while another injects or clears it.
//
// Reading takes a copy under the slot's lock, so a reader keeps the service
// it got alive for as long as it uses it, even when the slot is cleared
// meanwhile. It reads like the shared pointer it replaces:
//
//   holder->timer->CreateTimer(...);                 // a copy for the call
//   std::shared_ptr<PlatformTimer> timer = holder->timer;
//   if (auto files = holder->file_manager.load()) files->...;
//   holder->timer = nullptr;                         // clear
//
// Thread-safe; the lock is held only to copy or swap the pointer, never
// while the service runs.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>

namespace zorvel {

template <class T>
class InjectedService {
public:
    InjectedService() = default;
    // So that `ready ? holder->timer : nullptr` reads as it would with a
    // shared pointer.
    InjectedService(std::nullptr_t) {}
    InjectedService(const InjectedService& other) : value_(other.load()) {}
    InjectedService& operator=(const InjectedService& other) {
        if (this != &other) store(other.load());
        return *this;
    }
    InjectedService& operator=(std::shared_ptr<T> value) {
        store(std::move(value));
        return *this;
    }
    InjectedService& operator=(std::nullptr_t) {
        store(nullptr);
        return *this;
    }

    std::shared_ptr<T> load() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return value_;
    }
    void store(std::shared_ptr<T> value) {
        // The old service is released outside the lock: its destructor may
        // run code that reads the holder again.
        {
            std::lock_guard<std::mutex> lock(mutex_);
            value_.swap(value);
        }
    }

    operator std::shared_ptr<T>() const { return load(); }
    // The copy lives until the end of the full expression, so the service
    // outlives the call made through it.
    std::shared_ptr<T> operator->() const { return load(); }
    explicit operator bool() const { return load() != nullptr; }
    friend bool operator==(const InjectedService& slot, std::nullptr_t) { return !slot; }
    friend bool operator==(const InjectedService& slot, const std::shared_ptr<T>& other) {
        return slot.load() == other;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<T> value_;
};

}  // namespace zorvel
