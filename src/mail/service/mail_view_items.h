// The view objects the mail service's lists and queries hand out: a mail
// (`wan::MailItem`), a conversation (`wan::Conversation`) and a tag
// (`wan::TagItem`), each over one row of the user's database, with the
// builders through which the live lists make them.
//
// The change operations (flag, read state, move, delete) do not act alone:
// each joins the open batch of its row kind (`BatchAction`), so that a list
// operation of the mail service makes one call of the mail module for all
// its items; an item called outside a list operation is a batch of one.
// Flag and read changes also update the item's own copy of its row at once,
// so that it shows the new state before the database has it.
//
// Threads: an item is used on the thread of the list that made it ("main");
// the builders run on a list's read queue. Items hold the user weakly.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "acd/model_builder_ex.h"
#include "acd/values/iacd_kv.h"
#include "mail.h"
#include "session.h"
#include "tag.h"
#include "src/mail/service/mail_kit_seams.h"
#include "src/mail/zorvel_gen/mail_items.h"

namespace wan {

class User;

// The action a mail row's delete stores: rows in the trash are deleted,
// rows in the outbox deleted locally only (their sending ends at step 6),
// every other row moved to the trash. Answers once for all of them.
void DeleteMailRows(const std::shared_ptr<User>& user, const MailRows& rows, MailSuccess success,
                    MailFailure failure);

// The row copy a view object shows; replaced (under its lock) when the
// object changes it before the database does.
template <class Row>
class RowHolder {
public:
    explicit RowHolder(std::shared_ptr<Row> row) : row_(std::move(row)) {}
    std::shared_ptr<Row> row() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return row_;
    }

protected:
    void replaceRow(std::shared_ptr<Row> row) {
        std::lock_guard<std::mutex> lock(mutex_);
        row_ = std::move(row);
    }
    // Joins the open batch of the row kind with the shown row, attaches the
    // callback (when given), applies `change` to the shown copy (when
    // given) and stores `action`.
    template <class Change, class Action>
    void joinBatch(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback, Change&& change, Action&& action);

    mutable std::mutex mutex_;
    std::shared_ptr<Row> row_;
};

class MailItem final : public zorvel_gen::MailItem,
                       public acd::IACDKV,
                       public RowHolder<Mail>,
                       public std::enable_shared_from_this<MailItem> {
public:
    class MailItemBuilder final : public acd::ModelBuilderEx {
    public:
        explicit MailItemBuilder(std::weak_ptr<User> user) : user_(std::move(user)) {}
        std::shared_ptr<acd::IACDKV> build(const std::shared_ptr<acd::IACDKV>& row,
                                           const std::shared_ptr<gem::ReadConnection>& connection) override;

    private:
        const std::weak_ptr<User> user_;
    };

    MailItem(std::weak_ptr<User> user, std::shared_ptr<Mail> row);

    // Loads the attachment list and, for a mail not yet on the service that
    // carries a send error, records the failure in the sending states.
    void InitWithMail(const std::shared_ptr<Mail>& row);
    std::vector<std::shared_ptr<zorvel_gen::AttachmentItem>> attachments() const;

    int64_t rid() override;
    std::string itemId() override;
    std::string subject() override;
    bool unread() override;
    zorvel_gen::FlagType flag() override;
    void set_flag(zorvel_gen::FlagType flag) override;
    void set_unread(bool unread) override;
    void MoveTo(const std::shared_ptr<zorvel_gen::FolderItem>& folder,
                const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    void Delete(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;

    acd::ACDVariant valueForKey(const std::string& key) const override;
    std::string className() const override { return "MailItem"; }

private:
    std::shared_ptr<Account> account() const;

    const std::weak_ptr<User> user_;
    std::vector<std::shared_ptr<zorvel_gen::AttachmentItem>> attachments_;
};

class Conversation final : public zorvel_gen::Conversation,
                           public acd::IACDKV,
                           public RowHolder<Session>,
                           public std::enable_shared_from_this<Conversation> {
public:
    class ConversationBuilder final : public acd::ModelBuilderEx {
    public:
        ConversationBuilder(std::weak_ptr<User> user, int64_t folderRid) : user_(std::move(user)), folderRid_(folderRid) {}
        std::shared_ptr<acd::IACDKV> build(const std::shared_ptr<acd::IACDKV>& row,
                                           const std::shared_ptr<gem::ReadConnection>& connection) override;

    private:
        const std::weak_ptr<User> user_;
        const int64_t folderRid_;
    };

    Conversation(std::weak_ptr<User> user, std::shared_ptr<Session> row, int64_t folderRid);

    int64_t rid() override;
    std::string conversationId() override;
    void set_flag(zorvel_gen::FlagType flag) override;
    void MarkAsRead(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    void MarkAsUnRead(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    void MoveTo(const std::shared_ptr<zorvel_gen::FolderItem>& folder,
                const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    void Delete(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;

    acd::ACDVariant valueForKey(const std::string& key) const override;
    std::string className() const override { return "Conversation"; }

    int64_t folderRid() const { return folderRid_; }

private:
    void markRead(bool read, const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback);
    std::shared_ptr<Account> account() const;

    const std::weak_ptr<User> user_;
    const int64_t folderRid_;
};

class TagItem final : public zorvel_gen::TagItem, public acd::IACDKV {
public:
    class TagItemBuilder final : public acd::ModelBuilderEx {
    public:
        TagItemBuilder(std::shared_ptr<Account> account, int32_t mode) : account_(std::move(account)), mode_(mode) {}
        std::shared_ptr<acd::IACDKV> build(const std::shared_ptr<acd::IACDKV>& row,
                                           const std::shared_ptr<gem::ReadConnection>& connection) override;

    private:
        const std::shared_ptr<Account> account_;
        const int32_t mode_;
    };

    TagItem(std::shared_ptr<Account> account, std::shared_ptr<Tag> row, int32_t mode)
        : account_(std::move(account)), row_(std::move(row)), mode_(mode) {}

    std::string tagId() override { return row_ ? row_->tagValue() : std::string(); }
    int64_t rid() override { return row_ ? static_cast<int64_t>(row_->rid()) : 0; }
    acd::ACDVariant valueForKey(const std::string& key) const override;
    std::string className() const override { return "TagItem"; }
    int32_t mode() const { return mode_; }
    const std::shared_ptr<Tag>& row() const { return row_; }

private:
    const std::shared_ptr<Account> account_;
    const std::shared_ptr<Tag> row_;
    const int32_t mode_;
};

// The caller's callback as the success and failure of a batch; a null
// callback gives two functions that do nothing. The pair answers once.
std::pair<MailSuccess, MailFailure> CallbackAdapters(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback);

}  // namespace wan
