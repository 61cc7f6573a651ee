// The world of the account profile tests: the item-sync world (the SDK over
// the local test service, one signed-in account) with the mail-common kit
// installed, so that the account has its profile service and mail root; the
// account's mailbox on the service (profile folder "90" with one profile
// item, unless a test leaves it out) and the profile folder's row in the
// user database. Also a recorder of the profile notices and helpers that
// read the stored profile rows.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account.h"
#include "account_profile.h"
#include "folder.h"
#include "src/mail_common/profile/account_profile_service.h"
#include "src/mail_common/root/common_biz_factory.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/service/mailbox_seed.h"
#include "tests/src/mail_common/folder/folder_module_world.h"
#include "tests/src/mail_common/sync/sync_test_support.h"

namespace profiletest {

using foldertest::Answers;
using foldertest::NoticeLog;
using quenrak::test::drainMain;
using quenrak::test::runMainUntil;
using quenrak::testservice::MailboxSeed;
using synctest::kEmail;

inline constexpr int32_t kProfileFolderType = wan::kLocalFolderProfile;

// The profile notices, in posting order.
inline std::vector<std::string> profileNoticeNames() {
    return {wan::AccountProfileService::kSelfFolderRefreshed, wan::AccountProfileService::kProfileRefreshed};
}

class ProfileWorld : public synctest::SyncWorld {
public:
    explicit ProfileWorld(const MailboxSeed& seed = defaultSeed())
        : SyncWorld([](quenrak::test::SdkWorld&) { wan::InstallMailCommonKit(); }) {
        user = world.root()->userCache()->AddUserIfNotExist(account, world.root());
        service().state().with([&](quenrak::testservice::StateData& d) {
            quenrak::testservice::seedMailbox(d, kEmail, seed);
            return 0;
        });
        storeProfileFolder(MailboxSeed::kProfileFolderId);
    }

    static MailboxSeed defaultSeed() {
        MailboxSeed seed;
        seed.profile = MailboxSeed::profileItem(kEmail);
        return seed;
    }

    // The profile folder's row (type 103) under that service id.
    void storeProfileFolder(const std::string& folderId) {
        database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto row = std::make_shared<wan::MutableFolder>(database);
            row->setFolderID(folderId);
            row->setType(kProfileFolderType);
            row->setName("Profile");
            ASSERT_TRUE(row->insertObject(c));
        });
    }
    // The stored row of the profile folder with that id, as it is now.
    std::shared_ptr<wan::Folder> profileFolder(const std::string& folderId = MailboxSeed::kProfileFolderId) {
        std::shared_ptr<wan::Folder> found;
        database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = wan::Folder::queryWithCondition("folderID = ? AND type = ?", c, false);
            q->bind(folderId);
            q->bind(kProfileFolderType);
            if (q->next()) found = wan::Folder::objectFromQuery(q, 0, true);
        });
        return found;
    }

    std::shared_ptr<wan::AccountProfileService> profileService() {
        return wan::AccountProfileService::GetInstance(user);
    }

    // Syncs the folders through the profile service and waits for its one
    // answer (and for anything it posts right after).
    foldertest::Heard syncProfile(const std::vector<std::shared_ptr<wan::Folder>>& folders) {
        Answers answers;
        profileService()->DoSync(folders, answers.make());
        EXPECT_TRUE(runMainUntil([&] { return answers.count() > 0; }));
        drainMain();
        EXPECT_EQ(answers.count(), 1u);
        return answers.count() ? answers.heard().front() : foldertest::Heard{-999, "no answer"};
    }
    foldertest::Heard syncProfile() { return syncProfile({profileFolder()}); }

    std::vector<std::shared_ptr<wan::AccountProfile>> profiles() {
        std::vector<std::shared_ptr<wan::AccountProfile>> rows;
        database->executeReadAndWait(
            [&](const std::shared_ptr<gem::ReadConnection>& c) { rows = wan::AccountProfile::allObjects(c); });
        return rows;
    }

    void putProfile(const nlohmann::json& item) {
        items([&](quenrak::testservice::ItemStore& s) {
            return s.put(kEmail, MailboxSeed::kProfileFolderId, item.value("itemId", std::string("profile")), item);
        });
    }

    // The "data" of every item-sync request so far.
    std::vector<nlohmann::json> itemSyncRequests() {
        std::vector<nlohmann::json> out;
        for (const auto& r : service().requestsTo("api", "v1/items/sync")) {
            out.push_back(nlohmann::json::parse(r.param("data").value_or("{}"), nullptr, false));
        }
        return out;
    }

    std::shared_ptr<wan::User> user;
};

}  // namespace profiletest
