// One search suggestion, as the search controller and the web suggestion
// task hand it to the user interface. Immutable once built and held by
// shared pointer, so any thread may read it; the getters answer copies, so
// what a caller does with them never changes the suggestion.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/mail/zorvel_gen/session_suggest_view_model.h"

namespace wan {

class SessionSuggestViewModel final : public zorvel_gen::SessionSuggestViewModel {
public:
    // `scope` is the creator's search scope code (the search controller uses
    // 0, 2, 3, 4 and 5); `attendees` may be empty.
    SessionSuggestViewModel(std::string searchTerm, int32_t scope, std::vector<std::shared_ptr<Attendee>> attendees);

    std::string searchTerm() override;
    int32_t scope() override;
    std::vector<std::shared_ptr<Attendee>> attendee() override;

private:
    const std::string searchTerm_;
    const int32_t scope_;
    const std::vector<std::shared_ptr<Attendee>> attendees_;
};

}  // namespace wan
