// A contact in the web pages' personal-contact form, from an address-book
// entry and as an address entry; the stored contact matching a given one in
// the personal folders or among the blocked addresses; and the finder's
// reports of a multi-domain search.
#include <gtest/gtest.h>

#include "src/contact/item/simple_address_book_entry.h"
#include "src/contact/item/web_contact_conversion.h"
#include "src/contact/search/contact_finder.h"
#include "src/mail_common/folder/folder_module.h"
#include "tests/src/contact/contact_world.h"

namespace {

using namespace contacttest;

// Both sides of the conversion are built in memory, without a database. The contact goes in once
// with two further addresses, once with a field of another flag and once with no fields, and the
// shorter conversions from an address-book entry and to an address entry follow.
TEST(WebContactConversion, AContactWithTwoExtensionAddressesBecomesThePagesItem) {
    auto contact = std::make_shared<wan::MutableContact>();
    contact->setName("Ann");
    contact->setEmail("ann@example.com");
    contact->setItemID("c-7");
    // The expected item has "Ann" as first, middle and last name alike, so the contact's name
    // fills all three and this value must not show up anywhere.
    contact->setFirstName("not used");
    auto account = std::make_shared<wan::MutableAccount>();
    account->setEmail("ada@example.com");
    std::vector<std::shared_ptr<wan::BadKeyValue>> fields;
    for (const auto& [flag, value] : std::vector<std::pair<int, std::string>>{{1, "a2@example.com"}, {1, "a3@example.com"}, {9, "x"}}) {
        auto field = std::make_shared<wan::MutableBadKeyValue>();
        field->setFlag(flag);
        field->setKey("email");
        field->setValue(value);
        fields.push_back(field);
    }
    // Drops the field of flag 9, so the text below covers just the two fields of flag 1. A field
    // of flag 9 is looked at on its own further down.
    fields.pop_back();
    // The item is compared as one dumped text. That works because json11 keeps the keys of an
    // object sorted, so the text does not depend on the order in which the conversion sets them.
    // The account was given no name, hence the empty displayName under "belonger".
    EXPECT_EQ(json11::Json(wan::ContactToWebMimeItem(*contact, fields, *account)).dump(),
              R"({"baseInfo": {"clientExtraInfo": {}, "displayEmail": "ann@example.com", "displayName": "Ann", )"
              R"("email": "ann@example.com", "encDisplayEmail": "ann@example.com", "encDisplayName": "Ann", )"
              R"("id": "c-7", "name": "Ann", "type": "0"}, "belonger": {"clientExtraInfo": {}, )"
              R"("displayEmail": "ada@example.com", "displayName": "", "email": "ada@example.com", )"
              R"("encDisplayEmail": "ada@example.com", "encDisplayName": ""}, "cjType": "quenrak_mt_personalcontact", )"
              R"("encSubject": "Ann", "fieldList": [{"categoryName": "otherEmail", "name": "email", )"
              R"("value": "a2@example.com"}, {"categoryName": "otherEmail", "name": "email", "value": )"
              R"("a3@example.com"}], "firstName": "Ann", "id": "c-7", "lastName": "Ann", "middleName": "Ann", )"
              R"("owner": "ada@example.com", "subject": "Ann", "tagIdList": ["100000000"]})");
    // Flag 1 gave the category "otherEmail", flag 9 gives an empty one. The field itself stays in
    // the list: json11 answers null for an index past the end, and null does not equal an empty
    // string.
    auto other = std::make_shared<wan::MutableBadKeyValue>();
    other->setFlag(9);
    EXPECT_EQ(json11::Json(wan::ContactToWebMimeItem(*contact, {other}, *account))["fieldList"][0]["categoryName"],
              json11::Json(""));
    EXPECT_EQ(json11::Json(wan::ContactToWebMimeItem(*contact, *account))["fieldList"].array_items().size(), 0u);

    // Of the two numbers the first, "138", becomes the mobile. The entry's name also lands in
    // pinYinName as it is, and the rid stays 0 because nothing has been stored.
    wan::SimpleAddressBookEntry entry("zoe@example.com", "Zoe", {"138", "139"});
    auto fromEntry = wan::ContactFromAddressBookEntry(entry);
    EXPECT_EQ(fromEntry->email() + "|" + fromEntry->mobile() + "|" + fromEntry->pinYinName(), "zoe@example.com|138|Zoe");
    EXPECT_EQ(fromEntry->rid(), 0u);
    auto address = wan::AddressEntryFromContact(*contact);
    EXPECT_EQ(address->email() + "|" + address->name(), "ann@example.com|Ann");
}

// One contact is stored in each of three folders of types 104, 101 and 102. The personal look-up
// has to find the one in 104 and pass over the one in 101, and the blocked look-up has to find the
// one in 102 and pass over the one in 104.
TEST(WebContactConversion, APersonalContactIsFoundInPersonalFoldersOnly) {
    ContactWorld world;
    auto second = world.addContactFolder(104, "41", "Friends");
    auto recent = world.addContactFolder(101, "32", "recent");
    auto blocked = world.addContactFolder(102, "33", "blocked");
    // The rows are written straight to the database, and the call waits for the write, so the
    // look-ups below can already see them.
    world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        for (const auto& [folder, email] : std::vector<std::pair<uint64_t, std::string>>{
                 {second->rid(), "friend@example.com"}, {recent->rid(), "recent@example.com"}, {blocked->rid(), "spam@example.com"}}) {
            auto row = std::make_shared<wan::MutableContact>(world.database);
            // The row gets an address and a folder but no item id, which leaves the address as the
            // thing a look-up can match.
            row->setEmail(email);
            row->setFolderRID(folder);
            EXPECT_TRUE(row->insertObject(c));
        }
    });
    auto modules = wan::FolderModule::GetInstance();
    ASSERT_TRUE(modules);
    // Makes the contact to look for. It belongs to no database and carries no more than an address
    // and an item id.
    auto lookFor = [](const std::string& email, const std::string& itemID) {
        auto contact = std::make_shared<wan::MutableContact>();
        contact->setEmail(email);
        contact->setItemID(itemID);
        return std::shared_ptr<wan::Contact>(contact);
    };
    // No stored row has the item id "not-stored", so this hit shows that an id without a match
    // still lets the address decide.
    auto found = wan::FindPersonalContact(lookFor("friend@example.com", "not-stored"), modules, world.account);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->folderRID(), second->rid());
    EXPECT_FALSE(wan::FindPersonalContact(lookFor("recent@example.com", ""), modules, world.account));
    EXPECT_TRUE(wan::FindBlockedContact(lookFor("spam@example.com", ""), modules, world.account));
    EXPECT_FALSE(wan::FindBlockedContact(lookFor("friend@example.com", ""), modules, world.account));
    // A null contact is answered with null.
    EXPECT_FALSE(wan::FindPersonalContact(nullptr, modules, world.account));
}

// Turns each report into one line, "keyword:domain:" and then every address with a comma after it.
// A report without contacts ends at the second colon, as in "a:8:".
struct Reports final : zorvel_gen::ContactItemsSearchCallback {
    void call(const std::string& keyword, int32_t domain,
              const std::vector<std::shared_ptr<zorvel_gen::ContactItem>>& contacts) override {
        std::string line = keyword + ":" + std::to_string(domain) + ":";
        for (const auto& c : contacts) line += c->email() + ",";
        lines.push_back(line);
    }
    std::vector<std::string> lines;
};

TEST(ContactFinderTest, ReportsEachDomainThenTheMergedListAsDomain255) {
    struct Asked {
        std::string keyword;
        // These start values differ from what the first search is expected to pass (0, 50, true
        // and false), so a search that did not reach the seam would fail the checks.
        int32_t domains = -1, limit = -1;
        bool merge = false, flat = true;
    } asked;
    wan::ContactModuleSeams::SetSearchContacts(
        [&](const std::string& keyword, int32_t domains, int32_t limit, bool merge, bool flat,
            const std::shared_ptr<wan::Account>&, wan::ContactModuleSeams::DomainResults perDomain,
            wan::ContactModuleSeams::FinalResults final) -> std::shared_ptr<zorvel_gen::ICancel> {
            asked = {keyword, domains, limit, merge, flat};
            auto row = std::make_shared<wan::MutableContact>();
            row->setEmail("a@x");
            // Each domain comes with two lists. For domain 8 the first is empty and the second
            // holds the row, and the expected line is "a:8:", so the finder reports the first
            // list.
            perDomain(keyword, 2, {row}, {row});
            perDomain(keyword, 8, {}, {row});
            // The final list holds the same row twice and is reported as "a@x,a@x,": the finder
            // passes on the merged list without taking out duplicates.
            final(keyword, {row, row});
            return nullptr;
        });
    auto finder = std::make_shared<wan::ContactFinder>(nullptr);
    finder->Search(0);  // no results callback: nothing is called
    EXPECT_EQ(asked.keyword, "");
    // The search is still asked for without a callback. A finder that was given no keyword or
    // domain passes an empty keyword and domain 0, and here the limit is 50.
    EXPECT_EQ(asked.domains, 0);
    EXPECT_EQ(asked.limit, 50);
    EXPECT_TRUE(asked.merge);
    EXPECT_FALSE(asked.flat);
    auto reports = std::make_shared<Reports>();
    finder->setResultsCallback(reports);
    finder->setKeyword("a");
    finder->setDomain(10);
    finder->Search(3);
    EXPECT_EQ(reports->lines, (std::vector<std::string>{"a:2:a@x,", "a:8:", "a:255:a@x,a@x,"}));
    // The seam is static and its function refers to locals of this test, so it has to be taken out
    // before they go out of scope.
    wan::ContactModuleSeams::SetSearchContacts(nullptr);
}

}  // namespace
