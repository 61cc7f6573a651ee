/*
 * Searches contacts through two web requests, one resolving the keyword and one fetching recent
 * contacts, and merges both replies into one ranked list without repeated addresses. The process
 * method numbers each run and sends the pair; the replies may come in either order, and the second
 * one triggers the merge. The first failure ends the run instead. The run number and the ended
 * flag decide whether a reply still counts, so they must be tested before any other state is
 * touched.
 */
#include "src/contact/search/search_contact_item_task.h"

#include <cstdlib>
#include <unordered_set>
#include <utility>

#include "driver/error/error.h"
#include "driver/rpc/rpc_web_proxy_request.h"
#include "driver/rpc/i_rpc_client.h"

namespace wan {

namespace {

// A missing member and an explicit null look the same here, as json11 answers null for a key it
// does not find.
bool presentMember(const json11::Json& object, const char* key) { return !object[key].is_null(); }

// A text shorter than the prefix compares unequal, so no length test is needed; an empty prefix
// matches every text.
bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

bool containsText(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Only A to Z change. Other bytes, such as those of UTF-8 letters outside ASCII, stay as they are,
// whatever the locale.
std::string asciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Whether any text element of the array member matches; null elements are
// skipped, other non-text ones read as "".
template <class Test>
bool anyElement(const json11::Json& candidate, const char* key, Test test) {
    const json11::Json& list = candidate[key];
    // A single text in place of an array does not count as a match.
    if (!list.is_array()) return false;
    for (const auto& element : list.array_items()) {
        if (element.is_null()) continue;
        if (test(element.string_value())) return true;
    }
    return false;
}

}  // namespace

// A missing or null member leaves its field as it was, so the defaults survive a sparse hit.
void SearchContactItemEntity::Unserialize(const json11::Json& hit) {
    if (hit.is_null()) return;
    if (presentMember(hit, "avatarAddr")) avatarId_ = hit["avatarAddr"].string_value();
    if (presentMember(hit, "departmentId")) departmentId_ = hit["departmentId"].string_value();
    if (presentMember(hit, "displayName")) displayName_ = hit["displayName"].string_value();
    if (presentMember(hit, "name")) name_ = hit["name"].string_value();
    if (presentMember(hit, "displayEmail")) email_ = hit["displayEmail"].string_value();
    if (presentMember(hit, "type")) type_ = std::atoi(hit["type"].string_value().c_str());
}

void SearchContactExtendSerializer::serialize(const std::shared_ptr<ISerializer>& serializer) {
    if (!serializer) return;
    for (const auto& [key, value] : parameters_) serializer->setString(key, value);
}

SearchContactItemTask::SearchContactItemTask(std::shared_ptr<SDKContext> context, const std::string& accountKey,
                                             std::string keyword, bool accountOnly, int32_t maxCount)
    : BizBaseTask(std::move(context), accountKey),
      keyword_(std::move(keyword)),
      accountOnly_(accountOnly),
      maxCount_(maxCount) {}

// Sorts a candidate into three grades. True is a strong match; false with `weak` set is a lesser
// one; false with `weak` cleared means the keyword was not found by these tests. `weak` is also
// set when the answer is true, so callers look at the return value first. Comparisons respect
// letter case.
bool SearchContactItemTask::MatchKeyword(const json11::Json& candidate, const std::string& keyword, bool& weak) {
    weak = false;
    if (candidate.is_null()) return false;
    weak = true;
    bool nameContains = false;
    bool nickContains = false;
    bool displayContains = false;
    if (presentMember(candidate, "name")) {
        const std::string name = candidate["name"].string_value();
        if (name == keyword) return true;
        nameContains = containsText(name, keyword);
    }
    if (presentMember(candidate, "nickName")) {
        const std::string nick = candidate["nickName"].string_value();
        if (nick == keyword) return true;
        nickContains = containsText(nick, keyword);
    }
    // An exact display name makes a strong match only if neither the name nor the nickname
    // contains the keyword.
    if (!nameContains && !nickContains && presentMember(candidate, "displayName")) {
        const std::string display = candidate["displayName"].string_value();
        if (display == keyword) return true;
        displayContains = containsText(display, keyword);
    }
    const std::string email = candidate["displayEmail"].string_value();
    if (startsWith(email, keyword) && email.find('@') == keyword.size()) return true;
    const bool emailContains = containsText(email, keyword);
    if (nameContains || displayContains || emailContains) return false;
    // The last resort: pinyin spellings must begin with the keyword, related keywords may hold it
    // anywhere.
    weak = anyElement(candidate, "namePinYin", [&](const std::string& t) { return startsWith(t, keyword); }) ||
           anyElement(candidate, "nickNamePinYin", [&](const std::string& t) { return startsWith(t, keyword); }) ||
           anyElement(candidate, "relatedKeywords", [&](const std::string& t) { return containsText(t, keyword); });
    return false;
}

// Suggestions come before all other hits and are kept even when the keyword is not found in them.
// Say the suggestions are S1 (lesser) and S2 (strong), and the recent contacts R1 (lesser) and R2
// (strong). With room for all, the answer is S2, S1, R2, R1. With a limit of 3 it is S2, S1, R1,
// because the limit is reached before R2 is looked at.
SearchContactItemTask::Results SearchContactItemTask::MergeResults(const json11::Json& resolveReply,
                                                                   const json11::Json& recentReply,
                                                                   const std::string& keyword, bool accountOnly,
                                                                   int32_t maxCount) {
    const auto limit = static_cast<uint32_t>(maxCount);
    std::unordered_set<std::string> taken;
    Results first;
    Results second;
    // An address counts as seen once a candidate passes, kept or not.
    auto passes = [&](const json11::Json& candidate) {
        const std::string email = candidate["displayEmail"].string_value();
        if (email.empty()) return false;
        if (accountOnly && candidate["type"].int_value() != 0) return false;
        return taken.insert(asciiLower(email)).second;
    };
    // Both lists count, since the second is appended to the first in the end.
    auto full = [&] { return first.size() + second.size() >= limit; };
    auto hitOf = [](const json11::Json& candidate) {
        auto hit = std::make_shared<SearchContactItemEntity>();
        hit->Unserialize(candidate);
        return hit;
    };
    for (const auto& element : resolveReply["suggestionList"].array_items()) {
        if (full()) break;
        // A suggestion is its array's first member; an empty array has none.
        if (!element.is_array() || element.array_items().empty()) continue;
        const json11::Json& candidate = element.array_items().front();
        if (!passes(candidate)) continue;
        bool weak = false;
        (MatchKeyword(candidate, keyword, weak) ? first : second).push_back(hitOf(candidate));
    }
    first.insert(first.end(), second.begin(), second.end());
    // Without this the lesser suggestions would be appended a second time at the end.
    second.clear();
    // Recent contacts go first, so for an address in both lists the recent entry is the one
    // considered.
    for (const json11::Json* list : {&recentReply["dataList"], &resolveReply["dataList"]}) {
        for (const auto& candidate : list->array_items()) {
            // This leaves the inner loop only; the other list then stops at its first candidate by
            // the same test.
            if (full()) break;
            if (!passes(candidate)) continue;
            bool weak = false;
            if (MatchKeyword(candidate, keyword, weak)) {
                first.push_back(hitOf(candidate));
            } else if (weak) {
                second.push_back(hitOf(candidate));
            }
        }
    }
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

void SearchContactItemTask::process() {
    if (!client) {
        complete(std::make_shared<Error>(-999, "no rpc client found", true));
        return;
    }
    // A new number makes late replies of an earlier run fail the test in the handlers, so they
    // cannot mix with the state reset below.
    const uint64_t run = ++run_;
    resolveAnswered_ = recentAnswered_ = ended_ = false;
    resolveReply_ = recentReply_ = json11::Json();
    results_.clear();
    requests_.clear();
    // The task keeps its requests, so handlers holding the task strongly would form a cycle that
    // keeps both alive.
    std::weak_ptr<SearchContactItemTask> weak = weak_from_this();
    auto resolve = std::make_shared<RPCWebProxyRequest>("SearchContactItem", kResolvePath, "");
    resolve->setParam("accountOnly", accountOnly_ ? "1" : "0");
    resolve->setParam("keyword", keyword_);
    resolve->setParam("maxCount", std::to_string(maxCount_));
    resolve->setParam("needResolve", "1");
    auto recent = std::make_shared<RPCWebProxyRequest>("SearchContactItem", kRecentPath, "");
    for (const auto& [request, isResolve] : {std::pair{resolve, true}, std::pair{recent, false}}) {
        // A plain copy, because before C++20 a lambda cannot capture a structured binding.
        const bool resolveReply = isResolve;
        request->onSuccess = [weak, run, resolveReply](const std::string& body) {
            if (auto self = weak.lock()) self->answered(run, resolveReply, body);
        };
        request->onFailure = [weak, run](int32_t code, const std::string& message) {
            if (auto self = weak.lock()) self->failed(run, code, message);
        };
        requests_.push_back(request);
    }
    // Sending starts only after both requests have their handlers and are stored.
    client->sendWebmail(resolve);
    client->sendWebmail(recent);
}

void SearchContactItemTask::answered(uint64_t run, bool resolve, const std::string& body) {
    if (ended_ || run != run_) return;
    json11::Json& reply = resolve ? resolveReply_ : recentReply_;
    reply = RPCWebResponse(body, true).json;
    (resolve ? resolveAnswered_ : recentAnswered_) = true;
    // The first reply just waits in its member; the merge needs both.
    if (!resolveAnswered_ || !recentAnswered_) return;
    results_ = MergeResults(resolveReply_, recentReply_, keyword_, accountOnly_, maxCount_);
    // Set before completing, and after the results are stored, so whoever is told of the end finds
    // the run closed and the list ready.
    ended_ = true;
    complete(nullptr);
}

// The search ends with its first failure; the other request's outcome is
// not reported again.
void SearchContactItemTask::failed(uint64_t run, int32_t code, const std::string& message) {
    if (ended_ || run != run_) return;
    // A reply that has already come in is not merged, so the result list stays empty, as the start
    // of the run left it.
    ended_ = true;
    complete(std::make_shared<Error>(code, message, true));
}

}  // namespace wan
