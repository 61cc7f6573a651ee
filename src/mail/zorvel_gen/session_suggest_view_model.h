// The generated interface of one search suggestion of the conversation list:
// a term, the scope its creator searches it in, and the people it refers to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wan {
class Attendee;
}  // namespace wan

namespace zorvel_gen {

class SessionSuggestViewModel {
public:
    virtual ~SessionSuggestViewModel() = default;
    virtual std::string searchTerm() = 0;
    virtual int32_t scope() = 0;
    virtual std::vector<std::shared_ptr<wan::Attendee>> attendee() = 0;
};

}  // namespace zorvel_gen
