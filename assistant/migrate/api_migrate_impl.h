// The process's converter between view objects and rows (see
// zorvel_gen::ApiMigrate). Users are found in the SDK root's user cache by
// the account's exact address; nothing is created for a user not signed in.
#pragma once

#include "assistant/migrate/zorvel_gen/api_migrate.h"

namespace wan {

class ApiMigrateImpl final : public zorvel_gen::ApiMigrate {
public:
    std::shared_ptr<Account> ConvertUserToAccount(const std::shared_ptr<zorvel_gen::User>& user) override;
    std::shared_ptr<Session> ConvertConversationToSession(
        const std::shared_ptr<zorvel_gen::Conversation>& conversation) override;
    std::shared_ptr<Mail> ConvertMailItemToMail(const std::shared_ptr<zorvel_gen::MailItem>& item) override;
    std::shared_ptr<Folder> ConvertFolderItemToFolder(const std::shared_ptr<zorvel_gen::FolderItem>& item) override;
    std::shared_ptr<Tag> ConvertTagItemToTag(const std::shared_ptr<zorvel_gen::TagItem>& item) override;
    std::shared_ptr<zorvel_gen::User> ConvertAccountToUser(const std::shared_ptr<Account>& account) override;
    std::shared_ptr<zorvel_gen::AttachmentItem> ConvertAttachmentToItem(const std::shared_ptr<Attachment>& row,
                                                                        const std::shared_ptr<Account>& account,
                                                                        const std::string& ownerEmail,
                                                                        const std::string& itemId,
                                                                        const std::string& businessType) override;
    std::shared_ptr<zorvel_gen::MailItem> ConvertMailToMailItem(const std::shared_ptr<Mail>& mail,
                                                                const std::shared_ptr<Account>& account) override;
    std::shared_ptr<zorvel_gen::Conversation> ConvertSessionToConversation(
        const std::shared_ptr<Session>& session, const std::shared_ptr<Account>& account) override;
    std::shared_ptr<zorvel_gen::FolderItem> ConvertFolderToFolderItem(const std::shared_ptr<Folder>& folder,
                                                                      const std::shared_ptr<Account>& account) override;
    std::shared_ptr<zorvel_gen::TagItem> ConvertTagToTagItem(const std::shared_ptr<Tag>& tag,
                                                             const std::shared_ptr<Account>& account) override;
};

}  // namespace wan
