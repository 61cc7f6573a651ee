// The service's mailboxes: per account the stored mails (the whole mail
// object, body included) by server id, each filed in one folder whose item
// change log (item_store.h) carries its sync form. The sync form is the mail
// without its bodies; an answer cuts its "summary" to the request's
// "summarySize" and tells each folder's "unreadCount".
//
// Sending ("v1/items/update" with new "mails" of action 1 or 2) files the mail in
// the account's sent or drafts folder under a new decimal id above 2^53 (an
// id a double cannot hold exactly), gives its attachments ids and answers
// one result per mail. Changes of kinds 5 (read), 6 (tags), 15 (sent
// status) and 17 (receipt) are logged with their kind and the whole mail.
//
// Every second JSON answer of the mail routes writes non-ASCII text as \u
// escapes (characters beyond the basic plane as surrogate pairs), so that
// the client reads both forms.
//
// Not thread-safe on its own: it lives in the service state and is used
// under the state's lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/service/item_store.h"

namespace quenrak::testservice {

class MailboxStore final {
public:
    // 2^53 + 1: the first id a sent mail gets.
    static constexpr uint64_t kFirstMailId = (uint64_t{1} << 53) + 1;
    static constexpr const char* kUnknownMailError = "mail not found";
    static constexpr int kUnknownMailCode = 404;
    static constexpr int kChangeRead = 5;
    static constexpr int kChangeTags = 6;
    static constexpr int kChangeSentStatus = 15;
    static constexpr int kChangeReceipt = 17;

    // Where sent mails and drafts are filed (folders of the item store).
    void setSendFolders(const std::string& account, const std::string& sentFolderId,
                        const std::string& draftsFolderId);
    // The folder sent mails are filed in; empty when none was set.
    std::string sentFolder(const std::string& account) const;

    // Where a mail the account sends to itself arrives too (none: nowhere).
    void setInboxFolder(const std::string& account, const std::string& inboxFolderId);
    // Files `mail` (a whole mail object) in the folder under `id`, or under
    // a new id when `id` is empty; logs its sync form. Answers the id.
    std::string file(ItemStore& items, const std::string& account, const std::string& folderId, nlohmann::json mail,
                     std::string id = std::string());
    // Merges `changes` into the stored mail and logs the change under
    // `action` (a kind above, or 2 for a plain modify).
    bool change(ItemStore& items, const std::string& account, const std::string& id, int action,
                const nlohmann::json& changes);
    bool remove(ItemStore& items, const std::string& account, const std::string& id);
    // A recalled mail (the sender's copy `id`, or the inbox copy of a mail
    // the account sent itself) leaves every inbox it reached, the sender's
    // own included, each removal logged; the sender's sent copy stays.
    // Answers how many copies went.
    size_t recallFromInboxes(ItemStore& items, const std::string& account, const std::string& id);
    // Takes the tag off every mail that carries it, each logged as a change
    // of its tags; answers how many mails lost it.
    size_t removeTag(ItemStore& items, const std::string& account, const std::string& tagId);
    // The stored mail, or null.
    const nlohmann::json* mail(const std::string& account, const std::string& id) const;
    size_t count(const std::string& account) const;
    // Copies of the account's mails filed in the folder, in id order.
    std::vector<nlohmann::json> mailsIn(const std::string& account, const std::string& folderId) const;
    // Copies of all the account's mails, in id order.
    std::vector<nlohmann::json> allMails(const std::string& account) const;

    // The route answers ("data" objects). `send` answers only a request
    // whose "mails" are all new mails of the client (a "clientId", action 1
    // or 2); anything else is left to the item store.
    std::optional<nlohmann::json> send(ItemStore& items, const std::string& account, const nlohmann::json& data);
    // Changes of stored mails ("mails" whose items all carry action 3
    // delete, 4 move, 5 read, 11 add or 12 remove "tags"): applied to the
    // mailbox and its folder logs; a move files the mail under the new id
    // "<old id>@<folder id>" and answers the ids in order. Anything else is
    // left to the item store (mailbox_batch.cpp).
    std::optional<nlohmann::json> updateMails(ItemStore& items, const std::string& account,
                                              const nlohmann::json& data);
    // "v1/mail/batchsetreadremaining" (mailbox_read.cpp): gives up to
    // "size" mails of folder "folderId" (or carrying tag "tagId") that are
    // not in state "read" that state, logged as read changes; answers
    // {"remaining": how many are still not in it}.
    nlohmann::json batchSetRead(ItemStore& items, const std::string& account, const nlohmann::json& data);
    // The next move answer leaves out its last item.
    void shortenNextMoveAnswer() { shortenMoveAnswer_ = true; }
    nlohmann::json decorateSyncV1(const std::string& account, const nlohmann::json& request,
                                  nlohmann::json answer) const;
    // The stored mail, or none for an unknown id.
    std::optional<nlohmann::json> detail(const std::string& account, const nlohmann::json& data) const;
    nlohmann::json search(const std::string& account, const nlohmann::json& data) const;
    nlohmann::json mailCount(const std::string& account) const;
    // Verdict 0 for each attachment of the mail, unless a test set the
    // mail's verdicts: then exactly those, in the order set.
    nlohmann::json scanVirus(const std::string& account, const nlohmann::json& data) const;
    void setScanVerdicts(const std::string& account, const std::string& mailId,
                         std::vector<std::pair<std::string, int>> verdicts);
    nlohmann::json sentStatusDetail(const std::string& account, const nlohmann::json& data) const;

    // ---- reports, recipient states and receipts (mailbox_reports.cpp)
    // Where a spam report files a mail; a trust report files it in the
    // inbox folder (setInboxFolder).
    void setSpamFolder(const std::string& account, const std::string& spamFolderId);
    // "v2/cj/MMS2/MailReport": files mail "mailId" under its id in the spam
    // folder ("report" true) or the inbox ("report" false). The refusal's
    // text, or none when the mail moved.
    std::optional<std::string> report(ItemStore& items, const std::string& account, const nlohmann::json& data);
    // A sent mail's recipients ("to", "cc", "bcc") start in state 3 (not
    // read); tests move them on: 1 sending, 2 sent, 3 not read, 4 read,
    // 5 failed. False for an unknown mail or recipient.
    static constexpr int kRecipientUnread = 3;
    bool setRecipientState(const std::string& account, const std::string& mailId, const std::string& address,
                           int state);
    // Open API "mail/processReceipt": the mail no longer asks for a receipt
    // (logged as a receipt change) and `receiptMail` (the
    // "receiptMailJsonData" text; none when declined) is kept. False for an
    // unknown mail.
    bool processReceipt(ItemStore& items, const std::string& account, const std::string& mailId,
                        const std::optional<std::string>& receiptMail);
    // What the receipt of the mail sent: the outer none when it was never
    // dealt with, the inner none when it was declined.
    std::optional<std::optional<std::string>> receiptSent(const std::string& account, const std::string& mailId) const;

    // Attachment contents ("v1/attachment"): an upload is kept under a new
    // "tempLocation"; a sent mail's attachment that names one gets its
    // bytes. `content` finds bytes by attachment id or by upload location.
    std::string upload(const std::string& account, std::string bytes);
    const std::string* content(const std::string& account, const std::string& fileId) const;

    // Sends and draft saves are filed once per "clientId" (for a day): a
    // repeat is answered with what the first filed. How many requests
    // carried `clientId`, and how many distinct ids were filed.
    int requestsWithClientId(const std::string& account, const std::string& clientId) const;
    size_t clientIdsFiled(const std::string& account) const;

    // The body of the next JSON answer: every second one in ASCII escapes.
    std::string dumpAnswer(const nlohmann::json& answer);

private:
    struct Stored {
        std::string folderId;
        nlohmann::json mail;
    };
    struct Mailbox {
        std::map<std::string, Stored> mails;
        // The unread mails of each folder, kept as mails are filed, changed
        // and removed: every sync page asks for the count, and a count over
        // tens of thousands of mails made each page wait.
        std::map<std::string, int> unreadByFolder;
        uint64_t nextId = kFirstMailId;
        uint64_t nextAttachmentId = 1;
        std::string sentFolderId;
        std::string draftsFolderId;
        std::string inboxFolderId;
        std::map<std::string, std::string> uploads;   // by "tempLocation"
        std::map<std::string, std::string> contents;  // by attachment id
        std::string spamFolderId;
        // By mail id, then recipient address: the state tests set.
        std::map<std::string, std::map<std::string, int>> recipientStates;
        std::map<std::string, std::optional<std::string>> receipts;  // by mail id
        // By mail id: (attachment id, verdict) as a test set them.
        std::map<std::string, std::vector<std::pair<std::string, int>>> scanVerdicts;
        // By "clientId": the answer of its filing, when it was filed, and
        // how many requests carried it.
        struct Filed {
            nlohmann::json result;
            std::chrono::system_clock::time_point at;
            int requests = 0;
        };
        std::map<std::string, Filed> filedByClientId;
    };

    static nlohmann::json syncForm(const nlohmann::json& mail);
    static bool sentToSelf(const std::string& account, const nlohmann::json& mail);
    nlohmann::json fileSent(ItemStore& items, const std::string& account, Mailbox& box, nlohmann::json mail);

    std::map<std::string, Mailbox> boxes_;
    uint64_t answers_ = 0;
    bool shortenMoveAnswer_ = false;
};

}  // namespace quenrak::testservice
