#include "retrieval/collect/refresh_accounts_task.h"

#include <list>
#include <utility>

#include "account.h"
#include "driver/event/notification_center.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/util/clock.h"
#include "driver/util/log_line.h"
#include "driver/zorvel_gen/security_util.h"
#include "retrieval/collect/retrieval_tasks.h"
#include "src/skeleton/account/account_module_impl.h"
#include "src/skeleton/account/requests/auth_requests.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

constexpr const char* kRefreshModule = "RefreshAccountsTask";

// The SDK lets its centre go when it unloads; a reply that arrives after
// that still ends its run, with nobody left to tell.
void post(const char* name, const json11::Json::object& payload = {}) {
    if (auto center = NotificationCenter::defaultCenter()) center->postNotification(name, payload);
}

int32_t statusOf(const std::string& text) {
    // Only a decimal number counts; any other text is no problem reported.
    if (text.empty() || text.size() > 9) return 0;
    int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::shared_ptr<Account> refreshRowWithEmail(const std::shared_ptr<gem::Connection>& connection,
                                             const std::string& email) {
    auto query = Account::queryWithCondition("email = ?", connection);
    if (!query) return nullptr;
    query->bind(email);
    if (!query->next()) return nullptr;
    return Account::objectFromQuery(query, 0, false);
}

}  // namespace

RefreshAccountsTask::RefreshAccountsTask(std::shared_ptr<SDKContext> context, const std::string& accountKey)
    : BizBaseTask(std::move(context), accountKey) {}

void RefreshAccountsTask::finish(const ErrorPtr& error) {
    post(kEndNotice);
    complete(error);
}

void RefreshAccountsTask::process() {
    post(kBeginNotice);
    std::weak_ptr<RefreshAccountsTask> weak = weak_from_this();
    auto request = std::make_shared<ApiListMultiAccountRequest>();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& reply) {
        auto self = weak.lock();
        if (!self) return;
        auto list = std::dynamic_pointer_cast<ApiListMultiAccountResponse>(reply);
        if (!list || !list->hasList) {
            // Read as an empty list this would remove every collected
            // mailbox of the owner: it is a failure instead.
            LogWarning(kRefreshModule, "process", "", "list reply without a list");
            self->finish(std::make_shared<Error>(122, kNoListText, true));
            return;
        }
        self->StoreAccountsIfNeeded(list);
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& reply) {
        if (auto self = weak.lock()) {
            self->complete(RetrievalError::FromReply(reply));
        }
        post(kEndNotice);
    };
    sendRequest(request);
}

void RefreshAccountsTask::StoreAccountsIfNeeded(const std::shared_ptr<ApiListMultiAccountResponse>& reply) {
    auto accounts = context ? context->rootContext() : nullptr;
    if (!accounts) {
        finish(std::make_shared<Error>(122, "no account database", true));
        return;
    }
    std::weak_ptr<RefreshAccountsTask> weak = weak_from_this();
    auto changedRows = std::make_shared<bool>(false);
    auto store = [weak, reply, accounts, changedRows](const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                                      bool&, gem::TransactionCompletion&) {
        auto self = weak.lock();
        if (!self) return;
        const std::string& owner = self->accountKey;
        bool& changed = *changedRows;
        std::list<std::shared_ptr<Account>> candidates;
        for (const auto& row : Account::allObjects(connection)) candidates.push_back(row);
        for (const auto& mailbox : reply->accounts) {
            const std::string address = mailbox->outerAccount.empty() ? mailbox->slaveAccount : mailbox->outerAccount;
            std::shared_ptr<MutableAccount> row;
            const bool found = [&] {
                if (auto stored = refreshRowWithEmail(connection, address)) {
                    row = stored->mutableCopy();
                    return true;
                }
                row = std::make_shared<MutableAccount>(accounts);
                row->setEmail(address);
                row->setIsRetrievalAccount(true);
                row->setParentEmail(owner);
                return false;
            }();
            if (!row->isRetrievalAccount() || row->email() == owner) continue;
            row->setMasterAccount(mailbox->slaveAccount);
            row->setDefaultSender(mailbox->outerAccount);
            row->setRetrievalStatus(statusOf(mailbox->receiverStatus));
            row->setIsMirror(mailbox->slaveType != 0);
            row->setImapInfoStr(mailbox->receiver->StoredText());
            row->setSmtpInfoStr(mailbox->sender->StoredText());
            if (row->accessToken().empty() || row->userID().empty()) self->loginAccounts.push_back(row);
            if (row->retrievalStatus() > 0) self->exceptionAccounts.push_back(row);
            for (auto it = candidates.begin(); it != candidates.end(); ++it) {
                if ((*it)->email() == address) {
                    candidates.erase(it);
                    break;
                }
            }
            if (found) {
                LogInfo(kRefreshModule, "StoreAccountsIfNeeded", "", "update account(%s, status:%d)", address.c_str(),
                        row->retrievalStatus());
                row->updateObject(connection);
            } else {
                LogInfo(kRefreshModule, "StoreAccountsIfNeeded", "", "create new account(%s, isMirror:%d, status:%d)",
                        address.c_str(), row->isMirror() ? 1 : 0, row->retrievalStatus());
                changed = true;
                row->insertObject(connection);
            }
        }
        for (const auto& candidate : candidates) {
            // Only the owner's own collected mailboxes: another signed-in
            // user's sub-accounts are not in this list.
            if (!candidate->isRetrievalAccount() || candidate->parentEmail() != owner) continue;
            LogInfo(kRefreshModule, "StoreAccountsIfNeeded", "", "account(%s) to be removed", candidate->email().c_str());
            candidate->deleteObject(connection);
            changed = true;
        }
    };
    // Answered whatever became of the job: a store that did not commit (or
    // never ran) fails the refresh, and the end notice goes out either way.
    accounts->executeWrite(
        std::move(store), [weak, changedRows](const gem::TransactionResult& result) {
            postToMain([weak, changed = *changedRows, result] {
                auto self = weak.lock();
                if (!self) return;
                if (!result.committed()) {
                    LogError(kRefreshModule, "StoreAccountsIfNeeded", "", "the collected mailboxes were not stored: %s",
                             result.message.c_str());
                    self->loginAccounts.clear();
                    self->exceptionAccounts.clear();
                    self->finish(std::make_shared<Error>(kNotStoredCode, kNotStoredText, true));
                    return;
                }
                if (!self->exceptionAccounts.empty()) {
                    json11::Json::array emails;
                    for (const auto& row : self->exceptionAccounts) emails.emplace_back(row->email());
                    post(kExceptionNotice, {{"emails", emails}});
                }
                if (changed) {
                    if (auto module = RetrievalAccountModule()) module->Setup();
                }
                if (self->loginAccounts.empty()) {
                    self->finish(nullptr);
                    return;
                }
                self->DoLoginAccount();
            });
        });
}

void RefreshAccountsTask::DoLoginAccount() {
    if (loginIndex >= static_cast<int32_t>(loginAccounts.size())) {
        finish(nullptr);
        return;
    }
    auto row = loginAccounts[static_cast<size_t>(loginIndex)];
    LogInfo("Retrieval", "RefreshAccountsTask", "", "Login retrieval account %s", row->email().c_str());
    auto request = std::make_shared<ApiLoginRequest>();
    request->appname = context->GetConfigValue(kConfigAppName);
    request->appkey = context->GetConfigValue(kConfigAppKey);
    request->appver = context->GetConfigValue(kConfigAppVersion);
    request->account = row->masterAccount();
    request->masterAccessToken = client ? client->getToken() : std::string();
    if (auto security = PlatformImpHolder::sharedInstance()->security_util.load()) {
        const std::string timestamp = std::to_string(NowSeconds() * 1000);
        const std::string cipher = security->GetCipherDataWithTimestamp(timestamp, request->appkey);
        if (!cipher.empty()) {
            request->ua = cipher;
            request->uaTimestamp = timestamp;
        }
        request->devmark = security->GetSecurityToken();
    }
    std::weak_ptr<RefreshAccountsTask> weak = weak_from_this();
    request->onSuccess = [weak, row](const std::shared_ptr<ApiBaseResponse>& reply) {
        auto self = weak.lock();
        auto login = std::dynamic_pointer_cast<ApiLoginResponse>(reply);
        if (!self) return;
        auto accounts = self->context ? self->context->rootContext() : nullptr;
        if (!login || !accounts) {
            ++self->loginIndex;
            self->DoLoginAccount();
            return;
        }
        auto write = [weak, row, login](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool&,
                                        gem::TransactionCompletion&) {
            if (!weak.lock()) return;
            const int64_t now = NowSeconds();
            row->setAccessToken(login->accessToken);
            row->setRefreshToken(login->refreshToken);
            row->setRefreshTokenType(1);
            row->setUserID(login->userId);
            row->setAccessTokenGeneratedTime(now * 1000);
            row->setAccessTokenDuration(login->expiredTime - now * 1000);
            row->setUsername(login->nickname);
            row->setNickname(login->nickname);
            row->setAvatarID(login->avatarAddr);
            row->setAccountType(login->accountType);
            row->updateObject(connection);
        };
        // A session that was not stored is a login that failed: the next
        // sub-account goes on, and this one is tried by the next refresh.
        accounts->executeWrite(std::move(write), [weak, row](const gem::TransactionResult& result) {
            postToMain([weak, row, stored = result.committed()] {
                auto self = weak.lock();
                if (!self) return;
                if (stored) {
                    self->DoDBInitForAccount(row);
                    return;
                }
                LogError(kRefreshModule, "DoLoginAccount", "", "the session of %s was not stored", row->email().c_str());
                ++self->loginIndex;
                self->DoLoginAccount();
            });
        });
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>&) {
        auto self = weak.lock();
        if (!self) return;
        ++self->loginIndex;
        self->DoLoginAccount();
    };
    // The sub-account's login goes through the owner's client, whose token
    // it carries as the master token.
    sendRequest(request);
}

void RefreshAccountsTask::DoDBInitForAccount(const std::shared_ptr<MutableAccount>& row) {
    LogInfo(kRefreshModule, "DoDBInitForAccount", "", "setup db for account(%s)", row->email().c_str());
    // The sub-account's own requests carry its own token.
    RPCClientFactory::sharedInstance()->get_client(row->email())->setToken(row->accessToken());
    std::weak_ptr<RefreshAccountsTask> weak = weak_from_this();
    auto next = [weak](const ErrorPtr&) {
        auto self = weak.lock();
        if (!self) return;
        ++self->loginIndex;
        self->DoLoginAccount();
    };
    auto module = std::dynamic_pointer_cast<AccountModuleImpl>(RetrievalAccountModule());
    if (!module) {
        next(nullptr);
        return;
    }
    module->SetupUserData(row, true, next);
}

}  // namespace wan
