// Saving accounts: the account of a successful login, the accounts bound to
// a master account, an account's login state, and the copy of an account row
// in its user database.
//
// Every write is one job (one transaction) on the account database's write
// queue; a job that cannot write what it must is rolled back and reported.
// Completions move to "main" before they touch the module.
#include <unordered_set>
#include <utility>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "driver/event/notification_center.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/skeleton/account/account_module_internal.h"

namespace wan {

using namespace account_internal;

namespace {

constexpr const char* kSessionExpired = "WANUserSessionExpired";

// What kept the row from being stored: nothing ran (no account, no
// account database), or the write failed.
ErrorPtr notSavedError(const gem::TransactionResult& result) {
    if (result.outcome == gem::TransactionOutcome::kNotRun) {
        return localError(AccountModuleImpl::kErrorNotSaved, "The account could not be saved: " + result.message + ".");
    }
    return localError(AccountModuleImpl::kErrorNotSaved, "The account row could not be written (code " +
                                                             std::to_string(result.code) + ").");
}

}  // namespace

void AccountModuleImpl::SaveLoggedInAccount(const std::shared_ptr<MutableAccount>& account, const std::string& email,
                                            AccountFunction done) {
    SaveLoggedInAccount(account, email, std::move(done), nullptr);
}

void AccountModuleImpl::SaveLoggedInAccount(const std::shared_ptr<MutableAccount>& account, const std::string& email,
                                            AccountFunction done, ErrorFunction failed) {
    std::weak_ptr<AccountModuleImpl> weak = weak_from_this();
    auto end = [weak] {
        if (auto self = weak.lock()) self->endLogin();
    };
    saveLoggedIn(
        account, email, std::move(done),
        [end, failed](const ErrorPtr& error) {
            end();
            if (failed) failed(error);
        },
        end);
}

void AccountModuleImpl::saveLoggedIn(const std::shared_ptr<MutableAccount>& account, const std::string& email,
                                     AccountFunction done, ErrorFunction failed, std::function<void()> stored) {
    auto accounts = accountDatabase();
    if (!account || !accounts) {
        const auto why = gem::TransactionResult::notRun(account ? "no account database" : "no account");
        postToMain([failed, why] {
            if (failed) failed(notSavedError(why));
        });
        return;
    }
    std::weak_ptr<AccountModuleImpl> weak = weak_from_this();
    // The row as stored, handed from the job to its completion.
    auto written = std::make_shared<std::shared_ptr<MutableAccount>>();
    accounts->executeWrite(
        [weak, accounts, account, email, written](const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                                  bool& rollback, gem::TransactionCompletion&) {
            if (!weak.lock()) {
                rollback = true;
                return;
            }
            const auto rows = Account::allObjects(connection);
            std::shared_ptr<Account> match;
            std::shared_ptr<Account> master;
            for (const auto& row : rows) {
                // Only a master account that is there identifies the row: two
                // empty ones would make one account overwrite another's row.
                if (!match && !account->masterAccount().empty() && row->masterAccount() == account->masterAccount()) {
                    match = row;
                }
                if (!master && row->isMasterAccount()) master = row;
            }
            if (master && master->email() != account->email()) account->setParentEmail(master->email());
            account->setRetrievalStatus(0);
            account->setUnreadCount(0);
            account->setUnreadCountSinceLastVisit(0);
            account->setLastVisitedDate(zorvel::DateTime::localNow().secSince1970());

            if (!match) {
                for (const auto& row : rows) {
                    auto other = row->mutableCopy();
                    other->setIsCurAccount(false);
                    if (!other->updateObject(connection)) {
                        rollback = true;
                        return;
                    }
                }
                account->setIsMasterAccount(account->emailProtocolType() == 0 && !master);
                account->setIsCurAccount(true);
                account->addToContext(accounts);
                if (!account->insertObject(connection)) {
                    rollback = true;
                    return;
                }
                LogInfo(kModule, "loginWithRequest", "", "Account Insert %s", account->masterAccount().c_str());
                *written = account;
                return;
            }

            auto updated = match->mutableCopy();
            updated->setAccessToken(account->accessToken());
            updated->setRefreshToken(account->refreshToken());
            updated->setRefreshTokenType(account->refreshTokenType());
            updated->setAccessTokenGeneratedTime(account->accessTokenGeneratedTime());
            updated->setAccessTokenDuration(account->accessTokenDuration());
            updated->setUsername(account->username());
            updated->setNickname(account->nickname());
            updated->setUserID(account->userID());
            updated->setIsMirror(account->isMirror());
            updated->setIsRetrievalAccount(account->isRetrievalAccount());
            updated->setEmailProtocolType(account->emailProtocolType());
            updated->setIncomingServer(account->incomingServer());
            updated->setIncomingPort(account->incomingPort());
            updated->setIncomingSSL(account->incomingSSL());
            updated->setIncomingPassword(account->incomingPassword());
            updated->setOutgoingServer(account->outgoingServer());
            updated->setOutgoingPort(account->outgoingPort());
            updated->setOutgingSSL(account->outgingSSL());
            updated->setOutgoingPassword(account->outgoingPassword());
            updated->setIsEnableCertificateCheck(account->isEnableCertificateCheck());
            updated->setRetrievalStatus(account->retrievalStatus());
            updated->setParentEmail(account->parentEmail());
            // A row bound under a master that has since logged out would stay
            // bound to nobody and never be listed again: with no master left
            // it becomes the master, as a new row would.
            if (!master && !updated->isMasterAccount() && account->emailProtocolType() == 0) {
                updated->setIsMasterAccount(true);
            }
            updated->setProviderType(account->providerType());
            updated->setMailboxName(account->mailboxName());
            updated->setLastVisitedDate(account->lastVisitedDate());
            updated->setUnreadCount(account->unreadCount());
            updated->setUnreadCountSinceLastVisit(account->unreadCountSinceLastVisit());
            // A login that named no address (by code, token or certificate)
            // keeps the address the row has.
            updated->setEmail(email.empty() ? account->email() : email);
            LogInfo(kModule, "SaveLoggedInAccount", "", "Account Update %s", account->masterAccount().c_str());
            if (!updated->updateObject(connection)) {
                rollback = true;
                return;
            }
            *written = updated;
        },
        [weak, written, done, failed, stored](const gem::TransactionResult& result) {
            postToMain([weak, written, done, failed, stored, result] {
                auto self = weak.lock();
                if (!self) return;
                const std::shared_ptr<MutableAccount> row = *written;
                if (!result.committed() || !row) {
                    LogError(kModule, "SaveLoggedInAccount", "", "the account was not saved (code %d)", result.code);
                    if (failed) failed(notSavedError(result));
                    return;
                }
                if (stored) stored();
                {
                    std::lock_guard<std::mutex> lock(self->mutex_);
                    auto& list = self->loadedAccounts_;
                    // The entry of the row the job wrote: the same row id, or
                    // the same master account as the job matched it by (an
                    // empty one matches nothing, as there).
                    for (auto it = list.begin(); it != list.end(); ++it) {
                        if (*it && (((*it)->rid() != 0 && (*it)->rid() == row->rid()) ||
                                    (!row->masterAccount().empty() && (*it)->masterAccount() == row->masterAccount()))) {
                            list.erase(it);
                            break;
                        }
                    }
                    // The stored row, with its row id, so that later changes
                    // made through the list reach the table.
                    list.push_back(row);
                }
                self->accountsLoaded_ = true;
                // After both: until then getAllAccounts may still answer
                // nothing.
                self->accountsChanged();
                // A login over a user database that cannot be used is no
                // login: the caller hears why.
                self->SetupUserData(row, true, [done, failed, row](const ErrorPtr& error) {
                    if (error) {
                        if (failed) failed(error);
                        return;
                    }
                    if (done) done(row);
                });
            });
        });
}

void AccountModuleImpl::SaveBindedAccounts(const std::string& masterEmail, const AccountList& bound,
                                           std::function<void(const AccountList&)> done) {
    auto accounts = accountDatabase();
    std::weak_ptr<AccountModuleImpl> weak = weak_from_this();
    auto finish = [weak, done](const gem::TransactionResult& result, const std::shared_ptr<AccountList>& list) {
        postToMain([weak, done, result, list] {
            auto self = weak.lock();
            if (!self) return;
            AccountList answer;
            if (result.committed()) {
                self->setLoadedAccounts(*list);
                answer = *list;
            } else {
                LogError(kModule, "SaveBindedAccounts", "", "the bound accounts were not saved (code %d)",
                         result.code);
                std::lock_guard<std::mutex> lock(self->mutex_);
                answer = self->loadedAccounts_;
            }
            if (done) done(answer);
        });
    };
    auto list = std::make_shared<AccountList>();
    if (!accounts) {
        finish(gem::TransactionResult::notRun("no account database"), list);
        return;
    }
    accounts->executeWrite(
        [weak, accounts, masterEmail, bound, list](const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                                  bool& rollback, gem::TransactionCompletion&) {
            auto self = weak.lock();
            if (!self) {
                rollback = true;
                return;
            }
            const auto rows = Account::allObjects(connection);
            std::unordered_set<std::string> listed;
            for (const auto& account : bound) {
                if (account) listed.insert(account->email());
            }
            // Only the rows bound under this master go when the service no
            // longer lists them; other providers' accounts, collected
            // mailboxes and accounts of other masters stay.
            std::vector<std::shared_ptr<Account>> unbound;
            for (const auto& row : rows) {
                if (!row->isMasterAccount() && !listed.count(row->email()) && row->parentEmail() == masterEmail &&
                    row->emailProtocolType() == 0 && !row->isRetrievalAccount()) {
                    unbound.push_back(row);
                }
            }
            for (const auto& account : bound) {
                if (!account) continue;
                std::shared_ptr<Account> existing;
                for (const auto& row : rows) {
                    if (row->email() == account->email()) {
                        existing = row;
                        break;
                    }
                }
                bool written = false;
                if (!existing) {
                    auto fresh = account->mutableCopy();
                    fresh->setRetrievalStatus(-1);
                    fresh->setParentEmail(masterEmail);
                    fresh->setIsMasterAccount(false);
                    fresh->addToContext(accounts);
                    written = fresh->insertObject(connection);
                } else {
                    auto changed = existing->mutableCopy();
                    changed->setParentEmail(masterEmail);
                    written = changed->updateObject(connection);
                }
                if (!written) {
                    rollback = true;
                    return;
                }
            }
            for (const auto& row : unbound) {
                if (!row->mutableCopy()->deleteObject(connection)) {
                    rollback = true;
                    return;
                }
            }
            *list = self->QueryBindedAccounts(connection, "");
        },
        [finish, list](const gem::TransactionResult& result) { finish(result, list); });
}

void AccountModuleImpl::UpdateAccountStatus(const std::string& email, int32_t status) {
    auto accounts = accountDatabase();
    if (!accounts) return;
    std::weak_ptr<AccountModuleImpl> weak = weak_from_this();
    struct Outcome {
        AccountList list;
        bool found = false;
        bool changed = false;
    };
    auto outcome = std::make_shared<Outcome>();
    accounts->executeWrite(
        [weak, email, status, outcome](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback,
                                       gem::TransactionCompletion&) {
            auto self = weak.lock();
            if (!self) {
                rollback = true;
                return;
            }
            std::string master;
            if (auto row = accountWithEmail(connection, email)) {
                outcome->found = true;
                outcome->changed = row->retrievalStatus() != status;
                auto changed = row->mutableCopy();
                changed->setRetrievalStatus(status);
                if (!changed->updateObject(connection)) {
                    rollback = true;
                    return;
                }
                master = row->isMasterAccount() ? row->email() : row->parentEmail();
            }
            outcome->list = self->QueryBindedAccounts(connection, master);
        },
        [weak, email, status, outcome](const gem::TransactionResult& result) {
            postToMain([weak, email, status, outcome, result] {
                auto self = weak.lock();
                if (!self) return;
                if (!result.committed()) {
                    LogError(kModule, "UpdateAccountStatus", "", "the state of %s was not stored (code %d)",
                             email.c_str(), result.code);
                } else {
                    self->setLoadedAccounts(outcome->list);
                }
                // Announced when the state changes: an account that is
                // already expired (say, its tasks failed in several queues)
                // does not make the user interface log out again. Announced
                // also when the state was not stored: the session is over on
                // the service whatever this copy of it says.
                if (status == 0 || (outcome->found && !outcome->changed)) return;
                if (auto center = NotificationCenter::defaultCenter()) {
                    center->postNotification(kSessionExpired, json11::Json::object{{"session", email}});
                }
            });
        });
}

AccountModule::AccountList AccountModuleImpl::QueryBindedAccounts(const std::shared_ptr<gem::Connection>& connection,
                                                                  const std::string& masterEmail) {
    const auto rows = Account::allObjects(connection);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (allAccounts_.empty()) allAccounts_.assign(rows.begin(), rows.end());
    }
    std::shared_ptr<Account> master;
    for (const auto& row : rows) {
        if (!row->isMasterAccount()) continue;
        if (row->email() == masterEmail || (masterEmail.empty() && row->retrievalStatus() == 0)) {
            master = row;
            break;
        }
    }
    AccountList answer;
    if (!master) return answer;
    answer.push_back(master);
    for (const auto& row : rows) {
        if (row != master && row->parentEmail() == master->email()) answer.push_back(row);
    }
    return answer;
}

void AccountModuleImpl::SyncAccount2DataContext(const AccountPtr& account,
                                                const std::shared_ptr<gem::Context>& userContext) {
    if (!account || !userContext) return;
    userContext->executeReadWrite([account, userContext](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        if (accountWithEmail(c, account->email())) return;
        // Identity and sync state only: the tokens stay in the account
        // database, whose row a logout deletes. A copy here would outlive
        // the logout, as the user database stays until its data is cleared,
        // and keep a usable refresh token on disk for a signed-out user.
        auto copy = std::make_shared<MutableAccount>(userContext);
        copy->setEmail(account->email());
        copy->setUserID(account->userID());
        copy->setMasterAccount(account->masterAccount());
        copy->setIsRetrievalAccount(account->isRetrievalAccount());
        copy->setIsMirror(account->isMirror());
        copy->setRefreshTokenType(account->refreshTokenType());
        copy->setTagSyncKey(account->tagSyncKey());
        copy->setFolderSyncKey(account->folderSyncKey());
        copy->setCapabilities(account->capabilities());
        copy->setUnreadCount(account->unreadCount());
        copy->setUnreadCountSinceLastVisit(account->unreadCountSinceLastVisit());
        copy->setLastVisitedDate(account->lastVisitedDate());
        copy->setMailboxName(account->mailboxName());
        if (!copy->insertObject(c)) {
            LogError(kModule, "SyncAccount2DataContext", "", "account(%s) was not copied", account->email().c_str());
        }
    });
}

}  // namespace wan
