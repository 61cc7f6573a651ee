// The converter between the core's view objects (a signed-in user, a
// conversation, a mail, folder, tag or attachment item) and the rows they
// stand on, for code that holds one and needs the other. No field is
// copied: a view object gives back its very row, and a row becomes a new
// view object sharing it.
//
// Threads: any; the view objects made follow their own rules.
#pragma once

#include <memory>
#include <string>

namespace wan {
class Account;
class Attachment;
class Folder;
class Mail;
class Session;
class Tag;
}  // namespace wan

namespace zorvel_gen {

class AttachmentItem;
class Conversation;
class FolderItem;
class MailItem;
class TagItem;
class User;

class ApiMigrate {
public:
    virtual ~ApiMigrate() = default;

    // The process's converter, made on the first call.
    static std::shared_ptr<ApiMigrate> GetInstance();

    virtual std::shared_ptr<wan::Account> ConvertUserToAccount(const std::shared_ptr<User>& user) = 0;
    virtual std::shared_ptr<wan::Session> ConvertConversationToSession(
        const std::shared_ptr<Conversation>& conversation) = 0;
    virtual std::shared_ptr<wan::Mail> ConvertMailItemToMail(const std::shared_ptr<MailItem>& item) = 0;
    virtual std::shared_ptr<wan::Folder> ConvertFolderItemToFolder(const std::shared_ptr<FolderItem>& item) = 0;
    virtual std::shared_ptr<wan::Tag> ConvertTagItemToTag(const std::shared_ptr<TagItem>& item) = 0;
    // The signed-in user cached under exactly the account's address, or null.
    virtual std::shared_ptr<User> ConvertAccountToUser(const std::shared_ptr<wan::Account>& account) = 0;
    virtual std::shared_ptr<AttachmentItem> ConvertAttachmentToItem(const std::shared_ptr<wan::Attachment>& row,
                                                                    const std::shared_ptr<wan::Account>& account,
                                                                    const std::string& ownerEmail,
                                                                    const std::string& itemId,
                                                                    const std::string& businessType) = 0;
    // Null (as the two below) when no user is signed in under the address.
    virtual std::shared_ptr<MailItem> ConvertMailToMailItem(const std::shared_ptr<wan::Mail>& mail,
                                                            const std::shared_ptr<wan::Account>& account) = 0;
    virtual std::shared_ptr<Conversation> ConvertSessionToConversation(
        const std::shared_ptr<wan::Session>& session, const std::shared_ptr<wan::Account>& account) = 0;
    virtual std::shared_ptr<FolderItem> ConvertFolderToFolderItem(const std::shared_ptr<wan::Folder>& folder,
                                                                  const std::shared_ptr<wan::Account>& account) = 0;
    virtual std::shared_ptr<TagItem> ConvertTagToTagItem(const std::shared_ptr<wan::Tag>& tag,
                                                         const std::shared_ptr<wan::Account>& account) = 0;
};

}  // namespace zorvel_gen
