// The service's recipient search: two web-mail open-API requests sent at
// once, the recipients the service resolves for a keyword
// ("getRecipientResolveData", with its suggestions) and the user's recent
// recipients ("getRecentRecipientList"), merged into one ranked list with
// one hit per address (ASCII letters compared without case):
//
//   the strong suggestions, the other suggestions, the strong hits of the
//   recent list, those of the resolve list, the weak hits of the recent
//   list, those of the resolve list, each in reply order, at most maxCount
//   hits in all.
//
// A hit is strong when its name, nickname or display name equals the
// keyword or its address's local part does; weak when one of those contains
// it, or a pinyin form of a name starts with it, or a related keyword
// contains it. A recent or resolved entry that is neither is dropped (its
// address still counts as seen); a suggestion is kept either way.
//
// The task ends once: with the merged list when both requests answered,
// or with the first failure (a second one is not reported again).
//
// Threads: `process` runs on the task's queue thread ("main"); both replies
// are handled on "main"; the reply functions hold the task weakly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/serializer/i_serializer.h"
#include "driver/serializer/i_unserialzable.h"
#include "src/contact/zorvel_gen/search_contact_item.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class SDKContext;

class SearchContactItemEntity final : public zorvel_gen::SearchContactItem, public IUnserialzable {
public:
    std::string getAvatarId() override { return avatarId_; }
    std::string getDepartmentId() override { return departmentId_; }
    std::string getDisplayName() override { return displayName_; }
    std::string getName() override { return name_; }
    std::string getEmail() override { return email_; }
    void setDepartmentName(const std::string& name) override { departmentName_ = name; }
    std::string getDepartmentName() override { return departmentName_; }
    // A "type" given as text, read as the C library's atoi reads it; any
    // other kind of value gives 0.
    int32_t getType() override { return type_; }

    // Fills the fields from one hit object; a null value changes nothing.
    void Unserialize(const json11::Json& hit) override;

private:
    std::string avatarId_;
    std::string departmentId_;
    std::string displayName_;
    std::string name_;
    std::string email_;
    std::string departmentName_;
    int32_t type_ = 0;
};

// The extra parameters of the server contact search, written as members
// of the request's "extend" object.
class SearchContactExtendSerializer final : public ISerializable {
public:
    explicit SearchContactExtendSerializer(std::unordered_map<std::string, std::string> parameters)
        : parameters_(std::move(parameters)) {}
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

private:
    std::unordered_map<std::string, std::string> parameters_;
};

class SearchContactItemTask final : public BizBaseTask, public std::enable_shared_from_this<SearchContactItemTask> {
public:
    using Results = std::vector<std::shared_ptr<SearchContactItemEntity>>;
    static constexpr const char* kResolvePath = "quenrak/openapi/recipient/getRecipientResolveData.txt";
    static constexpr const char* kRecentPath = "quenrak/openapi/recipient/getRecentRecipientList.txt";

    SearchContactItemTask(std::shared_ptr<SDKContext> context, const std::string& accountKey, std::string keyword,
                          bool accountOnly, int32_t maxCount);

    const char* className() override { return "SearchContactItemTask"; }
    void process() override;
    Results getResults() const { return results_; }

    // Static, not a `mergeResults` member that answers false until both
    // replies are in: the task calls it once both are, with both, so it
    // keeps no state and can be tried alone; `MatchKeyword` likewise.
    // The merge of the two parsed replies.
    static Results MergeResults(const json11::Json& resolveReply, const json11::Json& recentReply,
                                const std::string& keyword, bool accountOnly, int32_t maxCount);
    // Whether the candidate matches the keyword strongly; `weak` tells
    // whether it matches at all otherwise.
    static bool MatchKeyword(const json11::Json& candidate, const std::string& keyword, bool& weak);

private:
    void answered(uint64_t run, bool resolve, const std::string& body);
    void failed(uint64_t run, int32_t code, const std::string& message);

    const std::string keyword_;
    const bool accountOnly_;
    const int32_t maxCount_;
    bool resolveAnswered_ = false;
    bool recentAnswered_ = false;
    bool ended_ = false;
    // The queue may run the task again after a failure: answers of an
    // earlier run are dropped.
    uint64_t run_ = 0;
    json11::Json resolveReply_;
    json11::Json recentReply_;
    Results results_;
    std::vector<std::shared_ptr<RPCWebProxyRequest>> requests_;
};

}  // namespace wan
