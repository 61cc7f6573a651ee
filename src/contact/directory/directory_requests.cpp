/*
 * Describes and fills the two directory GETs, reads the organization reply into member and
 * department records, and writes a member back out as navigation JSON. Reading leans on json11,
 * where a missing key or a value of another type yields null, an empty text, an empty list or 0,
 * so no step here needs an error path.
 */
#include "src/contact/directory/directory_requests.h"

#include <utility>
#include <vector>

#include "department.h"
#include "driver/serializer/i_serializer.h"
#include "member.h"
#include "organization.h"

namespace wan {

const ApiDefinition& ApiOrganizationRequest::Definition() {
    // Built once on first use, which C++ makes thread-safe for a local static, and never deleted,
    // so the reference stays valid until the process ends.
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/department/children", "GET", "api", {}, {"data"}, "data", "", false, false, "");
    return *definition;
}

ApiOrganizationRequest::ApiOrganizationRequest(std::string email, std::string departmentId, int32_t offset,
                                               int32_t length)
    : email(std::move(email)), departmentId(std::move(departmentId)), offset(offset), length(length) {
    // The result is dropped; the call is there so that the definition exists as soon as a request
    // does.
    Definition();
}

void ApiOrganizationRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setString("email", email);
    serializer->setString("departmentId", departmentId);
    serializer->setInt("offset", offset);
    serializer->setInt("length", length);
}

const ApiDefinition& ApiCompanyContactRequest::Definition() {
    static const ApiDefinition* definition = new ApiDefinition(kName, "v1/contact/companyContact", "GET", "api", {},
                                                               {"data"}, "data", "", false, false, "");
    return *definition;
}

ApiCompanyContactRequest::ApiCompanyContactRequest(std::string email) : email(std::move(email)) { Definition(); }

void ApiCompanyContactRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setString("email", email);
}

void OrganizationMemberFromJson(const json11::Json& value, MutableMember& member) {
    member.setEmail(value["email"].string_value());
    member.setName(value["name"].string_value());
    member.setNickName(value["nickName"].string_value());
}

// A numeric "id" such as 12 reads as an empty text, since only JSON strings are taken. The nested
// "parent" is not read here; OrganizationFromJson walks that chain itself.
void OrganizationDepartmentFromJson(const json11::Json& value, MutableDepartment& department) {
    department.setId(value["id"].string_value());
    department.setName(value["name"].string_value());
}

namespace {

std::shared_ptr<Department> directoryDepartmentFromJson(const json11::Json& value) {
    auto department = std::make_shared<MutableDepartment>();
    OrganizationDepartmentFromJson(value, *department);
    return department;
}

}  // namespace

// Replaces the lists rather than adding to them, so null data leaves them empty and the total 0.
void OrganizationFromJson(const json11::Json& data, const std::shared_ptr<MutableOrganization>& organization) {
    if (!organization) return;
    std::vector<std::shared_ptr<Member>> members;
    // No entry is dropped: even a null one becomes a member with empty texts, so the list is as
    // long as the reply's array.
    for (const auto& value : data["members"].array_items()) {
        auto member = std::make_shared<MutableMember>();
        OrganizationMemberFromJson(value, *member);
        members.push_back(member);
    }
    organization->setMembers(members);

    std::vector<std::shared_ptr<Department>> departments;
    for (const auto& value : data["departments"].array_items()) departments.push_back(directoryDepartmentFromJson(value));
    organization->setDepartments(departments);

    // Walked, not recursed: a deep (or hostile) chain costs a loop, not stack.
    // The ancestors are read as the departments are.
    std::vector<std::shared_ptr<Department>> ancestors;
    // The pointer steps through values owned by data, or json11's shared null, so nothing is
    // copied. A parent that is neither null nor an object gives one department with empty texts
    // and ends the walk.
    for (const json11::Json* parent = &data["parent"]; !parent->is_null(); parent = &(*parent)["parent"]) {
        ancestors.push_back(directoryDepartmentFromJson(*parent));
    }
    // The walk collects the nearest ancestor first: for B inside A it holds B, A, and the reversed
    // copy stores A, B.
    organization->setParent(std::vector<std::shared_ptr<Department>>(ancestors.rbegin(), ancestors.rend()));
    organization->setTotal(data["total"].int_value());
}

// A null member still yields the full set of keys, with empty texts.
json11::Json MemberToNavJson(const std::shared_ptr<Member>& member) {
    const std::string email = member ? member->email() : std::string();
    const std::string name = member ? member->name() : std::string();
    return json11::Json::object{
        {"clientExtraInfo", json11::Json::object{}},
        {"displayEmail", email},
        {"displayName", name},
        {"email", email},
        {"encDisplayEmail", email},
        {"encDisplayName", name},
        {"name", name},
        {"nickName", member ? member->nickName() : std::string()},
    };
}

}  // namespace wan
