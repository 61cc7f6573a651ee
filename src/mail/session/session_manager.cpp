#include "src/mail/session/session_manager.h"

#include <utility>

namespace wan {

void SessionManager::RebuildSessions(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                     const std::vector<std::shared_ptr<Mail>>& mails, int32_t mask) {
    std::shared_ptr<const Rebuilder> rebuilder;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        rebuilder = rebuilder_;
    }
    if (rebuilder && *rebuilder) (*rebuilder)(connection, mails, mask);
}

void SessionManager::SetRebuilder(Rebuilder rebuilder) {
    auto next = rebuilder ? std::make_shared<const Rebuilder>(std::move(rebuilder)) : nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    rebuilder_ = std::move(next);
}

}  // namespace wan
