// The contact view objects from Qt types: every operation of the business
// card, the department, the extension fields, the mailing list and the
// contact item has a case in its class's table (a missing case fails the
// check); null entries of the core's lists are skipped; a load the core
// answers on another thread reaches its receiver on the GUI thread only,
// once, and a receiver that is gone gets nothing; a throw of the core is
// answered as (-1, what, "exception").
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

#include "bridge/contact/wan_contact_service.h"
#include "bridge/contact/wan_contact_views.h"
#include "bridge/start.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/mail_common/zorvel_gen/address_entry.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/contact/contact_world.h"

namespace bridge_contact_views {

using quenrak::test::drainQt;
using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

// Runs every case of a class's table in the order of its operation names:
// an operation without a case, or a case without an operation, fails.
void runTable(const QStringList& operations, std::map<QString, std::function<void()>> cases) {
    // The order comes from the class's list, and some tables depend on it, as when a Save must
    // come before its Delete. The table was passed by value, so taking cases out leaves the
    // caller's copy alone.
    for (const QString& name : operations) {
        SCOPED_TRACE(name.toStdString());
        auto found = cases.find(name);
        if (found == cases.end()) {
            // Goes on after a missing case, so one run names each operation that lacks one.
            ADD_FAILURE() << "no case";
            continue;
        }
        found->second();
        cases.erase(found);
    }
    EXPECT_TRUE(cases.empty()) << "cases for operations the class does not have";
}

// How a fake answers its load: from another thread, or by throwing.
enum class Answer { offThread, throws };

// Answers (0, "", "") from a thread of its own, joined before the fake goes.
struct OffThread {
    std::vector<std::thread> threads;
    void answer(Answer how, std::function<void()> call) {
        // Thrown inside the load call itself, before a thread is started, so the exception goes up
        // the caller's stack and no answer comes from the fake.
        if (how == Answer::throws) throw std::runtime_error("load broke");
        threads.emplace_back(std::move(call));
    }
    // Returns when the started answers have been given. Clearing the list lets a test call this in
    // the middle of a run and the destructor call it again, as a thread can be joined just once.
    void join() {
        for (auto& t : threads) t.join();
        threads.clear();
    }
    ~OffThread() { join(); }
};

// Mostly empty values: the tests use the address, to tell the items apart, and the business card
// load. Save and Delete never answer here; they are tested on a stored contact further down.
struct FakeItem final : zorvel_gen::ContactItem {
    explicit FakeItem(std::string email) : email_(std::move(email)) {}
    std::shared_ptr<zorvel_gen::FolderItem> folder() override { return nullptr; }
    std::string itemId() override { return ""; }
    std::string entryId() override { return ""; }
    std::string avatarId() override { return ""; }
    std::string name() override { return ""; }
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
    void LoadBusinessInfo(const std::shared_ptr<zorvel_gen::ContactBusinessInfoCallback>& callback,
                          const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {
        // The card is copied into the closure, so the thread does not read this object's member.
        // The error callback stays unused, as a failure is played by throwing.
        threads.answer(how, [callback, card = card] { callback->call(card); });
    }
    void Save(const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {}
    void Delete(const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {}

    std::string email_;
    Answer how = Answer::offThread;
    std::shared_ptr<zorvel_gen::ContactBusinessInfo> card;
    // Declared last and so destroyed first: the threads are joined while the other members still
    // exist. The other fakes with threads do the same.
    OffThread threads;
};

// The test fills the lists directly and may put nulls in them, which the fake hands on as they
// are.
struct FakeDepartment final : zorvel_gen::ContactDepartment {
    explicit FakeDepartment(std::string name) : name_(std::move(name)) {}
    std::string departmentName() override { return name_; }
    std::vector<std::shared_ptr<zorvel_gen::ContactDepartment>> subDepartments() override { return subs; }
    std::vector<std::shared_ptr<zorvel_gen::ContactDepartment>> parentDepartments() override { return parents; }
    std::vector<std::shared_ptr<zorvel_gen::ContactItem>> members() override { return people; }
    // True, so that a wrapper that really asks the core differs from a null department, which
    // answers false.
    bool shouldLoadMore() override { return true; }
    void LoadMore(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override {
        threads.answer(how, [callback] { callback->call(0, "", ""); });
    }

    std::string name_;
    std::vector<std::shared_ptr<zorvel_gen::ContactDepartment>> subs, parents;
    std::vector<std::shared_ptr<zorvel_gen::ContactItem>> people;
    Answer how = Answer::offThread;
    OffThread threads;
};

// Each text is different, so a wrapper method that asks the core for a neighbouring field, say
// phone for mobile, fails its case.
struct FakeCard final : zorvel_gen::ContactBusinessInfo {
    std::string workNo() override { return "W7"; }
    std::string jobTitle() override { return "engineer"; }
    std::string email() override { return "ann@corp"; }
    std::string departmentName() override { return "Sales"; }
    std::shared_ptr<zorvel_gen::ContactDepartment> department() override { return unit; }
    std::string name() override { return "Ann"; }
    std::string nickName() override { return "An"; }
    std::string mobile() override { return "139"; }
    std::string phone() override { return "010-1"; }
    std::string companyName() override { return "Corp"; }
    // Null unless a test sets it; the load test uses the card without a department.
    std::shared_ptr<zorvel_gen::ContactDepartment> unit;
};

struct FakeEntry final : zorvel_gen::AddressEntry {
    std::string email() override { return "boss@corp"; }
    std::string name() override { return "Boss"; }
    std::shared_ptr<zorvel_gen::User> fromUser() override { return nullptr; }
};

struct FakeList final : zorvel_gen::MailingList {
    std::string email() override { return "team@corp"; }
    std::string name() override { return "Team"; }
    std::string description() override { return "the whole team"; }
    // Deliberately not the two that members() returns, so the number has to come from this method
    // and not from the length of the list.
    int32_t memberNumber() override { return 7; }
    int32_t maxMemberNumber() override { return 500; }
    std::shared_ptr<zorvel_gen::AddressEntry> applicant() override { return std::make_shared<FakeEntry>(); }
    // The null stands last here and first in admins(), so skipping is tried at both ends.
    std::vector<std::shared_ptr<zorvel_gen::ContactItem>> approvers() override {
        return {std::make_shared<FakeItem>("ap@corp"), nullptr};
    }
    std::vector<std::shared_ptr<zorvel_gen::ContactItem>> admins() override {
        return {nullptr, std::make_shared<FakeItem>("ad@corp")};
    }
    std::vector<std::shared_ptr<zorvel_gen::ContactItem>> members() override {
        return {std::make_shared<FakeItem>("m1@corp"), std::make_shared<FakeItem>("m2@corp")};
    }
    std::shared_ptr<zorvel_gen::ICancel> LoadApproversAndAdmins(
        const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override {
        // When the fake is set to throw, this line leaves the method and no handle is returned.
        threads.answer(how, [callback] { callback->call(0, "", ""); });
        return load;
    }
    std::shared_ptr<zorvel_gen::ICancel> LoadMembers(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override {
        threads.answer(how, [callback] { callback->call(0, "", ""); });
        return load;
    }
    // The queued load both loads answer as their handle.
    struct Load final : zorvel_gen::ICancel {
        // Sets the flag and nothing more, so an answer already on its way still arrives after a
        // cancel.
        void cancel() override { cancelled = true; }
        bool isCancel() override { return cancelled; }
        std::atomic<bool> cancelled{false};
    };
    // One object for both loads: a cancel through the handle of one shows in isCancel() of the
    // other as well.
    std::shared_ptr<Load> load = std::make_shared<Load>();
    Answer how = Answer::offThread;
    OffThread threads;
};

// Keeps order and count, so a null entry that was not skipped would show up as an extra text in
// the comparison.
QStringList emailsOf(const QList<WANContactItem>& items) {
    QStringList out;
    for (const auto& item : items) out << item.email();
    return out;
}

QStringList namesOf(const QList<WANContactDepartment>& departments) {
    QStringList out;
    for (const auto& department : departments) out << department.departmentName();
    return out;
}

// Starts and stops the bridge and has no database or user, as the tests on it work with the fakes
// above or with null objects.
class BridgeContactViews : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        bridge::Start();
    }
    void TearDown() override {
        // Queued answers are run before the bridge stops, so none is left for the next test.
        drainQt();
        bridge::Stop();
    }
};

// Runs three tables over one set of fakes, card, department and list, so the values go from the
// core types through the wrappers to Qt types.
TEST_F(BridgeContactViews, TheCardTheDepartmentAndTheListReadTheirCoreObjects) {
    auto unit = std::make_shared<FakeDepartment>("Sales");
    // The null stands in the middle, so the expected East and West also show that the entries
    // after it are kept.
    unit->subs = {std::make_shared<FakeDepartment>("East"), nullptr, std::make_shared<FakeDepartment>("West")};
    unit->parents = {std::make_shared<FakeDepartment>("Corp")};
    unit->people = {std::make_shared<FakeItem>("a@corp"), nullptr, std::make_shared<FakeItem>("b@corp")};
    auto card = std::make_shared<FakeCard>();
    card->unit = unit;

    const WANContactBusinessInfo info(card);
    runTable(WANContactBusinessInfo::operationNames(),
             {
                 {"workNo", [&] { EXPECT_EQ(info.workNo(), "W7"); }},
                 {"jobTitle", [&] { EXPECT_EQ(info.jobTitle(), "engineer"); }},
                 {"email", [&] { EXPECT_EQ(info.email(), "ann@corp"); }},
                 {"departmentName", [&] { EXPECT_EQ(info.departmentName(), "Sales"); }},
                 {"department", [&] { EXPECT_EQ(info.department().toCore(), unit); }},
                 {"name", [&] { EXPECT_EQ(info.name(), "Ann"); }},
                 {"nickName", [&] { EXPECT_EQ(info.nickName(), "An"); }},
                 {"mobile", [&] { EXPECT_EQ(info.mobile(), "139"); }},
                 {"phone", [&] { EXPECT_EQ(info.phone(), "010-1"); }},
                 {"companyName", [&] { EXPECT_EQ(info.companyName(), "Corp"); }},
             });

    // Taken from the card and not wrapped directly, so the object the card hands out has to work
    // as well as one made by hand.
    WANContactDepartment department = info.department();
    QObject receiver;
    int loaded = 0;
    runTable(WANContactDepartment::operationNames(),
             {
                 {"departmentName", [&] { EXPECT_EQ(department.departmentName(), "Sales"); }},
                 {"subDepartments", [&] { EXPECT_EQ(namesOf(department.subDepartments()), (QStringList{"East", "West"})); }},
                 {"parentDepartments", [&] { EXPECT_EQ(namesOf(department.parentDepartments()), QStringList{"Corp"}); }},
                 {"members", [&] { EXPECT_EQ(emailsOf(department.members()), (QStringList{"a@corp", "b@corp"})); }},
                 {"shouldLoadMore", [&] { EXPECT_TRUE(department.shouldLoadMore()); }},
                 {"LoadMore",
                  [&] {
                      department.LoadMore(&receiver, [&](qint64 code, const QString&, const QString&) {
                          EXPECT_EQ(code, 0);
                          ++loaded;
                      });
                      // Waits for the first answer only; a second one would be caught by the count
                      // after the final drain.
                      EXPECT_TRUE(runQtUntil([&] { return loaded > 0; }));
                  }},
             });

    auto core = std::make_shared<FakeList>();
    WANMailingList list(core);
    int approversLoaded = 0, membersLoaded = 0;
    runTable(WANMailingList::operationNames(),
             {
                 {"email", [&] { EXPECT_EQ(list.email(), "team@corp"); }},
                 {"name", [&] { EXPECT_EQ(list.name(), "Team"); }},
                 {"description",
                  [&] {
                      EXPECT_EQ(list.description(), "the whole team");
                      QString printed;
                      // The stream is a temporary, finished at the end of this statement and
                      // before the text is read. QDebug adds a space after what it prints, which
                      // is why the result is trimmed. The expected text has no quotes around it.
                      QDebug(&printed) << list;
                      EXPECT_EQ(printed.trimmed(), "the whole team");
                  }},
                 {"memberNumber", [&] { EXPECT_EQ(list.memberNumber(), 7); }},
                 {"maxMemberNumber", [&] { EXPECT_EQ(list.maxMemberNumber(), 500); }},
                 {"applicant",
                  [&] {
                      EXPECT_EQ(list.applicant().email(), "boss@corp");
                      EXPECT_EQ(list.applicant().name(), "Boss");
                  }},
                 {"approvers", [&] { EXPECT_EQ(emailsOf(list.approvers()), QStringList{"ap@corp"}); }},
                 {"admins", [&] { EXPECT_EQ(emailsOf(list.admins()), QStringList{"ad@corp"}); }},
                 {"members", [&] { EXPECT_EQ(emailsOf(list.members()), (QStringList{"m1@corp", "m2@corp"})); }},
                 {"LoadApproversAndAdmins",
                  [&] {
                      auto handle = list.LoadApproversAndAdmins(
                          &receiver, [&](qint64, const QString&, const QString&) { ++approversLoaded; });
                      EXPECT_TRUE(runQtUntil([&] { return approversLoaded > 0; }));
                      // Within the case's lambda ASSERT leaves just this case, and it keeps the
                      // next line from using a null handle.
                      ASSERT_TRUE(handle) << "the queued load's handle";
                      // Holds only while nothing has cancelled the Load that both loads share, so
                      // this case must run before LoadMembers, which cancels it. The class's list
                      // of names decides that order.
                      EXPECT_FALSE(handle->isCancel());
                  }},
                 {"LoadMembers",
                  [&] {
                      auto handle =
                          list.LoadMembers(&receiver, [&](qint64, const QString&, const QString&) { ++membersLoaded; });
                      EXPECT_TRUE(runQtUntil([&] { return membersLoaded > 0; }));
                      ASSERT_TRUE(handle) << "the queued load's handle";
                      // The load has answered by now; what is tested is the path from the Qt
                      // handle to the core's object, not that a cancel holds an answer back.
                      handle->cancel();
                      EXPECT_TRUE(core->load->cancelled) << "a cancel reaches the core's load";
                  }},
             });
    // The counts are compared after the queue has run empty, so 1 means once, not at least once.
    drainQt();
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(approversLoaded, 1);
    EXPECT_EQ(membersLoaded, 1);
}

// Objects built without a core object answer with empty values instead of failing, and their loads
// neither return a handle nor call back.
TEST_F(BridgeContactViews, NullViewObjectsReadEmptyValuesAndLoadNothing) {
    const WANContactBusinessInfo info;
    // Both checks are needed: a null QString also equals "", so the comparison below would accept
    // it.
    EXPECT_FALSE(info.workNo().isNull());
    EXPECT_EQ(info.workNo(), "");
    EXPECT_TRUE(info.department().isNull());
    WANContactDepartment department;
    EXPECT_TRUE(department.subDepartments().isEmpty());
    EXPECT_FALSE(department.shouldLoadMore());
    WANMailingList list;
    EXPECT_EQ(list.description(), "");
    EXPECT_TRUE(list.applicant().isNull());
    EXPECT_TRUE(list.members().isEmpty());
    WANContactExts exts;
    EXPECT_EQ(exts.count(), 0);
    EXPECT_TRUE(exts.item(0).isNull());
    // With no core object behind it, even Add gives back a null field instead of one that is
    // stored nowhere.
    EXPECT_TRUE(exts.Add(1, "k", "v").isNull());
    WANContactFinder finder;
    EXPECT_EQ(finder.Search(0), nullptr);
    QObject receiver;
    int heard = 0;
    auto count = [&](qint64, const QString&, const QString&) { ++heard; };
    department.LoadMore(&receiver, count);
    EXPECT_EQ(list.LoadMembers(&receiver, count), nullptr);
    EXPECT_EQ(list.LoadApproversAndAdmins(&receiver, count), nullptr);
    // An answer queued by one of the loads would run here and be counted, so the 0 below covers
    // late answers as well as direct ones.
    drainQt();
    EXPECT_EQ(heard, 0);
}

// The loads the core answers on its own threads, and one whose core throws:
// answered once, on the GUI thread, to a living receiver only.
TEST_F(BridgeContactViews, LoadsAnsweredOffTheGuiThreadReachTheReceiverOnItOnly) {
    // Brings loads with different callbacks to one shape: start one in a given way, for a given
    // receiver, and hear a single number.
    struct Load {
        const char* name;
        std::function<void(Answer, QObject*, std::function<void(qint64)>)> start;
    };
    auto department = std::make_shared<FakeDepartment>("Sales");
    auto list = std::make_shared<FakeList>();
    auto person = std::make_shared<FakeItem>("ann@corp");
    person->card = std::make_shared<FakeCard>();
    const std::vector<Load> loads{
        {"department LoadMore",
         [&](Answer how, QObject* to, std::function<void(qint64)> heard) {
             department->how = how;
             // The wrapper is a temporary that is gone when this statement ends, before the answer
             // is delivered, so the load must not depend on it. The other three loads are started
             // the same way.
             WANContactDepartment(department).LoadMore(to, [heard](qint64 code, const QString&, const QString&) { heard(code); });
         }},
        {"mailing list LoadMembers",
         [&](Answer how, QObject* to, std::function<void(qint64)> heard) {
             list->how = how;
             WANMailingList(list).LoadMembers(to, [heard](qint64 code, const QString&, const QString&) { heard(code); });
         }},
        {"mailing list LoadApproversAndAdmins",
         [&](Answer how, QObject* to, std::function<void(qint64)> heard) {
             list->how = how;
             WANMailingList(list).LoadApproversAndAdmins(
                 to, [heard](qint64 code, const QString&, const QString&) { heard(code); });
         }},
        {"business card",
         [&](Answer how, QObject* to, std::function<void(qint64)> heard) {
             person->how = how;
             // The card load answers with a card and not with a code, so the right card is turned
             // into 0 and another one into 1. The loop can then expect 0 from each load that does
             // not throw.
             WANContactItem(person).LoadBusinessInfo(
                 to, [heard](const WANContactBusinessInfo& info) { heard(info.workNo() == "W7" ? 0 : 1); },
                 [heard](qint64 code, const QString&, const QString&) { heard(code); });
         }},
    };
    for (const Load& load : loads) {
        // Four loads in two ways make eight rounds, and each round runs twice: with a living
        // receiver and with a deleted one.
        for (Answer how : {Answer::offThread, Answer::throws}) {
            SCOPED_TRACE(std::string(load.name) + (how == Answer::throws ? " (throws)" : ""));
            auto receiver = std::make_unique<QObject>();
            int calls = 0;
            qint64 code = -12345;
            bool offGui = false;
            load.start(how, receiver.get(), [&](qint64 c) {
                ++calls;
                code = c;
                offGui = offGui || QThread::currentThread() != qtApp().thread();
            });
            // Holds for a throw too: the exception is raised inside the call, but its answer is
            // still queued and not given on the spot.
            EXPECT_EQ(calls, 0) << "answered inside the call";
            // ASSERT ends the test here, since the checks of the code and thread mean nothing
            // without an answer.
            ASSERT_TRUE(runQtUntil([&] { return calls > 0; }));
            drainQt();
            EXPECT_EQ(calls, 1);
            EXPECT_FALSE(offGui);
            // A thrown load is heard as an ordinary status of -1; the exception does not come out
            // of the call.
            EXPECT_EQ(code, how == Answer::throws ? -1 : 0);

            // The same load for a receiver deleted before the answer.
            auto doomed = std::make_unique<QObject>();
            int late = 0;
            // The callback counts into a local of this round, which is why the queue is run dry
            // before the round ends.
            load.start(how, doomed.get(), [&](qint64) { ++late; });
            doomed.reset();
            // Every answer has been sent before the check.
            for (OffThread* t : {&department->threads, &list->threads, &person->threads}) t->join();
            drainQt();
            EXPECT_EQ(late, 0);
        }
    }
}

// Adds a world with one contact folder and the service of its user, for tests that need items
// stored by the core and not fakes.
class BridgeContactItemViews : public BridgeContactViews {
protected:
    void SetUp() override {
        // The base part comes first, as it starts the bridge that the service below is used
        // through.
        BridgeContactViews::SetUp();
        personal = world.addContactFolder(100, "9", "ungrouped");
        // Waits until the folder cache knows the folder, which the tests then use to create their
        // contacts in.
        ASSERT_TRUE(runQtUntil([&] {
            return wan::FolderCache::GetInstance(world.user)->folderWithRid(static_cast<int64_t>(personal->rid())) !=
                   nullptr;
        }));
        service = WANContactService::GetInstance(WANUser(world.user));
        ASSERT_TRUE(service);
    }
    void TearDown() override {
        // Let go before the base part runs the queue and stops the bridge, so the service does not
        // outlive it.
        service.reset();
        BridgeContactViews::TearDown();
    }
    contacttest::ContactWorld world{false};
    std::shared_ptr<wan::Folder> personal;
    std::shared_ptr<WANContactService> service;
};

// One contact goes through its whole life in a single table: read empty, edited, saved and
// deleted. The cases build on each other and rely on the class listing each getter ahead of its
// setter, and Save ahead of Delete.
TEST_F(BridgeContactItemViews, AContactItemEditsSavesAndDeletesItselfAndItsExtensionFields) {
    WANContactItem item =
        service->CreateContactInFolder(WANFolderItem(std::make_shared<wan::FolderItem>(world.user, personal, false)));
    ASSERT_FALSE(item.isNull());
    QObject receiver;
    // Each asynchronous case waits for its one answer.
    auto once = [&](const std::function<void(std::function<void(qint64)>)>& start) {
        int calls = 0;
        qint64 code = -12345;
        // The callback refers to the two locals above, so the drain below also makes sure that
        // none is left to run after this lambda returns.
        start([&](qint64 c) {
            ++calls;
            code = c;
        });
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(runQtUntil([&] { return calls > 0; }, std::chrono::seconds(30)));
        drainQt();
        EXPECT_EQ(calls, 1);
        // Still -12345 when no answer came, so a caller that expects 0 fails as well.
        return code;
    };
    // Turns a one-number listener into a status block; the two texts are dropped.
    auto status = [](std::function<void(qint64)> heard) {
        return [heard](qint64 code, const QString&, const QString&) { heard(code); };
    };
    // QString() == "" is true in Qt, so a null text is given a visible name before it is compared
    // with "".
    auto text = [](const QString& value) { return value.isNull() ? QString("<null>") : value; };
    runTable(
        WANContactItem::operationNames(),
        {
            {"folder", [&] { EXPECT_EQ(item.folder().folderId(), "9"); }},
            {"itemId", [&] { EXPECT_EQ(text(item.itemId()), ""); }},
            {"entryId", [&] { EXPECT_FALSE(item.entryId().isNull()); }},
            {"avatarId", [&] { EXPECT_FALSE(item.avatarId().isNull()); }},
            {"name", [&] { EXPECT_EQ(text(item.name()), ""); }},
            {"setName",
             [&] {
                 item.setName("Bob Stone");
                 EXPECT_EQ(item.name(), "Bob Stone");
             }},
            {"email", [&] { EXPECT_EQ(text(item.email()), ""); }},
            {"setEmail",
             [&] {
                 item.setEmail("bob@quenrak.test");
                 // This address is also the key by which the Save and Delete cases look for the
                 // row in the database.
                 EXPECT_EQ(item.email(), "bob@quenrak.test");
             }},
            {"firstName", [&] { EXPECT_FALSE(item.firstName().isNull()); }},
            {"setFirstName",
             [&] {
                 item.setFirstName("Bob");
                 EXPECT_EQ(item.firstName(), "Bob");
             }},
            {"middleName", [&] { EXPECT_FALSE(item.middleName().isNull()); }},
            {"setMiddleName",
             [&] {
                 item.setMiddleName(QString());  // a null text reaches the core as ""
                 EXPECT_EQ(text(item.middleName()), "");
             }},
            {"lastName", [&] { EXPECT_FALSE(item.lastName().isNull()); }},
            {"setLastName",
             [&] {
                 item.setLastName("Stone");
                 EXPECT_EQ(item.lastName(), "Stone");
             }},
            {"mobile", [&] { EXPECT_FALSE(item.mobile().isNull()); }},
            {"setMobile",
             [&] {
                 item.setMobile("13900000000");
                 EXPECT_EQ(item.mobile(), "13900000000");
             }},
            {"phoneExt", [&] { EXPECT_FALSE(item.phoneExt().isNull()); }},
            {"groupName", [&] { EXPECT_FALSE(item.groupName().isNull()); }},
            {"remark", [&] { EXPECT_FALSE(item.remark().isNull()); }},
            {"type", [&] { EXPECT_GE(item.type(), 0); }},
            {"pinyin", [&] { EXPECT_FALSE(item.pinyin().isNull()); }},
            {"jianpin", [&] { EXPECT_FALSE(item.jianpin().isNull()); }},
            {"aliases", [&] { EXPECT_TRUE(item.aliases().isEmpty()); }},
            {"extension",
             [&] {
                 WANContactExts exts = item.extension();
                 // ASSERT leaves this case if the fields are missing, before the nested table
                 // would use them.
                 ASSERT_FALSE(exts.isNull());
                 runTable(WANContactExts::operationNames(),
                          {
                              {"count", [&] { EXPECT_EQ(exts.count(), 0); }},
                              {"item",
                               [&] {
                                   // The list is still empty, so even 0 is out of range; such an
                                   // index gives a null field, no error.
                                   for (qint32 index : {-1, 0, 1}) EXPECT_TRUE(exts.item(index).isNull()) << index;
                               }},
                              {"Add",
                               [&] {
                                   // Three fields with different keys, so that after a deletion
                                   // the key at index 0 tells which ones are left: phone, im, web
                                   // at first.
                                   WANContactExtInfo added = exts.Add(2, "phone", "010-2");
                                   ASSERT_FALSE(added.isNull());
                                   exts.Add(3, "im", "bob");
                                   exts.Add(4, "web", "bob.example");
                                   EXPECT_EQ(exts.count(), 3);
                                   WANContactExtInfo first = exts.item(0);
                                   runTable(WANContactExtInfo::operationNames(),
                                            {
                                                {"type", [&] { EXPECT_EQ(first.type(), 2); }},
                                                {"key", [&] { EXPECT_EQ(first.key(), "phone"); }},
                                                {"value", [&] { EXPECT_EQ(first.value(), "010-2"); }},
                                                {"Delete",
                                                 [&] {
                                                     // A field removes itself from the list it belongs
                                                     // to: 3 becomes 2, and im moves up from index 1 to
                                                     // 0.
                                                     first.Delete();
                                                     EXPECT_EQ(exts.count(), 2);
                                                     EXPECT_EQ(exts.item(0).key(), "im");
                                                 }},
                                            });
                                   // The index equal to the count, 2 at this point, is the first
                                   // one past the end.
                                   EXPECT_TRUE(exts.item(exts.count()).isNull());
                               }},
                              {"Remove",
                               [&] {
                                   // Two fields are left, so -1, 2 and 7 are all out of range and
                                   // must change nothing.
                                   for (qint32 index : {-1, 2, 7}) exts.Remove(index);
                                   EXPECT_EQ(exts.count(), 2);
                                   exts.Remove(0);
                                   EXPECT_EQ(exts.count(), 1);
                                   // Index 0 held im, so web is the one that remains; Remove
                                   // closes the gap just as Delete does.
                                   EXPECT_EQ(exts.item(0).key(), "web");
                               }},
                              {"RemoveAll",
                               [&] {
                                   exts.RemoveAll();
                                   EXPECT_EQ(exts.count(), 0);
                               }},
                          });
             }},
            {"LoadBusinessInfo",
             [&] {
                 // Either callback counts as the one answer and the code is not compared, so the
                 // case holds whether or not the service has a card for this contact.
                 once([&](std::function<void(qint64)> heard) {
                     item.LoadBusinessInfo(&receiver, [heard](const WANContactBusinessInfo&) { heard(0); },
                                           status(heard));
                 });
             }},
            {"Save",
             [&] {
                 EXPECT_EQ(once([&](std::function<void(qint64)> heard) { item.Save(&receiver, status(heard)); }), 0);
                 // Reads the table directly, past the wrapper and the core item, so an edit that
                 // stayed in memory fails here. The name is still the one from setName, although
                 // the first and last names were set after it.
                 EXPECT_EQ(world.value("SELECT name FROM Contact WHERE email = 'bob@quenrak.test'"), "Bob Stone");
             }},
            {"Delete",
             [&] {
                 EXPECT_EQ(once([&](std::function<void(qint64)> heard) { item.Delete(&receiver, status(heard)); }), 0);
                 // The status alone is not taken as proof: the row count is polled until the row
                 // is gone from the table.
                 EXPECT_TRUE(runQtUntil([&] {
                     return world.value("SELECT count(*) FROM Contact WHERE email = 'bob@quenrak.test'") == "0";
                 }));
             }},
        });
}

// The texts a wrapper has converted follow the core item: an edit made
// through one copy, or on the core item itself, is what every copy reads.
TEST_F(BridgeContactItemViews, CopiesOfAContactItemReadTheCoresCurrentTexts) {
    WANContactItem item =
        service->CreateContactInFolder(WANFolderItem(std::make_shared<wan::FolderItem>(world.user, personal, false)));
    ASSERT_FALSE(item.isNull());
    // Copied before the first edit; both objects stand for the same core item, which is what the
    // steps below put to use.
    const WANContactItem copy = item;
    struct Step {
        const char* name;
        std::function<void()> edit;
        // What both copies must read after the step. The trailing underscore sets the expected
        // name apart from the step's own name.
        QString name_, email;
    };
    // The steps build on each other, so the address set in the fourth one is expected in the fifth
    // too. Ann to Bob keeps the length at 3, which a comparison of lengths would miss, and the 60
    // characters take 180 bytes in UTF-8, as each needs three.
    const std::vector<Step> steps{
        {"first edit", [&] { item.setName("Ann"); }, "Ann", ""},
        {"same length", [&] { item.setName("Bob"); }, "Bob", ""},
        {"longer than kept in place",
         [&] { item.setName(QString(60, QChar(0x674E))); }, QString(60, QChar(0x674E)), ""},
        {"on the core item", [&] { item.toCore()->setEmail("ann@quenrak.test"); }, QString(60, QChar(0x674E)),
         "ann@quenrak.test"},
        {"back to empty", [&] { copy.toCore()->setName(""); }, "", "ann@quenrak.test"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        (void)copy.name();  // read before the edit, so a stale text would be kept
        step.edit();
        // The copy is asked first: it converted the old text just before the edit, while the edits
        // go through the item or the core.
        EXPECT_EQ(copy.name(), step.name_);
        EXPECT_EQ(item.name(), step.name_);
        EXPECT_EQ(copy.email(), step.email);
        // After the last step the name is empty, and it must be an empty text, not a null one.
        EXPECT_FALSE(copy.name().isNull());
    }
}

// A list row's texts are what its core item answers, column by column:
// with and without a display name (the name shown is the display name when
// there is one), and for a new contact with no stored row yet.
TEST_F(BridgeContactItemViews, ListRowsReadTheTextsTheirCoreItemsAnswer) {
    bridge::contact::registerContactItemClass();
    world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // Two rows, tagged a and b: the first has a display name besides its name, the second has
        // none.
        for (const char* display : {"Ann L.", ""}) {
            // The tag ends up in nearly every text, so a value taken from the other row or from
            // another column does not match.
            const std::string tag = *display ? "a" : "b";
            auto row = std::make_shared<wan::MutableContact>(world.database);
            row->setItemID("item-" + tag);
            row->setAvatarID("avatar-" + tag);
            row->setName("name-" + tag);
            row->setDisplayName(display);
            // Long on purpose like the group name below, so a text of some length is also read
            // from the address column.
            row->setEmail("person-" + tag + "-with-a-long-address@quenrak.test");
            row->setFirstName("first-" + tag);
            row->setMiddleName("middle-" + tag);
            row->setLastName("last-" + tag);
            row->setMobile("mobile-" + tag);
            row->setPhoneExt("ext-" + tag);
            row->setGroupName(std::string(60, 'g') + tag);  // longer than a text kept in place
            row->setRemark("remark-" + tag);
            row->setPinYinName("pinyin-" + tag);
            row->setJianPinName("jianpin-" + tag);
            row->setFolderRID(personal->rid());
            row->insertObject(c);
        }
    });
    auto model = service->GetContactSQLModel("", "pinYinName:1", "");
    ASSERT_TRUE(model);
    // Both rows have to be there before they are read by index below.
    ASSERT_TRUE(runQtUntil([&] { return model->rowCount() == 2; }));
    QList<WANContactItem> items;
    for (int r = 0; r < model->rowCount(); ++r) {
        // Takes the objects the list itself hands out, so the texts are read the way a view would
        // get them.
        items << model->data(model->index(r, 0), bridge::ACDItemModel::ObjectRole).value<WANContactItem>();
    }
    // The third item is not in the database, so its texts cannot come from a stored row.
    items << service->CreateContact();
    using Text = const QString& (WANContactItem::*)() const;
    using CoreText = std::string (zorvel_gen::ContactItem::*)();
    // Pairs each wrapper getter with the core getter it must agree with, as member pointers, so
    // one loop covers them all. The wrapper returns a reference to a QString, the core a
    // std::string by value.
    const std::vector<std::tuple<const char*, Text, CoreText>> texts{
        {"itemId", &WANContactItem::itemId, &zorvel_gen::ContactItem::itemId},
        {"entryId", &WANContactItem::entryId, &zorvel_gen::ContactItem::entryId},
        {"avatarId", &WANContactItem::avatarId, &zorvel_gen::ContactItem::avatarId},
        {"name", &WANContactItem::name, &zorvel_gen::ContactItem::name},
        {"email", &WANContactItem::email, &zorvel_gen::ContactItem::email},
        {"firstName", &WANContactItem::firstName, &zorvel_gen::ContactItem::firstName},
        {"middleName", &WANContactItem::middleName, &zorvel_gen::ContactItem::middleName},
        {"lastName", &WANContactItem::lastName, &zorvel_gen::ContactItem::lastName},
        {"mobile", &WANContactItem::mobile, &zorvel_gen::ContactItem::mobile},
        {"phoneExt", &WANContactItem::phoneExt, &zorvel_gen::ContactItem::phoneExt},
        {"groupName", &WANContactItem::groupName, &zorvel_gen::ContactItem::groupName},
        {"remark", &WANContactItem::remark, &zorvel_gen::ContactItem::remark},
        {"pinyin", &WANContactItem::pinyin, &zorvel_gen::ContactItem::pinyin},
        {"jianpin", &WANContactItem::jianpin, &zorvel_gen::ContactItem::jianpin},
    };
    for (const WANContactItem& item : items) {
        ASSERT_FALSE(item.isNull());
        for (const auto& [operation, text, coreText] : texts) {
            // The trace carries the core's own text, so a failure tells which row it came from.
            // get() is needed because a shared_ptr has no ->* operator.
            SCOPED_TRACE(std::string(operation) + " of " + (item.toCore().get()->*coreText)());
            EXPECT_EQ((item.*text)(), QString::fromStdString((item.toCore().get()->*coreText)()));
            // An empty column passes the comparison above even as a null text, so this is checked
            // separately.
            EXPECT_FALSE((item.*text)().isNull());
        }
    }
    // The loop only shows that both sides agree; these lines fix the values. The sort by
    // pinYinName puts pinyin-a before pinyin-b, so index 0 is the row with the display name, shown
    // in place of name-a.
    EXPECT_EQ(items[0].name(), "Ann L.");
    // With an empty display name the stored name is shown instead.
    EXPECT_EQ(items[1].name(), "name-b");
    EXPECT_EQ(items[2].email(), "");
}

}  // namespace bridge_contact_views
