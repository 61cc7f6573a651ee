// The company directory the contact kit browses, per account: departments
// (id, parent id, name; "" is the top), the members filed under each
// department, the business cards by address, and the mailing lists with
// their members, administrators and approvers, and how the mailing-list
// answers are written.
//
// "v1/department/children" answers one page of a department's children,
// its sub-departments first and then its members ("offset", "length" over
// both), with the nested "parent" chain of the department (none for the
// top) and "total", the number of all its children.
//
// Not thread-safe on its own: it lives in the service state and is used
// under the state's lock.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quenrak::testservice {

struct MailGroup {
    // {"email", "displayEmail", "name", "description", ...} as answered.
    nlohmann::json entry;
    bool mine = false;
    std::vector<nlohmann::json> members;  // {"displayEmail", "displayName", "nickName"}
    std::vector<nlohmann::json> admins;
    std::vector<nlohmann::json> approvers;
};

// How the mailing-list calls write their answers, as the web mail may:
// `before` ahead of the object, and with `entities` every double quote as
// "&quot;".
struct MailGroupReplyText {
    std::string before;
    bool entities = false;
};

class OrgDirectoryStore final {
public:
    void addDepartment(const std::string& account, const std::string& id, const std::string& parentId,
                       const std::string& name);
    void addMember(const std::string& account, const std::string& departmentId, const std::string& email,
                   const std::string& name, const std::string& nickName = "");
    void setCard(const std::string& account, const std::string& email, nlohmann::json card);
    void addMailGroup(const std::string& account, MailGroup group);

    // The "data" of a children page.
    nlohmann::json children(const std::string& account, const nlohmann::json& request) const;
    // The card of "email", or null.
    nlohmann::json card(const std::string& account, const std::string& email) const;
    // Members of every department whose name, address or nickname contains
    // the keyword (any case), as contact items.
    std::vector<nlohmann::json> membersMatching(const std::string& account, const std::string& keyword) const;

    // The open API's mailing-list answers ("dataList" and the like).
    nlohmann::json mailGroups(const std::string& account, bool mineOnly, int offset, int length) const;
    nlohmann::json mailGroupMembers(const std::string& account, const std::string& email, int offset,
                                    int length) const;
    nlohmann::json adminsAndApprovers(const std::string& account, const std::string& email) const;
    // The account's way of writing those answers (plain JSON until set).
    void setMailGroupReplyText(const std::string& account, MailGroupReplyText text);
    std::string mailGroupReplyBody(const std::string& account, const nlohmann::json& answer) const;

private:
    struct Department {
        std::string id;
        std::string parentId;
        std::string name;
    };
    struct Directory {
        std::vector<Department> departments;
        std::map<std::string, std::vector<nlohmann::json>> members;
        std::map<std::string, nlohmann::json> cards;
        std::vector<MailGroup> groups;
        MailGroupReplyText replyText;
    };
    const Directory* of(const std::string& account) const;

    std::map<std::string, Directory> directories_;
};

}  // namespace quenrak::testservice
