#include "tests/service/web_directory_store.h"

namespace quenrak::testservice {

nlohmann::json WebDirectoryStore::department(const std::string& id, const std::string& parentId,
                                             const std::string& topParentId, const std::string& name) {
    return {{"id", id}, {"parentId", parentId}, {"topParentId", topParentId}, {"name", name}};
}

void WebDirectoryStore::setDirectory(const std::string& account, CompanyDirectory directory) {
    directories_[account] = std::move(directory);
}

nlohmann::json WebDirectoryStore::directoryAnswer(const std::string& account) {
    directoryRequests_[account]++;
    nlohmann::json answer = {{"resultCode", "success"}, {"resultMsg", ""}, {"departments", nlohmann::json::array()}};
    auto it = directories_.find(account);
    if (it == directories_.end()) return answer;
    for (const auto& department : it->second.departments) answer["departments"].push_back(department);
    if (it->second.usedAccountNum) answer["usedAccountNum"] = *it->second.usedAccountNum;
    if (it->second.usedMailGroupNum) answer["usedMailGroupNum"] = *it->second.usedMailGroupNum;
    return answer;
}

int WebDirectoryStore::directoryRequests(const std::string& account) const {
    auto it = directoryRequests_.find(account);
    return it == directoryRequests_.end() ? 0 : it->second;
}

void WebDirectoryStore::setCommonReply(const std::string& account, const std::string& storageType,
                                       const std::string& funcName, nlohmann::json reply) {
    commonReplies_[account][{storageType, funcName}] = std::move(reply);
}

nlohmann::json WebDirectoryStore::commonAnswer(const std::string& account, CommonMethodCall call) {
    const auto key = std::make_pair(call.storageType, call.funcName);
    commonCalls_[account].push_back(std::move(call));
    auto replies = commonReplies_.find(account);
    if (replies != commonReplies_.end()) {
        auto it = replies->second.find(key);
        if (it != replies->second.end()) return it->second;
    }
    return {{"resultCode", "FA_INVALID_PARAMETER"}, {"resultMsg", "unknown function " + key.second}};
}

const std::vector<CommonMethodCall>& WebDirectoryStore::commonCalls(const std::string& account) const {
    static const std::vector<CommonMethodCall> none;
    auto it = commonCalls_.find(account);
    return it == commonCalls_.end() ? none : it->second;
}

nlohmann::json WebDirectoryStore::recipient(const std::string& email, const std::string& name,
                                            const std::string& departmentId) {
    return {{"email", email}, {"name", name}, {"departmentId", departmentId}};
}

void WebDirectoryStore::setRecipients(const std::string& account, std::vector<nlohmann::json> recipients) {
    recipients_[account] = std::move(recipients);
}

nlohmann::json WebDirectoryStore::recipientAnswer(const std::string& account, const nlohmann::json& params) const {
    nlohmann::json answer = {{"resultCode", "success"}, {"resultMsg", ""}, {"dataList", nlohmann::json::array()}};
    const bool resolve = params.is_object() && params.value("needResolve", "") == "1";
    const std::string keyword = params.is_object() ? params.value("keyword", "") : "";
    if (resolve) answer["suggestionList"] = nlohmann::json::array();
    auto it = recipients_.find(account);
    if (it == recipients_.end()) return answer;
    for (auto recipient : it->second) {
        if (!recipient.contains("displayEmail")) recipient["displayEmail"] = recipient.value("email", "");
        if (!recipient.contains("type")) recipient["type"] = 0;
        const std::string name = recipient.value("name", "");
        const std::string email = recipient.value("displayEmail", "");
        if (resolve && (name.find(keyword) != std::string::npos || email.find(keyword) != std::string::npos)) {
            answer["suggestionList"].push_back(nlohmann::json::array({recipient}));
        }
        answer["dataList"].push_back(std::move(recipient));
    }
    return answer;
}

}  // namespace quenrak::testservice
