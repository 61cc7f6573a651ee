// A user database for the mail tests: a fresh file in a private folder with
// the mail-common tables and the eight mail tables set up by their table
// steps, a monitor that counts row-cache lookups, and small readers of what
// the file holds.
#pragma once

#include <sqlite3.h>

#include <atomic>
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
#include "gem/database_monitor.h"
#include "gem/sql_query.h"
#include "mail.h"
#include "mail_attendee_relation.h"
#include "mail_body.h"
#include "mail_receiver.h"
#include "mail_search_condition.h"
#include "src/mail_common/root/common_biz_persistent_service.h"
#include "tests/support/database_jobs.h"
#include "tests/support/temp_dir.h"

namespace mailtest {

using quenrak::test::ReadJob;
using quenrak::test::WriteJob;

class LookupMonitor : public gem::IDatabaseMonitor {
public:
    void commitCost(const std::string&, const std::string&, double) override {}
    void beginCost(const std::string&, const std::string&) override {}
    void endCost(const std::string&, const std::string&) override {}
    void alarmFail(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    void alarmSlowRead(const std::string&, const std::string&, double) override {}
    void alarmSlowWrite(const std::string&, const std::string&, double) override {}
    void count(const std::string& module, const std::string& point, double value) override {
        if (module != "DB" || point != "LRUHitRate") return;
        std::lock_guard<std::mutex> lock(mutex);
        values.push_back(value);
    }
    std::vector<double> seen() {
        std::lock_guard<std::mutex> lock(mutex);
        return values;
    }

private:
    std::mutex mutex;
    std::vector<double> values;
};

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

struct MailDatabase : quenrak::test::DatabaseJobs<MailDatabase> {
    quenrak::test::TempDir dir;
    std::string path;
    std::shared_ptr<gem::Context> context;
    std::shared_ptr<LookupMonitor> monitor = std::make_shared<LookupMonitor>();
    wan::CommonBizPersistentService common;

    // `before` runs on the fresh file before the table steps: an older
    // schema of the same version, whose rows the steps keep.
    explicit MailDatabase(const std::string& before = "") : path(dir.file("user.sqlite")) {
        open(before);
    }

    // Sets up a new context over the same file, as the next start does.
    void reopen() {
        context.reset();
        open("");
    }

    void open(const std::string& before) {
        static std::atomic<int> counter{0};
        context = std::make_shared<gem::Context>();
        context->setName("mail" + std::to_string(counter.fetch_add(1)) + "@example.com");
        context->setDBPath(path, nullptr);
        context->setMonitor(monitor);
        if (!before.empty()) exec("PRAGMA user_version = 1;" + before);
        common.RegisterTables(context);
        registerMailTables(context);
        context->setLatestVersion(1);
        context->setMinimumVersion(1);
        auto result = context->setupWithTableMigrationCB([this](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            ASSERT_TRUE(wan::CommonBizPersistentService::SetupAllTables(context, c));
            ASSERT_TRUE(setupMailTables(context, c));
        });
        EXPECT_TRUE(result.committed()) << result.message;
    }
};

using quenrak::test::hex;

}  // namespace mailtest
