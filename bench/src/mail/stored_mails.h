// Mails stored in a mail database before a benchmark runs: `count` mails in
// the folder with server id "1", each with a body, a sender relation (to one
// of 5,000 stored addresses), an attachment and the red-flag tag, four to a
// conversation. Their rids start far above those a run hands out, their
// server ids are "pre-<n>" and their send dates lie before 2021.
#pragma once

#include <memory>
#include <string>

#include "bench/support/bench_database.h"

namespace quenrak::bench {

inline constexpr int64_t kStoredRidBase = 10000000;

inline void storeMails(const std::shared_ptr<gem::ReadWriteConnection>& c, int count) {
    if (count == 0) return;
    const std::string n = std::to_string(count);
    const std::string base = std::to_string(kStoredRidBase);
    execOrAbort(c, "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + n +
                ") INSERT INTO Mail (rid, itemID, localID, subject, brief, sendDate, isRead, folderRID, flagType, "
                "receipt, shouldDetail, unReadReceiverCount, totoalReceiverCount, sessionID, mailBodyRID) SELECT " +
                base +
                " + i, 'pre-' || i, '', 'stored mail ' || i, 'brief ' || i, 1600000000 + i, i % 2, (SELECT "
                "rid FROM Folder WHERE folderID = '1'), 0, '', 0, 0, 0, 'pre-session-' || (i / 4), " +
                base + " + i FROM k");
    execOrAbort(c,
         "INSERT INTO MailBody (rid, body, isFullBody, isDelete, deleteReason) SELECT rid, '<p>' || subject || "
         "'</p>', 1, 0, '' FROM Mail WHERE itemID LIKE 'pre-%'");
    execOrAbort(c,
         "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 5000) INSERT INTO Attendee "
         "(rid, name, email, pinYinName, jianPinName, positionMask, updateTime) SELECT " +
             base + " + i, 'Stored ' || i, 'stored' || i || '@x.test', '', '', 3, 0 FROM k");
    execOrAbort(c, "INSERT INTO MailAttendeeRelation (rid, mailRid, recipientRid, type, email, name) SELECT rid, rid, " +
                base +
                " + 1 + (rid % 5000), 1, 'stored' || (1 + rid % 5000) || '@x.test', 'Stored' FROM Mail WHERE itemID "
                "LIKE 'pre-%'");
    execOrAbort(c,
         "INSERT INTO Attachment (rid, parentRID, parentType, attachmentID, fileNameInServer, byteLength) SELECT "
         "rid, rid, 0, 'pre-att-' || rid, 'stored.pdf', 1000 FROM Mail WHERE itemID LIKE 'pre-%'");
    execOrAbort(c,
         "INSERT INTO MailTagRelation (rid, tagValue, mailRid) SELECT rid, '1', rid FROM Mail WHERE itemID LIKE "
         "'pre-%'");
}

}  // namespace quenrak::bench
