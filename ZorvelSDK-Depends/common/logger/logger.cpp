#include "ZorvelSDK-Depends/common/logger/logger.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"

namespace zorvel {

struct LoggerSlot::State {
    mutable std::mutex mutex;
    std::shared_ptr<ILogger> logger;
};

LoggerSlot::LoggerSlot() : state_(new State()) {}

LoggerSlot& LoggerSlot::operator=(std::shared_ptr<ILogger> logger) {
    std::shared_ptr<ILogger> old;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        old = std::move(state_->logger);
        state_->logger = std::move(logger);
    }
    // The old logger is let go outside the lock: its destructor may log.
    return *this;
}

std::shared_ptr<ILogger> LoggerSlot::load() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->logger;
}

LoggerSlot Logger::_log_imp;
zorvel_gen::PlatformThread* Logger::_thread = nullptr;

namespace {
std::mutex& threadMutex() {
    static auto* mutex = new std::mutex();  // outlives every static destructor
    return *mutex;
}

// The log thread lives as long as the process: threads still running at
// exit log while static objects are destroyed, and a copy taken from a
// destroyed holder would bring the thread back while it is being torn
// down. At exit the lines already queued are written first.
std::shared_ptr<zorvel_gen::PlatformThread>& logThreadOwner() {
    static auto* owner = new std::shared_ptr<zorvel_gen::PlatformThread>();
    return *owner;
}

void flushLogThreadAtExit() {
    if (auto thread = logThreadOwner()) thread->DispatchSync([] {});
}
}  // namespace

std::shared_ptr<zorvel_gen::PlatformThread> Logger::getLogThread() {
    // The owner is written once; after that, readers need no lock.
    static std::atomic<bool> made{false};
    if (made.load(std::memory_order_acquire)) return logThreadOwner();
    std::lock_guard<std::mutex> lock(threadMutex());
    auto& owner = logThreadOwner();
    if (!owner) {
        auto factory = GlobalNativeImpHolder::sharedInstance()->thread_factory;
        if (factory) owner = factory->CreateThread("log", zorvel_gen::ThreadType::LOG);
        if (owner) {
            _thread = owner.get();
            std::atexit(flushLogThreadAtExit);
        }
    }
    if (owner) made.store(true, std::memory_order_release);
    return owner;
}

void Logger::post(const std::string& message, int32_t level) {
    if (!_log_imp) return;
    auto thread = getLogThread();
    if (!thread) return;
    thread->DispatchAsync([message, level] {
        // Masked rather than passed on unchanged: a secret in a log line
        // would end up in the log files in the clear.
        auto logger = _log_imp.load();
        if (logger) logger->log(RedactSecrets(message), level);
    });
}

void Logger::info(const std::string& message) { post(message, kLogInfo); }
void Logger::warning(const std::string& message) { post(message, kLogWarning); }
void Logger::debug(const std::string& message) { post(message, kLogDebug); }
void Logger::error(const std::string& message) { post(message, kLogError); }
void Logger::fatal(const std::string& message) { post(message, kLogFatal); }
void Logger::trace(const std::string& message) { post(message, kLogTrace); }
void Logger::verbose(const std::string& message) { post(message, kLogVerbose); }

void ReportError(const std::string& line) {
    auto thread = Logger::_log_imp ? Logger::getLogThread() : nullptr;
    if (thread && !thread->IsCurrentThread()) {
        Logger::error(line);
        return;
    }
    const std::string masked = RedactSecrets(line);
    std::fprintf(stderr, "%s\n", masked.c_str());
}

std::string Logger::get_log_archive() {
    auto logger = _log_imp.load();
    return logger ? logger->get_log_archive() : std::string();
}

std::string GenerateLogPrefix(const std::string& module_name, const std::string& point_name,
                              const std::string& message, const std::string& fp) {
    std::string out;
    out.reserve(module_name.size() + point_name.size() + message.size() + fp.size() + 40);
    out += "[moduleName:";
    out += module_name;
    out += "][pointName:";
    out += point_name;
    out += "][msg:";
    out += message;
    out += "]";
    if (!fp.empty()) {
        out += "[fp:";
        out += fp;
        out += "]";
    }
    return out;
}

}  // namespace zorvel
