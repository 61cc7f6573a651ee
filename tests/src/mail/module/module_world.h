// The mail world with the real mail module in slot 8, the agents' server
// search on the account's engine, the interim folder refresh and send tasks,
// the conversation rebuild with its calls recorded, and a stand-in for the
// module tasks of the tag, attachment and unread pages.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail/agent/mail_agent.h"
#include "src/mail/favorites/favorites_globle_cache.h"
#include "src/mail/tag/tags_globle_cache.h"
#include "src/mail/codec/mail_sync_entity.h"
#include "src/mail/folder/mail_folder_sync_entity.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/module/mail_search_engine.h"
#include "src/mail/requests/mail_requests.h"
#include "src/mail/service/sdk_config_data.h"
#include "src/mail/tables/mail_search_extend.h"
#include "src/mail/session/session_manager.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/sync/sync_registry.h"
#include "src/mail_common/sync/sync_service_v1.h"
#include "src/skeleton/biz/biz_base_task.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "tests/service/auth_support.h"
#include "tests/src/mail/mail_world.h"

namespace moduleworld {

using mailworld::json;
using quenrak::test::runMainUntil;

// The module tasks of the tag, attachment and unread pages: one server
// search with the task's filters; the mails it stored are its result.
class SearchPageTask final : public wan::BizBaseTask, public std::enable_shared_from_this<SearchPageTask> {
public:
    SearchPageTask(std::shared_ptr<wan::Account> account, std::shared_ptr<wan::MailSearchExtend> extend,
                   int32_t offset, int32_t length)
        : BizBaseTask(wan::SDKContext::sharedInstance(), std::move(account)),
          extend_(std::move(extend)),
          offset_(offset),
          length_(length) {}
    const char* className() override { return "SearchPageTask"; }
    void process() override {
        wan::SearchParam param;
        param.offset = offset_;
        param.length = length_;
        std::weak_ptr<SearchPageTask> weak = weak_from_this();
        wan::MailSearchEngine::GetInstance(accountKey, GetContext())
            ->SearchItemsFromServer(param, extend_,
                                    [weak](const wan::MailRows& mails, const std::string&, int32_t code,
                                           const std::string& message, int32_t) {
                                        auto self = weak.lock();
                                        if (!self) return;
                                        self->result_ = mails;
                                        self->complete(code == 0 ? nullptr
                                                                 : std::make_shared<wan::Error>(code, message, false));
                                    });
    }
    wan::MailRows result() const { return result_; }

private:
    std::shared_ptr<wan::MailSearchExtend> extend_;
    int32_t offset_;
    int32_t length_;
    wan::MailRows result_;
};

// The calls of the conversation rebuild (mask, rids); each is then handed
// on to the builders.
struct RebuildLog {
    struct Call {
        int32_t mask;
        std::vector<int64_t> rids;
    };
    std::mutex mutex;
    std::vector<Call> calls;
    std::vector<Call> all() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
};

struct Outcome {
    std::atomic<int> successes{0};
    std::atomic<int> failures{0};
    std::atomic<int64_t> code{0};
    std::atomic<bool> offMain{false};
    wan::MailSuccess success() {
        return [this] {
            if (!wan::onMainThread()) offMain = true;
            successes++;
        };
    }
    wan::MailFailure failure() {
        return [this](const wan::ErrorPtr& error) {
            if (!wan::onMainThread()) offMain = true;
            code = error ? error->error_code() : -1;
            failures++;
        };
    }
    int calls() const { return successes + failures; }
};

class ModuleWorld {
public:
    ModuleWorld() {
        module = wan::MailModule::Create(wan::SDKContext::sharedInstance());
        wan::SDKRoot::Process()->Set(module);
        wan::MailModule::InstallServerSearch();
        auto& seams = wan::QuenRakAgentSeams::shared();
        savedSeams = seams;
        wan::MailModule::InstallTasks();
        auto log = rebuilds;
        zorvel::Singleton<wan::SessionManager>::sharedInstance()->SetRebuilder(
            [log](const std::shared_ptr<gem::ReadWriteConnection>& c, const std::vector<std::shared_ptr<wan::Mail>>& mails,
                  int32_t mask) {
                RebuildLog::Call call{mask, {}};
                for (const auto& mail : mails) call.rids.push_back(static_cast<int64_t>(mail->rid()));
                {
                    std::lock_guard<std::mutex> lock(log->mutex);
                    log->calls.push_back(std::move(call));
                }
                zorvel::Singleton<wan::SessionManager>::sharedInstance()->RebuildWithBuilders(c, mails, mask);
            });
    }
    ~ModuleWorld() {
        quenrak::test::flushWrites(world.database);
        quenrak::test::drainMain();
        // As a sign-out does: the account's tag and favourite lists follow
        // this world's database only, and do not keep it open after it.
        if (world.account) {
            wan::TagsGlobleCache::Drop(world.account->email());
            wan::FavoritesGlobleCache::Drop(world.account->email());
        }
        zorvel::Singleton<wan::SessionManager>::sharedInstance()->SetRebuilder(nullptr);
        wan::QuenRakAgentSeams::shared() = savedSeams;
        wan::MailSearchEngine::Reset();
    }

    // Files `count` mails in the service folder, `perSession` to a
    // conversation, dated a minute apart from `baseMs`; syncs the folder.
    std::vector<std::string> seed(const std::string& folderId, size_t count, size_t perSession = 3,
                                  int64_t baseMs = 1700000000000, const std::string& prefix = "m") {
        std::vector<std::string> ids;
        for (size_t i = 0; i < count; ++i) {
            auto mail = mailworld::serverMail(prefix + std::to_string(i), "a@example.com", baseMs + int64_t(i) * 60000);
            mail["sessionId"] = prefix + "-s" + std::to_string(i / perSession);
            ids.push_back(world.file(folderId, mail));
        }
        EXPECT_TRUE(world.sync(folderId).ok);
        return ids;
    }

    std::vector<std::shared_ptr<wan::Mail>> mails(const std::vector<std::string>& ids) {
        std::vector<std::shared_ptr<wan::Mail>> rows;
        for (const auto& id : ids) rows.push_back(world.mail(id));
        return rows;
    }

    // The data objects of the requests to `path`.
    std::vector<json> requests(const std::string& path) {
        std::vector<json> out;
        for (const auto& request : world.world.service.requests()) {
            if (request.path != path) continue;
            if (auto data = quenrak::testservice::auth_support::dataObject(request)) out.push_back(*data);
        }
        return out;
    }

    // Waits for the answer, then for the writes and "main" to settle.
    void wait(const Outcome& outcome, int calls = 1) {
        EXPECT_TRUE(runMainUntil([&] { return outcome.calls() >= calls; }));
        quenrak::test::flushWrites(world.database);
        quenrak::test::drainMain();
    }

    // A spam folder (type 6) here and on the service, where spam reports
    // file mails; trust reports file them in the inbox "1".
    void addSpamFolder(const std::string& folderId) {
        world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto row = std::make_shared<wan::MutableFolder>();
            row->setFolderID(folderId);
            row->setType(6);
            row->setAncestorType(6);
            row->setName("Spam");
            row->setPath("Spam/");
            row->addToContext(world.database);
            row->insertObject(c);
        });
        world.state([&](quenrak::testservice::StateData& d) {
            d.items.addFolder(mailworld::kEmail, folderId);
            d.mailbox.setSpamFolder(mailworld::kEmail, folderId);
            d.mailbox.setInboxFolder(mailworld::kEmail, "1");
            return 0;
        });
    }

    // A copy of the service's mail (null when it holds none).
    json serviceMail(const std::string& id) {
        return world.state([&](quenrak::testservice::StateData& d) {
            const json* mail = d.mailbox.mail(mailworld::kEmail, id);
            return mail ? *mail : json();
        });
    }

    mailworld::MailWorld world;
    std::shared_ptr<wan::MailModule> module;
    std::shared_ptr<RebuildLog> rebuilds = std::make_shared<RebuildLog>();
    wan::QuenRakAgentSeams savedSeams;
};

}  // namespace moduleworld
