// Shared pieces of the presenter tests.
//
// `Journal`: what a recording screen (or delegate) was told, in order, one
// text per notice, with a mark for any notice that came off "main".
//
// `ServiceWorld`: the SDK over the local test service with the accounts
// kit's own module (real logins, challenges, captchas), the mail-common
// kit and the mail kit (its layers above the mail service as the mail
// tests' stand-ins), the login router with the login domains and routing
// data of the shipped settings file, and
// helpers that seed an account with its first mailbox on the service, sign
// it in and set its mail root up (which syncs its folder list).
#pragma once

#include <algorithm>
#include <functional>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "presenters/login/login_presenter.h"
#include "quenrak_test_paths.h"
#include "retrieval/login/builtin_server_config.h"
#include "retrieval/zorvel_gen/login_router.h"
#include "src/mail_common/root/common_biz_factory.h"
#include "src/mail_common/root/platform.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/startup_settings.h"
#include "tests/service/mailbox_seed.h"
#include "tests/src/mail/mail_world.h"
#include "tests/src/skeleton/account/account_world.h"

namespace presenterworld {

using quenrak::test::drainMain;
using quenrak::test::flushWrites;
using quenrak::test::runMainUntil;

// The texts joined with ",", for lists in test messages and journals.
inline std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& text : texts) out += (out.empty() ? "" : ",") + text;
    return out;
}

class Journal {
public:
    void add(const std::string& entry) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!wan::onMainThread()) offMain_ = true;
        entries_.push_back(entry);
    }
    std::vector<std::string> all() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }
    // The entries that begin with `prefix`.
    std::vector<std::string> starting(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& entry : all()) {
            if (entry.rfind(prefix, 0) == 0) out.push_back(entry);
        }
        return out;
    }
    size_t count(const std::string& prefix) const { return starting(prefix).size(); }
    bool offMain() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return offMain_;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
    bool offMain_ = false;
};

// The login domains of the shipped settings file, in their order.
inline std::vector<std::string> shippedLoginDomains() {
    std::string error;
    auto settings = wan::StartupSettings::Load(QUENRAK_SOURCE_DIR + "/config/quenrak-settings.json", error);
    EXPECT_TRUE(settings) << error;
    return settings ? settings->loginDomains : std::vector<std::string>();
}

// The login router's rule data of the shipped settings file.
inline wan::RoutingData shippedRoutingData() {
    std::string error;
    auto settings = wan::StartupSettings::Load(QUENRAK_SOURCE_DIR + "/config/quenrak-settings.json", error);
    EXPECT_TRUE(settings) << error;
    auto data = settings ? wan::RoutingData::Parse(settings->loginRouting, error) : std::nullopt;
    EXPECT_TRUE(data) << error;
    return data ? *data : wan::RoutingData{};
}

// Holds slot 21 of the SDK root's pool without being a login router, so
// that `LoginRouter::GetInstance` answers null.
class NoRouter final : public wan::BaseObject {
public:
    int32_t GetObjectID() override { return wan::kRootSlotLoginRouterImpl; }
};

class ServiceWorld {
public:
    // `beforeStart` runs once the SDK is loaded, before it is set up (to
    // register listeners and factories as an application does).
    explicit ServiceWorld(const std::function<void()>& beforeStart = nullptr) {
        mailworld::MailWorld::InstallKits();
        // The account profile kit: a mail root's set-up waits for the profile.
        wan::InstallMailCommonKit();
        wan::LoginPresenter::SetProposalDomains(shippedLoginDomains());
        // The login router, as the application installs it.
        wan::RoutingData::Install(shippedRoutingData());
        zorvel_gen::LoginRouter::InstallIMAPSMTPSupport();
        if (beforeStart) beforeStart();
        accounts.Start();
    }
    ~ServiceWorld() {
        wan::LoginPresenter::SetProposalDomains({});
        wan::RoutingData::Install({});
    }

    quenrak::testservice::TestService& service() { return accounts.service; }

    // The account on the service, with its first mailbox (system folders,
    // a user folder, the profile folder with its item).
    void seed(const std::string& email, const quenrak::test::SeedOptions& options = {}) {
        accounts.seed(email, options);
        quenrak::testservice::MailboxSeed mailbox;
        mailbox.profile = quenrak::testservice::MailboxSeed::profileItem(email);
        service().state().with([&](quenrak::testservice::StateData& d) {
            quenrak::testservice::seedMailbox(d, email, mailbox);
            return 0;
        });
    }

    std::shared_ptr<wan::Account> signIn(const std::string& email) {
        auto account = accounts.signIn(email);
        settle(email);
        return account;
    }

    // Sets the account's mail root up (its folder list synced); the code
    // of the set-up's answer.
    int64_t setUpMailRoot(const std::string& email) {
        auto platform = wan::Platform::GetInstance();
        auto root = platform ? platform->GetRootByEmail(email) : nullptr;
        EXPECT_TRUE(root) << email;
        if (!root) return -1;
        auto answers = std::make_shared<mailworld::Answers>();
        root->Setup(answers);
        EXPECT_TRUE(runMainUntil([&] { return answers->count() > 0; })) << "the mail root set-up did not answer";
        settle(email);
        return answers->count() ? answers->codes().front() : -1;
    }

    static std::shared_ptr<gem::Context> database(const std::string& email) {
        return wan::SDKContext::sharedInstance()->GetContext(email);
    }

    // Lets the writes of the account's database and "main" run dry.
    static void settle(const std::string& email) {
        for (int i = 0; i < 3; ++i) {
            flushWrites(database(email));
            drainMain();
        }
    }

    quenrak::test::AccountWorld accounts;
};

}  // namespace presenterworld
