// `wan::Conversation`: the view object of one conversation (a thread of
// mails) as the session list shows it, over one Session row and the row of
// the conversation's newest mail. Its getters read the Session row; its
// read-state, flag, move and delete changes go to the mail module's
// conversation operations through the batch of conversation changes
// (`BatchAction<Session>`), so that one module call serves many.
//
// Threads: built on a list's read queue (`ConversationBuilder`), used on
// "main" only (asserted where it acts).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "acd/model_builder_ex.h"
#include "acd/values/iacd_kv.h"
#include "mail.h"
#include "session.h"
#include "src/mail/item/row_holder.h"
#include "src/mail/zorvel_gen/mail_items.h"

namespace wan {

class Account;
class MailItem;
class Tags;
class User;

class Conversation final : public zorvel_gen::Conversation,
                           public acd::IACDKV,
                           public RowHolder<Session>,
                           public std::enable_shared_from_this<Conversation> {
public:
    static constexpr const char* kModule = "Conversation";

    class ConversationBuilder final : public acd::ModelBuilderEx {
    public:
        explicit ConversationBuilder(std::shared_ptr<User> user) : user_(std::move(user)) {}
        // Reads the newest mail (`lastMailRID`) on the given connection; a
        // missing one gives an empty mail row.
        std::shared_ptr<acd::IACDKV> build(const std::shared_ptr<acd::IACDKV>& row,
                                           const std::shared_ptr<gem::ReadConnection>& connection) override;

    private:
        const std::shared_ptr<User> user_;
    };

    // `mail` null: an empty mail row stands in.
    Conversation(std::shared_ptr<User> user, std::shared_ptr<Session> session, std::shared_ptr<Mail> mail);

    // The Session row id, the identity of the conversation in the lists; not
    // one of the interface's operations.
    int64_t rid();
    std::string entry_id() override;
    bool is_conversation() override { return true; }
    std::string conversation_id() override;
    std::string parent_conversation_id() override;
    std::string subject() override;
    std::string brief() override;
    // The item of the newest mail, made on first use.
    std::shared_ptr<zorvel_gen::MailItem> first_mail() override;
    int64_t mail_count() override;
    bool is_replied() override;
    bool is_forwarded() override;
    bool unread() override;
    // Made on first use from the tags then shown; not rebuilt afterwards.
    std::shared_ptr<zorvel_gen::Tags> tags() override;
    int32_t custom_tag_count() override;
    // 1 for a red flag, 2 for a completed one; the red flag wins when both
    // tags are there.
    zorvel_gen::FlagType flag() override;
    void set_flag(zorvel_gen::FlagType flag) override;
    void MarkAsRead(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    void MarkAsUnRead(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    void Delete(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    // Fails (through the callback) when the folder item has no Folder row.
    void MoveTo(const std::shared_ptr<zorvel_gen::FolderItem>& folder,
                const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;

    const std::shared_ptr<Mail>& mail() const { return mail_; }

    acd::ACDVariant valueForKey(const std::string& key) const override;
    std::string className() const override { return "Conversation"; }

private:
    void markRead(bool read, const char* point, const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback);
    std::shared_ptr<Account> account() const;

    const std::shared_ptr<User> user_;
    const std::shared_ptr<Mail> mail_;
    std::shared_ptr<Tags> tags_;
    std::shared_ptr<MailItem> firstMail_;
};

}  // namespace wan
