// One account's push settings as the user interface edits them: the push
// columns of the account's AccountConfig row, and a mark that the folders'
// push flags were changed.
//
// The row is read once, on the first getter or setter, and kept; setters
// change the kept row in memory and mark the settings changed. `Sync` uploads the settings when something changed
// and downloads them otherwise; a successful download drops the kept row,
// so that the next getter reads what the download stored. Without a user
// database for the account the getters read the defaults.
//
// Threads: used on the caller's thread; the first getter waits for one
// read job. Task results arrive on "main". Owned by a shared pointer.
#pragma once

#include <memory>

#include "account.h"
#include "account_config.h"
#include "src/mail_common/push/push_interfaces.h"

namespace wan {

class SDKContext;

class PushConfig final : public zorvel_gen::PushConfiguration, public std::enable_shared_from_this<PushConfig> {
public:
    PushConfig(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);

    // The setters (and `setPushFoldersChanged(true)`) load the row first
    // rather than drop what they are given: dropped, the user's change would
    // be lost without a word and the next `Sync` would download over it.
    bool enablePush() override;
    void setEnablePush(bool value) override;
    bool enablePushDnd() override;
    void setEnablePushDnd(bool value) override;
    int64_t dndStart() override;
    void setDndStart(int64_t value) override;
    int64_t dndDuration() override;
    void setDndDuration(int64_t value) override;
    int32_t timeZone() override;
    void setTimeZone(int32_t value) override;
    bool showBadge() override;
    void setShowBadge(bool value) override;
    void setPushFoldersChanged(bool changed) override;
    // Queues the upload or the download on "normal_queue_id"; the callback
    // (may be null) hears code 0 or the task's error, once.
    void Sync(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;

    // Reads the row unless it is kept already.
    void LazyLoad();
    bool changed() const { return changed_; }
    // The kept row; null until loaded.
    std::shared_ptr<MutableAccountConfig> row() const { return row_; }

private:
    void dropRow();

    bool changed_ = false;
    const std::shared_ptr<SDKContext> context_;
    const std::shared_ptr<Account> account_;
    std::shared_ptr<MutableAccountConfig> row_;
};

}  // namespace wan
