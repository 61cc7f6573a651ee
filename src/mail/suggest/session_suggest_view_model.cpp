/*
 * Keeps a search term, a scope code and an attendee list moved in at construction; copying the
 * list out copies its pointers, so callers share the same Attendee objects.
 */
#include "src/mail/suggest/session_suggest_view_model.h"

#include <utility>

namespace wan {

SessionSuggestViewModel::SessionSuggestViewModel(std::string searchTerm, int32_t scope,
                                                 std::vector<std::shared_ptr<Attendee>> attendees)
    : searchTerm_(std::move(searchTerm)), scope_(scope), attendees_(std::move(attendees)) {}

std::string SessionSuggestViewModel::searchTerm() { return searchTerm_; }

int32_t SessionSuggestViewModel::scope() { return scope_; }

std::vector<std::shared_ptr<Attendee>> SessionSuggestViewModel::attendee() { return attendees_; }

}  // namespace wan
