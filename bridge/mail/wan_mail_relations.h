// What a mail row crosses beyond its plain columns: the row-valued columns
// (sender, recipients, attachments), which are written from rows of their
// own, and the rows a mail names by row id (its folders, its parent mail,
// its body).
//
// The attendee and attachment rows read as the wrappers registered under
// "Attendee" and "Attachment" (`WANMail::sender()`, `toRecipients()`, ...);
// they are written here from the rows those wrappers hold. Big attachments
// cross as `WANBigAttachment` both ways. A null list or row stores none.
//
// The relation readers run one query on the given read connection; a row id
// of 0 answers nothing without a query. Without a connection they read on
// the row's context and wait; a row with no live context answers nothing.
#pragma once

#include <QList>
#include <QVariant>
#include <memory>
#include <vector>

#include "bridge/records/wan_big_attachment.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_mail_body.h"

namespace gem {
class Connection;
}  // namespace gem

namespace wan {
class Attachment;
class Attendee;
}  // namespace wan

namespace bridge::mail {

using AttendeeRows = std::vector<std::shared_ptr<wan::Attendee>>;
using AttachmentRows = std::vector<std::shared_ptr<wan::Attachment>>;

void setSender(WANMutableMail& mail, std::shared_ptr<wan::Attendee> attendee);
void setFrom(WANMutableMail& mail, std::shared_ptr<wan::Attendee> attendee);
void setReplyTo(WANMutableMail& mail, std::shared_ptr<wan::Attendee> attendee);
void setToRecipients(WANMutableMail& mail, AttendeeRows attendees);
void setCcRecipients(WANMutableMail& mail, AttendeeRows attendees);
void setBccRecipients(WANMutableMail& mail, AttendeeRows attendees);
void setReplyTos(WANMutableMail& mail, AttendeeRows attendees);
void setAtRecipients(WANMutableMail& mail, AttendeeRows attendees);
void setAttachList(WANMutableMail& mail, AttachmentRows attachments);
void setResourceList(WANMutableMail& mail, AttachmentRows attachments);
// Null elements are left out.
void setBigAttachList(WANMutableMail& mail, const QList<WANBigAttachment>& attachments);
QList<WANBigAttachment> bigAttachList(const WANMail& mail);

// The folders as their registered wrapper ("Folder"); invalid for none.
QVariant sourceFolder(const WANMail& mail, const std::shared_ptr<gem::Connection>& connection = nullptr);
QVariant folder(const WANMail& mail, const std::shared_ptr<gem::Connection>& connection = nullptr);
// A `WANMail` also when asked of a writable mail; null for none.
WANMail parentMail(const WANMail& mail, const std::shared_ptr<gem::Connection>& connection = nullptr);
WANMailBody mailBody(const WANMail& mail, const std::shared_ptr<gem::Connection>& connection = nullptr);

// The row id of the given row, 0 for a null wrapper.
void setParentMail(WANMutableMail& mail, const WANMail& parent);
void setMailBody(WANMutableMail& mail, const WANMailBody& body);

}  // namespace bridge::mail
