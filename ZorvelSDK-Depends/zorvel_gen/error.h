#pragma once

#include <cstdint>
#include <string>

#include "ZorvelSDK-Depends/export.h"

namespace zorvel_gen {

// The error of every failure callback: what failed (code), why (message) and
// which part of the system reported it (domain).
class ZORVEL_EXPORT Error {
public:
    virtual ~Error() = default;

    virtual int64_t error_code() = 0;
    virtual std::string error_msg() = 0;
    virtual std::string domain() = 0;
};

}  // namespace zorvel_gen
