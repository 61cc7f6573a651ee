// The writing side of the mail codec: the mail object of a send or a draft
// save, and the entity's constructors.
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "ZorvelSDK-Depends/common/util/uuid.h"
#include "big_attachment.h"
#include "driver/util/log_line.h"
#include "src/mail/codec/mail_sync_entity.h"
#include "src/mail/tables/big_attachment_entity.h"

namespace wan {

namespace {

// Writes a local mail as the JSON object of a send or a draft save. The constructors take the
// mail, with or without a body and attachments, and Serialize walks it once, leaving out many
// optional keys when they are empty. Recipients, regular and inline attachments and big
// attachments are wrapped in entities that write themselves. The body is looked up in the database
// first, and the one given to the constructor is the fallback.
constexpr const char* kSendModule = "SendMailTask";
constexpr const char* kMentionKey = "x-nimbra-message-at";

// The local refer types 1 to 5 and what the service calls them.
int32_t wireReferType(int32_t local) {
    switch (local) {
        case 1:
        case 2:
            return 2;
        case 3:
            return 3;
        case 5:
            return 4;
        default:
            return 1;
    }
}

std::shared_ptr<ISerializable> attendeeObject(const std::shared_ptr<Attendee>& attendee) {
    return std::make_shared<AttendeeEntity>(attendee);
}

// Null attendees are dropped, so the result can be shorter than the input but holds no null.
std::vector<std::shared_ptr<ISerializable>> attendeeObjects(const std::vector<std::shared_ptr<Attendee>>& list) {
    std::vector<std::shared_ptr<ISerializable>> out;
    out.reserve(list.size());
    for (const auto& attendee : list) {
        if (attendee) out.push_back(attendeeObject(attendee));
    }
    return out;
}

}  // namespace

// Carries no body or attachments of its own: the body can come only from the stored row, and
// neither attachList nor resourceList is sent.
MailSyncEntity::MailSyncEntity(std::shared_ptr<Mail> mail, bool draft) : draft_(draft), item_(std::move(mail)) {}

MailSyncEntity::MailSyncEntity(std::shared_ptr<Mail> mail, std::shared_ptr<MailBody> body,
                               std::vector<std::shared_ptr<Attachment>> attachments, bool draft, bool proxySend)
    : draft_(draft),
      proxySend_(proxySend),
      item_(std::move(mail)),
      givenBody_(std::move(body)),
      givenAttachments_(std::move(attachments)) {}

// Without a mail or a serializer nothing is written, not even the action.
void MailSyncEntity::Serialize(const std::shared_ptr<ISerializer>& serializer) {
    if (!serializer || !item_) return;
    const Mail& mail = *item_;
    // 2 saves a draft, 1 sends the mail.
    serializer->setInt("action", draft_ ? 2 : 1);
    serializer->setString("subject", mail.subject());
    serializer->setBool("read", mail.isRead());
    if (mail.separatedSend()) serializer->setBool("separatedSend", true);
    if (mail.from()) serializer->setObject("from", attendeeObject(mail.from()));
    if (mail.replyTo()) serializer->setObject("replyTo", attendeeObject(mail.replyTo()));
    if (!mail.messageID().empty()) serializer->setString("messageId", mail.messageID());
    serializer->setInt("priority", mail.priority());

    // Sent one by one, every recipient goes out as "to"; an address already
    // met is not sent twice (duplicates inside "to" itself stay).
    std::vector<std::shared_ptr<ISerializable>> to = attendeeObjects(mail.toRecipients());
    if (mail.separatedSend()) {
        // With a, a in "to", a, b in cc and b, c in bcc, the list sent is a, a, b, c. The
        // addresses of "to" are collected first, so that cc and bcc are checked against all of
        // them.
        std::unordered_set<std::string> seen;
        for (const auto& attendee : mail.toRecipients()) {
            if (attendee) seen.insert(attendee->email());
        }
        for (const auto* list : {&mail.ccRecipients(), &mail.bccRecipients()}) {
            for (const auto& attendee : *list) {
                // insert answers false for an address already in the set, so one step both tests
                // and records it. Addresses are compared as exact text.
                if (!attendee || !seen.insert(attendee->email()).second) continue;
                to.push_back(attendeeObject(attendee));
            }
        }
        // In this mode no cc or bcc key is written.
        serializer->setObjectList("to", to);
    } else {
        serializer->setObjectList("to", to);
        serializer->setObjectList("cc", attendeeObjects(mail.ccRecipients()));
        serializer->setObjectList("bcc", attendeeObjects(mail.bccRecipients()));
    }
    serializer->setObjectList("replyTos", attendeeObjects(mail.replyTos()));

    std::vector<std::shared_ptr<ISerializable>> attachList;
    std::vector<std::shared_ptr<ISerializable>> resourceList;
    // Attachments come from the constructor, not from the mail, while big attachments further down
    // are read from the mail itself.
    for (const auto& attachment : givenAttachments_) {
        if (!attachment) continue;
        auto object = std::make_shared<AttachmentEntity>(attachment, std::string());
        (attachment->isInline() ? resourceList : attachList).push_back(std::move(object));
    }
    if (!attachList.empty()) serializer->setObjectList("attachList", attachList);
    if (!resourceList.empty()) serializer->setObjectList("resourceList", resourceList);
    std::vector<std::shared_ptr<ISerializable>> bigAttachList;
    for (const auto& big : mail.bigAttachList()) {
        if (big) bigAttachList.push_back(std::make_shared<BigAttachmentEntity>(big));
    }
    if (!bigAttachList.empty()) serializer->setObjectList("bigAttachList", bigAttachList);
    // Seconds back to milliseconds, the reverse of Unserialize: 1700000000 is sent as
    // 1700000000000.
    serializer->setLong("date", mail.sendDate() * 1000);
    serializer->setInt("referType", wireReferType(mail.referType()));
    if (!mail.referItemID().empty()) serializer->setString("referItemId", mail.referItemID());

    std::shared_ptr<MailBody> body;
    // The stored row is preferred over the given body. The call waits for the read to finish,
    // which is why the lambda may fill the local variable by reference.
    if (context_ && mail.mailBodyRID() != 0) {
        const uint64_t rid = mail.mailBodyRID();
        context_->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& connection) {
            body = MailBody::objectWithRID(rid, connection);
        });
    }
    if (!body) body = givenBody_;
    // A missing body is logged but does not stop the mail: the object is finished without a
    // bodyHTML key.
    if (!body) {
        LogError(kSendModule, "sendMail", "", "mail(itemId=%s) missing body", LogSafeText(mail.itemID()).c_str());
    } else {
        // Plain text goes out under this key too; the contentType written below tells the two
        // apart.
        serializer->setString("bodyHTML", body->body());
        LogInfo(kSendModule, "sendMail", "",
                "serialize mail with:\n body length: %d\n attach Count: %d\n resource Count: %d\n autoQuoto: %d",
                static_cast<int>(body->body().size()), static_cast<int>(attachList.size()),
                static_cast<int>(resourceList.size()), mail.autoQuote() ? 1 : 0);
    }
    serializer->setString("sessionId", mail.sessionID());
    serializer->setString("summary", mail.brief());
    serializer->setString("itemId", mail.itemID());
    serializer->setInt("contentType", mail.contentType());
    serializer->setBool("autoQuote", mail.autoQuote());
    if (proxySend_) serializer->setBool("proxySend", true);
    if (!mail.timingSend().empty()) serializer->setString("timingSend", mail.timingSend());
    // The receipt is stored as JSON text. Only the first entry is sent, so a list of two gives one
    // address and alias. Text that does not parse, is no array or is an empty one leaves the key
    // out.
    if (!mail.receipt().empty()) {
        std::string error;
        const auto receipt = json11::Json::parse(mail.receipt(), error);
        if (error.empty() && receipt.is_array() && !receipt.array_items().empty()) {
            const auto& entry = receipt.array_items().front();
            serializer->setMapList("receipt", {{{"address", entry["address"].string_value()},
                                                {"alias", entry["alias"].string_value()}}});
        }
    }
    // An id set beforehand is used again on each call; without one, every call makes a new random
    // id, so two serializations of the same mail differ.
    serializer->setString("clientId", clientId_.empty() ? zorvel::random_uuid() : clientId_);
    if (!mail.tags().empty()) {
        serializer->setStringList("tags", std::vector<std::string>(mail.tags().begin(), mail.tags().end()));
    }
    if (!mail.moxbines().empty()) {
        serializer->setStringList("moxbins", std::vector<std::string>(mail.moxbines().begin(), mail.moxbines().end()));
    }
    // Joins the addresses of the mentioned people with commas. The comma depends on the text so
    // far, not on the position, so a skipped null entry at the front leaves no leading comma.
    if (!mail.atRecipients().empty()) {
        std::string mentions;
        for (const auto& attendee : mail.atRecipients()) {
            if (!attendee) continue;
            if (!mentions.empty()) mentions += ",";
            mentions += attendee->email();
        }
        serializer->setStringMap("extData", {{kMentionKey, mentions}});
    }
}

}  // namespace wan
