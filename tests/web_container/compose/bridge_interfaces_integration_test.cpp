// The surface the desktop interface calls: every operation of the
// generated interfaces, reached through those interfaces alone, and the
// objects the interface implements being called back through them.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "driver/event/notification_center.h"
#include "presenters/zorvel_gen/attachments_ui.h"
#include "tests/web_container/compose/compose_world.h"
#include "web_container/zorvel_gen/ajax_callback.h"
#include "web_container/zorvel_gen/company_contact_query.h"
#include "web_container/zorvel_gen/web_compose.h"
#include "web_container/zorvel_gen/web_container_module.h"
#include "web_container/zorvel_gen/web_startup.h"

namespace {

using composeworld::json;
using webworld::RecordingPage;

constexpr const char* kEmail = webworld::kEmail;

std::shared_ptr<RecordingPage> answered(const std::function<void(const std::shared_ptr<RecordingPage>&)>& ask,
                                        size_t answers = 1) {
    auto page = std::make_shared<RecordingPage>();
    ask(page);
    EXPECT_TRUE(webmodule::runMainUntil([&] { return page->count() >= answers; }));
    return page;
}

TEST(BridgeInterfaces, EveryOperationIsReachedThroughTheGeneratedInterfaces) {
    composeworld::ComposeWorld w;
    const std::string mailId = w.module.mail.seed("1", 1).front();
    w.module.settle();

    // The module of an account, the same one every time and for its user.
    std::shared_ptr<zorvel_gen::WebContainerModule> module =
        zorvel_gen::WebContainerModule::webContainerModule(w.account());
    ASSERT_TRUE(module);
    EXPECT_EQ(zorvel_gen::WebContainerModule::webContainerModule(w.account()), module);
    EXPECT_FALSE(zorvel_gen::WebContainerModule::webContainerModuleForUser(nullptr));

    auto local = std::make_shared<webmodule::LocalOperations>();
    module->RegisterLocalHandler(local);
    struct Local {
        const char* module;
        const char* method;
        json params;
        const char* op;
    };
    const json recipient = {{"name", "Ann"}, {"email", "ann@example.com"}};
    const std::vector<Local> operations = {
        {"Mail", "ReplyMail", {{"mailId", mailId}, {"replyAll", true}}, "ReplayMail"},
        {"Mail", "ForwardMail", {{"mailId", mailId}}, "ForwardMail"},
        {"Mail", "ViewMail", {{"mailId", mailId}}, "ViewMail"},
        {"Mail", "WriteMail", {{"toRecipient", zorvel::StringUtils::url_encode(recipient.dump())}}, "WriteMail"},
        {"Contact", "AddContact", json::object(), "AddContact"},
    };
    for (const auto& op : operations) {
        auto page = answered([&](const std::shared_ptr<RecordingPage>& p) {
            module->ajaxRequest(w.account(), op.module, op.method, op.params.dump(), p);
        });
        EXPECT_EQ(page->texts(), std::vector<std::string>{""}) << op.method;
        w.module.settle();
        ASSERT_FALSE(local->calls().empty());
        EXPECT_EQ(local->calls().back().op, op.op);
    }
    // `EditContact` needs the contacts kit and `CreateContact` is the
    // interface's own; the handler above implements both.
    EXPECT_EQ(local->calls().size(), operations.size());

    auto event = answered([&](const std::shared_ptr<RecordingPage>& p) {
        module->invokeRequest("navigate", "getCompanyContactNavData", json{{"quib_event", "e"}}.dump(), "id-1", p);
    });
    EXPECT_EQ(event->count(), 1u);
    module->unregisterModel("navigate", "getCompanyContactNavData", "id-1");
    const std::map<std::string, std::string> profile = module->GetUserProfile();
    EXPECT_EQ(profile.at("loginEmail"), kEmail);
    module->SetConfiguration(zorvel_gen::WebConfigurationKey::FavoriteEnable, true);
    EXPECT_EQ(json::parse(module->GetConfiguration())["favoriteEnable"], true);

    // One listener added twice and removed once is gone.
    auto listener = std::make_shared<webmodule::Listener>();
    auto other = std::make_shared<webmodule::Listener>();
    module->AddNotificationListener(listener);
    module->AddNotificationListener(listener);
    module->AddNotificationListener(other);
    module->RemoveNotificationListener(listener);
    w.module.settle();
    wan::PostNotification(7);
    EXPECT_TRUE(listener->got().empty());
    EXPECT_EQ(other->got().size(), 1u);
    module->RemoveNotificationListener(other);
    w.module.settle();

    // The start-up object: one per address, with its directory cache.
    std::shared_ptr<zorvel_gen::WebStartup> startup = zorvel_gen::WebStartup::GetStartupInstance(kEmail);
    EXPECT_EQ(zorvel_gen::WebStartup::GetStartupInstance(kEmail), startup);
    startup->Warmup();
    std::shared_ptr<zorvel_gen::CompanyContactQuery> directory = startup->companyContactQuery();
    ASSERT_TRUE(directory);
    webworld::IntAnswers counts;
    directory->GetAccountNum(counts.make("accounts"));
    directory->GetMailGroupNum(counts.make("groups"));
    auto departments = answered([&](const std::shared_ptr<RecordingPage>& p) { directory->GetDepartmentMap(p); });
    EXPECT_TRUE(webmodule::runMainUntil([&] { return counts.count() == 2; }));
    EXPECT_TRUE(json::parse(webmodule::firstText(departments)).is_object());

    // The compose object: a new one for every call.
    std::shared_ptr<zorvel_gen::WebCompose> compose = zorvel_gen::WebCompose::GetWebCompose(kEmail, 0);
    ASSERT_TRUE(compose);
    EXPECT_NE(zorvel_gen::WebCompose::GetWebCompose(kEmail, 0), compose);
    auto delegate = std::make_shared<composeworld::RecordingDelegate>();
    compose->AddDelegate(delegate);
    std::shared_ptr<zorvel_gen::AttachmentsUI> mailList = compose->attachmentManager();
    ASSERT_TRUE(mailList);
    EXPECT_TRUE(mailList->GenerateDataModel().empty());
    EXPECT_FALSE(compose->signatureAttachmentManager());
    EXPECT_FALSE(compose->isSignatureEditing());
    compose->setSignatureEditing(true);
    EXPECT_TRUE(compose->isSignatureEditing());
    EXPECT_TRUE(compose->signatureAttachmentManager());
    EXPECT_EQ(compose->GetUserProfile(), (std::map<std::string, std::string>{
                                             {"email", w.account()->masterAccount()},
                                             {"loginEmail", kEmail},
                                             {"displayName", w.account()->nickname()},
                                             {"defaultSenderEmail", w.account()->defaultSender()},
                                             {"avatarAddr", w.account()->avatarID()},
                                             {"aliases", "[]"},
                                         }));
    auto save = answered([&](const std::shared_ptr<RecordingPage>& p) {
        compose->AjaxRequest("mms", "saveMimeItem", "{}", p);
    });
    EXPECT_EQ(save->count(), 1u);
    EXPECT_EQ(delegate->heard, std::vector<std::string>{"beforeSend"});
    w.module.settle();
}

}  // namespace
