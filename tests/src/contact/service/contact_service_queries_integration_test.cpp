// The contact service's one-shot look-ups: by address or address-book entry
// (an unknown address giving one directory item), by item id, the system
// address book's entries, the user's own company information, the mailing
// lists and the address suggestions.
#include <gtest/gtest.h>

#include "company_contact.h"
#include "driver/platform/platform_imp_holder.h"
#include "src/contact/item/contact_business_info.h"
#include "src/contact/item/contact_item.h"
#include "src/contact/item/simple_address_book_entry.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/root/mail_root.h"
#include "tests/src/contact/contact_world.h"
#include "tests/src/contact/empty_address_book.h"

namespace {

using namespace contacttest;

// What a contact-items callback heard: "itemId/email/name" per item.
class Found final : public zorvel_gen::ContactItemsCallback {
public:
    void call(const std::vector<std::shared_ptr<zorvel_gen::ContactItem>>& contacts) override {
        ++calls;
        // Each answer replaces the one before, so items holds the last answer and calls tells how
        // many there were.
        items.clear();
        for (const auto& c : contacts) items.push_back(c->itemId() + "/" + c->email() + "/" + c->name());
    }
    int calls = 0;
    std::vector<std::string> items;
};

class ContactQueriesTest : public ::testing::Test {
protected:
    ContactWorld world;

    // A contact with an item id and name, and extension e-mails, in the folder.
    void addContact(uint64_t folderRID, const std::string& itemID, const std::string& email,
                    const std::vector<std::string>& extensionEmails = {}) {
        world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto row = std::make_shared<wan::MutableContact>(world.database);
            row->setItemID(itemID);
            row->setEmail(email);
            row->setName("n-" + itemID);
            row->setFolderRID(folderRID);
            // The contact goes in first, because the extension rows below refer to it by the rid
            // that it has once inserted.
            EXPECT_TRUE(row->insertObject(c));
            for (const auto& extra : extensionEmails) {
                // Each extension address is a key-value row of its own, tied to the contact
                // through belongToRID; the contact's own email column stays as it is.
                auto field = std::make_shared<wan::MutableBadKeyValue>(world.database);
                field->setFlag(1);
                field->setKey("email");
                field->setValue(extra);
                field->setBelongToRID(row->rid());
                EXPECT_TRUE(field->insertObject(c));
            }
        });
    }
    // Waits until the user's folder cache knows the folder, since a look-up that goes by cached
    // folders would otherwise miss it. A failed assertion here leaves this helper but not the test
    // that called it.
    void cacheHas(const std::shared_ptr<wan::Folder>& folder) {
        auto cache = wan::FolderCache::GetInstance(world.user);
        ASSERT_TRUE(runMainUntil([&] { return cache->folderWithRid(static_cast<int64_t>(folder->rid())) != nullptr; }));
    }
    // Runs one look-up and checks that it is answered exactly once. It waits for the first answer,
    // then drains the main loop so that a surplus one is counted too. Both failures are
    // expectations, so the recorder is returned in any case and the caller can still compare its
    // items.
    std::shared_ptr<Found> answered(const std::function<void(const std::shared_ptr<Found>&)>& ask) {
        auto found = std::make_shared<Found>();
        ask(found);
        EXPECT_TRUE(runMainUntil([&] { return found->calls > 0; }));
        drainMain();
        EXPECT_EQ(found->calls, 1);
        return found;
    }
};

TEST_F(ContactQueriesTest, AnAddressFindsEveryContactOfTheContactFoldersElseOneDirectoryItem) {
    // Two folders of types that count as contact folders and one of type 99 that does not. Bob is
    // filed in the last one alone, so his address must be treated like an unknown one.
    auto personal = world.addContactFolder(100, "p1", "ungrouped");
    auto friends = world.addContactFolder(104, "g1", "Friends");
    auto other = world.addContactFolder(99, "o1", "other");
    addContact(personal->rid(), "c1", "ann@example.com");
    addContact(friends->rid(), "c2", "ann2@example.com", {"ann@example.com"});
    addContact(other->rid(), "c3", "bob@example.com");
    cacheHas(other);

    struct Case {
        const char* what;
        std::shared_ptr<zorvel_gen::AddressBookEntry> entry;  // null: by address only
        std::string email;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"two contacts, one by an extension address", nullptr, "ann@example.com",
         {"c1/ann@example.com/n-c1", "c2/ann2@example.com/n-c2"}},
        {"only outside the contact folders", nullptr, "bob@example.com", {"directory/bob@example.com/"}},
        {"unknown address", nullptr, "eve@example.com", {"directory/eve@example.com/"}},
        {"unknown entry keeps its name", std::make_shared<wan::SimpleAddressBookEntry>("eve@example.com", "Eve"), "",
         {"directory/eve@example.com/Eve"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto found = answered([&](const std::shared_ptr<Found>& callback) {
            // A case with an entry goes through the entry look-up, the others through the address
            // look-up; both share the callback and the expectations.
            if (c.entry) {
                world.contactService()->QueryContactWithABEntry(c.entry, callback);
            } else {
                world.contactService()->QueryContactWithEmail(c.email, callback);
            }
        });
        // The lists are compared in order, so c1 must come before c2.
        EXPECT_EQ(found->items, c.expected);
    }

    // Without the directory kit an unknown address has nothing to answer.
    wan::DirectorySeams::SetItemMakers(nullptr, nullptr);
    // The callback must still be called once, with an empty list; a caller waiting for the answer
    // would otherwise hang.
    auto none = answered([&](const std::shared_ptr<Found>& callback) {
        world.contactService()->QueryContactWithEmail("eve@example.com", callback);
    });
    EXPECT_TRUE(none->items.empty());
}

TEST_F(ContactQueriesTest, AnItemIdFindsItsContactWhereverItIsFiledOrNothing) {
    auto personal = world.addContactFolder(100, "p1", "ungrouped");
    addContact(personal->rid(), "c1", "ann@example.com");
    // The profile folder's row, and a row of a folder the cache does not hold.
    auto profile = world.addContactFolder(103, "p3", "me");
    addContact(profile->rid(), "c2", "me@example.com");
    auto uncached = world.addContactFolder(104, "p4", "other");
    addContact(uncached->rid(), "c3", "bob@example.com");
    cacheHas(personal);
    // Folder types 100, 103 and 104 are all searched, unlike the look-up by address, which keeps
    // to the contact folders. The id c9 has no row and gives an empty answer, with no directory
    // item in its place.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"c1", {"c1/ann@example.com/n-c1"}},
        {"c2", {"c2/me@example.com/n-c2"}},
        {"c3", {"c3/bob@example.com/n-c3"}},
        {"c9", {}},
    };
    for (const auto& c : cases) {
        // The helper asks for exactly one answer, which also holds for the id that finds nothing.
        auto found = answered([&](const std::shared_ptr<Found>& callback) {
            world.contactService()->QueryContactWithItemId(c.first, callback);
        });
        EXPECT_EQ(found->items, c.second) << c.first;
    }
}

// Rows found through the item id keep their own address and stay in the
// answer beside those found through the address; an empty item id finds
// no contact that lacks one.
TEST_F(ContactQueriesTest, AnItemIdOrAddressFindsEitherRow) {
    auto personal = world.addContactFolder(100, "p1", "ungrouped");
    addContact(personal->rid(), "c1", "old@example.com");
    addContact(personal->rid(), "c2", "ann@example.com");
    addContact(personal->rid(), "c3", "bob@example.com");
    addContact(personal->rid(), "", "new@example.com");  // saved here, not uploaded yet
    const struct {
        std::string itemID, email;
        std::vector<std::string> expected;
    } cases[] = {
        {"c1", "ann@example.com", {"c1/old@example.com/n-c1", "c2/ann@example.com/n-c2"}},
        {"c9", "ANN@example.com", {}},
        {"", "bob@example.com", {"c3/bob@example.com/n-c3"}},
    };
    for (const auto& c : cases) {
        auto found = answered([&](const std::shared_ptr<Found>& callback) {
            world.contactService()->QueryContactWithItemIdOrEmail(c.itemID, c.email, callback);
        });
        // Sorting a copy makes the comparison independent of the row order, which means that each
        // expected list has to be written in sorted order.
        auto items = found->items;
        std::sort(items.begin(), items.end());  // the database's order
        EXPECT_EQ(items, c.expected) << c.itemID << " " << c.email;
    }
}

TEST_F(ContactQueriesTest, TheAddressBooksEntriesBecomeDirectoryItemsInItsOrder) {
    // No wait follows, so with no address book set the empty answer has to come within the call.
    auto heard = std::make_shared<Found>();
    world.contactService()->QueryContactsFromAddressBook(0, true, heard);
    EXPECT_EQ(heard->calls, 1);  // no address book: at once, empty
    EXPECT_TRUE(heard->items.empty());

    // An address book that notes how it was asked and answers within the call. The search override
    // is there with an empty result and is not what this test uses.
    struct Book final : quenrak::test::EmptyAddressBook {
        std::vector<std::shared_ptr<zorvel_gen::AddressBookEntry>> searchContacts(const std::string&, int32_t, int32_t,
                                                                                  bool) override {
            return {};
        }
        void asyncAllContacts(int32_t prerequisite, bool flat,
                              const std::shared_ptr<zorvel_gen::AddressBookEntryCallback>& callback) override {
            // Puts both arguments in one string: prerequisite 3 with flat set gives "3 flat",
            // which shows that the service passes them on unchanged.
            asked = std::to_string(prerequisite) + (flat ? " flat" : "");
            // Zed comes before Al on purpose of the check: a service that sorted the entries by
            // name or address would turn the order round and fail the comparison below.
            callback->call({std::make_shared<wan::SimpleAddressBookEntry>("z@example.com", "Zed"),
                            std::make_shared<wan::SimpleAddressBookEntry>("a@example.com", "Al")});
        }
        std::string asked;
    };
    auto book = std::make_shared<Book>();
    wan::ContactService::setAddressBook(book);
    auto entries = std::make_shared<Found>();
    world.contactService()->QueryContactsFromAddressBook(3, true, entries);
    // The book sits in a shared holder, so it is taken out as soon as the call is over. The local
    // pointer keeps it alive for the checks that follow.
    wan::ContactService::setAddressBook(nullptr);
    EXPECT_EQ(book->asked, "3 flat");
    EXPECT_EQ(entries->items,
              (std::vector<std::string>{"directory/z@example.com/Zed", "directory/a@example.com/Al"}));
}

// Counts answers apart from storing them, because a null info is a valid answer here: calls 1 with
// a null info means a reported failure, calls 0 means silence.
class BusinessInfoHeard final : public zorvel_gen::ContactBusinessInfoCallback {
public:
    void call(const std::shared_ptr<zorvel_gen::ContactBusinessInfo>& i) override {
        info = i;
        ++calls;
    }
    std::shared_ptr<zorvel_gen::ContactBusinessInfo> info;
    int calls = 0;
};

// Cancelling sets a flag and does nothing else, so a test can read afterwards whether the service
// let go of the handle.
struct Request final : zorvel_gen::ICancel {
    void cancel() override { cancelled = true; }
    bool isCancel() override { return cancelled; }
    bool cancelled = false;
};

TEST_F(ContactQueriesTest, TheOwnBusinessInfoIsAskedOnceAndThenAnsweredFromTheCache) {
    // A department with nothing in it. The test compares the pointer alone, to see that the loaded
    // department is the one handed on.
    struct Department final : zorvel_gen::ContactDepartment {
        std::string departmentName() override { return ""; }
        std::vector<std::shared_ptr<zorvel_gen::ContactDepartment>> subDepartments() override { return {}; }
        std::vector<std::shared_ptr<zorvel_gen::ContactDepartment>> parentDepartments() override { return {}; }
        std::vector<std::shared_ptr<zorvel_gen::ContactItem>> members() override { return {}; }
        bool shouldLoadMore() override { return false; }
        void LoadMore(const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {}
    };
    std::vector<std::string> asked;
    // Grows in step with asked: index 0 belongs to the failing request and index 1 to the one that
    // succeeds.
    std::vector<std::shared_ptr<Request>> requests;
    bool companyFails = true;
    // The hook calls found or failure before it returns the handle, so the service gets its answer
    // while it does not hold the request yet. It must cope with this order for the handle checks
    // below to pass.
    wan::ContactModuleSeams::SetCompanyContactInfo([&](const std::string& email, const std::shared_ptr<wan::Account>&,
                                                       wan::ContactModuleSeams::CompanyContactFound found,
                                                       wan::ContactModuleSeams::Failure failure) {
        asked.push_back(email);
        requests.push_back(std::make_shared<Request>());
        if (companyFails) {
            failure(std::make_shared<wan::Error>(500, "down", false));
        } else {
            // The phone is set as the row's indirect phone and is expected back as the info's
            // phone().
            auto row = std::make_shared<wan::MutableCompanyContact>();
            row->setEmail(email);
            row->setIndirectPhone("010-1");
            found(email, row);
        }
        return requests.back();
    });
    auto department = std::make_shared<Department>();
    // The department is handed over within the call, so the whole chain from company row to
    // finished info completes before QuerySelfBusinessInfo returns.
    wan::DirectorySeams::SetLoadDepartment([&](const std::string&, const std::string&, const std::string&,
                                               const std::shared_ptr<wan::Account>&, auto success, auto) {
        success(department);
    });

    auto failed = std::make_shared<BusinessInfoHeard>();
    world.contactService()->QuerySelfBusinessInfo(failed);
    // A failed request is reported through the same callback with a null info, as this call takes
    // no error callback.
    EXPECT_EQ(failed->calls, 1);
    EXPECT_EQ(failed->info, nullptr);

    // The failure must not be cached: the next query has to ask again, which makes this the second
    // entry in asked.
    companyFails = false;
    auto first = std::make_shared<BusinessInfoHeard>();
    world.contactService()->QuerySelfBusinessInfo(first);
    ASSERT_EQ(first->calls, 1);
    ASSERT_TRUE(first->info);
    EXPECT_EQ(first->info->email(), kEmail);
    EXPECT_EQ(first->info->phone(), "010-1");
    EXPECT_EQ(first->info->department(), department);
    EXPECT_TRUE(requests[0]->cancelled);  // the earlier handle is cancelled by the next call

    auto second = std::make_shared<BusinessInfoHeard>();
    world.contactService()->QuerySelfBusinessInfo(second);
    EXPECT_EQ(second->calls, 1);
    // The same object is expected, and asked stays at 2: one failed and one successful request,
    // none for this third query.
    EXPECT_EQ(second->info, first->info);
    EXPECT_EQ(asked.size(), 2u);
    // Even a query answered from the cache cancels the handle kept from the query before it.
    EXPECT_TRUE(requests[1]->cancelled);

    // Both hooks refer to local variables of this test, so they are removed before those go out of
    // scope.
    wan::ContactModuleSeams::SetCompanyContactInfo(nullptr);
    wan::DirectorySeams::SetLoadDepartment(nullptr);
}

// A contact's own company information: asked for its stored address,
// handed on with the department loaded, or the request's error; an item
// released meanwhile drops the answer.
TEST_F(ContactQueriesTest, AContactLoadsItsBusinessInfo) {
    // Again an empty department that matters by its pointer only.
    struct Department final : zorvel_gen::ContactDepartment {
        std::string departmentName() override { return ""; }
        std::vector<std::shared_ptr<zorvel_gen::ContactDepartment>> subDepartments() override { return {}; }
        std::vector<std::shared_ptr<zorvel_gen::ContactDepartment>> parentDepartments() override { return {}; }
        std::vector<std::shared_ptr<zorvel_gen::ContactItem>> members() override { return {}; }
        bool shouldLoadMore() override { return false; }
        void LoadMore(const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {}
    };
    auto personal = world.addContactFolder(100, "p1", "ungrouped");
    addContact(personal->rid(), "c1", "ann@example.com");
    std::shared_ptr<wan::Contact> row;
    // The item under test is built from a stored row, so the row is read back from the database. A
    // failed assertion inside the lambda ends the lambda alone and would leave row null.
    world.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = wan::Contact::queryWithCondition("itemID = 'c1'", c);
        ASSERT_TRUE(q->next());
        row = wan::Contact::objectFromQuery(q, 0, false);
    });
    std::vector<std::string> asked;
    // The hook parks both callbacks here instead of answering. That lets the test act between the
    // request and its answer, which the released case needs.
    wan::ContactModuleSeams::CompanyContactFound pendingFound;
    wan::ContactModuleSeams::Failure pendingFailure;
    wan::ContactModuleSeams::SetCompanyContactInfo([&](const std::string& email, const std::shared_ptr<wan::Account>&,
                                                       wan::ContactModuleSeams::CompanyContactFound found,
                                                       wan::ContactModuleSeams::Failure failure) {
        asked.push_back(email);
        pendingFound = std::move(found);
        pendingFailure = std::move(failure);
        // No handle is given back, so the item has to work with a null request.
        return std::shared_ptr<zorvel_gen::ICancel>();
    });
    auto department = std::make_shared<Department>();
    wan::DirectorySeams::SetLoadDepartment([&](const std::string&, const std::string&, const std::string&,
                                               const std::shared_ptr<wan::Account>&, auto success, auto) {
        success(department);
    });
    // Only the job title is set, which is enough to recognise the row in the info that arrives.
    auto companyRow = [] {
        auto company = std::make_shared<wan::MutableCompanyContact>();
        company->setJobTitle("engineer");
        return company;
    };

    enum class Outcome { found, failed, released };
    // Each round builds a fresh item and fresh recorders over the same row, so the counts start
    // from 0 and nothing cached in an earlier item can answer.
    for (Outcome outcome : {Outcome::found, Outcome::failed, Outcome::released}) {
        SCOPED_TRACE(static_cast<int>(outcome));
        auto item = std::make_shared<wan::ContactItem>(world.user, row);
        auto heard = std::make_shared<BusinessInfoHeard>();
        auto failed = std::make_shared<Heard>();
        item->LoadBusinessInfo(heard, failed);
        // The request must have been made within LoadBusinessInfo. As pendingFound is emptied at
        // the end of each round, a leftover from the last round cannot satisfy this.
        ASSERT_TRUE(pendingFound);
        // Drops the test's reference to the item before the answer arrives. The released round
        // then goes through the success branch below, and neither callback may be called.
        if (outcome == Outcome::released) item.reset();
        if (outcome == Outcome::failed) {
            pendingFailure(std::make_shared<wan::Error>(404, "not in the directory", false));
        } else {
            pendingFound("ann@example.com", companyRow());
        }
        pendingFound = nullptr;
        // The pairs of counts for heard and failed are 1 and 0 when found, 0 and 1 when failed,
        // and 0 and 0 when released.
        EXPECT_EQ(heard->calls, outcome == Outcome::found ? 1 : 0);
        EXPECT_EQ(failed->calls, outcome == Outcome::failed ? 1 : 0);
        if (outcome == Outcome::found) {
            EXPECT_EQ(heard->info->jobTitle(), "engineer");
            EXPECT_EQ(heard->info->department(), department);
        }
        if (outcome == Outcome::failed) EXPECT_EQ(failed->code, 404);
    }
    // One request per round, each for the address in the row; the released round has asked as
    // well, since the item was still there at that time.
    EXPECT_EQ(asked, (std::vector<std::string>(3, "ann@example.com")));
    wan::ContactModuleSeams::SetCompanyContactInfo(nullptr);
    wan::DirectorySeams::SetLoadDepartment(nullptr);
}

// The calls count tells a refusal, where nothing is heard, from an answer with an empty list.
class Lists final : public zorvel_gen::MailingListsCallback {
public:
    void call(const std::vector<std::shared_ptr<zorvel_gen::MailingList>>& l) override {
        lists = l;
        ++calls;
    }
    std::vector<std::shared_ptr<zorvel_gen::MailingList>> lists;
    int calls = 0;
};

TEST_F(ContactQueriesTest, MailingListsAskTheirKindAndHandBackTheRequest) {
    // Carries no data, because the test counts the lists that arrive and does not look into them.
    struct List final : zorvel_gen::MailingList {
        std::string email() override { return ""; }
        std::string name() override { return ""; }
        std::string description() override { return ""; }
        int32_t memberNumber() override { return 0; }
        int32_t maxMemberNumber() override { return 0; }
        std::shared_ptr<zorvel_gen::AddressEntry> applicant() override { return nullptr; }
        std::vector<std::shared_ptr<zorvel_gen::ContactItem>> approvers() override { return {}; }
        std::vector<std::shared_ptr<zorvel_gen::ContactItem>> admins() override { return {}; }
        std::vector<std::shared_ptr<zorvel_gen::ContactItem>> members() override { return {}; }
        std::shared_ptr<zorvel_gen::ICancel> LoadApproversAndAdmins(
            const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {
            return nullptr;
        }
        std::shared_ptr<zorvel_gen::ICancel> LoadMembers(const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {
            return nullptr;
        }
    };
    auto request = std::make_shared<Request>();
    std::vector<std::string> asked;
    // The hook reads this at each call: null lets the query succeed with two lists, a set error
    // makes it fail with that error.
    wan::ErrorPtr refusal;
    wan::DirectorySeams::SetQueryMailingLists([&](int32_t kind, int32_t offset, int32_t size,
                                                  const std::shared_ptr<wan::User>& user,
                                                  const std::shared_ptr<zorvel_gen::PlatformThread>&, auto success,
                                                  auto failure) {
        // Writes a query as kind:offset+size, so offset 20 and size 10 of kind 1 become "1:20+10".
        // The suffix for another user would spoil the match below if the service passed on a
        // different user than its own.
        asked.push_back(std::to_string(kind) + ":" + std::to_string(offset) + "+" + std::to_string(size) +
                        (user == world.user ? "" : " other user"));
        if (refusal) {
            failure(refusal);
        } else {
            success({std::make_shared<List>(), std::make_shared<List>()});
        }
        return request;
    });
    auto all = std::make_shared<Lists>();
    auto my = std::make_shared<Lists>();
    auto failed = std::make_shared<Heard>();
    // The two queries differ in the kind they pass, 0 for all lists and 1 for the user's own, and
    // both must return the hook's own request so that the caller can cancel it.
    EXPECT_EQ(world.contactService()->QueryAllMailingList(0, 20, all, failed), request);
    EXPECT_EQ(world.contactService()->QueryMyMailingList(20, 10, my, failed), request);
    EXPECT_EQ(asked, (std::vector<std::string>{"0:0+20", "1:20+10"}));
    EXPECT_EQ(all->lists.size(), 2u);
    EXPECT_EQ(my->lists.size(), 2u);
    EXPECT_EQ(failed->calls, 0);

    refusal = std::make_shared<wan::Error>(403, "no right", false);
    auto refused = std::make_shared<Lists>();
    // The refusal must reach the error callback with code and message unchanged, and the list
    // callback must stay silent. The failed recorder is the one used above, so its count goes from
    // 0 to 1.
    world.contactService()->QueryMyMailingList(0, 20, refused, failed);
    EXPECT_EQ(refused->calls, 0);
    EXPECT_EQ(failed->calls, 1);
    EXPECT_EQ(failed->code, 403);
    EXPECT_EQ(failed->message, "no right");

    wan::DirectorySeams::SetQueryMailingLists(nullptr);
    // With the hook gone there is no request to hand back, so the result is null, and the error
    // callback gets the fixed code for a missing directory instead of silence.
    auto none = std::make_shared<Heard>();
    EXPECT_EQ(world.contactService()->QueryAllMailingList(0, 20, all, none), nullptr);
    EXPECT_EQ(none->code, wan::DirectorySeams::kNoDirectoryCode);
}

class Suggestions final : public zorvel_gen::AddressEntryCallback {
public:
    void call(const std::string& key, const std::vector<std::shared_ptr<zorvel_gen::AddressEntry>>& entries) override {
        std::string line = key + ":";
        for (const auto& e : entries) line += " " + e->email() + "=" + e->name();
        heard.push_back(line);
    }
    std::vector<std::string> heard;
};

TEST_F(ContactQueriesTest, SuggestionsLeaveOutTheExcludedAddressesInEveryList) {
    // Builds a row in memory, without a database, and returns it under the read-only type that the
    // results callback takes.
    auto contact = [](const std::string& email, const std::string& name) {
        auto row = std::make_shared<wan::MutableContact>();
        row->setEmail(email);
        row->setName(name);
        return std::shared_ptr<wan::Contact>(row);
    };
    std::string asked;
    bool fails = false;
    // Stands for a search that reports in two steps: the second list repeats the first and adds
    // Al, and success ends it. In the failing mode the error comes with no results before it.
    wan::ContactModuleSeams::SetKeywordSearch([&](const std::string& keyword, int32_t scope,
                                                  const std::vector<int32_t>& types, int32_t offset, int32_t length,
                                                  bool flat, const std::shared_ptr<wan::Account>&,
                                                  wan::ContactModuleSeams::KeywordResults results,
                                                  wan::ContactModuleSeams::Success success,
                                                  wan::ContactModuleSeams::Failure failure) {
        asked = keyword + " scope " + std::to_string(scope) + " types " + std::to_string(types.size()) + " from " +
                std::to_string(offset) + " length " + std::to_string(length) + (flat ? " flat" : "");
        if (fails) {
            failure(std::make_shared<wan::Error>(500, "down", false));
            return std::shared_ptr<zorvel_gen::ICancel>();
        }
        results({contact("ann@example.com", "Ann"), contact("me@example.com", "Me")});
        results({contact("ann@example.com", "Ann"), contact("me@example.com", "Me"), contact("al@example.com", "Al")});
        success();
        return std::shared_ptr<zorvel_gen::ICancel>();
    });
    auto heard = std::make_shared<Suggestions>();
    // The excluded address is in both result lists and must be missing from both. Two lines are
    // expected in all, so the closing success must not cause a third answer.
    world.contactService()->SearchAddressEntries("a", {"me@example.com"}, heard);
    // Pins the fixed arguments of a suggestion search: scope 255, an empty list of folder types,
    // offset 0, length 50 and the flat flag set.
    EXPECT_EQ(asked, "a scope 255 types 0 from 0 length 50 flat");
    EXPECT_EQ(heard->heard, (std::vector<std::string>{"a: ann@example.com=Ann",
                                                      "a: ann@example.com=Ann al@example.com=Al"}));

    EXPECT_EQ(world.contactService()->GetPriority(), 1);

    // The mail root asks the service among its sources and keeps its first
    // list.
    auto root = std::dynamic_pointer_cast<wan::MailRoot>(world.user->pool()->Get(wan::kUserSlotMailRoot));
    // The cast gives null if the slot holds another type or nothing, and the search below would
    // then go through a null pointer.
    ASSERT_TRUE(root);
    auto fromRoot = std::make_shared<Suggestions>();
    root->SearchAddressEntries("a", {"me@example.com"}, fromRoot);
    // The root may answer later than the service does, so this waits for a line before comparing.
    ASSERT_TRUE(runMainUntil([&] { return !fromRoot->heard.empty(); }));
    EXPECT_EQ(fromRoot->heard, (std::vector<std::string>{"a: ann@example.com=Ann"}));

    // A failed search must still answer once, with the keyword and no entries, because the
    // callback has no other way to learn that the search is over.
    fails = true;
    auto failed = std::make_shared<Suggestions>();
    world.contactService()->SearchAddressEntries("b", {}, failed);
    EXPECT_EQ(failed->heard, (std::vector<std::string>{"b:"}));

    // Without the contact module the mail root still hears once.
    wan::ContactModuleSeams::SetKeywordSearch(nullptr);
    auto none = std::make_shared<Suggestions>();
    // The missing hook is treated like a failed search: one empty answer within the call, as no
    // wait comes before the check.
    world.contactService()->SearchAddressEntries("c", {}, none);
    EXPECT_EQ(none->heard, (std::vector<std::string>{"c:"}));
}

}  // namespace
