#include "assistant/migrate/api_migrate_impl.h"

#include "account.h"
#include "attachment.h"
#include "folder.h"
#include "mail.h"
#include "session.h"
#include "src/mail/item/conversation.h"
#include "src/mail/item/mail_item.h"
#include "src/mail/tag/tag_item.h"
#include "src/mail_common/attachment/attachment_item.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tag.h"

namespace wan {

namespace {

std::shared_ptr<User> signedInUserOf(const std::shared_ptr<Account>& account) {
    auto cache = account ? SDKRoot::GetUserCache() : nullptr;
    return cache ? cache->GetUser(account->email(), false) : nullptr;
}

}  // namespace

std::shared_ptr<Account> ApiMigrateImpl::ConvertUserToAccount(const std::shared_ptr<zorvel_gen::User>& user) {
    auto owner = std::dynamic_pointer_cast<User>(user);
    return owner ? owner->account() : nullptr;
}

std::shared_ptr<Session> ApiMigrateImpl::ConvertConversationToSession(
    const std::shared_ptr<zorvel_gen::Conversation>& conversation) {
    auto item = std::dynamic_pointer_cast<Conversation>(conversation);
    return item ? item->row() : nullptr;
}

std::shared_ptr<Mail> ApiMigrateImpl::ConvertMailItemToMail(const std::shared_ptr<zorvel_gen::MailItem>& item) {
    auto mail = std::dynamic_pointer_cast<MailItem>(item);
    return mail ? mail->row() : nullptr;
}

std::shared_ptr<Folder> ApiMigrateImpl::ConvertFolderItemToFolder(
    const std::shared_ptr<zorvel_gen::FolderItem>& item) {
    auto folder = std::dynamic_pointer_cast<FolderItem>(item);
    return folder ? folder->folder() : nullptr;
}

std::shared_ptr<Tag> ApiMigrateImpl::ConvertTagItemToTag(const std::shared_ptr<zorvel_gen::TagItem>& item) {
    auto tag = std::dynamic_pointer_cast<TagItem>(item);
    return tag ? tag->row() : nullptr;
}

std::shared_ptr<zorvel_gen::User> ApiMigrateImpl::ConvertAccountToUser(const std::shared_ptr<Account>& account) {
    return signedInUserOf(account);
}

std::shared_ptr<zorvel_gen::AttachmentItem> ApiMigrateImpl::ConvertAttachmentToItem(
    const std::shared_ptr<Attachment>& row, const std::shared_ptr<Account>& account, const std::string& ownerEmail,
    const std::string& itemId, const std::string& businessType) {
    if (!row) return nullptr;
    return std::make_shared<AttachmentItem>(account, ownerEmail, row, itemId, 0, businessType, "");
}

std::shared_ptr<zorvel_gen::MailItem> ApiMigrateImpl::ConvertMailToMailItem(const std::shared_ptr<Mail>& mail,
                                                                            const std::shared_ptr<Account>& account) {
    auto user = signedInUserOf(account);
    if (!user || !mail) return nullptr;
    auto item = std::make_shared<MailItem>(user, mail);
    item->InitWithMail(mail);
    return item;
}

std::shared_ptr<zorvel_gen::Conversation> ApiMigrateImpl::ConvertSessionToConversation(
    const std::shared_ptr<Session>& session, const std::shared_ptr<Account>& account) {
    auto user = signedInUserOf(account);
    if (!user || !session) return nullptr;
    return std::make_shared<Conversation>(user, session, nullptr);
}

std::shared_ptr<zorvel_gen::FolderItem> ApiMigrateImpl::ConvertFolderToFolderItem(
    const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account) {
    auto user = signedInUserOf(account);
    if (!user || !folder) return nullptr;
    return std::make_shared<FolderItem>(user, folder, false);
}

std::shared_ptr<zorvel_gen::TagItem> ApiMigrateImpl::ConvertTagToTagItem(const std::shared_ptr<Tag>& tag,
                                                                        const std::shared_ptr<Account>& account) {
    if (!tag) return nullptr;
    return std::make_shared<TagItem>(account, tag, false);
}

}  // namespace wan

namespace zorvel_gen {

std::shared_ptr<ApiMigrate> ApiMigrate::GetInstance() {
    // Made once, even when threads ask at the same time; kept for the
    // process's life.
    static const auto converter = std::make_shared<wan::ApiMigrateImpl>();
    return converter;
}

}  // namespace zorvel_gen
