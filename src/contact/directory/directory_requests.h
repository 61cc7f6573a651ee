// The company directory's two questions to the service: one page of a
// department's children ("organization": its sub-departments and members,
// the chain of departments above it and the number of its children over
// all pages) and one person's directory card ("companyContact"). Both are
// GETs whose keys travel as one JSON text in "data", every key always sent.
//
// The replies keep the one JSON value their users read; a missing or
// malformed "data" is the null value, never a failure.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_base_response.h"
#include "driver/rpc/api_definition.h"

namespace wan {

class Member;
class MutableDepartment;
class MutableMember;
class MutableOrganization;

class ApiOrganizationResponse final : public ApiBaseResponse {
public:
    explicit ApiOrganizationResponse(const json11::Json& answer) : ApiBaseResponse(answer), data(answer["data"]) {}
    json11::Json data;
};

class ApiOrganizationRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "organization";
    static const ApiDefinition& Definition();

    ApiOrganizationRequest(std::string email, std::string departmentId, int32_t offset, int32_t length);
    std::string name() override { return kName; }
    // "fp", then "email", "departmentId", "offset" and "length" (inside "data").
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override {
        return std::make_shared<ApiOrganizationResponse>(answer);
    }

    std::string email;
    std::string departmentId;
    int32_t offset = 0;
    int32_t length = 0;
};

class ApiCompanyContactResponse final : public ApiBaseResponse {
public:
    explicit ApiCompanyContactResponse(const json11::Json& answer)
        : ApiBaseResponse(answer), companyContact(answer["data"]["companyContact"]) {}
    json11::Json companyContact;
};

class ApiCompanyContactRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "companyContact";
    static const ApiDefinition& Definition();

    explicit ApiCompanyContactRequest(std::string email);
    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override {
        return std::make_shared<ApiCompanyContactResponse>(answer);
    }

    std::string email;
};

// Fills `organization` from the organization reply's "data": members,
// sub-departments, the ancestors (the nested "parent" chain flattened, the
// outermost first, none carrying a parent of its own) and "total". Never
// fails: missing or mistyped members read as empty lists, texts and 0.
void OrganizationFromJson(const json11::Json& data, const std::shared_ptr<MutableOrganization>& organization);
// One member of the reply ("email", "name", "nickName") and one department
// ("id", "name"), read as texts.
void OrganizationMemberFromJson(const json11::Json& value, MutableMember& member);
void OrganizationDepartmentFromJson(const json11::Json& value, MutableDepartment& department);

// A member as the web pages' organisation navigation lists it: every key
// always present, the address and the name repeated under their other keys.
json11::Json MemberToNavJson(const std::shared_ptr<Member>& member);

}  // namespace wan
