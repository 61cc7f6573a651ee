// A world for the mail kit's tests: the SDK started over the local test
// service with the mail-common kit and a stand-in for the mail kit's factory
// (its table step, the "mail" sync entities and the folder trigger handler),
// one signed-in account whose user database holds the mail tables, its local
// folders and flag tags, and mail folders both here and on the service
// (inbox "1", drafts "2", sent "3", trash "4", user folder "5").
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "driver/event/notification_center.h"
#include "gem/sql_query.h"
#include "src/mail/codec/mail_sync_entity.h"
#include "src/mail/folder/mail_folder_sync_entity.h"
#include "src/mail/service/mail_persistent_service.h"
#include "src/mail/session/session_manager.h"
#include "src/mail_common/folder/folder_data_trigger.h"
#include "src/mail_common/root/common_biz_factory.h"
#include "src/mail_common/sync/sync_registry.h"
#include "src/mail_common/sync/sync_service_v1.h"
#include "src/mail_common/tables/folder_lookup.h"
#include "src/skeleton/registry/service_manager.h"
#include "tests/src/skeleton/skeleton_test_support.h"

namespace mailworld {

namespace testservice = quenrak::testservice;
using nlohmann::json;
using quenrak::test::runMainUntil;

inline constexpr const char* kEmail = "mia@example.com";
inline constexpr const char* kToken = "token-mia@example.com";

struct FolderSpec {
    const char* folderId;
    int32_t localType;
    const char* name;
};
inline constexpr FolderSpec kFolders[] = {
    {"1", 0, "Inbox"}, {"2", 3, "Drafts"}, {"3", 4, "Sent"}, {"4", 5, "Trash"}, {"5", 8, "Projects"}};

// What the mail kit's factory does for these tests.
class MailTestFactory final : public wan::ServiceFactory {
public:
    std::string GetName() override { return "mail"; }
    wan::PersistentService* GetPersistentService() override { return &persistent_; }
    void LoadAccountIndependentService(wan::SDKRoot* root) override {
        static auto* entities = new wan::MailSyncEntityFactory();
        wan::ISyncEntityFactory::Register(wan::MailSyncEntity::kItemType, entities);
        if (auto trigger = wan::FolderDataTrigger::GetInstance(root)) {
            trigger->AddHandler(std::make_shared<wan::MailFolderTriggerHandler>());
        }
    }
    void CreateService(const std::shared_ptr<wan::User>&) override {}
    void ReleaseService(wan::User&) override {}
    void ResetService(const std::shared_ptr<wan::User>&) override {}

private:
    wan::MailPersistentService persistent_;
};

// Notices of one name, with the thread they came on.
class NoticeLog {
public:
    explicit NoticeLog(const std::string& name) {
        registration_ = wan::NotificationCenter::defaultCenter()->addObserver(
            name, [this](const std::shared_ptr<wan::Notification>& notice) {
                std::lock_guard<std::mutex> lock(mutex_);
                infos_.push_back(json11::Json(notice->userInfo));
            });
    }
    ~NoticeLog() { wan::NotificationCenter::defaultCenter()->removeObserver(registration_); }
    std::vector<json11::Json> all() {
        std::lock_guard<std::mutex> lock(mutex_);
        return infos_;
    }

private:
    std::mutex mutex_;
    std::vector<json11::Json> infos_;
    wan::NotificationCenter::RegistrationPtr registration_;
};

struct SyncReport {
    bool ok = false;
    int32_t code = 0;
    std::string message;
    std::vector<std::string> created;
};

class MailWorld {
public:
    MailWorld() {
        static bool registered = [] {
            wan::ServiceManager::RegistServiceFactory(new wan::CommonBizFactory());
            wan::ServiceManager::RegistServiceFactory(new MailTestFactory());
            return true;
        }();
        (void)registered;
        world.Start();
        account = world.module->SignIn(kEmail);
        database = wan::SDKContext::sharedInstance()->GetContext(kEmail);
        // As the account module names it (the test module does not).
        database->setName(kEmail);
        world.service.addAccount(kEmail, kToken);
        wan::RPCClientFactory::sharedInstance()->get_client(kEmail)->setToken(kToken);
        database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            wan::MailPersistentService().PrepareLocalData(database, c, account);
            for (const auto& folder : kFolders) {
                auto row = std::make_shared<wan::MutableFolder>();
                row->setFolderID(folder.folderId);
                row->setType(folder.localType);
                row->setAncestorType(folder.localType);
                row->setName(folder.name);
                row->setPath(std::string(folder.name) + "/");
                row->addToContext(database);
                row->insertObject(c);
            }
        });
        world.service.state().with([](testservice::StateData& d) {
            for (const auto& folder : kFolders) d.items.addFolder(kEmail, folder.folderId);
            d.mailbox.setSendFolders(kEmail, "3", "2");
        });
    }

    ~MailWorld() {
        wan::RemoveSyncService<wan::SyncServiceV1>(kEmail);
        quenrak::test::flushWrites(database);
        quenrak::test::drainMain();
    }

    template <class F>
    decltype(auto) state(F&& f) {
        return world.service.state().with([&](testservice::StateData& d) { return f(d); });
    }

    std::shared_ptr<wan::Folder> folder(const std::string& folderId) {
        std::shared_ptr<wan::Folder> row;
        database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = wan::Folder::queryWithCondition("folderID = ?", c);
            q->bind(folderId);
            if (q->next()) row = wan::Folder::objectFromQuery(q, 0, false);
        });
        return row;
    }

    // Syncs one folder (or pages its older mails with filter type 9) until
    // its final report.
    SyncReport sync(const std::string& folderId, int32_t filterType = 0, int32_t window = 500) {
        auto parent = std::make_shared<wan::MailFolderSyncEntity>();
        parent->InitWithFolder(folder(folderId));
        SyncReport report;
        std::atomic<bool> done{false};
        auto service = wan::GetSyncService<wan::SyncServiceV1>(kEmail, database);
        service->SyncItemsInParents({parent}, filterType, wan::MailSyncEntity::kItemType,
                                    [&](bool ok, int32_t code, const std::string& message,
                                        const wan::SyncEntityList& created, bool willContinue) {
                                        if (willContinue) return;
                                        report.ok = ok;
                                        report.code = code;
                                        report.message = message;
                                        for (const auto& e : created) {
                                            report.created.push_back(
                                                std::static_pointer_cast<wan::MailSyncEntity>(e)->itemID());
                                        }
                                        done = true;
                                    },
                                    window, 0);
        EXPECT_TRUE(runMainUntil([&] { return done.load(); }));
        return report;
    }

    // Rows of a query, each as its columns' texts.
    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        std::vector<std::vector<std::string>> out;
        database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            sqlite3_stmt* statement = nullptr;
            EXPECT_EQ(sqlite3_prepare_v2(c->handle(), sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
            while (statement && sqlite3_step(statement) == SQLITE_ROW) {
                std::vector<std::string> row;
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    const auto* text = sqlite3_column_text(statement, i);
                    row.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
                }
                out.push_back(std::move(row));
            }
            sqlite3_finalize(statement);
        });
        return out;
    }
    std::string value(const std::string& sql) {
        auto all = rows(sql);
        return all.empty() || all.front().empty() ? std::string("<none>") : all.front().front();
    }

    std::shared_ptr<wan::Mail> mail(const std::string& itemId) {
        std::shared_ptr<wan::Mail> row;
        database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = wan::Mail::queryWithCondition("itemID = ?", c);
            q->bind(itemId);
            if (q->next()) row = wan::Mail::objectFromQuery(q, 0, false);
        });
        return row;
    }

    void exec(const std::string& sql) {
        auto result = database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            char* error = nullptr;
            EXPECT_EQ(sqlite3_exec(c->handle(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
                << (error ? error : "") << " in " << sql;
            sqlite3_free(error);
        });
        EXPECT_TRUE(result.committed()) << result.message;
    }

    struct Outcome {
        int calls = 0;
        bool ok = false;
        int64_t code = 0;
        std::string message;
    };
    // Runs one task to its callback, then drains the writes and "main".
    template <class Task>
    Outcome run(const std::shared_ptr<Task>& task) {
        auto outcome = std::make_shared<Outcome>();
        task->successCallback = [outcome] {
            outcome->calls++;
            outcome->ok = true;
        };
        task->failureCallback = [outcome](const wan::ErrorPtr& error) {
            outcome->calls++;
            outcome->code = error ? error->error_code() : -1;
            outcome->message = error ? error->error_msg() : "";
        };
        task->process();
        EXPECT_TRUE(runMainUntil([&] { return outcome->calls > 0; }));
        quenrak::test::flushWrites(database);
        quenrak::test::drainMain();
        return *outcome;
    }

    // Files a mail on the service; answers its id.
    std::string file(const std::string& folderId, const json& mail, const std::string& id = "") {
        return state([&](testservice::StateData& d) { return d.mailbox.file(d.items, kEmail, folderId, mail, id); });
    }

    quenrak::test::SdkWorld world;
    std::shared_ptr<wan::Account> account;
    std::shared_ptr<gem::Context> database;
};

// A server mail object: the keys the service keeps.
inline json serverMail(const std::string& subject, const std::string& from, int64_t dateMs, bool read = false) {
    return {{"subject", subject},
            {"from", {{"address", from}, {"alias", "Sender " + from}}},
            {"to", json::array({{{"address", "mia@example.com"}, {"alias", "Mia"}}})},
            {"cc", json::array()},
            {"date", dateMs},
            {"read", read},
            {"summary", "summary of " + subject},
            {"bodyHTML", "<p>" + subject + "</p>"},
            {"sessionId", "s-" + subject},
            {"priority", 3}};
}

}  // namespace mailworld
