// Where the core raises alarms that need a person's attention.
#pragma once

#include <cstdint>
#include <string>

namespace zorvel_gen {

class Robot {
public:
    virtual ~Robot() = default;
    virtual void alarm(const std::string& module, const std::string& monitorPoint, int32_t errCode,
                       const std::string& errMsg, const std::string& arg) = 0;
};

}  // namespace zorvel_gen
