#include "src/mail_common/profile/account_sync_entity.h"

#include "driver/util/log_line.h"
#include "gem/sql_query.h"
#include "src/mail_common/sync/sync_params.h"
#include "src/skeleton/registry/sync_entity_factory.h"

namespace wan {

void AccountSyncEntity::SetAccount(const std::shared_ptr<Account>& account) {
    account_ = account;
    syncKey_ = account ? account->tagSyncKey() : std::string();
}

void AccountSyncEntity::OnSyncPointV1Update(const std::shared_ptr<SyncV1Result>& result,
                                            const std::shared_ptr<SyncContext>& context) {
    auto* store = dynamic_cast<SyncBizStoreContext*>(context.get());
    if (!store || !result || !account_) return;
    std::shared_ptr<Account> row;
    if (auto query = Account::queryWithCondition("email = ?", store->connection)) {
        query->bind(account_->email());
        if (query->next()) row = Account::objectFromQuery(query, 0, true);
    }
    if (!row) {
        LogError("AccountSyncEntity", "OnSyncPointV1Update", "", "can't find account");
        return;
    }
    auto changed = row->mutableCopy();
    changed->setTagSyncKey(result->syncKey);
    if (!changed->updateObject(store->connection)) store->MarkFailed("tag sync key not stored");
}

}  // namespace wan
