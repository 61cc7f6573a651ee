// The company directory's tables in a user database (a department's whole
// chain of ancestors in one row, organisation pages whose lists keep their
// null entries), the reader of the organisation answer, and the request
// parameters the directory sends.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "company_name.h"
#include "department.h"
#include "driver/rpc/json_serializer.h"
#include "member.h"
#include "organization.h"
#include "src/contact/directory/directory_requests.h"
#include "tests/src/contact/contact_test_support.h"

namespace {

using contacttest::ContactDatabase;

// Builds a department without a database context, named after its id: dept("B", dept("A")) is "NB"
// with the parent "NA". A null parent is not set at all. Such objects serve as parents or list
// entries of a stored row.
std::shared_ptr<wan::Department> dept(const std::string& id, std::shared_ptr<wan::Department> parent = nullptr) {
    auto d = std::make_shared<wan::MutableDepartment>();
    d->setId(id);
    d->setName("N" + id);
    if (parent) d->setParent(std::move(parent));
    return d;
}

// The texts are compared to the character, tabs included. CREATE TABLE IF NOT EXISTS leaves an
// existing table as it is, so a changed column here would not appear in a database that already
// has the table.
TEST(DirectoryTables, SchemaTextsAndClassIdsAreExact) {
    EXPECT_EQ(wan::Department::tableSchema(),
              "CREATE TABLE IF NOT EXISTS Department ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, 'id'\t\tTEXT, "
              "'name'\t\tTEXT, 'parent'\t\tBLOB);");
    EXPECT_EQ(wan::Member::tableSchema(),
              "CREATE TABLE IF NOT EXISTS Member ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, 'email'\t\tTEXT, "
              "'name'\t\tTEXT, 'nickName'\t\tTEXT);");
    EXPECT_EQ(wan::Organization::tableSchema(),
              "CREATE TABLE IF NOT EXISTS Organization ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, 'parent'\t\tBLOB, "
              "'departments'\t\tBLOB, 'members'\t\tBLOB, 'total'\t\tINTEGER);");
    EXPECT_EQ(wan::CompanyName::tableSchema(),
              "CREATE TABLE IF NOT EXISTS CompanyName ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, 'email'\t\tTEXT, "
              "'name'\t\tTEXT, 'jianPinName'\t\tTEXT, 'pinYinName'\t\tTEXT, 'lauguage'\t\tTEXT, "
              "'updateTime'\t\tINTEGER);");
    // The numbers are given in the order CompanyName, Department, Member, Organization. They must
    // stay distinct and unchanged; a new class needs a number of its own.
    EXPECT_EQ((std::vector<uint32_t>{wan::CompanyName::classID(), wan::Department::classID(), wan::Member::classID(),
                                     wan::Organization::classID()}),
              (std::vector<uint32_t>{32, 36, 37, 38}));
}

// Three rows cover a parent chain, no parent, and an empty parent. They are written in one block
// and read back in another, so the checks see what was stored and not the objects that were
// inserted.
TEST(DirectoryTables, ADepartmentKeepsItsWholeChainInOneRow) {
    ContactDatabase db;
    uint64_t chained = 0, alone = 0;
    db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // The row object is made with the database context, while its ancestors come from dept()
        // without one. The ancestors are not inserted; they travel inside the row of C.
        auto c1 = std::make_shared<wan::MutableDepartment>(db.context);
        c1->setId("C");
        c1->setParent(dept("B", dept("A")));
        ASSERT_TRUE(c1->insertObject(c));
        // The row id is known once the insert has succeeded, and it is the key for reading the row
        // back.
        chained = c1->rid();
        auto c2 = std::make_shared<wan::MutableDepartment>(db.context);
        c2->setId("D");
        ASSERT_TRUE(c2->insertObject(c));
        auto c3 = std::make_shared<wan::MutableDepartment>(db.context);
        c3->setId("E");
        c3->setParent(std::make_shared<wan::MutableDepartment>());  // present but empty: no parent
        ASSERT_TRUE(c3->insertObject(c));
        alone = c3->rid();
    });
    // A missing parent is stored as an empty value and not as NULL, for which length() would give
    // NULL instead of 0.
    EXPECT_EQ(db.value("SELECT length(parent) FROM Department WHERE id = 'D'"), "0");
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto row = wan::Department::objectWithRID(chained, c);
        // The conditions run from left to right, so a missing row or parent fails here and is not
        // followed further. The checks below rely on both links being present.
        ASSERT_TRUE(row && row->parent() && row->parent()->parent());
        EXPECT_EQ(row->parent()->id(), "B");
        EXPECT_EQ(row->parent()->parent()->id(), "A");
        EXPECT_EQ(row->parent()->parent()->name(), "NA");
        // An ancestor read from the parent column is a plain value with no row of its own, so its
        // row id stays 0 and cannot be used to look it up.
        EXPECT_EQ(row->parent()->rid(), 0u);
        EXPECT_EQ(row->parent()->parent()->parent(), nullptr);
        auto empty = wan::Department::objectWithRID(alone, c);
        ASSERT_TRUE(empty);
        // An empty parent does not come back as an empty object. Readers can therefore take a
        // non-null parent as one that has content.
        EXPECT_EQ(empty->parent(), nullptr);
    });
}

TEST(DirectoryTables, AnOrganizationListKeepsANullEntryInItsPlace) {
    ContactDatabase db;
    uint64_t rid = 0;
    db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto page = std::make_shared<wan::MutableOrganization>(db.context);
        // The null stands between two departments, so a list that dropped it would move y from
        // place 2 to place 1 and have a size of 2.
        page->setDepartments({dept("x"), nullptr, dept("y")});
        page->setTotal(7);
        ASSERT_TRUE(page->insertObject(c));
        rid = page->rid();
        // This page has no database context, unlike the one above; insertObject then answers false
        // instead of failing in some louder way.
        EXPECT_FALSE(std::make_shared<wan::MutableOrganization>()->insertObject(c)) << "a detached page is not stored";
    });
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto row = wan::Organization::objectWithRID(rid, c);
        ASSERT_TRUE(row);
        const auto departments = row->departments();
        // Asserted before the entries are used, since indexing past the end of a vector is
        // undefined.
        ASSERT_EQ(departments.size(), 3u);
        EXPECT_EQ(departments[0]->id(), "x");
        EXPECT_EQ(departments[1], nullptr);
        EXPECT_EQ(departments[2]->id(), "y");
        EXPECT_EQ(row->total(), 7);
    });
}

// The answer nests ancestors from the inside out, p in g in r, while the page lists them from the
// outside in: r, g, p.
TEST(OrganizationFromJson, ReadsAPageWithItsAncestorsOutermostFirst) {
    std::string error;
    const auto data = json11::Json::parse(
        R"({"members":[{"email":"a@x","name":"A","nickName":"a"},{"email":5,"name":"B"}],
            "departments":[{"id":"d1","name":"D1"},{"id":"d2"},{"id":"d3"}],
            "parent":{"id":"p","name":"P","parent":{"id":"g","name":"G","parent":{"id":"r","name":"R"}}},
            "total":12})",
        error);
    auto page = std::make_shared<wan::MutableOrganization>();
    wan::OrganizationFromJson(data, page);
    ASSERT_EQ(page->members().size(), 2u);
    EXPECT_EQ(page->members()[0]->nickName(), "a");
    // An entry with a value of the wrong type is kept, with that field empty. json11 gives an
    // empty string when a number is read as text, so the list still has both members.
    EXPECT_EQ(page->members()[1]->email(), "") << "a number is no address";
    EXPECT_EQ(page->departments().size(), 3u);
    std::vector<std::string> ancestors;
    for (const auto& d : page->parent()) {
        ancestors.push_back(d->id());
        // The nested links are taken apart: order in the list is all that tells which ancestor is
        // above which.
        EXPECT_EQ(d->parent(), nullptr);
    }
    EXPECT_EQ(ancestors, (std::vector<std::string>{"r", "g", "p"}));
    EXPECT_EQ(page->total(), 12);
    EXPECT_EQ(page->rid(), 0u);

    // Malformed answers give an empty page; a "parent" that is a text is one
    // nameless ancestor.
    auto odd = std::make_shared<wan::MutableOrganization>();
    // Looking up a key in a text gives null in json11, so the ancestor gets no id and the walk
    // upwards ends after one step. The text under "members" reads as an empty array, and the
    // missing total as 0.
    wan::OrganizationFromJson(json11::Json::object{{"parent", "x"}, {"members", "y"}}, odd);
    EXPECT_EQ(odd->parent().size(), 1u);
    EXPECT_TRUE(odd->members().empty());
    EXPECT_EQ(odd->total(), 0);
    auto none = std::make_shared<wan::MutableOrganization>();
    // Here the answer as a whole is a text, so there is no "parent" value at all and no ancestor
    // is made, unlike in the case above.
    wan::OrganizationFromJson(json11::Json("text"), none);
    EXPECT_TRUE(none->parent().empty() && none->departments().empty() && none->members().empty());
}

TEST(DirectoryRequests, EveryKeyIsSentAlsoWhenEmpty) {
    auto request = std::make_shared<wan::ApiOrganizationRequest>("me@x", "", 0, 50);
    // The map is copied out of the temporary JSON value, so a key can be taken out of the copy.
    auto sent = wan::JSONSerializer::ToJson(request).object_items();
    // The serializer adds "fp" to the request's own keys. It is checked for being filled and then
    // removed, which lets the remaining keys be compared exactly.
    EXPECT_FALSE(sent["fp"].string_value().empty());
    sent.erase("fp");
    // The empty departmentId and the offset 0 are both sent, so the service can tell the top of
    // the directory and the first page from keys that were left out.
    EXPECT_EQ(json11::Json(sent).dump(), R"({"departmentId": "", "email": "me@x", "length": 50, "offset": 0})");
    auto card = wan::JSONSerializer::ToJson(std::make_shared<wan::ApiCompanyContactRequest>("b@x")).object_items();
    card.erase("fp");
    EXPECT_EQ(json11::Json(card).dump(), R"({"email": "b@x"})");

    // A "data" that is not an object counts as no card. Users of the response can test
    // companyContact for null before reading fields.
    wan::ApiCompanyContactResponse stringData(json11::Json::object{{"data", "s"}});
    EXPECT_TRUE(stringData.companyContact.is_null());
}

// The address fills three keys and the name three, while an unset nickname is sent as an empty
// text instead of being left out.
TEST(DirectoryRequests, AMemberNavigationObjectRepeatsItsAddressAndName) {
    auto member = std::make_shared<wan::MutableMember>();
    member->setEmail("a@x");
    member->setName("Ann");
    EXPECT_EQ(wan::MemberToNavJson(member).dump(),
              R"({"clientExtraInfo": {}, "displayEmail": "a@x", "displayName": "Ann", "email": "a@x", )"
              R"("encDisplayEmail": "a@x", "encDisplayName": "Ann", "name": "Ann", "nickName": ""})");
    // Building the object does not store the member, so it has no row id.
    EXPECT_EQ(member->rid(), 0u);
}

}  // namespace
