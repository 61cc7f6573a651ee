// `wan::ProxyCallback`: a callback that the asynchronous-call monitor
// watches from its making until it is called, so that an answer nobody
// gives shows up in the log. It opens a chain under a description when it is
// made; its call closes the chain and then goes on, unchanged, to the
// callback it wraps (when there is one).
//
// Threads: made and called on any thread; the monitor locks its own maps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "driver/monitor/async_call_monitor.h"
#include "driver/zorvel_gen/callbacks.h"

namespace wan {

class ProxyCallback final : public zorvel_gen::BaseErrorCallback {
public:
    ProxyCallback(std::shared_ptr<zorvel_gen::BaseErrorCallback> wrapped, const std::string& description)
        : wrapped_(std::move(wrapped)) {
        if (auto monitor = AsyncCallMonitor::current()) monitor->StartChain(AsyncCallMonitor::idOf(this), description);
    }

    void call(int64_t code, const std::string& message, const std::string& domain) override {
        if (auto monitor = AsyncCallMonitor::current()) monitor->EndChain(AsyncCallMonitor::idOf(this));
        if (wrapped_) wrapped_->call(code, message, domain);
    }

private:
    const std::shared_ptr<zorvel_gen::BaseErrorCallback> wrapped_;
};

}  // namespace wan
