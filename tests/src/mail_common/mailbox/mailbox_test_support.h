// A user database as the accounts and mail kits set it up (Account,
// AccountProfile, the mail-common tables and the mail tables), registered
// under its account's address with the process's SDK context, so that
// everything that finds a user's database by address finds this one; and
// an observer of the mailbox data source that records what it hears.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "account.h"
#include "account_profile.h"
#include "platform/linux/main_loop.h"
#include "src/mail_common/mailbox/mailbox_data_source.h"
#include "src/mail_common/root/common_biz_persistent_service.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "tests/src/mail/mail_test_support.h"
#include "tests/support/database_jobs.h"
#include "tests/support/temp_dir.h"

namespace mailboxtest {

struct AccountDatabase : quenrak::test::DatabaseJobs<AccountDatabase> {
    quenrak::test::TempDir dir;
    const std::string address;
    std::shared_ptr<gem::Context> context = std::make_shared<gem::Context>();
    wan::CommonBizPersistentService common;

    explicit AccountDatabase(std::string email = "ana@example.com", bool withAccountRow = true)
        : address(std::move(email)) {
        context->setName(address);
        context->setDBPath(dir.file("user.sqlite"), nullptr);
        wan::Account::registerClass(context);
        wan::AccountProfile::registerClass(context);
        common.RegisterTables(context);
        mailtest::registerMailTables(context);
        context->setLatestVersion(1);
        context->setMinimumVersion(1);
        auto result = context->setupWithTableMigrationCB([this](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            ASSERT_TRUE(wan::Account::setupTable(context, c));
            ASSERT_TRUE(wan::AccountProfile::setupTable(context, c));
            ASSERT_TRUE(wan::CommonBizPersistentService::SetupAllTables(context, c));
            ASSERT_TRUE(mailtest::setupMailTables(context, c));
        });
        EXPECT_TRUE(result.committed()) << result.message;
        if (withAccountRow) exec("INSERT INTO Account (rid, email, unreadCount, unreadCountSinceLastVisit) VALUES (1, '" + address + "', 0, 0)");
        wan::SDKContext::sharedInstance()->SetDataContext(address, context);
    }
    ~AccountDatabase() { wan::SDKContext::sharedInstance()->RemoveDataContext(address); }
};

struct Heard {
    std::string email;
    int32_t kind = 0;
    bool onMain = false;
};

class RecordingObserver final : public wan::MailboxDataSourceObserver {
public:
    void OnMailboxChanged(const std::string& email, int32_t kind) override {
        std::lock_guard<std::mutex> lock(mutex_);
        heard_.push_back({email, kind, zorvel::platform::MainLoop::instance()->isCurrentThread()});
    }
    std::vector<Heard> heard() {
        std::lock_guard<std::mutex> lock(mutex_);
        return heard_;
    }
    size_t count() { return heard().size(); }

private:
    std::mutex mutex_;
    std::vector<Heard> heard_;
};

}  // namespace mailboxtest
