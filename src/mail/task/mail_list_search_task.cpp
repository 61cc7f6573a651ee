#include "src/mail/task/mail_list_search_task.h"

#include <cstdlib>
#include <utility>

#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "driver/preferences/preferences.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/mail/module/mail_search_engine.h"
#include "src/mail/session/session_manager.h"
#include "src/mail/tables/mail_search_extend.h"
#include "src/mail/task/task_answers.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

// Searches the server only (bit 1 of the engine's mode).
constexpr int32_t kServerOnly = 2;

std::shared_ptr<Preferences> preferences() {
    auto root = SDKRoot::Process();
    return root ? root->preferences() : nullptr;
}

}  // namespace

MailListSearchTask::MailListSearchTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : BizBaseTask(std::move(context), std::move(account)) {}

std::shared_ptr<zorvel_gen::ICancel> MailListSearchTask::Search(int32_t offset, int32_t length,
                                                                const std::shared_ptr<MailSearchExtend>& extend) {
    auto database = GetContext();
    if (!database) {
        FinishOnMain(std::make_shared<Error>(kRowsNotStoredCode, "the account's user database is not open", false));
        return nullptr;
    }
    auto param = std::make_shared<SearchParam>();
    param->mode = kServerOnly;
    param->offset = offset;
    param->length = length;
    std::weak_ptr<MailListSearchTask> weak = weak_from_this();
    // The engine is the account's own: its client and its database.
    return MailSearchEngine::GetInstance(accountKey, database)
        ->SearchItems(
            param, extend,
            [weak](const std::vector<std::shared_ptr<Mail>>& mails, const std::string&) {
                if (auto self = weak.lock()) self->UpdateWithResults(mails);
            },
            [weak](const std::string&, int32_t code, const std::string& message) {
                // Code 0 only marks the end of a search that answered.
                if (code == 0) return;
                if (auto self = weak.lock()) self->complete(std::make_shared<Error>(code, message, true));
            },
            [](const std::shared_ptr<Mail>& a, const std::shared_ptr<Mail>& b) {
                return a && b && a->itemID() == b->itemID() ? 0 : 1;
            });
}

void MailListSearchTask::UpdateWithResults(const std::vector<std::shared_ptr<Mail>>& results) {
    items = results;
    if (items.empty()) return complete(nullptr);
    WritePage(nullptr);
}

void MailListSearchTask::WritePage(PageWrite more) {
    auto database = GetContext();
    if (!database) {
        return FinishOnMain(
            std::make_shared<Error>(kRowsNotStoredCode, "the account's user database is not open", false));
    }
    std::weak_ptr<MailListSearchTask> weak = weak_from_this();
    const auto page = items;
    database->executeWrite(
        [page, more = std::move(more)](const std::shared_ptr<gem::ReadWriteConnection>& c, bool&,
                                       gem::TransactionCompletion&) {
            zorvel::Singleton<SessionManager>::sharedInstance()->RebuildSessions(c, page, SessionManager::kMaskAll);
            if (more) more(c);
        },
        AnswerOnMainAfterWrite(
            [weak](const ErrorPtr& error) {
                if (auto self = weak.lock()) self->complete(error);
            },
            "the page's conversations could not be stored"));
}

void MailListSearchTask::ReadThen(std::function<void(const std::shared_ptr<gem::ReadConnection>&)> read,
                                  std::function<void()> next) {
    auto database = GetContext();
    std::weak_ptr<MailListSearchTask> weak = weak_from_this();
    const bool queued = database && database->executeRead([weak, read = std::move(read), next = std::move(next)](
                                                               const std::shared_ptr<gem::ReadConnection>& c) {
        if (weak.expired()) return;
        read(c);
        postToMain([weak, next] {
            if (!weak.expired()) next();
        });
    });
    if (!queued) FinishOnMain(std::make_shared<Error>(kRowsNotStoredCode, "the account's user database is not open", false));
}

void MailListSearchTask::FinishOnMain(ErrorPtr error) {
    std::weak_ptr<MailListSearchTask> weak = weak_from_this();
    postToMain([weak, error = std::move(error)] {
        if (auto self = weak.lock()) self->complete(error);
    });
}

int64_t MailListSearchTask::StoredEdge(const std::string& name) const {
    auto store = preferences();
    if (!store) return 0;
    const std::string key = accountKey + "-" + name;
    // Edges are written as decimal text, so that no second count is cut to
    // 32 bits; an older small number still reads.
    const std::string text = store->GetString(key);
    if (text.empty()) return store->GetInt(key);
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    return end && *end == '\0' ? static_cast<int64_t>(value) : 0;
}

void MailListSearchTask::StoreEdge(const std::string& name, int64_t seconds) const {
    if (auto store = preferences()) store->SetString(std::to_string(seconds), accountKey + "-" + name);
}

int64_t EarliestSendDate(const std::shared_ptr<gem::ReadConnection>& connection, const std::string& sql,
                         const std::function<void(gem::SQLQuery&)>& bind) {
    auto query = gem::SQLQuery::prepare(connection, sql, false);
    if (!query) return 0;
    if (bind) bind(*query);
    return query->next() ? query->int64ValueAtIndex(0) : 0;
}

}  // namespace wan
