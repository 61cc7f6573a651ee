// The generated value interfaces through which the mail kit hands small,
// never-changing values to the user interface.
#pragma once

#include <cstdint>
#include <string>

namespace zorvel_gen {

// Where an outgoing mail stands in sending.
enum class SendingStep : int32_t {
    Sending = 0,          // registered: the send task has started or waits
    UploadAttachment = 1,  // an attachment is being uploaded
    SendMail = 2,         // the mail itself is being sent
    Sent = 3,             // sent and applied to the database
    FailedRestored = 4,   // failed earlier (restored from the mail row)
    Unused5 = 5,
    Deleted = 6,          // the unsent mail was deleted locally
};

class MailSendStatus {
public:
    virtual ~MailSendStatus() = default;
    virtual SendingStep step() = 0;
    virtual int32_t errCode() = 0;
    virtual std::string errMsg() = 0;
};

class MailRecipientReadStatus {
public:
    virtual ~MailRecipientReadStatus() = default;
    virtual int32_t unreadCount() = 0;
    virtual int32_t totalCount() = 0;
    virtual bool shouldDetail() = 0;
};

class ScanResult {
public:
    virtual ~ScanResult() = default;
    // The safety value of an attachment: 1, 2 or 0.
    virtual int32_t safety(const std::string& attachmentId) = 0;
};

// The user's answer to a calendar invitation carried in a mail, as its
// calendar text keeps it under "response_status".
enum class CalendarMailResponseStatus : int32_t {
    NoResponse = 0,
    Accepted = 1,
    Declined = 2,
    Tentative = 3,
};

// What a favourite of the sidebar is: a folder or a tag.
enum class FavoriteObjectType : int32_t {
    Folder = 0,
    Tag = 1,
};

}  // namespace zorvel_gen
