#pragma once
// A folder full of stored mails for the benchmarks of the mail kits, made
// with one set-based statement: mail i has rid `firstRid` + i, item id
// `prefix` + i, send date 1600000000 + i (the newest last), is read when i
// is odd, and belongs to conversation `prefix` "session-" (i / perSession).
#include <cstdint>
#include <memory>
#include <string>

#include "bench/support/bench_database.h"

namespace quenrak::bench {

inline void storeFolderMails(const std::shared_ptr<gem::ReadWriteConnection>& c, int64_t firstRid, int64_t count,
                             int64_t folderRid, int64_t perSession, const std::string& prefix) {
    const std::string base = std::to_string(firstRid);
    execOrAbort(c, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " +
                       std::to_string(count) +
                       " - 1) INSERT INTO Mail (rid, itemID, localID, subject, brief, sendDate, isRead, folderRID, "
                       "flagType, receipt, shouldDetail, unReadReceiverCount, totoalReceiverCount, sessionID, "
                       "mailBodyRID) SELECT " +
                       base + " + i, '" + prefix + "' || i, '', 'stored mail ' || i, 'brief ' || i, 1600000000 + i, " +
                       "i % 2, " + std::to_string(folderRid) + ", 0, '', 0, 0, 0, '" + prefix + "session-' || (i / " +
                       std::to_string(perSession) + "), 0 FROM k");
}

}  // namespace quenrak::bench
