// Stand-ins for the address search tests: sources that answer a chosen list
// at once or when told, a callback that records what it heard, and the main
// loop on a manual clock.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/queue/cancel_items.h"
#include "platform/linux/main_loop.h"
#include "src/mail_common/root/address_entry_search.h"
#include "src/skeleton/sdk/cb_wrapper.h"

namespace addresstest {

using EntryCallback =
    wan::_cbwrapper<zorvel_gen::AddressEntryCallback, void, const std::string&, const wan::AddressEntryList&>;

inline wan::AddressEntryList entries(const std::vector<std::string>& emails) {
    wan::AddressEntryList out;
    for (const auto& email : emails) out.push_back(std::make_shared<wan::AddressEntry>(email, "", nullptr));
    return out;
}

inline std::vector<std::string> emailsOf(const wan::AddressEntryList& list) {
    std::vector<std::string> out;
    for (const auto& entry : list) out.push_back(entry->email());
    return out;
}

// Answers its list at once, or holds the callback until `answer` when
// `holds` is set. Thread-safe.
class FakeSource final : public wan::AddressEntrySearchSource {
public:
    FakeSource(int32_t priority, std::vector<std::string> emails, bool holds = false)
        : priority_(priority), emails_(std::move(emails)), holds_(holds) {}

    int32_t GetPriority() override { return priority_; }

    std::shared_ptr<zorvel_gen::ICancel> SearchAddressEntries(
        const std::string& key, const wan::AddressExcludeSet& exclude,
        const std::shared_ptr<zorvel_gen::AddressEntryCallback>& callback) override {
        auto handle = std::make_shared<wan::Cancelable>();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            keys_.push_back(key);
            excludes_.push_back(exclude);
            pending_ = callback;
            pendingKey_ = key;
            handle_ = handle;
        }
        if (!holds_) answer();
        return handle;
    }

    // Answers the last search asked (again, when called twice).
    void answer() {
        std::shared_ptr<zorvel_gen::AddressEntryCallback> callback;
        std::string key;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            callback = pending_;
            key = pendingKey_;
        }
        if (callback) callback->call(key, entries(emails_));
    }

    std::vector<std::string> keys() {
        std::lock_guard<std::mutex> lock(mutex_);
        return keys_;
    }
    std::vector<wan::AddressExcludeSet> excludes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return excludes_;
    }
    bool handleCancelled() {
        std::lock_guard<std::mutex> lock(mutex_);
        return handle_ && handle_->isCancel();
    }

private:
    const int32_t priority_;
    const std::vector<std::string> emails_;
    const bool holds_;
    std::mutex mutex_;
    std::vector<std::string> keys_;
    std::vector<wan::AddressExcludeSet> excludes_;
    std::shared_ptr<zorvel_gen::AddressEntryCallback> pending_;
    std::string pendingKey_;
    std::shared_ptr<wan::Cancelable> handle_;
};

struct Answer {
    std::string label;
    std::string key;
    std::vector<std::string> emails;
};

// Records every answer, labelled by the callback that heard it. Thread-safe.
class Answers {
public:
    std::shared_ptr<zorvel_gen::AddressEntryCallback> make(const std::string& label) {
        return std::make_shared<EntryCallback>([this, label](const std::string& key, const wan::AddressEntryList& list) {
            std::lock_guard<std::mutex> lock(mutex_);
            heard_.push_back({label, key, emailsOf(list)});
        });
    }
    std::vector<Answer> all() {
        std::lock_guard<std::mutex> lock(mutex_);
        return heard_;
    }

private:
    std::mutex mutex_;
    std::vector<Answer> heard_;
};

// The main loop on a clock that moves only with `runFor`.
class ManualMainLoopTest : public ::testing::Test {
protected:
    void SetUp() override { loop()->setTimeSource(clock); }
    void TearDown() override {
        loop()->runUntilIdle();
        loop()->setTimeSource(nullptr);
    }
    static std::shared_ptr<zorvel::platform::MainLoop> loop() { return zorvel::platform::MainLoop::instance(); }
    static void runFor(zorvel::platform::Clock::duration d) { loop()->runFor(d); }

    const std::shared_ptr<zorvel::platform::ManualClock> clock = std::make_shared<zorvel::platform::ManualClock>();
};

}  // namespace addresstest
