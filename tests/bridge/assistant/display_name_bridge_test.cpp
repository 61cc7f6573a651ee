// The display-name kit through the bridge, from Qt types, over a core
// module and service that record what reaches them: every operation
// converts its arguments, both answers of a lookup reach the callback on
// the GUI thread (the later one from another thread too), a cancel handle
// crosses, a throw of the core gives the empty value, and nothing reaches a
// receiver that is gone.
#include <gtest/gtest.h>

#include <QThread>
#include <map>
#include <stdexcept>
#include <thread>

#include "bridge/assistant/wan_display_name.h"
#include "driver/queue/cancel_items.h"
#include "account.h"
#include "src/skeleton/user/user.h"
#include "tests/bridge/bridge_test_support.h"

namespace bridge_display_name {

using quenrak::test::drainQt;
using quenrak::test::runQtUntil;
using quenrak::test::runTable;

// Record of what a core double last received, shared by the module and service doubles. The
// starting mask of -1 matches no value the tests pass, so a call that never arrives does not look
// like a correct one. The fields are overwritten by later calls, so a test reads them right after
// the operation it checks; cancels alone adds up.
struct Calls {
    std::vector<std::string> texts;
    int32_t mask = -1;
    int64_t duration = 0;
    bool accountGiven = false;
    int cancels = 0;
    bool throwNext = false;
    // Throws once when armed. The flag is cleared before the throw, so the next call to the same
    // double works again without any reset by the test.
    void check() {
        if (throwNext) {
            throwNext = false;
            throw std::runtime_error("display names broke");
        }
    }
};

// Module double. Of its operations, displayNameFromMemoryCache alone consults throwNext, so arming
// the flag before another one has no effect there and leaves it armed.
class RecordingModule final : public zorvel_gen::DisplayNameModule {
public:
    Calls calls;
    std::string displayNameFromMemoryCache(const std::string& address, const std::string& placeholder, int32_t mask,
                                           const std::shared_ptr<wan::Account>& account) override {
        // The check comes before the recording, so a throwing call leaves the texts and mask of
        // the previous call in place.
        calls.check();
        calls.texts = {address, placeholder};
        calls.mask = mask;
        calls.accountGiven = account != nullptr;
        return "Name of " + address;
    }
    std::shared_ptr<zorvel_gen::ICancel> matchDisplayName(
        const std::string& address, const std::string& placeholder, int32_t mask,
        const std::shared_ptr<wan::Account>& account,
        const std::shared_ptr<zorvel_gen::MatchDisplayNameCallback>& callback) override {
        calls.texts = {address, placeholder};
        calls.mask = mask;
        calls.accountGiven = account != nullptr;
        // The first answer echoes the placeholder synchronously, on the caller's thread, before
        // this method has returned its handle.
        callback->call(address, placeholder);
        // The final answer comes from another thread, as "main" is not the
        // caller's in general.
        std::thread([callback, address] { callback->call(address, "Final 名"); }).join();
        // The handle has no link to the callback: both answers were already given by the time it
        // exists, so cancelling it takes neither back.
        return std::make_shared<wan::Cancelable>();
    }
    std::shared_ptr<zorvel_gen::ICancel> matchDisplayNames(
        const zorvel_gen::DisplayNameMaps& addresses, int32_t mask, const std::shared_ptr<wan::Account>&,
        const std::shared_ptr<zorvel_gen::MatchDisplayNamesCallback>& callback) override {
        calls.texts.clear();
        for (const auto& map : addresses) calls.texts.push_back(map.begin()->first + "=" + map.begin()->second);
        calls.mask = mask;
        callback->call(addresses);
        // A null handle is a valid result here, and the test expects it to come through the bridge
        // as null.
        return nullptr;
    }
    // Both cancel operations add to one counter, so the expected totals in the table depend on how
    // many cancels ran before.
    void cancelMatchOperation(const std::shared_ptr<wan::Account>&) override { ++calls.cancels; }
    void cancelAllMatchOperation() override { ++calls.cancels; }
    void setRefreshDataDuration(int32_t kind, int64_t seconds, const std::shared_ptr<wan::Account>&) override {
        calls.mask = kind;
        calls.duration = seconds;
    }
    void setExpired(int32_t kind, const std::shared_ptr<wan::Account>&) override { calls.mask = kind; }
    void clearCache(const std::vector<std::string>& addresses, int32_t kind,
                    const std::shared_ptr<wan::Account>&) override {
        calls.texts = addresses;
        calls.mask = kind;
    }
};

// Service double, which takes a User where the module takes an Account. Here matchDisplayName is
// the operation that can throw, so between the two doubles a throw is tried both on a call that
// returns text and on one that returns a handle.
class RecordingService final : public zorvel_gen::DisplayNameService {
public:
    Calls calls;
    std::string displayNameFromMemoryCache(const std::string& address, const std::string& placeholder, int32_t mask,
                                           const std::shared_ptr<zorvel_gen::User>&) override {
        calls.texts = {address, placeholder};
        calls.mask = mask;
        // Returns the placeholder itself, which makes the value seen by the test proof that the
        // second argument crossed in its place.
        return placeholder;
    }
    std::shared_ptr<zorvel_gen::ICancel> matchDisplayName(
        const std::string& address, const std::string&, int32_t mask, const std::shared_ptr<zorvel_gen::User>&,
        const std::shared_ptr<zorvel_gen::MatchDisplayNameCallback>& callback) override {
        calls.check();
        calls.texts = {address};
        calls.mask = mask;
        // A single synchronous answer on the caller's thread; the answer from another thread is
        // covered by the module double.
        callback->call(address, "Service Name");
        return std::make_shared<wan::Cancelable>();
    }
    void cancelMatchOperation(const std::shared_ptr<zorvel_gen::User>&) override { ++calls.cancels; }
    void cancelAllMatchOperation() override { ++calls.cancels; }
    void setRefreshDataDuration(int32_t kind, int64_t seconds, const std::shared_ptr<zorvel_gen::User>&) override {
        calls.mask = kind;
        calls.duration = seconds;
    }
    void setExpired(int32_t kind, const std::shared_ptr<zorvel_gen::User>&) override { calls.mask = kind; }
    void clearCache(const std::vector<std::string>& addresses, int32_t kind,
                    const std::shared_ptr<zorvel_gen::User>&) override {
        calls.texts = addresses;
        calls.mask = kind;
    }
};

// GoogleTest builds a new fixture object for each test, so both doubles start with empty records
// and zero cancels. The tests keep references into these doubles, which the fixture's shared
// pointers keep alive for the whole test.
class BridgeDisplayName : public quenrak::test::BridgeTest {
protected:
    std::shared_ptr<RecordingModule> moduleCore = std::make_shared<RecordingModule>();
    std::shared_ptr<RecordingService> serviceCore = std::make_shared<RecordingService>();
    // Wraps a real core account, so the doubles must see a non-null pointer; a bridge that lost
    // the account would leave accountGiven false.
    WANAccount account{std::make_shared<wan::MutableAccount>()};
};

// The names a callback heard, and whether each came on the GUI thread.
struct HeardNames {
    QStringList names;
    bool offGui = false;
    // The closure holds a plain pointer to this object, so a HeardNames must outlive any answer
    // still waiting in the queue.
    std::shared_ptr<WANMatchDisplayNameCallbackImp> callback() {
        return WANMatchDisplayNameCallbackImp::create([this](const QString&, const QString& name) {
            // The flag sticks once set, so one answer on a wrong thread is remembered even if
            // later ones come on the GUI thread.
            offGui = offGui || QThread::currentThread() != quenrak::test::qtApp().thread();
            names << name;
        });
    }
};

TEST_F(BridgeDisplayName, EveryModuleOperationReachesTheCoreFromQtTypes) {
    auto module = WANDisplayNameModule::fromCore(moduleCore);
    // Wrapping the same core again while the first wrapper is held must give that same wrapper, so
    // callers may compare them by pointer.
    EXPECT_EQ(WANDisplayNameModule::fromCore(moduleCore), module);
    auto& calls = moduleCore->calls;
    std::map<QString, std::function<void()>> cases;
    cases["displayNameFromMemoryCache"] = [&] {
        EXPECT_EQ(module->displayNameFromMemoryCache(QString::fromUtf8("李@corp.example"), QString(), 255, account),
                  QString::fromUtf8("Name of 李@corp.example"));
        // The null QString passed as placeholder reaches the core as an empty std::string.
        EXPECT_EQ(calls.texts, (std::vector<std::string>{"李@corp.example", ""}));
        EXPECT_EQ(calls.mask, 255);
        EXPECT_TRUE(calls.accountGiven);
        // With the core throwing, the caller gets an empty string, neither the exception nor the
        // placeholder "P".
        calls.throwNext = true;
        EXPECT_EQ(module->displayNameFromMemoryCache("a@corp.example", "P", 255, account), "");
    };
    cases["matchDisplayName"] = [&] {
        HeardNames heard;
        auto handle = module->matchDisplayName("a@corp.example", "P", 65535, account, &receiver, heard.callback());
        // A failed ASSERT returns from this lambda alone, which is enough to keep the next lines
        // from using a null handle.
        ASSERT_TRUE(handle);
        handle->cancel();
        // Cancelling sets the state of the handle, yet the two answers already queued are still
        // expected below.
        EXPECT_TRUE(handle->isCancel());
        // Both answers are queued to the GUI thread, none inside the call.
        EXPECT_TRUE(heard.names.isEmpty());
        ASSERT_TRUE(runQtUntil([&] { return heard.names.size() >= 2; }));
        // The order is fixed because the double joins its thread: the placeholder is queued first,
        // then the final name, whose non-ASCII character also checks the UTF-8 conversion.
        EXPECT_EQ(heard.names, (QStringList{"P", QString::fromUtf8("Final 名")}));
        EXPECT_FALSE(heard.offGui);
        // A receiver gone before the answers run hears nothing.
        HeardNames late;
        {
            // The receiver is destroyed at the end of this block, before the event loop has run.
            // The record named late is declared outside it, so it is still there to be checked
            // after the queue is drained.
            QObject gone;
            module->matchDisplayName("a@corp.example", "P", 255, account, &gone, late.callback());
        }
        drainQt();
        EXPECT_TRUE(late.names.isEmpty());
    };
    cases["matchDisplayNames"] = [&] {
        WANDisplayNameMaps heard;
        auto callback = WANMatchDisplayNamesCallbackImp::create([&](const WANDisplayNameMaps& names) { heard = names; });
        // The second map has an empty name, to show that an empty value is carried along and its
        // entry is not dropped.
        WANDisplayNameMaps input{{{"a@corp.example", "A"}}, {{"b@corp.example", ""}}};
        EXPECT_EQ(module->matchDisplayNames(input, 255, account, &receiver, callback), nullptr);
        EXPECT_EQ(calls.texts, (std::vector<std::string>{"a@corp.example=A", "b@corp.example="}));
        ASSERT_TRUE(runQtUntil([&] { return !heard.isEmpty(); }));
        EXPECT_EQ(heard, input);
        // A block-less adaptor ignores its calls.
        WANMatchDisplayNamesCallbackImp::create(nullptr)->call(input);
    };
    cases["cancelMatchOperation"] = [&] {
        module->cancelMatchOperation(account);
        // The expected totals of 1 here and 2 in the next case hold if cancelMatchOperation runs
        // first. The sorted keys of the map would give the reverse order, so keep that sequence in
        // mind when changing the table.
        EXPECT_EQ(calls.cancels, 1);
    };
    cases["cancelAllMatchOperation"] = [&] {
        module->cancelAllMatchOperation();
        EXPECT_EQ(calls.cancels, 2);
    };
    cases["setRefreshDataDuration"] = [&] {
        // 5000000000 does not fit in 32 bits; cut down to them it would arrive as 705032704, so
        // this shows the duration stays 64 bits wide.
        module->setRefreshDataDuration(2, 5000000000LL, account);
        EXPECT_EQ(calls.mask, 2);
        EXPECT_EQ(calls.duration, 5000000000LL);
    };
    cases["setExpired"] = [&] {
        module->setExpired(4, account);
        EXPECT_EQ(calls.mask, 4);
    };
    cases["clearCache"] = [&] {
        module->clearCache({"a@corp.example", "b@corp.example"}, 2, account);
        EXPECT_EQ(calls.texts, (std::vector<std::string>{"a@corp.example", "b@corp.example"}));
        EXPECT_EQ(calls.mask, 2);
    };
    // The table is handed over together with the bridge's own list of operation names, so a case
    // key has to be spelled exactly like the operation it covers.
    runTable(WANDisplayNameModule::operationNames(), std::move(cases));
}

TEST_F(BridgeDisplayName, EveryServiceOperationReachesTheCoreFromQtTypes) {
    auto service = WANDisplayNameService::fromCore(serviceCore);
    WANUser user;
    auto& calls = serviceCore->calls;
    std::map<QString, std::function<void()>> cases;
    cases["displayNameFromMemoryCache"] = [&] {
        // "P" comes back only if the placeholder made the trip in both directions, since the
        // double returns what it was given.
        EXPECT_EQ(service->displayNameFromMemoryCache("a@corp.example", "P", 1, user), "P");
        EXPECT_EQ(calls.mask, 1);
    };
    cases["matchDisplayName"] = [&] {
        HeardNames heard;
        EXPECT_TRUE(service->matchDisplayName("a@corp.example", "P", 4, user, &receiver, heard.callback()));
        ASSERT_TRUE(runQtUntil([&] { return !heard.names.isEmpty(); }));
        EXPECT_EQ(heard.names, QStringList{"Service Name"});
        // When an operation that returns a handle throws, the caller gets a null handle. The flag
        // is armed after the normal call, as the double would otherwise throw on that one.
        calls.throwNext = true;
        EXPECT_EQ(service->matchDisplayName("a@corp.example", "P", 4, user, &receiver, heard.callback()), nullptr);
    };
    cases["cancelMatchOperation"] = [&] {
        service->cancelMatchOperation(user);
        EXPECT_EQ(calls.cancels, 1);
    };
    cases["cancelAllMatchOperation"] = [&] {
        service->cancelAllMatchOperation();
        EXPECT_EQ(calls.cancels, 2);
    };
    cases["setRefreshDataDuration"] = [&] {
        // A negative duration must keep its sign, and -1 also differs from the record's initial 0,
        // so a lost call would show.
        service->setRefreshDataDuration(1, -1, user);
        EXPECT_EQ(calls.duration, -1);
    };
    cases["setExpired"] = [&] {
        service->setExpired(2, user);
        EXPECT_EQ(calls.mask, 2);
    };
    cases["clearCache"] = [&] {
        service->clearCache({"x@corp.example"}, 4, user);
        EXPECT_EQ(calls.texts, std::vector<std::string>{"x@corp.example"});
    };
    runTable(WANDisplayNameService::operationNames(), std::move(cases));
}

// Without a set-up SDK both accessors give null and do not build a wrapper around nothing, so
// callers have to test the result.
TEST_F(BridgeDisplayName, NoInstanceBeforeTheSdkIsSetUp) {
    EXPECT_EQ(WANDisplayNameModule::GetInstance(), nullptr);
    EXPECT_EQ(WANDisplayNameService::GetInstance(), nullptr);
}

}  // namespace bridge_display_name
