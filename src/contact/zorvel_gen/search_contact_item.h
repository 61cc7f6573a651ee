// One person found by the service's recipient search, as the user
// interface sees it.
#pragma once

#include <cstdint>
#include <string>

namespace zorvel_gen {

class SearchContactItem {
public:
    virtual ~SearchContactItem() = default;

    virtual std::string getAvatarId() = 0;
    virtual std::string getDepartmentId() = 0;
    virtual std::string getDisplayName() = 0;
    virtual std::string getName() = 0;
    virtual std::string getEmail() = 0;
    virtual void setDepartmentName(const std::string& name) = 0;
    virtual std::string getDepartmentName() = 0;
    virtual int32_t getType() = 0;
};

}  // namespace zorvel_gen
