// Recipient lists of mails and meetings: adding, deleting, clearing,
// indexes, the change listener, and the recipient type from the owner's
// profile.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account.h"
#include "account_profile.h"
#include "attendee.h"
#include "src/mail_common/root/recipients.h"
#include "src/skeleton/user/user.h"

namespace {

// Drives recipient lists directly, without an SDK world or database. List pairs a list with a
// listener that stores the flags of each notice, so a test can compare both the remaining
// addresses and the number of notices. Most tests rest on one rule: a recipient's index equals its
// place in the list, and deleting through the recipient relies on that. The RecipientType fixture
// at the end adds owners with profiles, which decide whether an address counts as inside or
// outside.
class CountingListener final : public wan::IChangeListener {
public:
    void OnChanged(int32_t flags) override { heard.push_back(flags); }
    std::vector<int32_t> heard;
};

// Holds the listener strongly because the list keeps only a weak link to it; without this member
// the notices would stop at once. Both members are initialised before the constructor body joins
// them.
struct List {
    std::shared_ptr<wan::Recipients> recipients;
    std::shared_ptr<CountingListener> listener = std::make_shared<CountingListener>();

    explicit List(bool editable = true, int32_t position = 0)
        : recipients(std::make_shared<wan::Recipients>(nullptr, position, editable)) {
        recipients->SetChangeListener(listener);
    }

    std::shared_ptr<zorvel_gen::Recipient> add(const std::string& email) { return recipients->Add(email, ""); }
    std::vector<std::string> emails() const {
        std::vector<std::string> out;
        for (int32_t i = 0; i < recipients->count(); ++i) out.push_back(recipients->item(i)->email());
        return out;
    }
    std::vector<int32_t> indexes() const {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < recipients->count(); ++i) {
            // The index is not part of the generated Recipient interface, hence the cast down to
            // the implementation.
            out.push_back(std::static_pointer_cast<wan::RecipientImpl>(recipients->item(i))->index());
        }
        return out;
    }
    size_t changes() const { return listener->heard.size(); }
};

std::shared_ptr<wan::Attendee> attendee(const std::string& email, const std::string& name) {
    auto row = std::make_shared<wan::MutableAttendee>();
    row->setEmail(email);
    row->setName(name);
    return row;
}

TEST(Recipients, AddRefusesAnExactDuplicateButNotACaseVariantAndTellsTheListenerOfEachAddition) {
    List to;
    auto first = to.add("ana@example.com");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(to.add("ana@example.com"), nullptr);
    // Still one: the refused duplicate returned null and sent no notice.
    EXPECT_EQ(to.changes(), 1u);
    EXPECT_NE(to.add("Ana@example.com"), nullptr);
    EXPECT_EQ(to.emails(), (std::vector<std::string>{"ana@example.com", "Ana@example.com"}));
    // An addition reports the flag value 2, and only the two accepted addresses are heard.
    EXPECT_EQ(to.listener->heard, (std::vector<int32_t>{2, 2}));

    auto cc = List(true, 1);
    auto named = cc.recipients->Add("bo@example.com", "Bo");
    EXPECT_EQ(named->name(), "Bo");
    // The position comes from the list the recipient was added to, here 1, not from the call to
    // Add.
    EXPECT_EQ(named->position(), 1);
    EXPECT_EQ(named->status(), 0);
}

TEST(Recipients, DeletingMovesTheLaterIndexesDownSoEachRecipientStillDeletesItself) {
    List to;
    auto a = to.add("a@example.com");
    auto b = to.add("b@example.com");
    auto c = to.add("c@example.com");
    // Removes index 0, so b moves from 1 to 0 and c from 2 to 1.
    a->Delete();
    EXPECT_EQ(to.emails(), (std::vector<std::string>{"b@example.com", "c@example.com"}));
    EXPECT_EQ(to.indexes(), (std::vector<int32_t>{0, 1}));
    // Works through b's new index 0. Had b kept its old index 1, this call would have hit c
    // instead.
    b->Delete();
    EXPECT_EQ(to.emails(), (std::vector<std::string>{"c@example.com"}));
    EXPECT_EQ(to.indexes(), (std::vector<int32_t>{0}));
    EXPECT_EQ(to.changes(), 5u);  // three additions, two removals

    // A later addition gets the next index and can delete itself again.
    auto d = to.add("d@example.com");
    // One recipient is left at index 0, so the next index follows the current count, not the
    // number of additions ever made.
    EXPECT_EQ(std::static_pointer_cast<wan::RecipientImpl>(d)->index(), 1);
    d->Delete();
    EXPECT_EQ(to.emails(), (std::vector<std::string>{"c@example.com"}));
}

// A recipient that left its list must not take out whoever now sits at its
// old index.
TEST(Recipients, ARecipientThatLeftItsListDeletesNothing) {
    struct Case {
        const char* what;
        std::function<void(List&, std::vector<std::shared_ptr<zorvel_gen::Recipient>>&)> leave;
        std::vector<std::string> remaining;
        // The total for the whole case, including the three additions that fill the list before
        // the step runs.
        size_t changes;
    };
    const std::vector<Case> cases = {
        {"deleted twice",
         [](List&, auto& r) {
             r[0]->Delete();
             // The second call finds the recipient already out of the list: it removes nothing and
             // sends no notice, so the total is three additions plus one removal, 4.
             r[0]->Delete();
         },
         {"b@example.com", "c@example.com"}, 4},
        {"removed by index, then deleted",
         [](List& l, auto& r) {
             // Removal from the list's side must cut the recipient's link just as its own Delete
             // does, or the next line would take out b, now at index 0.
             l.recipients->RemoveAt(0);
             r[0]->Delete();
         },
         {"b@example.com", "c@example.com"}, 4},
        {"cleared, the list refilled, then deleted",
         [](List& l, auto& r) {
             // Clearing sends no notice, so the total is three additions plus the two refills, 5.
             // The old b had index 1, where y sits by the time it is deleted.
             l.recipients->Clear();
             l.add("x@example.com");
             l.add("y@example.com");
             r[1]->Delete();
         },
         {"x@example.com", "y@example.com"}, 5},
    };
    for (const auto& c : cases) {
        List to;
        // These strong pointers keep the recipients alive after they leave the list, which is what
        // lets a step call Delete on them later.
        std::vector<std::shared_ptr<zorvel_gen::Recipient>> r = {to.add("a@example.com"), to.add("b@example.com"),
                                                                 to.add("c@example.com")};
        c.leave(to, r);
        EXPECT_EQ(to.emails(), c.remaining) << c.what;
        EXPECT_EQ(to.changes(), c.changes) << c.what;
    }
}

TEST(Recipients, ClearEmptiesOnlyAnEditableListAndTellsNobody) {
    List to;
    to.add("a@example.com");
    to.add("b@example.com");
    to.recipients->Clear();
    EXPECT_EQ(to.recipients->count(), 0);
    // Two notices for the two additions, none for the clearing.
    EXPECT_EQ(to.changes(), 2u);

    List readOnly(false);
    // Add returns null on a list that cannot be edited, so the row is put in through
    // CreateRecipient, which does not look at that setting.
    readOnly.recipients->CreateRecipient("a@example.com", "A");
    readOnly.recipients->Clear();
    EXPECT_EQ(readOnly.recipients->count(), 1);
}

TEST(Recipients, AMailsListHoldsItsAttendeesInOrderAndCannotBeEdited) {
    auto mail = std::make_shared<wan::Recipients>(
        nullptr, std::vector<std::shared_ptr<wan::Attendee>>{attendee("a@example.com", "A"), attendee("b@example.com", "B")},
        2, false);
    auto listener = std::make_shared<CountingListener>();
    mail->SetChangeListener(listener);
    ASSERT_EQ(mail->count(), 2);
    EXPECT_EQ(mail->item(1)->email(), "b@example.com");
    EXPECT_EQ(mail->item(1)->name(), "B");
    EXPECT_EQ(mail->item(1)->position(), 2);
    // Recipients built from attendees are numbered in the order given, the same rule that
    // additions follow.
    EXPECT_EQ(std::static_pointer_cast<wan::RecipientImpl>(mail->item(1))->index(), 1);

    EXPECT_EQ(mail->Add("c@example.com", "C"), nullptr);
    // Deleting through the recipient does nothing here, although it does work for one made by
    // CreateRecipient on a list that is just as little editable. The editable setting alone
    // therefore does not decide what Delete does.
    mail->item(0)->Delete();
    mail->Clear();
    EXPECT_EQ(mail->count(), 2);
    EXPECT_TRUE(listener->heard.empty());
}

TEST(Recipients, CreateRecipientAppendsWithoutChecksOrNotice) {
    List event(false);
    auto first = event.recipients->CreateRecipient("a@example.com", "A");
    // The same address again is accepted and gets index 1, where Add would have returned null.
    auto again = event.recipients->CreateRecipient("a@example.com", "A");
    EXPECT_EQ(event.recipients->count(), 2);
    EXPECT_EQ(again->index(), 1);
    EXPECT_EQ(event.changes(), 0u);
    // Linked: the event view removes through it.
    first->Delete();
    EXPECT_EQ(event.recipients->count(), 1);
    // The creations stayed silent, but the removal through the recipient does tell the listener.
    EXPECT_EQ(event.changes(), 1u);
}

TEST(Recipients, IndexesOutsideTheListYieldNothingAndChangeNothing) {
    List to;
    to.add("a@example.com");
    // With one entry only index 0 is valid: -1 lies before it, 1 is the first index past the end
    // and 7 is well beyond.
    for (const int32_t index : {-1, 1, 7}) {
        EXPECT_EQ(to.recipients->item(index), nullptr) << index;
        to.recipients->RemoveAt(index);
    }
    EXPECT_EQ(to.recipients->count(), 1);
    // The one notice is from the addition; the removals out of range sent none.
    EXPECT_EQ(to.changes(), 1u);
}

TEST(Recipients, LinksToTheListAndToTheListenerAreWeak) {
    auto recipients = std::make_shared<wan::Recipients>(nullptr, 0, true);
    std::weak_ptr<wan::Recipients> weakList = recipients;
    auto listener = std::make_shared<CountingListener>();
    std::weak_ptr<CountingListener> weakListener = listener;
    recipients->SetChangeListener(listener);
    listener.reset();
    // Expired right after the only outside pointer is dropped, so the list did not keep the
    // listener alive.
    EXPECT_TRUE(weakListener.expired());
    auto kept = recipients->Add("a@example.com", "");  // no listener left to tell
    ASSERT_NE(kept, nullptr);
    recipients.reset();
    // The recipient is still held at this point, so a strong link from it back to its list would
    // have kept the list alive and failed this check.
    EXPECT_TRUE(weakList.expired());
    kept->Delete();  // its list is gone: nothing happens
}

TEST(Recipients, ValidityIsThatOfTheAddress) {
    const std::string local(250, 'a');
    const struct {
        std::string email;
        bool valid;
    } cases[] = {
        {"ana@example.com", true},
        {"ana.example.com", false},
        {"", false},
        {local + "@b.cn", false},  // 255 characters
    };
    List to;
    for (const auto& c : cases) {
        // CreateRecipient takes the address unchecked, so even an empty or malformed one yields a
        // recipient that can be asked.
        auto r = to.recipients->CreateRecipient(c.email, "");
        // Prints the length and the first 20 characters only, which keeps the 255-character case
        // readable in a failure.
        EXPECT_EQ(r->isValid(), c.valid) << c.email.size() << " " << c.email.substr(0, 20);
    }
}

class RecipientType : public ::testing::Test {
protected:
    std::shared_ptr<wan::User> user(int32_t accountType) {
        auto account = std::make_shared<wan::MutableAccount>();
        account->setEmail("ana@example.com");
        account->setAccountType(accountType);
        // The user is built without a pool of services or an SDK root, since the type needs only
        // the account and the profile set on it.
        return std::make_shared<wan::User>(account, nullptr, std::weak_ptr<wan::SDKRoot>());
    }
    static std::shared_ptr<wan::AccountProfile> profile(std::set<std::string> domains) {
        auto row = std::make_shared<wan::MutableAccountProfile>();
        row->setFriendDomains(std::move(domains));
        return row;
    }
};

TEST_F(RecipientType, OutsideTheFriendDomainsOnlyOnceTheProfileSaysSo) {
    auto owner = user(0);
    auto list = std::make_shared<wan::Recipients>(owner, 0, true);
    // Nobody asks for this recipient's type until after both additions, and the other one is first
    // asked when the profile is already there.
    auto outside = list->Add("bo@other.org", "");
    auto inside = list->Add("cy@partner.com", "");
    // No profile yet: every address counts as inside, and is asked again.
    EXPECT_EQ(outside->type(), 3);
    owner->SetProfile(profile({"example.com", "partner.com"}));
    // The earlier 3 was given without a profile and was not kept, so the same recipient can now
    // answer 2, outside.
    EXPECT_EQ(outside->type(), 2);
    EXPECT_EQ(inside->type(), 3);
    // Once the profile answered, the answer stays.
    owner->SetProfile(profile({"other.org"}));
    EXPECT_EQ(outside->type(), 2);
    EXPECT_EQ(inside->type(), 3);
}

TEST_F(RecipientType, AccountsOfAnotherKindAndListsWithoutAnOwnerAnswerInside) {
    auto other = user(1);
    // The profile leaves out other.org, so an owner of account type 0 would get 2 for the address
    // below; the 3 comes from the account type.
    other->SetProfile(profile({"example.com"}));
    // The temporary list lives until the end of the whole expression, so it still exists when the
    // recipient is asked for its type.
    EXPECT_EQ(std::make_shared<wan::Recipients>(other, 0, true)->Add("bo@other.org", "")->type(), 3);
    EXPECT_EQ(std::make_shared<wan::Recipients>(nullptr, 0, true)->Add("bo@other.org", "")->type(), 3);
}

}  // namespace
