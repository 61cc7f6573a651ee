/*
 * Builds the add, del and load requests for both anti-spam lists and turns their raw JSON answers
 * into typed responses. One bool, blackList, picks everything that differs between the lists: the
 * endpoint definition, the request name and the JSON keys. Each request writes the base class's
 * fields first and then its own, and its parseResponse creates the matching response type. The
 * definitions are built once, at static initialisation or on first use, and are shared by all
 * requests of their kind.
 */
#include "src/mail/antispam/anti_spam_requests.h"

#include <utility>

namespace wan {

namespace {

// The six endpoints differ only in name and path.
const ApiDefinition& listDefinition(const char* name, const char* path) {
    // The object is never deleted, so the returned reference stays valid until the process ends,
    // even during static destruction. Each call allocates a new one, so the callers keep the
    // result in a static.
    return *new ApiDefinition(name, path, "POST", "api", {}, {"data"}, "data", "", false, false, "");
}

const char* addressKey(bool blackList) { return blackList ? "blackAddress" : "whiteAddress"; }

// Runs during static initialisation, so the definitions exist before the first request is built.
// Nothing reads the flag itself, hence maybe_unused.
[[maybe_unused]] const bool kAntiSpamRegistered = [] {
    for (bool black : {true, false}) {
        AddAntiSpamListRequest::Definition(black);
        DelAntiSpamListRequest::Definition(black);
        LoadAntiSpamListRequest::Definition(black);
    }
    return true;
}();

}  // namespace

LoadAntiSpamListResponse::LoadAntiSpamListResponse(const json11::Json& answer) : ApiBaseResponse(answer) {
    // Any other code leaves the address list empty but not null, since the member is created
    // before this body runs.
    if (resultCode != 200) return;
    const auto& data = answer["data"];
    // Only a missing or null black list falls through to the white one. An answer with
    // "blackListAddress": [] is an empty black list and yields no addresses.
    const auto& list = !data["blackListAddress"].is_null() ? data["blackListAddress"] : data["whiteListAddress"];
    if (!list.is_array()) return;
    for (const auto& item : list.array_items()) {
        // Entries that are not strings are skipped, so ["a", 5, "b"] gives two addresses.
        if (item.is_string()) addressList_->push_back(item.string_value());
    }
}

// The first call builds both definitions whichever list is asked for; later calls only choose
// between them.
const ApiDefinition& AddAntiSpamListRequest::Definition(bool blackList) {
    static const ApiDefinition& black = listDefinition("addBlackList", "v1/blacklist/add");
    static const ApiDefinition& white = listDefinition("addWhiteList", "v1/whitelist/add");
    return blackList ? black : white;
}

AddAntiSpamListRequest::AddAntiSpamListRequest(bool blackList, std::string address, bool removeFromOther)
    : blackList(blackList), address(std::move(address)), removeFromOther(removeFromOther) {
    // Ensures the definitions exist even if a request is built by another static initialiser that
    // runs before this file's.
    Definition(blackList);
}

// These strings repeat the names given in Definition, so a change to one has to be made in both
// places.
std::string AddAntiSpamListRequest::name() { return blackList ? "addBlackList" : "addWhiteList"; }

void AddAntiSpamListRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setString(addressKey(blackList), address);
    // The key names the opposite list: adding to the black list writes "removeFromWhite", adding
    // to the white list "removeFromBlack". It is written even when false.
    serializer->setBool(blackList ? "removeFromWhite" : "removeFromBlack", removeFromOther);
}

std::shared_ptr<ApiBaseResponse> AddAntiSpamListRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<AddAntiSpamListResponse>(answer);
}

const ApiDefinition& DelAntiSpamListRequest::Definition(bool blackList) {
    static const ApiDefinition& black = listDefinition("delBlackList", "v1/blacklist/del");
    static const ApiDefinition& white = listDefinition("delWhiteList", "v1/whitelist/del");
    return blackList ? black : white;
}

DelAntiSpamListRequest::DelAntiSpamListRequest(bool blackList, std::string address)
    : blackList(blackList), address(std::move(address)) {
    Definition(blackList);
}

std::string DelAntiSpamListRequest::name() { return blackList ? "delBlackList" : "delWhiteList"; }

void DelAntiSpamListRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setString(addressKey(blackList), address);
}

std::shared_ptr<ApiBaseResponse> DelAntiSpamListRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<DelAntiSpamListResponse>(answer);
}

const ApiDefinition& LoadAntiSpamListRequest::Definition(bool blackList) {
    static const ApiDefinition& black = listDefinition("loadBlackList", "v1/blacklist/load");
    static const ApiDefinition& white = listDefinition("loadWhiteList", "v1/whitelist/load");
    return blackList ? black : white;
}

LoadAntiSpamListRequest::LoadAntiSpamListRequest(bool blackList, int32_t offset, int32_t length)
    : blackList(blackList), offset(offset), length(length) {
    Definition(blackList);
}

std::string LoadAntiSpamListRequest::name() { return blackList ? "loadBlackList" : "loadWhiteList"; }

// The body does not say which list is meant; only the request's name and definition do. The offset
// and length go out as given, with no range check.
void LoadAntiSpamListRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setInt("offset", offset);
    serializer->setInt("length", length);
}

std::shared_ptr<ApiBaseResponse> LoadAntiSpamListRequest::parseResponse(const json11::Json& answer) {
    // Both lists share this response type, which finds out from the answer's keys which one it
    // holds.
    return std::make_shared<LoadAntiSpamListResponse>(answer);
}

}  // namespace wan
