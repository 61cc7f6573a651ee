// A search suggestion keeps the values it was built with: its getters hand
// out copies, and an empty attendee list comes back empty.
#include "src/mail/suggest/session_suggest_view_model.h"

#include <gtest/gtest.h>

#include "attendee.h"

namespace {

std::shared_ptr<wan::Attendee> sessionSuggestViewModelPerson(const std::string& email) {
    auto row = std::make_shared<wan::MutableAttendee>();
    row->setName("Name of " + email);
    row->setEmail(email);
    return row;
}

TEST(SessionSuggestViewModel, AnswersItsValuesAndCopiesOfItsAttendees) {
    auto ann = sessionSuggestViewModelPerson("ann@example.com");
    std::shared_ptr<zorvel_gen::SessionSuggestViewModel> suggestion =
        std::make_shared<wan::SessionSuggestViewModel>("ann", 3, std::vector<std::shared_ptr<wan::Attendee>>{ann});
    EXPECT_EQ(suggestion->searchTerm(), "ann");
    EXPECT_EQ(suggestion->scope(), 3);

    auto list = suggestion->attendee();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], ann);
    list.clear();
    list.push_back(sessionSuggestViewModelPerson("bob@example.com"));
    ASSERT_EQ(suggestion->attendee().size(), 1u);
    EXPECT_EQ(suggestion->attendee()[0]->email(), "ann@example.com");

    wan::SessionSuggestViewModel nobody("", 0, {});
    EXPECT_TRUE(nobody.attendee().empty());
    EXPECT_EQ(nobody.searchTerm(), "");
}

}  // namespace
