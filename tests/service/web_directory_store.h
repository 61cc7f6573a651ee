// What the web pages' open-API summaries serve, per account: the company
// directory's navigation summary ("navigate/getCompanyContactNavData.txt":
// departments with id, parentId, topParentId and name, and the numbers of
// accounts and mailing groups in use) and the replies of the "common
// method" ("mms/callCommonMethod.txt") by (storageType, funcName), with the
// "storageOwner" of every call received, and the recipients the compose
// page's recipient lists name ("recipient/getRecentRecipientList.txt",
// "recipient/getRecipientResolveData.txt").
//
// Not thread-safe on its own: it lives in the service state and is used
// under the state's lock.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace quenrak::testservice {

struct CompanyDirectory {
    // Each {"id", "parentId", "topParentId", "name"}, in the order sent.
    std::vector<nlohmann::json> departments;
    // Left out of the answer when empty.
    std::optional<int> usedAccountNum;
    std::optional<int> usedMailGroupNum;
};

struct CommonMethodCall {
    std::string storageOwner;
    std::string storageType;
    std::string funcName;
};

class WebDirectoryStore final {
public:
    // A department for the account's directory.
    static nlohmann::json department(const std::string& id, const std::string& parentId,
                                     const std::string& topParentId, const std::string& name);

    void setDirectory(const std::string& account, CompanyDirectory directory);
    // The answer to the account's summary request; counts it.
    nlohmann::json directoryAnswer(const std::string& account);
    int directoryRequests(const std::string& account) const;

    // What (storageType, funcName) answers for the account; the reply is
    // sent as it is ("resultCode" and "resultMsg" included).
    void setCommonReply(const std::string& account, const std::string& storageType, const std::string& funcName,
                        nlohmann::json reply);
    // Records the call; the set reply, or a failure naming the function.
    nlohmann::json commonAnswer(const std::string& account, CommonMethodCall call);
    const std::vector<CommonMethodCall>& commonCalls(const std::string& account) const;

    // A recipient of the account's lists, in the order sent.
    static nlohmann::json recipient(const std::string& email, const std::string& name,
                                    const std::string& departmentId);
    void setRecipients(const std::string& account, std::vector<nlohmann::json> recipients);
    // {"resultCode": "success", "resultMsg": "", "dataList": recipients},
    // each recipient also under "displayEmail" (the contact search's name
    // of the address) with "type" 0 unless it has one. A resolve
    // ("needResolve" "1") also answers "suggestionList": one [recipient]
    // per recipient whose name or address contains the "keyword".
    nlohmann::json recipientAnswer(const std::string& account, const nlohmann::json& params = nullptr) const;

private:
    std::map<std::string, CompanyDirectory> directories_;
    std::map<std::string, int> directoryRequests_;
    std::map<std::string, std::map<std::pair<std::string, std::string>, nlohmann::json>> commonReplies_;
    std::map<std::string, std::vector<CommonMethodCall>> commonCalls_;
    std::map<std::string, std::vector<nlohmann::json>> recipients_;
};

}  // namespace quenrak::testservice
