// The conversation rebuild the mail kit asks for after it changed mails.
//
// The conversation builders belong to the sessions kit; until it is in the
// process nothing is rebuilt. The kit (or a test) installs its rebuild with
// `SetRebuilder`; every caller reaches it through the process-wide instance
// (`zorvel::Singleton<SessionManager>::sharedInstance()`).
//
// Masks: 0 after the deletions of a full sync, 2 after a read change, 8
// after flag and tag changes, 0xffff after a sync batch, moves and deletes.
//
// Threads: `RebuildSessions` runs on the database's write queue inside the
// caller's job and uses only the connection it is given; the installed
// function is swapped and read under a lock and called outside it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "gem/connection.h"

namespace wan {

class Mail;

class SessionManager {
public:
    static constexpr int32_t kMaskFullSync = 0;
    static constexpr int32_t kMaskRead = 2;
    static constexpr int32_t kMaskFlags = 8;
    static constexpr int32_t kMaskAll = 0xffff;

    using Rebuilder = std::function<void(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                         const std::vector<std::shared_ptr<Mail>>& mails, int32_t mask)>;

    // Rebuilds the conversations of `mails` on `connection`; nothing while
    // no rebuild is installed.
    void RebuildSessions(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                         const std::vector<std::shared_ptr<Mail>>& mails, int32_t mask);
    // Replaces the installed rebuild (null removes it).
    void SetRebuilder(Rebuilder rebuilder);

private:
    std::mutex mutex_;
    std::shared_ptr<const Rebuilder> rebuilder_;
};

}  // namespace wan
