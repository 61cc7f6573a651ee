// The folder data trigger: handlers are offered an event in the order they
// were added and handle the caller's own connection only when they accept
// it; a pool without a trigger gives none.
#include <gtest/gtest.h>

#include "src/mail_common/folder/folder_data_trigger.h"

namespace {

class Handler final : public wan::FolderDataTriggerHandler {
public:
    Handler(std::string name, int32_t wanted, std::vector<std::string>& log)
        : name_(std::move(name)), wanted_(wanted), log_(log) {}
    bool CanHandle(int32_t event) override { return event == wanted_; }
    void Handle(const std::shared_ptr<gem::ReadWriteConnection>& connection) override {
        log_.push_back(name_ + (connection ? "" : " without connection"));
    }

private:
    const std::string name_;
    const int32_t wanted_;
    std::vector<std::string>& log_;
};

TEST(FolderDataTrigger, HandlersThatAcceptTheEventRunInTheOrderTheyWereAdded) {
    std::vector<std::string> log;
    wan::FolderDataTrigger trigger;
    trigger.Trigger(nullptr, 1);  // no handlers: nothing happens
    auto first = std::make_shared<Handler>("first", 1, log);
    trigger.AddHandler(first);
    trigger.AddHandler(std::make_shared<Handler>("other event", 2, log));
    trigger.AddHandler(std::make_shared<Handler>("second", 1, log));
    trigger.AddHandler(first);
    trigger.AddHandler(nullptr);
    trigger.Trigger(nullptr, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"first without connection", "second without connection",
                                             "first without connection"}));
    log.clear();
    trigger.Trigger(nullptr, 3);
    EXPECT_TRUE(log.empty());
}

TEST(FolderDataTrigger, LivesInSlotFifteenOfThePool) {
    wan::ObjectPool pool(wan::kRootPoolSize);
    EXPECT_EQ(wan::FolderDataTrigger::GetInstance(&pool), nullptr);
    EXPECT_EQ(wan::FolderDataTrigger::GetInstance(nullptr), nullptr);
    auto trigger = std::make_shared<wan::FolderDataTrigger>();
    pool.Set(trigger);
    EXPECT_EQ(wan::FolderDataTrigger::GetInstance(&pool), trigger);
}

}  // namespace
