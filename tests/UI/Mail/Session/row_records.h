// Mail and conversation records made in memory for the row tests, and the
// world they are read in: folders by type, three tags, names from the
// attendees themselves, a fixed clock.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "UI/Mail/Session/session_mail_rules.h"
#include "attendee.h"
#include "bridge/mail/mail_class_map.h"
#include "mail.h"
#include "session.h"

namespace rowrecords {

// The lookup in installWorld() has no case that returns kProjects, so it stands for a folder
// reached by its ID and not by a type.
inline constexpr quint64 kInbox = 11, kDrafts = 13, kSent = 14, kTrash = 15, kOutbox = 17, kProjects = 20;
// The default sendDate of both field structs lies 100'000'000 before this clock, so a test about
// recent dates has to set sendDate near kNow itself.
inline constexpr double kNow = 1'800'000'000.0;

// Each call makes a new record, so two people with the same name and address are still different
// pointers.
inline std::shared_ptr<wan::Attendee> person(const QString& name, const QString& email) {
    auto row = std::make_shared<wan::MutableAttendee>();
    row->setName(name.toStdString());
    row->setEmail(email.toStdString());
    return row;
}

// Callers name just the fields they need, as in mailOf({.folder = kSent}). Designated initializers
// must follow the declaration order, so moving a member can break such calls.
struct MailFields {
    QString subject = QStringLiteral("Plan");
    quint64 folder = kInbox;
    std::shared_ptr<wan::Attendee> sender = person(QStringLiteral("Ann"), QStringLiteral("ann@x.test"));
    std::vector<std::shared_ptr<wan::Attendee>> to;
    std::set<std::string> tags;  // kept in value order
    QString mailfrom;
    int32_t errorCode = 0;
    QString errorMsg;
    int64_t sendDate = 1'700'000'000;
    QString brief;
    bool isRead = false;
    // Mails that leave this alone share one ID; a test that tells mails apart by ID must set it.
    std::string itemId = "m1";
};

// Writes every field of the struct, defaults included, so none of them falls back on what
// MutableMail starts with.
inline WANMail mailOf(const MailFields& fields) {
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID(fields.itemId);
    row->setSubject(fields.subject.toStdString());
    row->setFolderRID(fields.folder);
    row->setSender(fields.sender);
    row->setToRecipients(fields.to);
    row->setTags(fields.tags);
    row->setMailfrom(fields.mailfrom.toStdString());
    row->setSendErrorCode(fields.errorCode);
    row->setSendErrorMsg(fields.errorMsg.toStdString());
    row->setSendDate(fields.sendDate);
    row->setBrief(fields.brief.toStdString());
    row->setIsRead(fields.isRead);
    return WANMail(row);
}

// The sender list and the single sender are stored as given, and nothing here makes them agree.
// ID, tags and marks are not set and keep the record's own initial values.
inline WANSession sessionOf(std::vector<std::shared_ptr<wan::Attendee>> senders, std::shared_ptr<wan::Attendee> sender,
                     int64_t mailCount = 2, uint64_t latestSent = 0) {
    auto row = std::make_shared<wan::MutableSession>();
    row->setSenders(std::move(senders));
    row->setSender(std::move(sender));
    row->setSubject("Re: Plan");
    row->setMailCount(mailCount);
    row->setLastestSentMailRID(latestSent);
    return WANSession(row);
}

struct SessionFields {
    QString subject = QStringLiteral("Plan");
    std::vector<std::shared_ptr<wan::Attendee>> senders = {person(QStringLiteral("Ann"), QStringLiteral("ann@x.test"))};
    int64_t mailCount = 1;
    bool attach = false, flag = false, reply = false, forward = false, isRead = false;
    std::set<std::string> tags;
    uint64_t latestSent = 0;
    int32_t bizType = 0;
    QString brief = QStringLiteral("Notes for the week");
    int64_t sendDate = 1'700'000'000;
    // The conversation this one is folded into (none when empty).
    QString parentSessionID;
};

// Unlike sessionOf(), this sets an ID but no single sender, only the list.
inline WANSession conversationOf(const SessionFields& fields) {
    auto row = std::make_shared<wan::MutableSession>();
    // The subject "Plan" gives the ID "s-Plan". Conversations with equal subjects therefore share
    // an ID, and a parentSessionID meant for a record made here needs the "s-" prefix.
    row->setSessionID("s-" + fields.subject.toStdString());
    row->setSenders(fields.senders);
    row->setSubject(fields.subject.toStdString());
    row->setMailCount(fields.mailCount);
    row->setHasAttach(fields.attach);
    row->setHasRedFlag(fields.flag);
    row->setHasReply(fields.reply);
    row->setHasForward(fields.forward);
    row->setIsRead(fields.isRead);
    row->setTags(fields.tags);
    row->setLastestSentMailRID(fields.latestSent);
    row->setBizType(fields.bizType);
    row->setBrief(fields.brief.toStdString());
    row->setSendDate(fields.sendDate);
    // Left unset when empty, so the record keeps its own initial state instead of being handed an
    // empty parent ID.
    if (!fields.parentSessionID.isEmpty()) row->setParentSessionID(fields.parentSessionID.toStdString());
    return WANSession(row);
}

// The hooks go in through free functions, not an object a test owns, so they outlast the test
// unless removeWorld() runs. The lambdas capture nothing and so depend on no test's locals.
inline void installWorld() {
    bridge::mail::loadMailClassMap();
    kvm::setFolderRidLookup([](qint32 type) -> qint64 {
        switch (type) {
            case kvm::kFolderTypeInbox: return kInbox;
            case kvm::kFolderTypeDrafts: return kDrafts;
            case kvm::kFolderTypeSent: return kSent;
            case kvm::kFolderTypeTrash: return kTrash;
            case kvm::kFolderTypeOutbox: return kOutbox;
            default: return -1;  // no spam folder
        }
    });
    kvm::MailRulesEnvironment environment;
    // Names come from the attendee alone, as the memory cache's placeholder
    // does.
    environment.displayName = [](const WANAttendee& attendee) { return kvm::placeholderDisplayName(attendee); };
    environment.tagWithValue = [](const QString& value) -> std::optional<kvm::RowTag> {
        static const std::map<QString, kvm::RowTag> tags = {
            {"1", {"1", "Flag", 1, "#ff0000"}},
            {"t1", {"t1", "Work", 0, "#3366ff"}},
            {"t2", {"t2", "Home", 0, "#33aa33"}},
            {"t3", {"t3", "Trip", 0, "#ff9900"}},
            {"t4", {"t4", "Club", 0, "#aa33cc"}},
        };
        // An unknown value such as "t9" gives no tag at all, not a blank one.
        const auto found = tags.find(value);
        if (found == tags.end()) return std::nullopt;
        return found->second;
    };
    environment.folderDisplayName = [](quint64 rid) -> std::optional<QString> {
        // Just the inbox has a name here; kProjects and the others give none.
        if (rid == kInbox) return QStringLiteral("Inbox");
        return std::nullopt;
    };
    // The conversation is ignored: whatever its latestSent says, the answer is the default "Plan"
    // mail from Ann, placed in the sent folder.
    environment.latestSentMail = [](const WANSession&) { return mailOf({.folder = kSent}); };
    environment.now = [] { return kNow; };
    kvm::setMailRulesEnvironment(environment);
}

// Replaces the environment and the folder lookup with empty ones. The mail class map loaded by
// installWorld() is not undone.
inline void removeWorld() {
    kvm::setMailRulesEnvironment({});
    kvm::setFolderRidLookup({});
}

}  // namespace rowrecords
