/*
 * Fills one account's state with a mailbox that comes out the same on each run apart from its
 * dates. seedDemoMailbox lays down folders, signature, contacts, tags and calendar first, then
 * works out 300 mails from their index i and files them oldest first through data.mailbox.
 * Remainders of i choose direction, body kind, attachment, folder and tags; only the correspondent
 * comes from the seeded generator. seedDemoSuggestPeople offers the same people to the search, and
 * seedStoredMails adds plain bulk mails from further back in time.
 */
#include "tests/service/demo_mailbox.h"

#include <array>
#include <random>
#include <vector>

#include "tests/service/demo_calendar.h"
#include "tests/service/demo_contacts.h"
#include "tests/service/item_store.h"
#include "tests/service/mailbox_seed.h"
#include "tests/service/signature_store.h"

namespace quenrak::testservice {

namespace {

using nlohmann::json;

struct Correspondent {
    const char* address;
    const char* name;
};

// A mail picks its correspondent by index into this table, so reordering it changes who wrote
// which mail; row 0 is also the sender in seedStoredMails. The size is spelled out: with a row
// missing the table would still compile and hold null pointers where names are read.
constexpr std::array<Correspondent, 8> kPeople = {{
    {"lin.wei@partner.example", "林伟"},
    {"sato.yuki@partner.example", "佐藤 由紀"},
    {"olivia.brown@example.com", "Olivia Brown"},
    {"marco.rossi@example.org", "Marco Rossi"},
    {"noreply@builds.example", "Build Bot"},
    {"amara.okafor@example.com", "Amara Okafor"},
    {"jonas.berg@example.net", "Jonas Berg"},
    {"priya.nair@example.com", "Priya Nair"},
}};

// A topic lasts for a thread of three mails, and the 100 threads go round the 16 topics: thread 16
// (mails 48 to 50) is "Quarterly planning" again, under a session id of its own.
constexpr std::array<const char*, 16> kTopics = {{
    "Quarterly planning",
    "季度预算审核",
    "来週の打ち合わせについて",
    "Release 4.2 ready 🚀",
    "Team lunch on Friday 🍕",
    "Design review notes",
    "发票和报销",
    "Build #1182 failed",
    "Conference travel ✈️",
    "新しいロゴ案",
    "Contract renewal",
    "Weekly status",
    "客户反馈汇总",
    "Offsite agenda 📅",
    "Security audit findings",
    "Welcome aboard, Jonas! 🎉",
}};

// The account's own tags, as "v1/tag/add" would have made them.
struct DemoTag {
    const char* id;
    const char* name;
    const char* color;
};
// DemoMailbox::kTagCount repeats this size, and the filing loop picks tags by position, so the
// order matters too.
constexpr std::array<DemoTag, 3> kTags = {{
    {"t1", "Work", "#0090ff"},
    {"t2", "Family", "#30a46c"},
    {"t3", "Travel", "#f76b15"},
}};

json person(const Correspondent& c) { return {{"address", c.address}, {"alias", c.name}}; }

// A user folder: the service names no "isSystem" for those.
json userFolder(const std::string& id, const std::string& name, int order, const std::string& parentId = "0",
                int level = 0) {
    // The defaults describe a top folder; a nested one passes its parent's id and its level
    // together, as the archive folder does.
    return {{"folderId", id}, {"type", 12}, {"name", name}, {"level", level}, {"order", order}, {"parentId", parentId}};
}

}  // namespace

int seedDemoMailbox(StateData& data, const std::string& account, int64_t nowMs) {
    MailboxSeed seed;
    seed.profile = MailboxSeed::profileItem(account);
    seedMailbox(data, account, seed);
    // Two user folders, the second inside the first.
    data.folders.put(account, userFolder(DemoMailbox::kProjectsFolderId, "Projects", 8));
    data.folders.put(account,
                     userFolder(DemoMailbox::kArchiveFolderId, "Archive 2025", 9, DemoMailbox::kProjectsFolderId, 1));
    const std::string inbox = MailboxSeed::kInboxId;
    // The two user folders are entered twice: as records in data.folders above, and here as
    // folders of the item store.
    for (const char* id : {"2", "3", "4", "5", "6", "20", DemoMailbox::kProjectsFolderId, DemoMailbox::kArchiveFolderId}) {
        data.items.addFolder(account, id);
    }
    // The signature folder, which the client syncs after every login, holds
    // one signature, the one marked for new mails.
    data.items.addFolder(account, SignatureStore::kFolderId);
    // The signature's date is thirty days back. That is 2,592,000,000 ms, more than a 32-bit int
    // holds, so the product starts from an int64_t.
    data.signatures.put(data.items, account,
                        {{"signatureTitle", "Demo"},
                         {"tags", json::array({"TagsignatureIdForNew"})},
                         {"date", nowMs - int64_t{30} * 24 * 3600 * 1000},
                         {"bodyHTML", std::string("<div>") + DemoMailbox::kSignatureText + "</div>"}});
    data.contacts.seed(data.items, account, MailboxSeed::kContactFolderId, 40);
    seedDemoContacts(data, account);
    data.mailbox.setSendFolders(account, "4", "3");
    data.mailbox.setInboxFolder(account, inbox);
    // Each tag goes to the account's tag list and to the tag log of the item store, with the same
    // id, name and color in both.
    for (const DemoTag& tag : kTags) {
        data.tags[account].push_back({{"id", tag.id}, {"name", tag.name}, {"color", tag.color}});
        data.items.put(account, ItemStore::kTagLog, tag.id, {{"name", tag.name}, {"color", tag.color}, {"moxbin", false}});
    }
    seedDemoCalendar(data, account, nowMs);
    seedDemoCalendarViews(data, account, nowMs);
    seedDemoCalendarEditorCases(data, account, nowMs);

    const json self = {{"address", account}, {"alias", "Demo"}};
    // std::mt19937 gives the same numbers on each platform for one seed, and the plain modulo
    // below keeps that, where a standard distribution could differ between libraries. One number
    // is drawn per mail, so a further draw in the loop would change the correspondents of later
    // mails.
    std::mt19937 random(20261217);
    constexpr int64_t kYearMs = int64_t{365} * 24 * 3600 * 1000;
    int filed = 0;
    // The dates lie 31,536,000,000 / 300 = 105,120,000 ms (29.2 hours) apart. Mail 299 is
    // therefore 29.2 hours old, which leaves room for other mails dated nowMs to be newer.
    for (int i = 0; i < DemoMailbox::kMailCount; ++i) {
        // Oldest first: mail i is sent i / count of a year after a year ago.
        const int64_t date = nowMs - kYearMs + kYearMs * i / DemoMailbox::kMailCount;
        const auto& who = kPeople[random() % kPeople.size()];
        const int thread = i / 3;  // three mails to a thread
        const std::string topic = kTopics[static_cast<size_t>(thread) % kTopics.size()];
        const bool reply = i % 3 != 0;
        // Mails 3, 10, 17 and so on are the account's own: the drawn person becomes the recipient,
        // and the mail counts as read even among the newest twelve (290 and 297).
        const bool outgoing = i % 7 == 3;
        json mail = {{"subject", (reply ? "Re: " : "") + topic},
                     {"from", outgoing ? self : person(who)},
                     {"to", json::array({outgoing ? person(who) : self})},
                     {"cc", i % 11 == 0 ? json::array({person(kPeople[(i + 3) % kPeople.size()])}) : json::array()},
                     {"date", date},
                     // The newest mails wait to be read, and a few older ones.
                     {"read", outgoing || (i < DemoMailbox::kMailCount - 12 && i % 17 != 0)},
                     {"summary", topic + " — message " + std::to_string(i + 1)},
                     {"sessionId", "demo-thread-" + std::to_string(thread)},
                     {"priority", i % 23 == 0 ? 1 : 3}};
        if (i % 2 == 0) {
            mail["bodyHTML"] = "<p>Hello,</p><p>" + topic + ".</p><p>Regards,<br>" + std::string(who.name) + "</p>";
        } else {
            mail["bodyPlain"] = "Hello,\n\n" + topic + ".\n\nRegards,\n" + who.name;
        }
        if (i % 9 == 0) {
            mail["attachList"] = json::array({{{"id", "demo-att-" + std::to_string(i)},
                                               {"name", "report-" + std::to_string(i) + ".pdf"},
                                               {"size", 20480 + i}}});
        }
        json tags = json::array();
        if (i % 13 == 0) tags.push_back("1");
        // Later rules win, and the last two also move outgoing mails. Mail 101 starts in "4", but
        // 101 % 50 = 1 puts it in "5"; mail 182 is first given the archive (182 % 25 = 7) and ends
        // in "3" (182 % 60 = 2).
        std::string folderId = outgoing ? "4" : inbox;
        if (!outgoing && i % 10 == 5) folderId = DemoMailbox::kProjectsFolderId;
        if (!outgoing && i % 25 == 7) folderId = DemoMailbox::kArchiveFolderId;
        if (i % 50 == 1) folderId = "5";
        if (i % 60 == 2) folderId = "3";
        // Some inbox mails carry the user's tags, a few two of them.
        if (folderId == inbox) {
            // These add to the tag "1" set above, which does not depend on the folder: mail 13
            // ends with "1" and "t1".
            if (i % 6 == 1) tags.push_back(kTags[0].id);
            if (i % 10 == 4) tags.push_back(kTags[1].id);
            if (i % 15 == 8) tags.push_back(kTags[2].id);
        }
        if (!tags.empty()) mail["tags"] = std::move(tags);
        data.mailbox.file(data.items, account, folderId, std::move(mail));
        ++filed;
    }
    seedDemoSuggestPeople(data, account);
    return filed;
}

void seedDemoSuggestPeople(StateData& data, const std::string& account) {
    for (const Correspondent& who : kPeople) {
        data.recalls.addSuggestPerson(account, {{"encDisplayName", who.name}, {"email", who.address}});
    }
}

// The mails stay older than the demo's oldest, a year back, for a count up to 525,600, the minutes
// in a year. A count of zero or less files nothing.
void seedStoredMails(StateData& data, const std::string& account, int64_t nowMs, long count) {
    constexpr int64_t kTwoYearsMs = int64_t{2} * 365 * 24 * 3600 * 1000;
    const json self = {{"address", account}, {"alias", "Demo"}};
    const json sender = person(kPeople[0]);
    for (long i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        json mail = {{"subject", "stored mail " + n},
                     {"from", sender},
                     {"to", json::array({self})},
                     {"cc", json::array()},
                     {"date", nowMs - kTwoYearsMs + i * int64_t{60000}},
                     {"read", i % 2 == 1},
                     {"summary", "brief " + n},
                     {"bodyPlain", "brief " + n},
                     {"sessionId", "stored-session-" + n},
                     {"priority", 3}};
        data.mailbox.file(data.items, account, MailboxSeed::kInboxId, std::move(mail));
    }
}

}  // namespace quenrak::testservice
