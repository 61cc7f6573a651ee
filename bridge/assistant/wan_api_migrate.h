// The Qt face of the converter between view objects and their rows: each
// method converts its arguments, asks the process's converter and wraps the
// answer (a row as a new record wrapper, a view object as its value proxy);
// a null answer is a null wrapper. A throw of the core is logged and
// answered as a null wrapper.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "assistant/migrate/zorvel_gen/api_migrate.h"
#include "bridge/mail/wan_mail_item.h"
#include "bridge/mail/wan_mail_views.h"
#include "bridge/mail_common/wan_attachments.h"
#include "bridge/mail_common/wan_folder_item.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_attachment.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_session.h"
#include "bridge/records/wan_tag.h"
#include "bridge/user/wan_user.h"

class WANApiMigrate {
public:
    static const QStringList& operationNames();
    static std::shared_ptr<WANApiMigrate> GetInstance();
    explicit WANApiMigrate(std::shared_ptr<zorvel_gen::ApiMigrate> core) : core_(std::move(core)) {}

    WANAccount ConvertUserToAccount(const WANUser& user) const;
    WANSession ConvertConversationToSession(const WANConversation& conversation) const;
    WANMail ConvertMailItemToMail(const WANMailItem& item) const;
    WANFolder ConvertFolderItemToFolder(const WANFolderItem& item) const;
    WANTag ConvertTagItemToTag(const WANTagItem& item) const;
    WANUser ConvertAccountToUser(const WANAccount& account) const;
    WANAttachmentItem ConvertAttachmentToItem(const WANAttachment& attachment, const WANAccount& account,
                                              const QString& ownerEmail, const QString& itemId,
                                              const QString& bizType) const;
    WANMailItem ConvertMailToMailItem(const WANMail& mail, const WANAccount& account) const;
    WANConversation ConvertSessionToConversation(const WANSession& session, const WANAccount& account) const;
    WANFolderItem ConvertFolderToFolderItem(const WANFolder& folder, const WANAccount& account) const;
    WANTagItem ConvertTagToTagItem(const WANTag& tag, const WANAccount& account) const;

private:
    const std::shared_ptr<zorvel_gen::ApiMigrate> core_;
};
