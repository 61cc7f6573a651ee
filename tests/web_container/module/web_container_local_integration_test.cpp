// The module's local operations, configuration flags, profile and the
// folder-change notifications it passes to pages.
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "driver/event/notification_center.h"
#include "tests/web_container/module/web_module_world.h"
#include "web_container/module/contact_lookup.h"

namespace {

using webmodule::json;
using webmodule::LocalOperations;

class WebContainerLocal : public ::testing::Test {
protected:
    webmodule::ModuleWebWorld w;
};

TEST_F(WebContainerLocal, MailOperationsFindTheRowAndCallTheInterfaceOnMain) {
    const std::string id = w.mail.seed("1", 1).front();

    // Before the interface registered its handler the page still hears "".
    EXPECT_EQ(w.ajax("Mail", "ReplyMail", {{"mailId", id}})->texts(), std::vector<std::string>{""});

    auto local = std::make_shared<LocalOperations>();
    w.web->RegisterLocalHandler(local);
    struct Case {
        const char* method;
        json params;
        const char* op;  // "" when nothing is to be opened
        bool replyAll;
    };
    const std::vector<Case> cases = {
        {"ReplyMail", {{"mailId", id}, {"replyAll", true}}, "ReplayMail", true},
        {"ReplyMail", {{"mailId", id}, {"replyAll", "true"}}, "ReplayMail", false},
        {"ReplyMail", {{"mailId", id}}, "ReplayMail", false},
        {"ForwardMail", {{"mailId", id}}, "ForwardMail", false},
        {"ViewMail", {{"mailId", id}}, "ViewMail", false},
        {"ReplyMail", {{"mailId", "no-such-mail"}, {"replyAll", true}}, "", false},
        {"ViewMail", json(), "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.params.dump());
        const size_t before = local->calls().size();
        auto page = w.ajax("Mail", c.method, c.params);
        EXPECT_EQ(page->texts(), std::vector<std::string>{""});
        EXPECT_EQ(webmodule::onMain(page), std::vector<bool>{true});
        auto calls = local->calls();
        if (*c.op == '\0') {
            EXPECT_EQ(calls.size(), before);
            continue;
        }
        ASSERT_EQ(calls.size(), before + 1);
        EXPECT_EQ(calls.back().op, c.op);
        EXPECT_EQ(calls.back().mailId, id);
        EXPECT_EQ(calls.back().replyAll, c.replyAll);
        EXPECT_TRUE(calls.back().onMain);
    }
    // The module's own account serves the look-up, whatever the page named.
    auto other = std::make_shared<wan::MutableAccount>();
    other->setEmail("someone@else.example");
    auto page = std::make_shared<webworld::RecordingPage>();
    const size_t before = local->calls().size();
    w.web->ajaxRequest(other, "Mail", "ViewMail", json({{"mailId", id}}).dump(), page);
    EXPECT_TRUE(webmodule::runMainUntil([&] { return page->count() == 1 && local->calls().size() > before; }));
}

TEST_F(WebContainerLocal, WriteMailAddContactAndEditContactAnswerAfterTheirCall) {
    auto local = std::make_shared<LocalOperations>();
    w.web->RegisterLocalHandler(local);
    const json recipient = {{"name", "Ann & Co"}, {"email", "ann@example.com"}};
    auto page = w.ajax("Mail", "WriteMail", {{"toRecipient", zorvel::StringUtils::url_encode(recipient.dump())}});
    EXPECT_EQ(page->texts(), std::vector<std::string>{""});
    w.ajax("Mail", "WriteMail", {{"toRecipient", "%7Bbroken"}});
    w.ajax("Contact", "AddContact", json());
    // No contacts kit yet: nothing is found, the page still hears "".
    EXPECT_EQ(w.ajax("Contact", "EditContact", {{"itemID", "c1"}})->texts(), std::vector<std::string>{""});
    auto calls = local->calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].op, "WriteMail");
    EXPECT_EQ(calls[0].name, "Ann & Co");
    EXPECT_EQ(calls[0].email, "ann@example.com");
    EXPECT_EQ(calls[1].op, "WriteMail");
    EXPECT_EQ(calls[1].name + calls[1].email, "");
    EXPECT_EQ(calls[2].op, "AddContact");

    // With a contacts look-up installed, it is asked with the contact folders.
    std::vector<size_t> folderCounts;
    wan::SetContactLookup([&](const std::string& itemID, const std::vector<std::shared_ptr<wan::Folder>>& folders,
                              const std::shared_ptr<wan::Account>&) -> std::shared_ptr<wan::Contact> {
        folderCounts.push_back(folders.size());
        EXPECT_EQ(itemID, "c2");
        return nullptr;
    });
    w.ajax("Contact", "EditContact", {{"itemID", "c2"}});
    wan::SetContactLookup(nullptr);
    EXPECT_EQ(folderCounts.size(), 1u);
    EXPECT_EQ(local->calls().size(), 3u);
}

TEST_F(WebContainerLocal, ConfigurationKeepsItsDefaultsInByteOrder) {
    EXPECT_EQ(w.web->GetConfiguration(),
              R"({"ContactGroupEditEnable": false, "favoriteEnable": false, "hideCreateButton": false, )"
              R"("hideSystemNotice": true, "mailGroupEditEnable": false, "mutiSelectionEnable": false, )"
              R"("recentAttachmentEnable": false})");
    w.web->SetConfiguration(static_cast<zorvel_gen::WebConfigurationKey>(9), true);
    w.web->SetConfiguration(zorvel_gen::WebConfigurationKey::FavoriteEnable, true);
    const json flags = json::parse(w.web->GetConfiguration());
    EXPECT_EQ(flags.size(), 8u);
    EXPECT_EQ(flags["Default"], true);
    EXPECT_EQ(flags["favoriteEnable"], true);
    EXPECT_EQ(w.web->GetConfiguration().rfind(R"({"ContactGroupEditEnable": false, "Default": true, )", 0), 0u);
    w.web->SetConfiguration(static_cast<zorvel_gen::WebConfigurationKey>(-1), false);
    EXPECT_EQ(json::parse(w.web->GetConfiguration())["Default"], false);
}

TEST_F(WebContainerLocal, ProfileComesFromTheAccountRow) {
    auto profile = w.web->GetUserProfile();
    const auto& account = w.mail.world.account;
    EXPECT_EQ(profile.size(), 7u);
    EXPECT_EQ(profile["loginEmail"], mailworld::kEmail);
    EXPECT_EQ(profile["email"], account->masterAccount());
    EXPECT_EQ(profile["displayName"], account->nickname());
    EXPECT_EQ(profile["defaultSenderEmail"], account->defaultSender());
    EXPECT_EQ(profile["avatarAddr"], account->avatarID());
    EXPECT_TRUE(json::parse(profile["aliases"]).is_array()) << profile["aliases"];
    EXPECT_EQ(profile.count("departmentId"), 1u);
}

TEST_F(WebContainerLocal, FolderChangesReachEachListenerOnceAndRemovedOnesNever) {
    auto first = std::make_shared<webmodule::Listener>();
    auto second = std::make_shared<webmodule::Listener>();
    w.web->AddNotificationListener(first);
    w.web->AddNotificationListener(first);
    w.web->AddNotificationListener(second);
    w.settle();
    wan::PostNotification(7);
    const std::string expected = std::string(wan::kContactFolderChangedNotification) +
                                 R"( {"ContactNotificationFolderIDKey": "7"})";
    EXPECT_EQ(first->got(), std::vector<std::string>{expected});
    EXPECT_EQ(second->got(), std::vector<std::string>{expected});

    // Added twice, removed once: gone.
    w.web->RemoveNotificationListener(first);
    w.settle();
    wan::PostNotification(8);
    EXPECT_EQ(first->got().size(), 1u);
    EXPECT_EQ(second->got().size(), 2u);
}

TEST_F(WebContainerLocal, RegistryGivesOneModulePerAddress) {
    auto account = w.mail.world.account;
    auto module = zorvel_gen::WebContainerModule::webContainerModule(account);
    EXPECT_EQ(zorvel_gen::WebContainerModule::webContainerModule(account), module);
    auto other = std::make_shared<wan::MutableAccount>();
    other->setEmail("other@example.com");
    EXPECT_NE(zorvel_gen::WebContainerModule::webContainerModule(other), module);
    EXPECT_FALSE(zorvel_gen::WebContainerModule::webContainerModule(nullptr));
}

}  // namespace
