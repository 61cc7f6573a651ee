// The generated interfaces of the mail reader: the reader a screen drives
// (one mail at a time), the screen's callback object, and the attachment
// packing controller, which the core declares but does not provide. Slot
// order is the order below; the bridge calls them by that order.
//
// Threads: the screen calls the reader on "main"; the body reaches the
// screen there too (see wan::MailReaderPresenter).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wan {
class Account;
class Mail;
}  // namespace wan

namespace zorvel_gen {

class AttachmentsUI;
class AttendeeToken;
class MailRevokeController;

// Which recipients `recipient` lists: 0 To, 1 Cc.
enum RecipientKind : int32_t { RecipientTo = 0, RecipientCc = 1 };

class MailReaderInterface {
public:
    virtual ~MailReaderInterface() = default;
    // The mail's body text with its `contentType` column.
    virtual void OnLoadMailBody(const std::string& body, int32_t contentType) = 0;
};

class PackAttachmentsContoller {
public:
    virtual ~PackAttachmentsContoller() = default;
    virtual void packAttachments(const std::string& itemId, const std::string& saveFullPath) = 0;
    virtual void getTaskByType() = 0;
};

class MailReader {
public:
    virtual ~MailReader() = default;

    // A reader for the account; null for a null account.
    static std::shared_ptr<MailReader> CreateInstance(const std::shared_ptr<wan::Account>& account);

    virtual void Load(const std::shared_ptr<wan::Mail>& mail) = 0;
    virtual void AddInterface(const std::shared_ptr<MailReaderInterface>& ui) = 0;
    virtual std::shared_ptr<AttachmentsUI> attachmentsUi() = 0;
    virtual std::string body() = 0;
    virtual std::vector<std::shared_ptr<AttendeeToken>> recipient(int32_t kind) = 0;
    virtual std::shared_ptr<AttendeeToken> sender() = 0;
    virtual std::string timeDisplay() = 0;
    virtual bool isRead() = 0;
    virtual std::shared_ptr<MailRevokeController> mailRevokeController() = 0;
    virtual std::shared_ptr<PackAttachmentsContoller> packAttachmentsController() = 0;
};

}  // namespace zorvel_gen
