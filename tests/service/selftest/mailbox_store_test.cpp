#include "tests/service/mailbox_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/service/item_store.h"

namespace quenrak::testservice {
namespace {

using nlohmann::json;

// The unread count a sync of `folderId` that asks for it is answered with.
int unreadAnswered(const MailboxStore& store, const std::string& folderId) {
    const json request = {{"folders", json::array({{{"folderId", folderId}, {"getUnreadCount", 1}}})}};
    const json answer = {{"folders", json::array({{{"folderId", folderId}, {"items", json::array()}}})}};
    // A mailbox nobody filed to yet is answered without a count.
    return store.decorateSyncV1("acc", request, answer)["folders"][0].value("unreadCount", 0);
}

// What the folder holds unread, counted mail by mail.
int unreadHeld(const MailboxStore& store, const std::string& folderId) {
    int unread = 0;
    for (const auto& mail : store.mailsIn("acc", folderId)) unread += mail.value("read", false) ? 0 : 1;
    return unread;
}

TEST(MailboxStore, TheSyncsUnreadCountFollowsFilingReadingMovingAndRemoving) {
    ItemStore items;
    MailboxStore store;
    std::string first, second;
    const struct {
        const char* step;
        std::function<void()> apply;
        int inbox;
        int other;
    } steps[] = {
        {"nothing filed", [] {}, 0, 0},
        {"two unread, one read",
         [&] {
             first = store.file(items, "acc", "2", {{"subject", "a"}});
             second = store.file(items, "acc", "2", {{"subject", "b"}, {"read", false}});
             store.file(items, "acc", "2", {{"subject", "c"}, {"read", true}});
         },
         2, 0},
        {"one read", [&] { store.change(items, "acc", first, MailboxStore::kChangeRead, {{"read", true}}); }, 1, 0},
        {"read again changes nothing",
         [&] { store.change(items, "acc", first, MailboxStore::kChangeRead, {{"read", true}}); }, 1, 0},
        {"another change keeps it unread", [&] { store.change(items, "acc", second, 4, {{"subject", "b2"}}); }, 1, 0},
        {"the unread one filed again elsewhere under its id",
         [&] { store.file(items, "acc", "9", {{"subject", "b3"}}, second); }, 0, 1},
        {"marked unread", [&] { store.change(items, "acc", first, MailboxStore::kChangeRead, {{"read", false}}); }, 1, 1},
        {"removed", [&] { store.remove(items, "acc", first); store.remove(items, "acc", second); }, 0, 0},
    };
    for (const auto& s : steps) {
        s.apply();
        EXPECT_EQ(unreadAnswered(store, "2"), s.inbox) << s.step;
        EXPECT_EQ(unreadAnswered(store, "9"), s.other) << s.step;
        EXPECT_EQ(unreadAnswered(store, "2"), unreadHeld(store, "2")) << s.step;
        EXPECT_EQ(unreadAnswered(store, "9"), unreadHeld(store, "9")) << s.step;
    }
}

}  // namespace
}  // namespace quenrak::testservice
