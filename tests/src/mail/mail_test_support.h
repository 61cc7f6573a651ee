// A user database for the mail tests: a fresh file in a private folder with
// the mail-common tables and the eight mail tables set up by their table
// steps, a monitor that counts row-cache lookups, and small readers of what
// the file holds.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "big_attachment.h"
#include "crawler_item_task.h"
#include "failed_revoke_info.h"
#include "gem/connection.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "mail.h"
#include "mail_attendee_relation.h"
#include "mail_body.h"
#include "mail_receiver.h"
#include "mail_search_condition.h"
#include "tests/src/mail_common/mail_common_test_support.h"

namespace mailtest {

using quenrak::test::ReadJob;
using quenrak::test::WriteJob;

// The table steps of the mail tables, in the order the kit sets them up.
inline bool setupMailTables(const std::shared_ptr<gem::Context>& context,
                            const std::shared_ptr<gem::ReadWriteConnection>& c) {
    return wan::MailBody::setupTable(context, c) && wan::BigAttachment::setupTable(context, c) &&
           wan::Mail::setupTable(context, c) && wan::MailAttendeeRelation::setupTable(context, c) &&
           wan::FailedRevokeInfo::setupTable(context, c) && wan::CrawlerItemTask::setupTable(context, c) &&
           wan::MailReceiver::setupTable(context, c) && wan::MailSearchCondition::setupTable(context, c);
}

inline void registerMailTables(const std::shared_ptr<gem::Context>& context) {
    wan::MailBody::registerClass(context);
    wan::BigAttachment::registerClass(context);
    wan::Mail::registerClass(context);
    wan::MailAttendeeRelation::registerClass(context);
    wan::FailedRevokeInfo::registerClass(context);
    wan::CrawlerItemTask::registerClass(context);
    wan::MailReceiver::registerClass(context);
    wan::MailSearchCondition::registerClass(context);
}

struct MailTables {
    static constexpr const char* kName = "mail";
    static void Register(const std::shared_ptr<gem::Context>& context) { registerMailTables(context); }
    static bool Setup(const std::shared_ptr<gem::Context>& context, const std::shared_ptr<gem::ReadWriteConnection>& c) {
        return setupMailTables(context, c);
    }
};
using MailDatabase = mailcommontest::KitDatabase<MailTables>;

using quenrak::test::hex;

}  // namespace mailtest
