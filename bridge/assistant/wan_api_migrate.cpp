#include "bridge/assistant/wan_api_migrate.h"

#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"

std::shared_ptr<WANApiMigrate> WANApiMigrate::GetInstance() {
    static const auto proxy = std::make_shared<WANApiMigrate>(zorvel_gen::ApiMigrate::GetInstance());
    return proxy;
}

WANAccount WANApiMigrate::ConvertUserToAccount(const WANUser& user) const {
    return WANAccount(bridge::guarded("ConvertUserToAccount", [&] { return core_->ConvertUserToAccount(user.toCore()); }));
}

WANSession WANApiMigrate::ConvertConversationToSession(const WANConversation& conversation) const {
    return WANSession(bridge::guarded("ConvertConversationToSession",
                                      [&] { return core_->ConvertConversationToSession(conversation.toCore()); }));
}

WANMail WANApiMigrate::ConvertMailItemToMail(const WANMailItem& item) const {
    return WANMail(bridge::guarded("ConvertMailItemToMail", [&] { return core_->ConvertMailItemToMail(item.toCore()); }));
}

WANFolder WANApiMigrate::ConvertFolderItemToFolder(const WANFolderItem& item) const {
    return WANFolder(
        bridge::guarded("ConvertFolderItemToFolder", [&] { return core_->ConvertFolderItemToFolder(item.toCore()); }));
}

WANTag WANApiMigrate::ConvertTagItemToTag(const WANTagItem& item) const {
    return WANTag(bridge::guarded("ConvertTagItemToTag", [&] { return core_->ConvertTagItemToTag(item.toCore()); }));
}

WANUser WANApiMigrate::ConvertAccountToUser(const WANAccount& account) const {
    return WANUser(bridge::guarded("ConvertAccountToUser", [&] { return core_->ConvertAccountToUser(account.toCore()); }));
}

WANAttachmentItem WANApiMigrate::ConvertAttachmentToItem(const WANAttachment& attachment, const WANAccount& account,
                                                         const QString& ownerEmail, const QString& itemId,
                                                         const QString& bizType) const {
    return WANAttachmentItem(bridge::guarded("ConvertAttachmentToItem", [&] {
        return core_->ConvertAttachmentToItem(attachment.toCore(), account.toCore(), bridge::toStd(ownerEmail),
                                              bridge::toStd(itemId), bridge::toStd(bizType));
    }));
}

WANMailItem WANApiMigrate::ConvertMailToMailItem(const WANMail& mail, const WANAccount& account) const {
    return WANMailItem(bridge::guarded("ConvertMailToMailItem",
                                       [&] { return core_->ConvertMailToMailItem(mail.toCore(), account.toCore()); }));
}

WANConversation WANApiMigrate::ConvertSessionToConversation(const WANSession& session,
                                                            const WANAccount& account) const {
    return WANConversation(bridge::guarded(
        "ConvertSessionToConversation", [&] { return core_->ConvertSessionToConversation(session.toCore(), account.toCore()); }));
}

WANFolderItem WANApiMigrate::ConvertFolderToFolderItem(const WANFolder& folder, const WANAccount& account) const {
    return WANFolderItem(bridge::guarded(
        "ConvertFolderToFolderItem", [&] { return core_->ConvertFolderToFolderItem(folder.toCore(), account.toCore()); }));
}

WANTagItem WANApiMigrate::ConvertTagToTagItem(const WANTag& tag, const WANAccount& account) const {
    return WANTagItem(
        bridge::guarded("ConvertTagToTagItem", [&] { return core_->ConvertTagToTagItem(tag.toCore(), account.toCore()); }));
}
