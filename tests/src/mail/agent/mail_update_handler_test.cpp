// The mail update batches: how an update is cut into batches, and the
// request and stored forms of a batch.
#include <set>

#include <gtest/gtest.h>

#include "driver/rpc/json_serializer.h"
#include "src/mail/agent/mail_agent.h"
#include "src/mail/agent/mail_update_handler.h"

namespace {

std::shared_ptr<wan::Mail> mail(const std::string& itemId, bool read, std::set<std::string> tags = {}) {
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID(itemId);
    row->setIsRead(read);
    row->setTags(tags);
    return row;
}

json11::Json wire(wan::MailUpdateHandler& handler) { return wan::JSONSerializer::ToJson(handler.getUpdateItems()); }

TEST(MailUpdateBatches, EveryMailIsInExactlyOneBatchOfAtMostLimitLessOne) {
    struct Case {
        size_t count;
        int32_t limit;
        std::vector<size_t> sizes;
    };
    const Case cases[] = {
        {0, 50, {}},           {50, 50, {50}},   {51, 50, {49, 2}}, {100, 50, {49, 49, 2}},
        {3, 1, {1, 1, 1}},     {3, 0, {1, 1, 1}}, {3, -5, {1, 1, 1}}, {2, 1, {2}},
    };
    for (const auto& c : cases) {
        const auto batches = wan::QuenRakSyncAgent::UpdateBatches(c.count, c.limit);
        std::vector<size_t> sizes;
        size_t next = 0;
        for (const auto& [start, end] : batches) {
            EXPECT_EQ(start, next) << c.count << "/" << c.limit;
            sizes.push_back(end - start);
            next = end;
        }
        EXPECT_EQ(next, c.count) << c.count << "/" << c.limit;
        EXPECT_EQ(sizes, c.sizes) << c.count << "/" << c.limit;
    }
}

TEST(MailUpdateHandler, WritesEachActionsOwnKeys) {
    const std::vector<std::shared_ptr<wan::Mail>> mails{mail("a", true, {"1", "7"}), mail("b", false)};

    wan::MailUpdateHandler remove(mails, wan::kUpdateActionDelete);
    EXPECT_EQ(wire(remove).dump(), R"([{"action": 3, "itemID": "a"}, {"action": 3, "itemID": "b"}])");

    wan::MailUpdateHandler read(mails, wan::kUpdateActionRead);
    EXPECT_EQ(wire(read)[0]["read"], json11::Json(true));
    EXPECT_EQ(wire(read)[1]["read"], json11::Json(false));

    // A flag set without its own tags sends the mail's whole tag column.
    wan::MailUpdateHandler set(mails, wan::kUpdateActionFlagSet);
    EXPECT_EQ(wire(set)[0]["tags"].array_items().size(), 2u);

    wan::MailUpdateHandler clearNothing(mails, wan::kUpdateActionFlagCleared, {});
    EXPECT_TRUE(wire(clearNothing)[0]["tags"].is_null());

    // A move without a known destination sends no folder.
    wan::MailUpdateHandler move(mails, wan::kUpdateActionMove);
    EXPECT_TRUE(wire(move)[0]["folderId"].is_null());
}

TEST(MailUpdateHandler, ClearingAFlagTakesOffEveryFlagTag) {
    wan::MailUpdateHandler clear({mail("a", true, {"2"})}, wan::kUpdateActionFlagCleared,
                                 wan::QuenRakSyncAgent::FlagTags());
    const auto items = wire(clear);
    std::set<std::string> sent;
    for (const auto& tag : items[0]["tags"].array_items()) sent.insert(tag.string_value());
    EXPECT_EQ(sent, (std::set<std::string>{"1", "2"}));
}

TEST(MailUpdateHandler, RestoredHandlerSendsTheStoredRows) {
    wan::MailUpdateHandler original({mail("a", false, {"1", "9"})}, wan::kUpdateActionFlagSet, {"1"});
    wan::MailUpdateHandler restored;
    std::string error;
    restored.fromJson(json11::Json::parse(original.toJson().dump(), error));
    ASSERT_EQ(restored.mails.size(), 1u);
    EXPECT_EQ(restored.action, wan::kUpdateActionFlagSet);
    EXPECT_EQ(restored.getItemName(), "mails");
    EXPECT_FALSE(restored.useTagsToChange);
    // Not its own tag set any more: the mail's stored column.
    EXPECT_EQ(wire(restored)[0]["tags"].array_items().size(), 2u);
    EXPECT_EQ(wire(restored)[0]["itemID"].string_value(), "a");
}

}  // namespace

namespace {

std::shared_ptr<wan::Account> account(const std::string& email, int32_t protocol) {
    auto row = std::make_shared<wan::MutableAccount>();
    row->setEmail(email);
    row->setEmailProtocolType(protocol);
    return row;
}

TEST(MailAgentProvider, EveryProtocolFallsBackToTheNativeAgentOneAgentPerAddress) {
    wan::MailAgentProvider provider;
    EXPECT_EQ(provider.GetSyncAgent(account("a@example.com", 0)), nullptr);

    auto native = std::make_shared<wan::QuenRakAgentFactory>();
    provider.RegisterSendAgentFactory(0, native);
    provider.RegisterSyncAgentFactory(0, native);
    const auto first = provider.GetSyncAgent(account("a@example.com", 0));
    ASSERT_NE(first, nullptr);
    // An unregistered protocol, and a second account object of the address.
    EXPECT_EQ(provider.GetSyncAgent(account("a@example.com", 7)), first);
    auto* asAgent = dynamic_cast<wan::QuenRakSyncAgent*>(first.get());
    ASSERT_NE(asAgent, nullptr);
    EXPECT_EQ(static_cast<wan::MailSendAgent*>(asAgent),
              provider.GetSendAgent(account("a@example.com", 3)).get());
    EXPECT_NE(provider.GetSyncAgent(account("b@example.com", 0)), first);
    EXPECT_EQ(provider.GetObjectID(), 19);
}

}  // namespace
