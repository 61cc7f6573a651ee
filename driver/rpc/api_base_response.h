// The answer to a server request: its result code and message, read from
// "resultCode" and "resultMsg". Requests with answer fields return their own
// subclass from `parseResponse`; callers reach it through a shared pointer
// to this base.
//
// A result code of 200 means success everywhere in the core.
#pragma once

#include <cstdint>
#include <string>

#include "ZorvelSDK-Depends/json11/json11.h"

namespace wan {

// The result code of a "resultCode" member: a number gives its integer
// value; "success" gives 200 and "RequestSignCheckFail" -7; any other text is
// read as a base-10 integer and gives -100 when it is not one; a missing or
// null member gives 200; a boolean, array or object gives 0.
int32_t parseResultCode(const json11::Json& resultCode);

class ApiBaseResponse {
public:
    // Reads "resultCode" (by parseResultCode) and "resultMsg" (empty when
    // missing or not a string) of an answer; anything but an object counts
    // as an answer without either.
    explicit ApiBaseResponse(const json11::Json& answer);
    ApiBaseResponse(int32_t code, const std::string& message);
    // Virtual: callers reach a request's own answer class from this base
    // (dynamic_pointer_cast), which needs a polymorphic base.
    virtual ~ApiBaseResponse() = default;

    int32_t resultCode = 200;
    std::string resultMsg;
};

}  // namespace wan
