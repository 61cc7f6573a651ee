// The item search ("v1/items/search") over an account's stored mails.
//
// "keyword" is matched (case-sensitively, as a substring) by the
// "extend"."mailFilterType": 1 the bodies, 2 the subject, 3 the sender's
// address, 4 the recipients' addresses, 5 the mails exchanged with the
// keyword address (sent by it, or to it); none or another value matches any
// of subject, bodies and addresses. The other "extend" filters: "folderId",
// "tag" (in the mail's "tags"; true: flagged, the red-flag tag "1"),
// "chatStrings" (JSON text of an array of addresses: mails sent by or to one
// of them), "read", "hasAttach" (a non-empty
// "attachList") and "startTime" / "endTime" (milliseconds, inclusive,
// against "date"). Matches are answered newest first, cut by "offset" and
// "length" (default 50), with their "total".
#include <algorithm>
#include <vector>

#include "tests/service/auth_support.h"
#include "tests/service/mailbox_store.h"

namespace quenrak::testservice {

namespace {

using nlohmann::json;

std::string address(const json& attendee) {
    return attendee.is_object() ? auth_support::text(attendee, "address") : std::string();
}

std::vector<std::string> recipients(const json& mail) {
    std::vector<std::string> out;
    for (const char* list : {"to", "cc", "bcc"}) {
        auto it = mail.find(list);
        if (it == mail.end() || !it->is_array()) continue;
        for (const auto& attendee : *it) out.push_back(address(attendee));
    }
    return out;
}

bool contains(const std::string& text, const std::string& keyword) { return text.find(keyword) != std::string::npos; }

bool keywordMatches(const json& mail, const std::string& keyword, int filterType) {
    if (keyword.empty()) return true;
    const auto fromField = mail.find("from");
    const std::string from = fromField != mail.end() ? address(*fromField) : std::string();
    const auto to = recipients(mail);
    const bool body = contains(auth_support::text(mail, "bodyHTML"), keyword) ||
                      contains(auth_support::text(mail, "bodyPlain"), keyword);
    const bool subject = contains(auth_support::text(mail, "subject"), keyword);
    const bool sender = contains(from, keyword);
    const bool recipient = std::any_of(to.begin(), to.end(), [&](const std::string& a) { return contains(a, keyword); });
    switch (filterType) {
        case 1: return body;
        case 2: return subject;
        case 3: return sender;
        case 4: return recipient;
        case 5: return from == keyword || std::find(to.begin(), to.end(), keyword) != to.end();
        default: return body || subject || sender || recipient;
    }
}

bool hasTag(const json& mail, const std::string& tag) {
    auto it = mail.find("tags");
    if (it == mail.end() || !it->is_array()) return false;
    return std::any_of(it->begin(), it->end(), [&](const json& t) { return t.is_string() && t.get<std::string>() == tag; });
}

int64_t number(const json& object, const char* key, int64_t fallback) {
    auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<int64_t>() : fallback;
}

// The addresses of "chatStrings"; none when absent or not an array's text.
std::vector<std::string> chatAddresses(const json& extend) {
    std::vector<std::string> out;
    const std::string text = auth_support::text(extend, "chatStrings");
    if (text.empty()) return out;
    const json list = json::parse(text, nullptr, false);
    if (!list.is_array()) return out;
    for (const auto& entry : list) {
        if (entry.is_string()) out.push_back(entry.get<std::string>());
    }
    return out;
}

constexpr const char* kRedFlagTag = "1";

}  // namespace

json MailboxStore::search(const std::string& account, const json& data) const {
    const std::string keyword = auth_support::text(data, "keyword");
    json extend = data.value("extend", json::object());
    if (extend.is_string()) extend = json::parse(extend.get<std::string>(), nullptr, false);
    if (!extend.is_object()) extend = json::object();
    const int filterType = static_cast<int>(number(extend, "mailFilterType", 0));
    const std::string folderId = auth_support::text(extend, "folderId");
    const bool flagged = extend.contains("tag") && extend["tag"].is_boolean() && extend["tag"].get<bool>();
    const std::string tag = flagged ? std::string(kRedFlagTag) : auth_support::text(extend, "tag");
    const auto chat = chatAddresses(extend);
    const int64_t start = number(extend, "startTime", INT64_MIN);
    const int64_t end = number(extend, "endTime", INT64_MAX);

    // Each match with its sort keys, read once: a search over a seeded
    // mailbox of tens of thousands sorts them all for every page.
    struct Found {
        int64_t date;
        std::string itemId;
        const json* mail;
    };
    std::vector<Found> found;
    if (auto box = boxes_.find(account); box != boxes_.end()) {
        for (const auto& [id, stored] : box->second.mails) {
            const json& mail = stored.mail;
            if (!keywordMatches(mail, keyword, filterType)) continue;
            if (!folderId.empty() && stored.folderId != folderId) continue;
            if (!tag.empty() && !hasTag(mail, tag)) continue;
            if (extend.contains("chatStrings") &&
                std::none_of(chat.begin(), chat.end(), [&](const std::string& a) { return keywordMatches(mail, a, 5); })) {
                continue;
            }
            if (extend.contains("read") && extend["read"].is_boolean() &&
                mail.value("read", false) != extend["read"].get<bool>()) {
                continue;
            }
            if (extend.contains("hasAttach") && extend["hasAttach"].is_boolean()) {
                const bool attached = mail.contains("attachList") && mail["attachList"].is_array() &&
                                      !mail["attachList"].empty();
                if (attached != extend["hasAttach"].get<bool>()) continue;
            }
            const int64_t date = number(mail, "date", 0);
            if (date < start || date > end) continue;
            found.push_back({date, auth_support::text(mail, "itemId"), &mail});
        }
    }
    // Newest first; the id breaks ties so that pages never overlap.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.date != b.date) return a.date > b.date;
        return a.itemId > b.itemId;
    });
    const int64_t offset = std::max<int64_t>(0, number(data, "offset", 0));
    const int64_t length = number(data, "length", 50);
    json page = json::array();
    for (int64_t i = offset; i < static_cast<int64_t>(found.size()) && (length <= 0 || i < offset + length); ++i) {
        page.push_back(syncForm(*found[static_cast<size_t>(i)].mail));
    }
    return {{"mailList", page}, {"total", found.size()}, {"unreadTotalIgnoreDate", 0}};
}

}  // namespace quenrak::testservice
