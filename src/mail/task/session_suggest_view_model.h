// One search suggestion under the search field: the term typed, the scope
// the search would run in (3, 4 or 5 for the web mail's people
// suggestions) and the people it names. The search presenters show these;
// the suggestion task makes them.
//
// Threads: a value; never changes after construction.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "attendee.h"

namespace wan {

class SessionSuggestViewModel final {
public:
    SessionSuggestViewModel(std::string keyword, int32_t scope, std::vector<std::shared_ptr<Attendee>> attendees)
        : keyword_(std::move(keyword)), scope_(scope), attendees_(std::move(attendees)) {}

    const std::string& keyword() const { return keyword_; }
    int32_t scope() const { return scope_; }
    const std::vector<std::shared_ptr<Attendee>>& attendees() const { return attendees_; }

private:
    const std::string keyword_;
    const int32_t scope_;
    const std::vector<std::shared_ptr<Attendee>> attendees_;
};

}  // namespace wan
