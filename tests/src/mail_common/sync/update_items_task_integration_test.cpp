// The item update task against the local test service: what it sends, what
// its handler hears, retries of network failures, and a task stored and
// rebuilt from its payload; the request's own answer and cancel.
#include <gtest/gtest.h>

#include "driver/rpc/json_serializer.h"
#include "driver/task/am_task_center.h"
#include "src/mail_common/sync/update_items_task.h"
#include "src/skeleton/offline/offline_task.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/src/mail_common/sync/sync_test_support.h"

namespace synctest {
namespace {

// One changed item: written as {"itemID", "folderId", "action", "body"}.
class ChangedItem final : public wan::ISerializable {
public:
    ChangedItem(std::string id, std::string folder, int32_t action, std::string body)
        : id_(std::move(id)), folder_(std::move(folder)), action_(action), body_(std::move(body)) {}
    // The form a request carries. Its keys are not those of toJson below, so the two must not be
    // swapped: the service gets "itemID" and "folderId", a stored payload holds "id" and "folder".
    void serialize(const std::shared_ptr<wan::ISerializer>& s) override {
        s->setString("itemID", id_);
        s->setString("folderId", folder_);
        s->setInt("action", action_);
        s->setString("body", body_);
    }
    // The form kept in a stored payload. TestUpdateHandler::fromJson reads the same four keys
    // back, so a key changed here alone would rebuild an item with an empty text or a zero action.
    json11::Json toJson() const {
        return json11::Json::object{{"id", id_}, {"folder", folder_}, {"action", action_}, {"body", body_}};
    }

private:
    std::string id_, folder_;
    int32_t action_;
    std::string body_;
};

// What the handlers heard, kept outside them because a rebuilt task has a handler object that the
// test did not make. SetUp resets the two counts but not lastAnswer, so read lastAnswer once a
// completion has been counted.
struct HandlerLog {
    std::atomic<int> willBegin{0};
    std::atomic<int> completes{0};
    json11::Json lastAnswer;
};

// Allocated once and never deleted, so a callback that comes while the process shuts down still
// finds a live object.
HandlerLog& handlerLog() {
    static HandlerLog* log = new HandlerLog();
    return *log;
}

class TestUpdateHandler final : public wan::IUpdatable {
public:
    // Starts without items; fromJson fills them in when a task is rebuilt from its payload.
    TestUpdateHandler() = default;
    explicit TestUpdateHandler(std::vector<std::shared_ptr<ChangedItem>> items) : items_(std::move(items)) {}

    const std::string& getItemName() override { return name_; }
    std::vector<std::shared_ptr<wan::ISerializable>> getUpdateItems() override {
        // A vector of derived pointers does not convert to a vector of base pointers, so the
        // iterator range converts them one by one. The items stay shared with items_.
        return std::vector<std::shared_ptr<wan::ISerializable>>(items_.begin(), items_.end());
    }
    void onUpdateWillBegin(const std::shared_ptr<gem::Context>& context,
                           const std::shared_ptr<wan::Account>& account) override {
        EXPECT_NE(context, nullptr);
        EXPECT_NE(account, nullptr);
        handlerLog().willBegin++;
    }
    void onUpdateComplete(const std::shared_ptr<gem::Context>&,
                          const std::shared_ptr<wan::ItemsUpdateResponseV1>& response) override {
        // The answer is stored before the count rises, so a reader who sees the new count finds
        // the data that belongs to it.
        handlerLog().lastAnswer = response->data;
        handlerLog().completes++;
    }
    void fromJson(const json11::Json& json) override {
        // Appends to items_ without clearing it, so it expects a handler that has none yet. A
        // missing "items", or one that is not an array, reads as an empty list and adds nothing.
        for (const auto& item : json["items"].array_items()) {
            items_.push_back(std::make_shared<ChangedItem>(item["id"].string_value(), item["folder"].string_value(),
                                                           item["action"].int_value(), item["body"].string_value()));
        }
    }
    json11::Json toJson() override {
        json11::Json::array items;
        for (const auto& item : items_) items.push_back(item->toJson());
        return json11::Json::object{{"items", items}};
    }

private:
    std::string name_ = "mails";
    std::vector<std::shared_ptr<ChangedItem>> items_;
};

// A handler of another kind, to see that the first registration stays.
class OtherHandler final : public wan::IUpdatable {
public:
    const std::string& getItemName() override { return name_; }
    std::vector<std::shared_ptr<wan::ISerializable>> getUpdateItems() override { return {}; }
    void onUpdateWillBegin(const std::shared_ptr<gem::Context>&, const std::shared_ptr<wan::Account>&) override {}
    void onUpdateComplete(const std::shared_ptr<gem::Context>&,
                          const std::shared_ptr<wan::ItemsUpdateResponseV1>&) override {}
    void fromJson(const json11::Json&) override {}
    json11::Json toJson() override { return nullptr; }

private:
    std::string name_ = "other";
};

// After cancel the request still says it is not cancelled. The same request object then parses all
// the answers in turn, so nothing of one answer may show up in the next.
TEST(ItemsUpdateRequest, KeepsItsAnswersDataAndCannotBeCancelled) {
    wan::ItemsUpdateRequestV1 request(std::make_shared<OtherHandler>());
    request.cancel();
    EXPECT_FALSE(request.isCancel());

    struct Case {
        const char* answer;
        int code;
        const char* data;  // the kept "data", as JSON text
    };
    // The code may come as a number or as digits in a string. An answer without "data" keeps a
    // JSON null, and an array is kept as it is. A code inside one item, such as 1001, leaves the
    // outer 200 alone.
    const Case cases[] = {
        {R"({"resultCode":200,"data":{"mails":[]}})", 200, R"({"mails":[]})"},
        {R"({"resultCode":"200","data":{"mails":[{"itemId":"1","resultCode":1001}]}})", 200,
         R"({"mails":[{"itemId":"1","resultCode":1001}]})"},
        {R"({"resultCode":500,"resultMsg":"busy"})", 500, "null"},
        {R"({"resultCode":200,"data":[1,"x"]})", 200, R"([1,"x"])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        std::string error;
        auto response = std::dynamic_pointer_cast<wan::ItemsUpdateResponseV1>(
            request.parseResponse(json11::Json::parse(c.answer, error)));
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->resultCode, c.code);
        // Both sides are parsed values, so spacing and key order do not count.
        EXPECT_EQ(response->data, json11::Json::parse(c.data, error));
    }
}

class UpdateTask : public ::testing::Test {
protected:
    void SetUp() override {
        handlerLog().willBegin = 0;
        handlerLog().completes = 0;
        // The registry is shared by the whole process while this runs before each test. From the
        // second test on, Register finds the name taken and keeps the first factory, so its result
        // is not checked here.
        auto& factories = wan::UpdateHandlerFactoryContainerData::sharedInstance();
        factories.Register("mails", std::make_shared<wan::UpdateHandlerFactory<TestUpdateHandler>>());
        world.addFolder("f");
        // "i2" exists beforehand and "i1" does not. The two changes thus cover both cases: action
        // 1 adds "i1", and action 2 replaces the body "before" with "after".
        world.put("f", "i2", "before");
    }

    std::shared_ptr<TestUpdateHandler> twoChanges() {
        return std::make_shared<TestUpdateHandler>(std::vector<std::shared_ptr<ChangedItem>>{
            std::make_shared<ChangedItem>("i1", "f", 1, "new"), std::make_shared<ChangedItem>("i2", "f", 2, "after")});
    }
    // Runs the task outside any queue and waits for its outcome.
    int64_t run(const std::shared_ptr<wan::UpdateItemsTask>& task) {
        // A mark for "no outcome yet". The callbacks replace it with 0 on success, with the
        // error's code on failure, or with -1 when the failure carries no error. If the wait runs
        // out, the mark itself is returned and the expectation below fails.
        std::atomic<int64_t> outcome{-12345};
        task->successCallback = [&] { outcome = 0; };
        task->failureCallback = [&](const wan::ErrorPtr& e) { outcome = e ? e->error_code() : -1; };
        task->process();
        EXPECT_TRUE(runMainUntil([&] { return outcome.load() != -12345; }));
        // Both callbacks hold a reference to the local outcome, and the caller still owns the
        // task, so they must be dropped before this method returns.
        task->successCallback = nullptr;
        task->failureCallback = nullptr;
        return outcome.load();
    }
    std::vector<std::string> sentData() {
        std::vector<std::string> out;
        // A request without "data" adds an empty text instead of being skipped, so the size of the
        // result is the number of requests sent.
        for (const auto& r : world.service().requestsTo("api", "v1/items/update")) out.push_back(r.param("data").value_or(""));
        return out;
    }

    SyncWorld world;
};

// One run from end to end: the items go out in the handler's order under the name it gives, the
// handler is told once before and once after, and the service's folder then holds both changes.
TEST_F(UpdateTask, SendsTheHandlersItemsUnderItsNameAndHandsItTheAnswer) {
    auto task = std::make_shared<wan::UpdateItemsTask>(twoChanges(), wan::SDKContext::sharedInstance(), world.account);
    EXPECT_STREQ(task->className(), "UpdateItemsTask");
    EXPECT_EQ(task->queueType(), 3);
    EXPECT_EQ(run(task), 0);
    const auto sent = sentData();
    // Stops the test here if nothing was sent, since sent[0] is read next.
    ASSERT_EQ(sent.size(), 1u);
    const auto data = json::parse(sent[0]);
    ASSERT_EQ(data["mails"].size(), 2u);
    EXPECT_EQ(data["mails"][0]["itemID"], "i1");
    EXPECT_EQ(data["mails"][1]["itemID"], "i2");
    // The request carries the task's own identifier, which ties what the service received to this
    // task object.
    EXPECT_EQ(world.service().requestsTo("api", "v1/items/update")[0].param("fp"), task->identifier());
    EXPECT_EQ(handlerLog().willBegin.load(), 1);
    EXPECT_EQ(handlerLog().completes.load(), 1);
    EXPECT_EQ(handlerLog().lastAnswer["mails"].array_items().size(), 2u);
    EXPECT_EQ(world.serviceItems("f"), (std::map<std::string, std::string>{{"i1", "new"}, {"i2", "after"}}));
}

// The payload is taken before the first run, then a second task is built from it alone. Both tasks
// send to the same service, so the texts of the two requests can be compared directly.
TEST_F(UpdateTask, AStoredTaskRebuiltThroughItsCreatorSendsWhatTheFirstSent) {
    auto first = std::make_shared<wan::UpdateItemsTask>(twoChanges(), wan::SDKContext::sharedInstance(), world.account);
    json11::Json::object payload;
    first->payload_to_json(payload);
    EXPECT_EQ(payload["itemName"].string_value(), "mails");
    ASSERT_EQ(run(first), 0);

    wan::UpdateItemsTaskCreator::Install();
    auto* creator = wan::AbsTaskCreator::GetCreator("UpdateItemsTask");
    ASSERT_NE(creator, nullptr);
    auto rebuilt = std::dynamic_pointer_cast<wan::UpdateItemsTask>(
        creator->CreateTask(wan::SDKContext::sharedInstance(), world.account));
    ASSERT_NE(rebuilt, nullptr);
    // The creator makes a bare task. The handler appears when the payload is read, which finds its
    // factory by "itemName" and gives it the stored items.
    EXPECT_EQ(rebuilt->handler(), nullptr);
    // Through the text it is stored as.
    std::string error;
    rebuilt->payload_init_with_json(json11::Json::parse(json11::Json(payload).dump(), error));
    ASSERT_NE(rebuilt->handler(), nullptr);
    EXPECT_TRUE(rebuilt->rebuiltFromPayload());
    ASSERT_EQ(run(rebuilt), 0);
    const auto sent = sentData();
    ASSERT_EQ(sent.size(), 2u);
    // Equal as raw text, so the rebuilt items must keep their order and their fields as well as
    // their values.
    EXPECT_EQ(sent[1], sent[0]);
}

// The two payloads below differ in "itemName" alone. This file registers a handler factory for
// "mails" and none for "signatures", so the first task gets no executor and the second does.
TEST_F(UpdateTask, AStoredTaskWithoutAHandlerKindIsNeverRun) {
    wan::UpdateItemsTaskCreator::Install();
    json11::Json::object payload{{wan::OfflineTask::kClassNameKey, "UpdateItemsTask"},
                                 {wan::OfflineTask::kQueueIdKey, "mail_task_queue"},
                                 {wan::OfflineTask::kAccountKey, kEmail},
                                 {"itemName", "signatures"},
                                 {"updateHandler", json11::Json::object{}}};
    // The account must already be known to the user cache, so that a null executor below comes
    // from the item name and not from an unknown account.
    ASSERT_NE(wan::SDKRoot::GetUserCache()->GetUser(kEmail, false), nullptr);
    auto stored = std::make_shared<wan::OfflineTask>(uint64_t{42});
    stored->payload_init_with_json(payload);
    // The offline store keeps such a row and never queues it.
    EXPECT_EQ(stored->executor(), nullptr);

    payload["itemName"] = "mails";
    auto good = std::make_shared<wan::OfflineTask>(uint64_t{43});
    good->payload_init_with_json(payload);
    EXPECT_NE(good->executor(), nullptr);
}

TEST_F(UpdateTask, NetworkFailuresAreRetriedFourTimesAndNeverReachTheHandler) {
    // A sticky fault hits each request to this path until the scripts are cleared, so the retries
    // fail like the first attempt.
    world.service().script("api", "v1/items/update", testservice::faults::sticky(testservice::faults::drop()));
    auto task = std::make_shared<wan::UpdateItemsTask>(twoChanges(), wan::SDKContext::sharedInstance(), world.account);
    std::atomic<int64_t> failedWith{0};
    std::atomic<int> successes{0};
    task->successCallback = [&] { successes++; };
    task->failureCallback = [&](const wan::ErrorPtr& e) { failedWith = e ? e->error_code() : -1; };
    // Goes through the task center's queue, unlike run above, which calls process directly.
    world.world.root()->taskCenter()->addTask(task, "mail_task_queue");
    // The failure callback is heard when the retries are used up, so the limit is long enough for
    // all the attempts.
    ASSERT_TRUE(runMainUntil([&] { return failedWith.load() != 0; }, std::chrono::seconds(60)));
    EXPECT_TRUE(failedWith.load() == 4 || failedWith.load() == 6) << failedWith.load();
    // Sent once and retried four times (the HTTP client may itself resend a
    // request whose kept-alive connection died under it).
    EXPECT_EQ(task->retryCount, wan::RPCBaseTask::kRetryLimit);
    // With a limit of 4 this asks for at least 1 + 4 = 5 requests. It is a lower bound because of
    // the resends named above, while retryCount is exact.
    EXPECT_GE(sentData().size(), 1u + wan::RPCBaseTask::kRetryLimit);
    EXPECT_EQ(successes.load(), 0);
    EXPECT_EQ(handlerLog().completes.load(), 0);
    world.service().clearScripts("api", "v1/items/update");
}

// Two ways to end without a usable answer. First the service refuses with a code of its own, and
// the task reports a failure. Then the task is released while its request is still open, and
// neither its callbacks nor its handler may hear of the late answer.
TEST_F(UpdateTask, AFailedAnswerOrAGoneTaskNeverReachesTheHandler) {
    world.service().script("api", "v1/items/update", testservice::faults::resultCode(1001, "refused"));
    auto task = std::make_shared<wan::UpdateItemsTask>(twoChanges(), wan::SDKContext::sharedInstance(), world.account);
    EXPECT_NE(run(task), 0);
    EXPECT_EQ(handlerLog().completes.load(), 0);

    world.service().script("api", "v1/items/update", testservice::faults::stall());
    // Declared outside the block because the callbacks refer to it and could still run after the
    // task is gone.
    std::atomic<int> heard{0};
    {
        auto gone = std::make_shared<wan::UpdateItemsTask>(twoChanges(), wan::SDKContext::sharedInstance(), world.account);
        gone->successCallback = [&] { heard++; };
        gone->failureCallback = [&](const wan::ErrorPtr&) { heard++; };
        gone->process();
    }
    // The request must have reached the service before the stall is released. Otherwise the
    // release could come too early, and the test would not show an answer arriving after the
    // task's end.
    ASSERT_TRUE(world.service().waitForInFlight("api", "v1/items/update", 1, std::chrono::seconds(10)));
    world.service().releaseStalled();
    ASSERT_TRUE(world.service().waitForInFlight("api", "v1/items/update", 0, std::chrono::seconds(10)));
    // The condition is never true, so this keeps the main loop running for the full 200 ms and
    // gives a wrongly delivered callback time to show up in the counts.
    quenrak::test::runMainUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(heard.load(), 0);
    EXPECT_EQ(handlerLog().completes.load(), 0);
}

// Relies on SetUp having registered "mails". The second Register returns false, Find gives the
// same factory object as before, and that factory still makes a TestUpdateHandler.
TEST_F(UpdateTask, ASecondFactoryOfANameKeepsTheFirst) {
    auto& factories = wan::UpdateHandlerFactoryContainerData::sharedInstance();
    auto first = factories.Find("mails");
    EXPECT_FALSE(factories.Register("mails", std::make_shared<wan::UpdateHandlerFactory<OtherHandler>>()));
    EXPECT_EQ(factories.Find("mails"), first);
    EXPECT_NE(std::dynamic_pointer_cast<TestUpdateHandler>(first->createHandler()), nullptr);
}

}  // namespace
}  // namespace synctest
