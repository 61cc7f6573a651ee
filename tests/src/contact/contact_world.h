// The world of the contact sync and upload tests: the SDK over the local
// test service with the contacts kit installed, one signed-in account whose
// contact folders exist here and on the service, the service's contact
// store, and readers that put the service's contacts and the rows stored
// here side by side.
//
// The contact module is not part of this kit: its refresh of contact
// folders is stood in for by `StandInRefresh`, which runs the item sync of
// the folders for "contact" items, as the module does.
#pragma once

#include <atomic>
#include "src/contact/item/contact_name_forms.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bad_key_value.h"
#include "contact.h"
#include "driver/util/pinyin.h"
#include "folder.h"
#include "gem/sql_query.h"
#include "src/contact/service/contact_module_seam.h"
#include "src/contact/service/contact_service.h"
#include "src/contact/service/directory_seam.h"
#include "src/contact/sync/contact_sync_entity.h"
#include "src/contact/task/update_contact_task.h"
#include "src/mail_common/folder/folder_sync_entity.h"
#include "src/mail_common/sync/sync_service_v1.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/service/mailbox_seed.h"
#include "tests/src/mail_common/sync/sync_test_support.h"

namespace contacttest {

// What the callbacks of several saves heard, together (from any thread).
class Tally final : public zorvel_gen::BaseErrorCallback {
public:
    // Every call is counted and a non-zero code is counted a second time as a failure, so the
    // successes are calls minus failures.
    void call(int64_t code, const std::string&, const std::string&) override {
        ++calls;
        if (code != 0) ++failures;
    }
    std::atomic<int> calls{0};
    std::atomic<int> failures{0};
};

using nlohmann::json;
using quenrak::test::drainMain;
using quenrak::test::flushWrites;
using quenrak::test::runMainUntil;
using synctest::kEmail;
namespace testservice = quenrak::testservice;

// The module's refresh as the contact module runs it: one item sync of the
// folders, ended once after the last folder's final report.
inline void StandInRefresh(const std::vector<std::shared_ptr<wan::Folder>>& folders,
                           const std::shared_ptr<wan::Account>& account, wan::ContactModuleSeams::Success success,
                           wan::ContactModuleSeams::Failure failure) {
    const std::string email = account ? account->email() : std::string();
    auto database = wan::SDKContext::sharedInstance()->GetContext(email);
    // Both early answers come before this function returns. An empty folder list is a success as
    // long as the database exists; without a database it is a failure with code -1.
    if (!database || folders.empty()) {
        if (database && success) success();
        if (!database && failure) failure(std::make_shared<wan::Error>(-1, "no database", false));
        return;
    }
    wan::SyncServiceV1::ParentList parents;
    for (const auto& folder : folders) {
        auto parent = std::make_shared<wan::FolderSyncEntity>();
        parent->InitWithFolder(folder);
        parents.push_back(parent);
    }
    // Held by shared pointer because the folders' reports can arrive after this function has
    // returned, and they all count down the same pass.
    struct Pass {
        size_t remaining = 0;
        bool answered = false;
        // The first failure seen; later ones do not replace it.
        wan::ErrorPtr error;
    };
    auto pass = std::make_shared<Pass>();
    pass->remaining = parents.size();
    auto completion = [pass, success, failure](bool ok, int32_t code, const std::string& message,
                                               const wan::SyncEntityList&, bool willContinue) {
        // A report that will continue is only progress and must not lower the count. Once the
        // caller has been answered, late reports of other folders are dropped, so it hears one
        // result.
        if (willContinue || pass->answered) return;
        if (!ok && !pass->error) {
            // With code 0 the message is tried as a number: "503" gives 503, while plain text
            // gives 0 from atoi and is raised to 1, so the error never carries code 0.
            pass->error = std::make_shared<wan::Error>(code != 0 ? code : std::max(1, std::atoi(message.c_str())),
                                                       message, false);
        }
        // A failure with a non-zero code ends the pass at once. A success, or a failure with code
        // 0, waits for the other folders: if the first of three fails with code 0, two remain, and
        // the error is passed on after the third report.
        if (--pass->remaining > 0 && (ok || code == 0)) return;
        pass->answered = true;
        if (pass->error) {
            if (failure) failure(pass->error);
        } else if (success) {
            success();
        }
    };
    wan::GetSyncService<wan::SyncServiceV1>(email, database)
        ->SyncItemsInParents(parents, 0, wan::ContactSyncEntity::kItemType, completion, 100, 0);
}

// What the module's add, update and delete were handed.
struct ChangeCall {
    // As StandInChange reads it, 1 inserts the contact, 3 deletes it, and other values update it.
    int32_t action = 0;
    // The same object the caller holds, so it shows later changes too, not a snapshot from the
    // time of the call.
    std::shared_ptr<wan::MutableContact> contact;
    std::vector<std::shared_ptr<wan::MutableBadKeyValue>> fields;
    std::shared_ptr<wan::Folder> folder;
};

// The module's add, update and delete as the contact module runs them: the
// change written locally in one write job (the contact with its whole
// extension list), then its upload queued; the caller hears once the local
// write has committed.
inline void StandInChange(std::vector<ChangeCall>* calls, int32_t action,
                          const std::shared_ptr<wan::MutableContact>& contact,
                          const std::vector<std::shared_ptr<wan::MutableBadKeyValue>>& fields,
                          const std::shared_ptr<wan::Folder>& folder, const std::shared_ptr<wan::Account>& account,
                          wan::ContactModuleSeams::Success success, wan::ContactModuleSeams::Failure failure) {
    // Recorded before any check, so a change that then fails is in the list as well.
    if (calls) calls->push_back({action, contact, fields, folder});
    auto database = wan::SDKContext::sharedInstance()->GetContext(account ? account->email() : "");
    if (!database || !folder) {
        if (failure) failure(std::make_shared<wan::Error>(-1, "no database or folder", false));
        return;
    }
    // The contact and its extension rows share one write job, so one commit result covers the
    // whole change.
    auto result = database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        if (contact->rid() == 0) contact->addToContext(database);
        // The return leaves only the write job: the upload below is queued for a delete too. This
        // branch removes just the Contact row and does not write the fields handed in.
        if (action == 3) {
            wan::Contact::deleteWithCondition("rid = ?", c, [&](gem::SQLQuery& q) { q.bind(contact->rid()); });
            return;
        }
        contact->setFolderRID(folder->rid());
        // The stored list is replaced as a whole. Dropping the old rows first means that an empty
        // `fields` clears the list and a repeated save does not double it.
        wan::BadKeyValue::deleteWithCondition("belongToRID = ?", c, [&](gem::SQLQuery& q) { q.bind(contact->rid()); });
        if (action == 1) {
            contact->insertObject(c);
        } else if (contact->changeBits() != 0) {
            // An update without changed columns skips the Contact row, while its extension rows
            // are still rewritten.
            contact->updateObject(c);
        }
        for (const auto& field : fields) {
            // Set here and not by the caller, because a new contact has no rid to refer to until
            // it has joined the database above.
            field->setBelongToRID(contact->rid());
            if (field->rid() == 0) field->addToContext(database);
            // Inserted even when the field already had a rid, since its old row was deleted above.
            field->insertObject(c);
        }
    });
    // Without a commit nothing is queued, so the service is not told of a change that is not
    // stored here.
    if (!result.committed()) {
        if (failure) failure(std::make_shared<wan::Error>(-1, result.message, false));
        return;
    }
    auto task = std::make_shared<wan::UpdateContactTask>(wan::SDKContext::sharedInstance(), account);
    // The upload works on its own copy, so edits the caller makes to the contact afterwards do not
    // reach the queued task.
    task->contact = contact->mutableCopy();
    task->extendList.assign(fields.begin(), fields.end());
    task->folderId = folder->folderID();
    task->type = folder->type();
    task->action = action;
    wan::UpdateContactTask::Queue(task);
    // Tells that the change is stored and its upload queued, not that the service has accepted it.
    if (success) success();
}

// The module's look-up of a stored contact in folders by one column.
inline std::shared_ptr<wan::Contact> StandInFind(const std::string& column, const std::string& value,
                                                 const std::vector<std::shared_ptr<wan::Folder>>& folders,
                                                 const std::shared_ptr<wan::Account>& account) {
    auto database = wan::SDKContext::sharedInstance()->GetContext(account ? account->email() : "");
    if (!database || folders.empty()) return nullptr;
    std::string rids;
    // The rids are numbers and go straight into the text, as in "3,7"; the value searched for is
    // bound instead.
    for (const auto& folder : folders) rids += (rids.empty() ? "" : ",") + std::to_string(folder->rid());
    std::shared_ptr<wan::Contact> found;
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        // The column name becomes part of the SQL text, so it has to be a fixed name chosen in
        // code, such as "itemID" or "email".
        auto q = wan::Contact::queryWithCondition(column + " = ? AND folderRID IN (" + rids + ")", c);
        q->bind(value);
        // The query sets no order, so if several rows match, which one is answered is left to the
        // database.
        if (q->next()) found = wan::Contact::objectFromQuery(q, 0, false);
    });
    return found;
}

// Every contact of the folders with the address, or with it among its
// extension e-mails (flag 1) when asked, in rid order.
inline wan::ContactModuleSeams::ContactRows StandInFindAll(const std::string& email,
                                                           const std::vector<std::shared_ptr<wan::Folder>>& folders,
                                                           bool withExtensions, int32_t limit,
                                                           const std::shared_ptr<wan::Account>& account) {
    wan::ContactModuleSeams::ContactRows rows;
    auto database = wan::SDKContext::sharedInstance()->GetContext(account ? account->email() : "");
    if (!database || folders.empty()) return rows;
    std::string rids;
    for (const auto& folder : folders) rids += (rids.empty() ? "" : ",") + std::to_string(folder->rid());
    std::string condition = "(email = ?";
    // A subquery and not a join: a contact with two matching extension rows still comes back once.
    if (withExtensions) condition += " OR rid IN (SELECT belongToRID FROM BadKeyValue WHERE flag = 1 AND value = ?)";
    condition += ") AND folderRID IN (" + rids + ") ORDER BY rid";
    // Zero or a negative limit means no limit.
    if (limit > 0) condition += " LIMIT " + std::to_string(limit);
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = wan::Contact::queryWithCondition(condition, c);
        q->bind(email);
        // The second placeholder exists only when the extension clause was added, so the number of
        // binds must follow the same flag.
        if (withExtensions) q->bind(email);
        for (auto& row : wan::Contact::objectsFromQuery(q)) rows.push_back(row);
    });
    return rows;
}

// The directory kit's contact item as far as these tests read it: the
// address and name it was made with, and "directory" as its item id.
class DirectoryItemStandIn final : public zorvel_gen::ContactItem {
public:
    DirectoryItemStandIn(std::string email, std::string name) : email_(std::move(email)), name_(std::move(name)) {}
    std::shared_ptr<zorvel_gen::FolderItem> folder() override { return nullptr; }
    std::string itemId() override { return "directory"; }
    std::string entryId() override { return ""; }
    std::string avatarId() override { return ""; }
    std::string name() override { return name_; }
    // The setters do nothing: name and address stay as constructed, whatever a test writes to
    // them.
    void setName(const std::string&) override {}
    std::string email() override { return email_; }
    void setEmail(const std::string&) override {}
    std::string firstName() override { return ""; }
    void setFirstName(const std::string&) override {}
    std::string middleName() override { return ""; }
    void setMiddleName(const std::string&) override {}
    std::string lastName() override { return ""; }
    void setLastName(const std::string&) override {}
    std::string mobile() override { return ""; }
    void setMobile(const std::string&) override {}
    std::string phoneExt() override { return ""; }
    std::string groupName() override { return ""; }
    std::string remark() override { return ""; }
    int32_t type() override { return 0; }
    std::string pinyin() override { return ""; }
    std::string jianpin() override { return ""; }
    std::set<std::string> aliases() override { return {}; }
    std::shared_ptr<zorvel_gen::ContactExts> extension() override { return nullptr; }
    void LoadBusinessInfo(const std::shared_ptr<zorvel_gen::ContactBusinessInfoCallback>&,
                          const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {}
    // Like LoadBusinessInfo and Delete, this leaves its callback uncalled, so a test must not wait
    // for an answer from it.
    void Save(const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {}
    void Delete(const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {}

private:
    const std::string email_;
    const std::string name_;
};

inline void InstallDirectoryItemStandIns() {
    // One maker starts from an address-book entry, which must not be null, the other from a plain
    // address and name. Both ignore the account. They stay in place until ContactWorld's
    // destructor clears them.
    wan::DirectorySeams::SetItemMakers(
        [](const std::shared_ptr<wan::Account>&, const std::shared_ptr<zorvel_gen::AddressBookEntry>& entry) {
            return std::make_shared<DirectoryItemStandIn>(entry->email(), entry->name());
        },
        [](const std::shared_ptr<wan::Account>&, const std::string& email, const std::string& name) {
            return std::make_shared<DirectoryItemStandIn>(email, name);
        });
}

// One contact as both sides are compared: its columns that come from the
// service and its extension fields, "flag/key/value" in order.
struct ContactView {
    std::string name;
    std::string email;
    std::string pinyin;
    // A capital letter A to Z, or "#" for everything else.
    std::string group;
    // The comparison includes the order, so the same fields in another order make two views
    // unequal.
    std::vector<std::string> fields;
    friend bool operator==(const ContactView&, const ContactView&) = default;
};

// Lets GoogleTest print a view in readable form when a comparison fails.
inline std::ostream& operator<<(std::ostream& out, const ContactView& v) {
    out << v.name << "|" << v.email << "|" << v.pinyin << "|" << v.group << "|";
    for (const auto& f : v.fields) out << f << ",";
    return out;
}

// What a callback of (code, message, domain) heard.
class Heard final : public zorvel_gen::BaseErrorCallback {
public:
    void call(int64_t c, const std::string& m, const std::string&) override {
        // The call is counted last, after code and message are stored, because sync() waits for
        // the count to rise.
        code = c;
        message = m;
        ++calls;
    }
    // Starts at a value other than 0, so a callback that was never called does not look like a
    // success.
    int64_t code = -12345;
    std::string message;
    int calls = 0;
};

class ContactWorld : public synctest::SyncWorld {
public:
    // With `standIns` false the contact module the kit loads serves the
    // contact kit's seams itself.
    explicit ContactWorld(bool standIns = true)
        : SyncWorld([](quenrak::test::SdkWorld&) { wan::ContactService::Install(); }) {
        user = world.root()->userCache()->GetUser(kEmail, false);
        service_ = wan::ContactService::GetInstance(user);
        EXPECT_TRUE(service_);
        if (!standIns) return;
        wan::ContactModuleSeams::SetRefreshContactInFolders(StandInRefresh);
        // The e-mail finder leaves its bool argument unused and so looks only at the contact's own
        // address column.
        wan::ContactModuleSeams::SetFinders(
            [](const std::string& id, const std::vector<std::shared_ptr<wan::Folder>>& folders,
               const std::shared_ptr<wan::Account>& account) { return StandInFind("itemID", id, folders, account); },
            [](const std::string& email, const std::vector<std::shared_ptr<wan::Folder>>& folders, bool,
               const std::shared_ptr<wan::Account>& account) { return StandInFind("email", email, folders, account); });
        wan::ContactModuleSeams::SetFindContactsWithEmail(StandInFindAll);
        InstallDirectoryItemStandIns();
        // Captures this world to record into `changes`, so the seam must be emptied before the
        // world is gone.
        wan::ContactModuleSeams::SetChangeContact([this](int32_t action, const std::shared_ptr<wan::MutableContact>& contact,
                                                         const std::vector<std::shared_ptr<wan::MutableBadKeyValue>>& fields,
                                                         const std::shared_ptr<wan::Folder>& folder,
                                                         const std::shared_ptr<wan::Account>& account,
                                                         wan::ContactModuleSeams::Success success,
                                                         wan::ContactModuleSeams::Failure failure) {
            StandInChange(&changes, action, contact, fields, folder, account, std::move(success), std::move(failure));
        });
    }
    // Clears the seams in both modes, including the two that the constructor does not set. This
    // happens before `changes` is destroyed, so the change seam no longer points into this world
    // by then.
    ~ContactWorld() {
        wan::ContactModuleSeams::SetRefreshContactInFolders(nullptr);
        wan::ContactModuleSeams::SetChangeContact(nullptr);
        wan::ContactModuleSeams::SetFinders(nullptr, nullptr);
        wan::ContactModuleSeams::SetFindContactWithItemID(nullptr);
        wan::ContactModuleSeams::SetSearchContacts(nullptr);
        wan::ContactModuleSeams::SetFindContactsWithEmail(nullptr);
        wan::DirectorySeams::SetItemMakers(nullptr, nullptr);
    }

    std::shared_ptr<wan::ContactService> contactService() { return service_; }

    template <class F>
    decltype(auto) store(F&& f) {
        // Hands f the contact and item stores together in one access to the state. The inner
        // lambda returns by value, so the caller gets a copy and not a reference into the state.
        return world.service.state().with([&](testservice::StateData& d) { return f(d.contacts, d.items); });
    }
    // How many contacts the service has received from the client.
    size_t contactsReceived() {
        return store([](testservice::ContactStore& s, testservice::ItemStore&) { return s.received().size(); });
    }

    // A contact folder here (local type) and its log on the service.
    std::shared_ptr<wan::Folder> addContactFolder(int32_t localType, const std::string& folderId,
                                                  const std::string& name = "") {
        // The folder id is what pairs the service's log with the row inserted below, so both sides
        // get the same one.
        items([&](testservice::ItemStore& s) {
            s.addFolder(kEmail, folderId);
            return 0;
        });
        std::shared_ptr<wan::Folder> row;
        database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto folder = std::make_shared<wan::MutableFolder>(database);
            folder->setType(localType);
            folder->setFolderID(folderId);
            folder->setName(name.empty() ? folderId : name);
            EXPECT_TRUE(folder->insertObject(c));
            row = folder;
        });
        // Answers the row as the database stored it, not the mutable object used for the insert.
        return reread(row);
    }
    std::shared_ptr<wan::Folder> reread(const std::shared_ptr<wan::Folder>& folder) {
        // Stays null when no row has this rid any more.
        std::shared_ptr<wan::Folder> out;
        database->executeReadAndWait(
            [&](const std::shared_ptr<gem::ReadConnection>& c) { out = wan::Folder::objectWithRID(folder->rid(), c); });
        return out;
    }

    // Syncs the folders through the service's worker; answers what the
    // callback heard.
    std::shared_ptr<Heard> sync(const std::vector<std::shared_ptr<wan::Folder>>& folders) {
        std::vector<std::shared_ptr<wan::Folder>> current;
        // The caller's objects may be older than the rows, for instance after an earlier sync, so
        // each folder is read again before it is handed on.
        for (const auto& folder : folders) current.push_back(reread(folder));
        auto heard = std::make_shared<Heard>();
        service_->DoSync(current, heard);
        // If no answer comes within 60 seconds the expectation fails, but the test goes on and
        // gets a result whose `calls` is still 0.
        EXPECT_TRUE(runMainUntil([&] { return heard->calls > 0; }, std::chrono::seconds(60)));
        // The callback may come before all resulting work is done; writes and main-thread work are
        // finished here so that the caller can compare rows at once.
        flushWrites(database);
        drainMain();
        return heard;
    }

    // The service's contacts of a folder, by item id, as the client should
    // store them (pinyin from the item, else the client's own of the name).
    std::map<std::string, ContactView> serviceContacts(const std::string& folderId) {
        std::map<std::string, ContactView> out;
        for (const auto& [id, item] : store([&](testservice::ContactStore& s, testservice::ItemStore&) {
                 return s.contacts(kEmail, folderId);
             })) {
            ContactView v;
            v.name = item.value("name", "");
            v.email = item.value("email", "");
            v.pinyin = item.value("nameInPinyin", "");
            // Computed only when the item brings no pinyin of its own; a value from the service
            // wins.
            if (v.pinyin.empty()) v.pinyin = wan::ContactPinyinOf(v.name);
            const char first = v.pinyin.empty() ? '#' : static_cast<char>(std::toupper(v.pinyin[0]));
            // Pinyin "zhang" gives group "Z"; one that starts with a digit, or is empty, gives
            // "#".
            v.group = first >= 'A' && first <= 'Z' ? std::string(1, first) : "#";
            // An item without the key counts as having no extension fields.
            for (const auto& field : item.value("extend", json::array())) {
                v.fields.push_back(std::to_string(field.value("flag", 0)) + "/" + field.value("name", "") + "/" +
                                   field.value("value", ""));
            }
            out.emplace(id, std::move(v));
        }
        return out;
    }
    // The rows here of a folder, by item id (duplicates of an id counted in
    // `duplicates`).
    std::map<std::string, ContactView> localContacts(uint64_t folderRID, int* duplicates = nullptr) {
        return localContactsOf(database, folderRID, duplicates);
    }
    static std::map<std::string, ContactView> localContactsOf(const std::shared_ptr<gem::Context>& db,
                                                              uint64_t folderRID, int* duplicates = nullptr) {
        std::map<std::string, ContactView> out;
        // Waits for pending writes first, so the read below sees them.
        flushWrites(db);
        db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            // The extension rows of all contacts are read once and grouped by owner. The order by
            // rid keeps each list in the order of insertion, which the comparison of views depends
            // on.
            std::map<uint64_t, std::vector<std::string>> fieldsOf;
            auto fields = gem::SQLQuery::prepare(c, "SELECT belongToRID, flag, key, value FROM BadKeyValue ORDER BY rid",
                                                 false);
            while (fields->next()) {
                fieldsOf[static_cast<uint64_t>(fields->int64ValueAtIndex(0))].push_back(
                    fields->stringValueAtIndex(1) + "/" + fields->stringValueAtIndex(2) + "/" +
                    fields->stringValueAtIndex(3));
            }
            auto q = wan::Contact::queryWithCondition("folderRID = ?", c);
            q->bind(folderRID);
            for (const auto& row : wan::Contact::objectsFromQuery(q)) {
                // For a contact without extension rows the look-up creates an empty list, which
                // equals the service's empty one.
                ContactView v{row->name(), row->email(), row->pinYinName(), row->groupName(), fieldsOf[row->rid()]};
                // The first row of an item id is kept and each further one only counted: three
                // rows with one id add 2. The counter is added to, not reset, so the caller sets
                // it to 0 first.
                if (!out.emplace(row->itemID(), std::move(v)).second && duplicates) ++*duplicates;
            }
        });
        return out;
    }
    std::string value(const std::string& sql) { return valueOf(database, sql); }
    static std::string valueOf(const std::shared_ptr<gem::Context>& db, const std::string& sql) {
        // Tells a query without rows apart from one whose first column is empty text.
        std::string out = "<no row>";
        db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = gem::SQLQuery::prepare(c, sql, false);
            if (q && q->next()) out = q->stringValueAtIndex(0);
        });
        return out;
    }
    int64_t orphanFields() {
        // count(*) yields a row even when nothing matches, so there is a number to parse. A result
        // above 0 means that extension rows have outlived their contact.
        return std::stoll(value("SELECT count(*) FROM BadKeyValue WHERE belongToRID NOT IN (SELECT rid FROM Contact)"));
    }

    std::shared_ptr<wan::User> user;
    std::vector<ChangeCall> changes;

private:
    std::shared_ptr<wan::ContactService> service_;
};

}  // namespace contacttest
