// The reading side of the mail codec: one mail object of a sync, search or
// detail answer, and its match with the stored mail.
#include <utility>

#include "driver/util/log_line.h"
#include "src/mail/codec/mail_sync_entity.h"
#include "src/mail/service/mail_util.h"
#include "src/mail/tables/big_attachment_entity.h"

namespace wan {

namespace {

// Reads one JSON mail object into a fresh mail and matches it with the stored one. Unserialize
// fills working_ with the plain fields and keeps attendees, attachments and body texts in the
// entity, since they become rows of their own when the mail is built. It then lets parsed_ point
// at the same mail. FindLocal later swaps working_ for a copy of the stored mail, while parsed_
// goes on holding what the server sent. Unserialize therefore has to come first.
const std::string& emptyText() {
    static const auto* empty = new std::string();
    return *empty;
}

bool present(const json11::Json& value) { return !value.is_null(); }

// Drops tabs without putting a space in their place: "a", tab, "b" becomes "ab".
std::string withoutTabs(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '\t') out.push_back(c);
    }
    return out;
}

std::shared_ptr<AttendeeEntity> attendeeOf(const json11::Json& json) {
    auto attendee = std::make_shared<AttendeeEntity>();
    attendee->Unserialize(json);
    return attendee;
}

// Keeps the order and length of the JSON list; an element that is not an object still gives an
// attendee.
std::vector<std::shared_ptr<AttendeeEntity>> attendeesOf(const json11::Json& list) {
    std::vector<std::shared_ptr<AttendeeEntity>> out;
    out.reserve(list.array_items().size());
    for (const auto& element : list.array_items()) out.push_back(attendeeOf(element));
    return out;
}

}  // namespace

// Follows working_, so it is empty before parsing and again after working_ has been released.
const std::string& MailSyncEntity::itemID() const { return working_ ? working_->itemID() : emptyText(); }

void MailSyncEntity::Unserialize(const json11::Json& json) {
    // Parses once: while a mail is held, a second call changes nothing, which keeps the attachment
    // list from being appended to twice.
    if (working_) return;
    working_ = std::make_shared<MutableMail>();
    MutableMail& mail = *working_;

    // Most keys are optional. An absent key reads as null and leaves the default of the field,
    // while a present value of the wrong type reads as empty, false or 0.
    if (present(json["folderId"])) folderId_ = json["folderId"].string_value();
    if (present(json["read"])) mail.setIsRead(json["read"].bool_value());
    if (present(json["subject"])) mail.setSubject(withoutTabs(json["subject"].string_value()));
    if (present(json["replyTo"])) replyTo_ = attendeeOf(json["replyTo"]);
    if (present(json["from"])) from_ = attendeeOf(json["from"]);
    const auto& sender = json["sender"];
    // The sender comes as a list, of which only the first entry is used.
    if (sender.is_array() && !sender.array_items().empty()) sender_ = attendeeOf(sender.array_items().front());
    // A missing or null value is kept as the text "NULL". A value of another type leaves mailfrom_
    // empty, and BuildMail then does not touch the field.
    const auto& mailfrom = json["mailfrom"];
    if (mailfrom.is_string()) {
        mailfrom_ = mailfrom.string_value();
    } else if (mailfrom.is_null()) {
        mailfrom_ = "NULL";
    }
    // Must follow the parsing of "from". Both roles then share one attendee object, and a new mail
    // gets a relation for each role.
    if (!sender_) sender_ = from_;
    if (json["replyTos"].is_array()) replyTos_ = attendeesOf(json["replyTos"]);
    if (json["messageId"].is_string()) mail.setMessageID(json["messageId"].string_value());
    if (json["referType"].is_number()) mail.setReferType(json["referType"].int_value());
    if (json["referItemId"].is_string()) mail.setReferItemID(json["referItemId"].string_value());
    if (present(json["replied"])) mail.setIsReplied(json["replied"].bool_value());
    if (present(json["forwarded"])) mail.setIsForwarded(json["forwarded"].bool_value());
    if (present(json["priority"])) mail.setPriority(json["priority"].int_value());
    if (json["to"].is_array()) to_ = attendeesOf(json["to"]);
    if (json["cc"].is_array()) cc_ = attendeesOf(json["cc"]);
    if (json["bcc"].is_array()) bcc_ = attendeesOf(json["bcc"]);
    if (json["attachList"].is_array()) {
        for (const auto& element : json["attachList"].array_items()) {
            auto attachment = std::make_shared<AttachmentEntity>();
            attachment->Unserialize(element);
            attachment->setInline(false);
            attachments_.push_back(std::move(attachment));
            // Only regular attachments raise this flag; inline resources below do not.
            if (!mail.hasAttachment()) mail.setHasAttachment(true);
        }
    }
    if (json["resourceList"].is_array()) {
        for (const auto& element : json["resourceList"].array_items()) {
            auto attachment = std::make_shared<AttachmentEntity>();
            attachment->Unserialize(element);
            attachment->setInline(true);
            attachments_.push_back(std::move(attachment));
        }
    }
    std::vector<std::shared_ptr<BigAttachment>> bigAttachments;
    if (json["bigAttachList"].is_array()) {
        // The plugin is held weakly and locked once for the whole list. If it is gone, the entries
        // are kept as they were parsed.
        auto plugin = plugin_.lock();
        for (const auto& element : json["bigAttachList"].array_items()) {
            BigAttachmentEntity entity;
            entity.Unserialize(element);
            if (!entity.mutableBigAttachment) continue;
            if (plugin) plugin->CompleteBigAttachInfo(entity.mutableBigAttachment);
            bigAttachments.push_back(entity.mutableBigAttachment);
        }
        mail.setBigAttachList(bigAttachments);
    }
    // Set on every parse, so a missing or empty list gives false.
    mail.setHasBigAttachment(!bigAttachments.empty());
    // The service counts in milliseconds, the mail in seconds: 1700000000123 becomes 1700000000.
    if (json["date"].is_number()) mail.setSendDate(json["date"].longLong_value() / 1000);
    if (present(json["bodyHTML"])) htmlBody_ = json["bodyHTML"].string_value();
    if (present(json["sessionId"])) mail.setSessionID(json["sessionId"].string_value());
    if (present(json["summary"])) mail.setBrief(json["summary"].string_value());
    if (present(json["itemId"])) mail.setItemID(json["itemId"].string_value());
    if (present(json["contentType"])) mail.setContentType(json["contentType"].int_value());
    if (present(json["bodyPlain"])) plainBody_ = json["bodyPlain"].string_value();
    if (present(json["unReadNoticeReplyCount"])) {
        mail.setUnReadReceiverCount(json["unReadNoticeReplyCount"].int_value());
    }
    if (json["tags"].is_array()) {
        for (const auto& tag : json["tags"].array_items()) parsedTags_.insert(tag.string_value());
        if (!parsedTags_.empty()) {
            mail.setTags(parsedTags_);
            // A first value for the flag type; a usable entry in flagList below replaces it.
            mail.setFlagType(MailUtil::flagTypeFromTags(parsedTags_));
        }
    }
    if (json["flagList"].is_array()) {
        const auto& flags = json["flagList"].array_items();
        for (const auto& flag : flags) {
            // The cast turns negative numbers into very large ones, so one comparison accepts just
            // 0, 1 and 2. The first match wins: for 7, 1, 0 the flag type becomes 1.
            const auto value = static_cast<uint64_t>(flag.longLong_value());
            if (value <= 2) {
                mail.setFlagType(static_cast<int32_t>(value));
                break;
            }
        }
        // Flags stand in for tags only when the answer named none. All of them are taken then, not
        // just the one chosen above: 7, 1, 0 gives the tags "7", "1" and "0".
        if (parsedTags_.empty()) {
            for (const auto& flag : flags) parsedTags_.insert(std::to_string(flag.longLong_value()));
            mail.setTags(parsedTags_);
        }
    }
    const auto& sentStatus = json["sentStatus"];
    if (sentStatus.is_object()) {
        mail.setShouldDetail(sentStatus["shouldDetail"].bool_value());
        // Comes after unReadNoticeReplyCount and overrides it when both are sent.
        mail.setUnReadReceiverCount(sentStatus["unreadCount"].int_value());
        mail.setTotoalReceiverCount(sentStatus["recipientCount"].int_value());
    }
    if (present(json["separatedSend"])) mail.setSeparatedSend(json["separatedSend"].bool_value());
    if (present(json["timingSend"])) mail.setTimingSend(json["timingSend"].string_value());
    const auto& extData = json["extData"];
    // A direct receipt wins over the list in extData. The list is kept as JSON text, the form that
    // Serialize parses again when sending. With neither, the receipt is cleared.
    if (present(json["receipt"])) {
        mail.setReceipt(json["receipt"].string_value());
    } else if (extData.is_object() && present(extData["receipt_list"])) {
        mail.setReceipt(extData["receipt_list"].dump());
    } else {
        mail.setReceipt(std::string());
    }
    if (present(extData)) mail.setExtData(extData.string_value());
    const auto& calendar = json["calendar"];
    if (calendar.is_object()) {
        // Business type 2 is a calendar reply, 1 any other calendar mail, 3 an important mail
        // without a calendar and 0 the rest. The calendar object itself is kept only for a reply,
        // which is processed after the mail is stored.
        calendarReply_ = calendar["method"].string_value() == "REPLY";
        mail.setGeneratedCalendarRID(1);
        mail.setBizType(calendarReply_ ? 2 : 1);
        mail.setBizExtension(calendar.dump());
        mail.setBizKey(calendar["itemId"].string_value());
        if (calendarReply_) calendar_ = calendar;
    } else {
        calendarReply_ = false;
        mail.setGeneratedCalendarRID(0);
        mail.setBizType(MailUtil::isImportantMail(working_) ? 3 : 0);
    }
    // Both pointers share one object until working_ is replaced by a stored copy; for a new mail,
    // changes made while building show in parsed_ too.
    parsed_ = working_;
}

// Looks the mail up by the parsed item id, not by working_, so it gives the same match after
// working_ was swapped. Null means nothing was parsed or no stored mail matches.
std::shared_ptr<MutableMail> MailSyncEntity::localCopy(const std::shared_ptr<gem::Connection>& connection) const {
    if (!parsed_) return nullptr;
    auto stored = MailUtil::mailWithItemId(connection, parsed_->itemID());
    return stored ? stored->mutableCopy() : nullptr;
}

// On true, working_ is the stored mail with the fresh state laid over it; on false it is still the
// parsed mail.
bool MailSyncEntity::FindLocal(const std::shared_ptr<SyncContext>& context) {
    auto store = std::dynamic_pointer_cast<SyncBizStoreContext>(context);
    if (!store || !working_) return false;
    auto local = localCopy(store->connection);
    if (!local) return false;
    const MutableMail& parsed = *parsed_;
    // States and counts are taken over as they are, but an empty summary or session id does not
    // wipe the stored one. Fields not set here keep their stored values.
    local->setIsRead(parsed.isRead());
    local->setIsForwarded(parsed.isForwarded());
    local->setIsReplied(parsed.isReplied());
    if (!parsed.brief().empty()) local->setBrief(parsed.brief());
    if (!parsed.sessionID().empty()) local->setSessionID(parsed.sessionID());
    local->setUnReadReceiverCount(parsed.unReadReceiverCount());
    local->setPriority(parsed.priority());
    local->setShouldDetail(parsed.shouldDetail());
    local->setTotoalReceiverCount(parsed.totoalReceiverCount());
    working_ = std::move(local);
    return true;
}

}  // namespace wan
