// The mailbox's spam reports, the delivery states of a sent mail's
// recipients and the read receipts of received mails.
#include <optional>
#include <string>
#include <vector>

#include "tests/service/auth_support.h"
#include "tests/service/mailbox_store.h"

namespace quenrak::testservice {

using nlohmann::json;

namespace {

// The recipients' addresses of a stored mail, in "to", "cc", "bcc" order.
std::vector<std::string> recipientsOf(const json& mail) {
    std::vector<std::string> addresses;
    for (const char* list : {"to", "cc", "bcc"}) {
        auto it = mail.find(list);
        if (it == mail.end() || !it->is_array()) continue;
        // An attendee without an address still adds an empty entry, and an address in both "to"
        // and "cc" appears twice, so the counts made from this list follow the mail's entries.
        for (const auto& attendee : *it) addresses.push_back(attendee.value("address", ""));
    }
    return addresses;
}

// The group form of the answer: one list of entries per delivery state.
json stateGroups() {
    return {{"sending", json::array()}, {"sent", json::array()}, {"unread", json::array()},
            {"read", json::array()},    {"fail", json::array()}};
}

// Codes without a group of their own fall under "unread", so the answer has a place for whatever
// state was set.
const char* groupOf(int state) {
    switch (state) {
        case 1:
            return "sending";
        case 2:
            return "sent";
        case 4:
            return "read";
        case 5:
            return "fail";
        default:
            return "unread";
    }
}

}  // namespace

// While this id is empty, a report of spam is answered with "no target folder".
void MailboxStore::setSpamFolder(const std::string& account, const std::string& spamFolderId) {
    boxes_[account].spamFolderId = spamFolderId;
}

// Answers nothing on success and an error text otherwise. "report" true sends the mail to the spam
// folder, false back to the inbox; each check comes before the first change, so a failed report
// moves nothing.
std::optional<std::string> MailboxStore::report(ItemStore& items, const std::string& account, const json& data) {
    auto& box = boxes_[account];
    const std::string id = auth_support::text(data, "mailId");
    auto it = box.mails.find(id);
    if (it == box.mails.end()) return std::string(kUnknownMailError);
    const auto flag = data.find("report");
    if (flag == data.end() || !flag->is_boolean()) return std::string("report missing");
    const std::string target = flag->get<bool>() ? box.spamFolderId : box.inboxFolderId;
    if (target.empty()) return std::string("no target folder");
    // The client names the folder it expects the mail in.
    if (auth_support::text(data, "destFolderId") != target) return std::string("destFolderId is not the target");
    // A mail already in its target counts as success and is not filed again, so repeating a report
    // adds no changes.
    if (it->second.folderId == target) return std::nullopt;
    // Copied before `remove` takes the entry away. The mail is filed under the same id, unlike a
    // move in `updateMails`, which passes a new one.
    json mail = it->second.mail;
    remove(items, account, id);
    file(items, account, target, std::move(mail), id);
    return std::nullopt;
}

// Answers false when the mail is unknown or the address, compared exactly, is not among its
// recipients. The state is kept by mail id and address, so an address listed twice has one state
// for both entries.
bool MailboxStore::setRecipientState(const std::string& account, const std::string& mailId,
                                     const std::string& address, int state) {
    const json* found = mail(account, mailId);
    if (!found) return false;
    for (const auto& recipient : recipientsOf(*found)) {
        if (recipient != address) continue;
        boxes_[account].recipientStates[mailId][address] = state;
        return true;
    }
    return false;
}

// For an unknown mail "shouldDetail" is false, the counts are 0 and the groups are empty.
json MailboxStore::sentStatusDetail(const std::string& account, const json& data) const {
    const std::string id = auth_support::text(data, "mailId");
    const json* found = mail(account, id);
    json email = stateGroups();
    int recipients = 0;
    int notRead = 0;
    if (found) {
        const auto box = boxes_.find(account);
        for (const auto& address : recipientsOf(*found)) {
            // Holds for a recipient whose state was never set. The lookups below use `find`
            // because this method is const and must not create entries.
            int state = kRecipientUnread;
            if (box != boxes_.end()) {
                auto states = box->second.recipientStates.find(id);
                if (states != box->second.recipientStates.end()) {
                    auto set = states->second.find(address);
                    if (set != states->second.end()) state = set->second;
                }
            }
            // With three recipients, one in state 4, one in state 2 and one never set,
            // "recipientCount" is 3 and "unreadCount" is 2.
            email[groupOf(state)].push_back({{"email", address}, {"status", state}});
            ++recipients;
            // Whoever has not read it counts as unread, delivered or not.
            if (state != 4) ++notRead;
        }
    }
    return {{"shouldDetail", found != nullptr}, {"unreadCount", notRead}, {"recipientCount", recipients},
            {"email", email}, {"outdomain", stateGroups()}, {"maillist", stateGroups()}};
}

bool MailboxStore::processReceipt(ItemStore& items, const std::string& account, const std::string& mailId,
                                  const std::optional<std::string>& receiptMail) {
    // The change comes first: if it fails, no receipt is recorded for the mail.
    if (!change(items, account, mailId, kChangeReceipt, {{"receipt", nullptr}})) return false;
    boxes_[account].receipts[mailId] = receiptMail;
    return true;
}

// The outer optional tells whether a receipt was processed for the mail, the inner one whether a
// receipt mail was given with it. Callers must test the outer one first, as a processed receipt
// without a mail is a set optional holding an empty one.
std::optional<std::optional<std::string>> MailboxStore::receiptSent(const std::string& account,
                                                                    const std::string& mailId) const {
    auto box = boxes_.find(account);
    if (box == boxes_.end()) return std::nullopt;
    auto it = box->second.receipts.find(mailId);
    if (it == box->second.receipts.end()) return std::nullopt;
    return it->second;
}

}  // namespace quenrak::testservice
