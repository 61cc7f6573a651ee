/*
 * Keeps each account's mails in memory, in step with the item logs that clients sync from. Mails
 * enter through file(), are altered by change() and leave through remove(); each of the three
 * updates the stored mail, the folder's unread tally and the item log together, so the other
 * methods here go through them instead of editing the maps. send() checks a request and drops
 * repeats, then fileSent() completes a mail, files the sender's copy and delivers to inboxes. The
 * send and inbox folders have to be set for an account before mail is sent from or to it.
 */
#include "tests/service/mailbox_store.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "tests/service/auth_support.h"

namespace quenrak::testservice {

namespace {

// The LL suffix makes the whole product 64-bit: 2,592,000,000 does not fit a signed 32-bit int.
constexpr int64_t kBigAttachmentKeptMs = 30LL * 24 * 3600 * 1000;

using nlohmann::json;

// The first `limit` characters of UTF-8 text (never half a character).
std::string cutCharacters(const std::string& text, size_t limit) {
    size_t chars = 0;
    size_t i = 0;
    while (i < text.size() && chars < limit) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the sequence, so i moves from one character start to
        // the next. With "aé€" and limit 2, i goes 0, 1, 3 and the first 3 bytes are kept.
        // Characters here are code points, not what a reader sees as one letter.
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        ++chars;
    }
    // A sequence cut off at the end of the text can carry i past the last byte, hence the clamp.
    return text.substr(0, std::min(i, text.size()));
}

}  // namespace

void MailboxStore::setSendFolders(const std::string& account, const std::string& sentFolderId,
                                  const std::string& draftsFolderId) {
    auto& box = boxes_[account];
    box.sentFolderId = sentFolderId;
    box.draftsFolderId = draftsFolderId;
}

std::string MailboxStore::sentFolder(const std::string& account) const {
    // Looks the account up with find, so asking about an unknown account does not create a mailbox
    // for it.
    auto box = boxes_.find(account);
    return box == boxes_.end() ? std::string() : box->second.sentFolderId;
}

// Works on a copy, so the stored mail keeps its bodies. Needs an object, since erasing by key
// throws on other kinds; a body that is absent is no error.
json MailboxStore::syncForm(const json& mail) {
    json form = mail;
    form.erase("bodyHTML");
    form.erase("bodyPlain");
    return form;
}

namespace {

// Counts `stored` in or out of its folder's unread mails.
void countUnread(std::map<std::string, int>& unread, const std::string& folderId, const nlohmann::json& mail,
                 int step) {
    // Only a boolean true counts as read; a mail with no "read", or one of another kind, is
    // unread. The step out has to see the mail as it was when it was counted in, or the tally
    // drifts.
    const auto read = mail.find("read");
    if (read != mail.end() && read->is_boolean() && read->get<bool>()) return;
    unread[folderId] += step;
}

}  // namespace

std::string MailboxStore::file(ItemStore& items, const std::string& account, const std::string& folderId, json mail,
                               std::string id) {
    auto& box = boxes_[account];
    // The counter advances only when the caller gives no id. It belongs to the mailbox, so mails
    // of two accounts can have the same id.
    if (id.empty()) id = std::to_string(box.nextId++);
    if (!mail.is_object()) mail = json::object();
    mail["itemId"] = id;
    mail["folderId"] = folderId;
    // Taken before the mail is moved into the store below, after which `mail` no longer holds its
    // content.
    json form = syncForm(mail);
    // Filing under an existing id replaces that mail, so the old one is first counted out of the
    // folder it was in. Only the new folder's log is written here; a caller that moves a mail
    // between folders logs the deletion in the old one, as fileSent does through remove().
    if (auto old = box.mails.find(id); old != box.mails.end()) {
        countUnread(box.unreadByFolder, old->second.folderId, old->second.mail, -1);
    }
    countUnread(box.unreadByFolder, folderId, mail, 1);
    box.mails[id] = Stored{folderId, std::move(mail)};
    items.put(account, folderId, id, std::move(form));
    return id;
}

bool MailboxStore::change(ItemStore& items, const std::string& account, const std::string& id, int action,
                          const json& changes) {
    auto& box = boxes_[account];
    auto it = box.mails.find(id);
    if (it == box.mails.end()) return false;
    // Counted out before the patch and in again after it, because the patch may flip "read": an
    // unread mail set to read gives -1 and then nothing, a tag change gives -1 and +1.
    countUnread(box.unreadByFolder, it->second.folderId, it->second.mail, -1);
    // A null in `changes` deletes that key. `changes` has to be an object, because merge_patch
    // with any other value replaces the whole mail.
    it->second.mail.merge_patch(changes);
    countUnread(box.unreadByFolder, it->second.folderId, it->second.mail, 1);
    items.change(account, it->second.folderId, id, action, syncForm(it->second.mail));
    return true;
}

bool MailboxStore::remove(ItemStore& items, const std::string& account, const std::string& id) {
    auto& box = boxes_[account];
    auto it = box.mails.find(id);
    if (it == box.mails.end()) return false;
    // Mail items name themselves by "itemId", deletions too.
    items.change(account, it->second.folderId, id, ItemStore::kDelete, {{"itemId", id}});
    // The log entry and the tally both read the stored mail through `it`, so the erase comes last.
    countUnread(box.unreadByFolder, it->second.folderId, it->second.mail, -1);
    box.mails.erase(it);
    return true;
}

size_t MailboxStore::recallFromInboxes(ItemStore& items, const std::string& account, const std::string& id) {
    const json* recalled = mail(account, id);
    if (!recalled) return 0;
    // The copies of one sent mail share its message id.
    const std::string messageId = auth_support::text(*recalled, "messageId");
    if (messageId.empty()) return 0;
    // The copies are collected first and removed afterwards: remove() erases from the maps being
    // walked here, which would invalidate the loop's iterator.
    std::vector<std::pair<std::string, std::string>> copies;
    for (const auto& [holder, box] : boxes_) {
        // A mailbox with no inbox folder set has had nothing delivered to it.
        if (box.inboxFolderId.empty()) continue;
        for (const auto& [copyId, stored] : box.mails) {
            if (stored.folderId == box.inboxFolderId && auth_support::text(stored.mail, "messageId") == messageId) {
                copies.emplace_back(holder, copyId);
            }
        }
    }
    size_t removed = 0;
    for (const auto& [holder, copyId] : copies) removed += remove(items, holder, copyId) ? 1 : 0;
    return removed;
}

size_t MailboxStore::removeTag(ItemStore& items, const std::string& account, const std::string& tagId) {
    // Ids are gathered in a first pass, and the mails are changed in a second one.
    std::vector<std::string> tagged;
    for (const auto& [id, stored] : boxes_[account].mails) {
        const auto tags = stored.mail.find("tags");
        if (tags == stored.mail.end() || !tags->is_array()) continue;
        for (const auto& tag : *tags) {
            if (tag == tagId) tagged.push_back(id);
        }
    }
    for (const auto& id : tagged) {
        // The remaining tags keep their order. A mail whose only tag goes ends with an empty
        // array, not without the key.
        json rest = json::array();
        for (const auto& tag : boxes_[account].mails[id].mail["tags"]) {
            if (tag != tagId) rest.push_back(tag);
        }
        // A merge patch replaces the array as a whole.
        change(items, account, id, kChangeTags, {{"tags", rest}});
    }
    return tagged.size();
}

// The pointer leads into the store: a later change() shows through it, and remove() leaves it
// dangling.
const json* MailboxStore::mail(const std::string& account, const std::string& id) const {
    auto box = boxes_.find(account);
    if (box == boxes_.end()) return nullptr;
    auto it = box->second.mails.find(id);
    return it == box->second.mails.end() ? nullptr : &it->second.mail;
}

size_t MailboxStore::count(const std::string& account) const {
    auto box = boxes_.find(account);
    return box == boxes_.end() ? 0 : box->second.mails.size();
}

std::vector<json> MailboxStore::mailsIn(const std::string& account, const std::string& folderId) const {
    std::vector<json> out;
    auto box = boxes_.find(account);
    if (box == boxes_.end()) return out;
    // The map sorts ids as text, so "10" comes before "9". Generated ids start at 9007199254740993
    // and all have 16 digits for any realistic count, so among them this is also the order of
    // filing.
    for (const auto& [id, stored] : box->second.mails)
        if (stored.folderId == folderId) out.push_back(stored.mail);
    return out;
}

std::vector<json> MailboxStore::allMails(const std::string& account) const {
    std::vector<json> out;
    auto box = boxes_.find(account);
    if (box == boxes_.end()) return out;
    for (const auto& [id, stored] : box->second.mails) out.push_back(stored.mail);
    return out;
}

void MailboxStore::setInboxFolder(const std::string& account, const std::string& inboxFolderId) {
    boxes_[account].inboxFolderId = inboxFolderId;
}

// True when `account` is among the mail's recipients; fileSent also asks it about other accounts
// to find who gets a copy. Addresses are compared exactly, so a difference in case is no match.
bool MailboxStore::sentToSelf(const std::string& account, const json& mail) {
    for (const char* list : {"to", "cc", "bcc"}) {
        auto it = mail.find(list);
        if (it == mail.end() || !it->is_array()) continue;
        for (const auto& attendee : *it) {
            if (attendee.is_object() && auth_support::text(attendee, "address") == account) return true;
        }
    }
    return false;
}

json MailboxStore::fileSent(ItemStore& items, const std::string& account, Mailbox& box, json mail) {
    const bool draft = mail.value("action", 1) == 2;
    // Decided before "action" is erased below, as the stored mail does not keep it.
    const std::string folderId = draft ? box.draftsFolderId : box.sentFolderId;
    // What the service keeps of a sent mail: no client fields, its own ids.
    mail.erase("action");
    mail.erase("clientId");
    json result = {{"resultCode", 200}, {"errorCode", 0}};
    for (const char* list : {"attachList", "resourceList"}) {
        // The answer carries both lists even when the mail has neither; they are then empty
        // arrays.
        json ids = json::array();
        if (mail.contains(list) && mail[list].is_array()) {
            for (auto& attachment : mail[list]) {
                // Both lists draw on one counter: two files and one inline resource in a new
                // mailbox become "att1", "att2" and "att3".
                attachment["id"] = "att" + std::to_string(box.nextAttachmentId++);
                // An uploaded file becomes the attachment's content.
                auto upload = box.uploads.find(auth_support::text(attachment, "tempLocation"));
                // The bytes are copied, not moved, so the upload can still be read by its location
                // and named by another attachment.
                if (upload != box.uploads.end()) box.contents[attachment["id"]] = upload->second;
                attachment.erase("tempLocation");
                ids.push_back({{"id", attachment["id"]}});
            }
        }
        result[list] = ids;
    }
    if (mail.contains("bigAttachList") && mail["bigAttachList"].is_array()) {
        // The service names the cloud-drive id "netDiskId" in what it sends.
        // It keeps a big attachment's file for 30 days from the send and
        // says until when (milliseconds since 1970, "expireTime").
        const auto sentMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        for (auto& big : mail["bigAttachList"]) {
            big["netDiskId"] = big.value("bigAttachId", "");
            big.erase("bigAttachId");
            if (!big.contains("expireTime")) big["expireTime"] = sentMs + kBigAttachmentKeptMs;
        }
    }
    std::string messageId = auth_support::text(mail, "messageId");
    if (messageId.empty()) messageId = "<" + std::to_string(box.nextId) + "@service.test>";
    // Set before any copy of the mail is taken, because recallFromInboxes later finds the copies
    // by this id.
    mail["messageId"] = messageId;
    // A new mail starts a conversation of its own, which the service names;
    // the copies its recipients get belong to it too.
    if (auth_support::text(mail, "sessionId").empty()) mail["sessionId"] = "sent-thread-" + messageId;
    // A draft sent (or saved again) keeps its id and leaves its old folder.
    const std::string given = auth_support::text(mail, "itemId");
    auto old = box.mails.find(given);
    // Sending draft X logs its deletion in the drafts folder, and file() then stores X in the sent
    // folder. Saving it again as a draft stays in the same folder, where file() simply overwrites
    // it.
    if (old != box.mails.end() && old->second.folderId != folderId) remove(items, account, given);
    const bool toSelf = !draft && !box.inboxFolderId.empty() && sentToSelf(account, mail);
    // The copies for inboxes are made now because file() below takes the mail by move.
    json copy = toSelf ? mail : json();
    // Recipients with a mailbox here get the mail, big attachments and all,
    // unread in their inbox.
    std::vector<std::pair<std::string, json>> delivered;
    if (!draft) {
        for (const auto& [other, otherBox] : boxes_) {
            if (other == account || otherBox.inboxFolderId.empty() || !sentToSelf(other, mail)) continue;
            json received = mail;
            received["read"] = false;
            delivered.emplace_back(other, std::move(received));
        }
    }
    const std::string id = file(items, account, folderId, std::move(mail), given);
    // No id is passed, so each receiving mailbox numbers the mail itself and file() overwrites the
    // "itemId" it came with.
    for (auto& [other, received] : delivered) file(items, other, boxes_[other].inboxFolderId, std::move(received));
    if (toSelf) {
        // A mail the account sent itself also arrives, unread, in its inbox.
        copy["read"] = false;
        // Numbered after the sent copy: the first new mail an account sends itself is
        // 9007199254740993 in the sent folder and 9007199254740994 in the inbox.
        file(items, account, box.inboxFolderId, std::move(copy));
    }
    result["itemId"] = id;
    result["messageId"] = messageId;
    return result;
}

// Checks all the mails before filing any, so a request that is turned down with nullopt leaves the
// mailbox as it was. The answers stand in the order of the request's mails.
std::optional<json> MailboxStore::send(ItemStore& items, const std::string& account, const json& data) {
    auto mails = data.find("mails");
    if (mails == data.end() || !mails->is_array() || mails->empty()) return std::nullopt;
    for (const auto& mail : *mails) {
        // A client's new mail names itself by "clientId"; changes of stored
        // items (the item store's) by "itemID".
        if (!mail.is_object() || !mail.contains("clientId") || !mail["clientId"].is_string()) return std::nullopt;
        // A missing "action" reads as 0 and is refused with the rest.
        const int action = mail.value("action", 0);
        if (action != 1 && action != 2) return std::nullopt;
    }
    auto& box = boxes_[account];
    json results = json::array();
    const auto now = std::chrono::system_clock::now();
    for (const auto& mail : *mails) {
        const std::string clientId = mail["clientId"].get<std::string>();
        auto filed = box.filedByClientId.find(clientId);
        // Also catches the same "clientId" twice within one request. From 24 hours on, the mail is
        // filed anew and its entry, request count included, starts over.
        if (filed != box.filedByClientId.end() && now - filed->second.at < std::chrono::hours(24)) {
            // A repeat of a request the service has filed already.
            filed->second.requests++;
            // The first result is given again, ids and all, and the content of the repeated mail
            // is not looked at.
            results.push_back(filed->second.result);
            continue;
        }
        json result = fileSent(items, account, box, mail);
        box.filedByClientId[clientId] = Mailbox::Filed{result, now, 1};
        results.push_back(std::move(result));
    }
    return json{{"mails", results}};
}

int MailboxStore::requestsWithClientId(const std::string& account, const std::string& clientId) const {
    auto box = boxes_.find(account);
    if (box == boxes_.end()) return 0;
    auto filed = box->second.filedByClientId.find(clientId);
    return filed == box->second.filedByClientId.end() ? 0 : filed->second.requests;
}

size_t MailboxStore::clientIdsFiled(const std::string& account) const {
    auto box = boxes_.find(account);
    return box == boxes_.end() ? 0 : box->second.filedByClientId.size();
}

json MailboxStore::decorateSyncV1(const std::string& account, const json& request, json answer) const {
    auto box = boxes_.find(account);
    if (!answer.is_object() || !answer.contains("folders") || !answer["folders"].is_array()) return answer;
    // Without a "folders" array this is null, whose size is 0, so every folder below gets the
    // default parameters.
    const auto& asked = request.contains("folders") && request["folders"].is_array() ? request["folders"] : json();
    for (size_t i = 0; i < answer["folders"].size(); ++i) {
        json& folder = answer["folders"][i];
        // Answer and request folders are paired by position, not by id, so `answer` has to keep
        // the request's order.
        const json param = i < asked.size() ? asked[i] : json::object();
        const std::string folderId = auth_support::text(folder, "folderId");
        // Done before the check for items, so a folder with no "items" array still gets its count.
        // An account without a mailbox gets no "unreadCount" at all.
        if (param.value("getUnreadCount", 0) == 1 && box != boxes_.end()) {
            const auto unread = box->second.unreadByFolder.find(folderId);
            folder["unreadCount"] = unread == box->second.unreadByFolder.end() ? 0 : unread->second;
        }
        const int summarySize = param.value("summarySize", 0);
        if (!folder.contains("items") || !folder["items"].is_array()) continue;
        for (auto& item : folder["items"]) {
            // A size of 0, which is also the default, leaves the summary whole.
            if (summarySize > 0 && item.contains("summary") && item["summary"].is_string()) {
                item["summary"] = cutCharacters(item["summary"].get<std::string>(), static_cast<size_t>(summarySize));
            }
        }
    }
    return answer;
}

std::optional<json> MailboxStore::detail(const std::string& account, const json& data) const {
    const json* found = mail(account, auth_support::text(data, "itemId"));
    if (!found) return std::nullopt;
    return *found;
}

std::string MailboxStore::upload(const std::string& account, std::string bytes) {
    auto& box = boxes_[account];
    // Numbered by how many uploads are kept: "tmp/upload-1", then "tmp/upload-2". This stays
    // unique only as long as entries are not taken out of the map.
    std::string location = "tmp/upload-" + std::to_string(box.uploads.size() + 1);
    box.uploads[location] = std::move(bytes);
    return location;
}

const std::string* MailboxStore::content(const std::string& account, const std::string& fileId) const {
    auto box = boxes_.find(account);
    if (box == boxes_.end()) return nullptr;
    // Attachment ids ("att1") and upload locations ("tmp/upload-1") have different forms, so one
    // lookup serves both. The pointer leads into the mailbox's map.
    for (const auto* files : {&box->second.contents, &box->second.uploads}) {
        auto it = files->find(fileId);
        if (it != files->end()) return &it->second;
    }
    return nullptr;
}

json MailboxStore::mailCount(const std::string& account) const { return {{"totalCount", count(account)}}; }

void MailboxStore::setScanVerdicts(const std::string& account, const std::string& mailId,
                                   std::vector<std::pair<std::string, int>> verdicts) {
    // Replaces verdicts set earlier and does not ask whether the mail exists. An empty list counts
    // as set: scanVirus then answers no attachments.
    boxes_[account].scanVerdicts[mailId] = std::move(verdicts);
}

json MailboxStore::scanVirus(const std::string& account, const json& data) const {
    json results = json::array();
    auto box = boxes_.find(account);
    if (box != boxes_.end()) {
        auto set = box->second.scanVerdicts.find(auth_support::text(data, "mailId"));
        if (set != box->second.scanVerdicts.end()) {
            for (const auto& [id, verdict] : set->second) results.push_back({{"id", id}, {"result", verdict}});
            return {{"attachList", results}};
        }
    }
    if (const json* found = mail(account, auth_support::text(data, "mailId"))) {
        // Inline resources follow the attachments in the one "attachList" of the answer; an
        // unknown mail gives an empty list.
        for (const char* list : {"attachList", "resourceList"}) {
            if (!found->contains(list)) continue;
            for (const auto& attachment : (*found)[list]) {
                results.push_back({{"id", attachment.value("id", "")}, {"result", 0}});
            }
        }
    }
    return {{"attachList", results}};
}

std::string MailboxStore::dumpAnswer(const json& answer) {
    // The counter is shared by all accounts: the first answer carries "é" as raw UTF-8, the second
    // as an escape, the third raw again.
    const bool ascii = (answers_++ % 2) == 1;
    // With the replace handler, invalid UTF-8 comes out as U+FFFD, where the default handler would
    // throw.
    return answer.dump(-1, ' ', ascii, json::error_handler_t::replace);
}

}  // namespace quenrak::testservice
