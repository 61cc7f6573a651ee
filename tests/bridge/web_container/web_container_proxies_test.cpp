// The web container's Qt faces over recording cores, and the screens'
// objects as the core sees them: texts cross as UTF-8 both ways, the
// configuration key is narrowed, a throw stays in the bridge; one screen
// object is one callback object for the core (a listener added is the one
// removed) which keeps it alive while the core holds it; rows reach the
// local handler as wrappers, an empty row as a null one; and nothing
// changes threads.
#include <gtest/gtest.h>

#include <QThread>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "attendee.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_mail.h"
#include "bridge/web_container/wan_web_compose.h"
#include "bridge/web_container/wan_web_container_module.h"
#include "bridge/web_container/wan_web_startup.h"
#include "mail.h"
#include "presenters/zorvel_gen/attachments_ui.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/bridge/recording_calls.h"
#include "web_container/zorvel_gen/company_contact_query.h"
#include "web_container/zorvel_gen/web_compose.h"
#include "web_container/zorvel_gen/web_container_module.h"
#include "web_container/zorvel_gen/web_startup.h"

// Named: test files share one unit under unity builds.
namespace web_container_proxies {

using Calls = quenrak::test::RecordedCalls;

// A page function: the texts it heard and whether each came within the
// call on the thread that made it.
struct Page final : WANAjaxCallback {
    void call(const QString& text) override {
        texts.push_back(text);
        // Qt gives a thread it did not start, such as a std::thread, an adopted QThread object, so
        // a worker has a pointer of its own here. The test compares these pointers after the
        // worker has ended and does not dereference them.
        threads.push_back(QThread::currentThread());
    }
    QStringList texts;
    // Entry i belongs to texts[i]. Both lists are filled without a lock, so a reader must first
    // join the thread that calls.
    std::vector<QThread*> threads;
};

// The core half of the module. Requests, profile and configuration calls are noted as one
// colon-joined text each, so a single comparison checks names, arguments and order; listeners and
// the local handler are kept in fields and leave no note.
class RecordingModule final : public zorvel_gen::WebContainerModule {
public:
    explicit RecordingModule(Calls& calls) : calls_(calls) {}
    void ajaxRequest(const std::shared_ptr<wan::Account>& account, const std::string& module, const std::string& method,
                     const std::string& params, const std::shared_ptr<zorvel_gen::AjaxCallback>& callback) override {
        // A missing account is spelled "null" and empty params leave a trailing colon, so both
        // kinds of absence stay visible in the note.
        calls_.note("ajax:" + (account ? account->email() : "null") + ":" + module + ":" + method + ":" + params);
        // Kept rather than answered, so the test can choose the thread of the answer and compare
        // the callback objects of several requests.
        answers.push_back(callback);
    }
    void invokeRequest(const std::string& module, const std::string& method, const std::string& params,
                       const std::string& identifier, const std::shared_ptr<zorvel_gen::AjaxCallback>& callback) override {
        calls_.note("invoke:" + module + ":" + method + ":" + params + ":" + identifier);
        answers.push_back(callback);
    }
    void unregisterModel(const std::string& module, const std::string& method, const std::string& identifier) override {
        calls_.note("unregister:" + module + ":" + method + ":" + identifier);
    }
    std::map<std::string, std::string> GetUserProfile() override {
        calls_.note("profile");
        // The address has characters outside ASCII, so a conversion other than UTF-8 would show in
        // the page's map.
        return {{"email", "ada@例子.test"}, {"aliases", "[]"}};
    }
    void SetConfiguration(zorvel_gen::WebConfigurationKey key, bool value) override {
        calls_.note("config:" + std::to_string(static_cast<int32_t>(key)) + (value ? ":1" : ":0"));
    }
    std::string GetConfiguration() override {
        calls_.note("configuration");
        return R"({"favoriteEnable":true})";
    }
    void AddNotificationListener(const std::shared_ptr<zorvel_gen::WebModuleNotificationListener>& l) override {
        // Shared pointers compare by the object they point to. A second add of one listener is
        // dropped here just when the bridge hands over the same callback object both times.
        if (std::find(listeners.begin(), listeners.end(), l) == listeners.end()) listeners.push_back(l);
    }
    void RemoveNotificationListener(const std::shared_ptr<zorvel_gen::WebModuleNotificationListener>& l) override {
        // Erasing also gives up the core's reference, which the lifetime check in the listener
        // test depends on.
        listeners.erase(std::remove(listeners.begin(), listeners.end(), l), listeners.end());
    }
    void RegisterLocalHandler(const std::shared_ptr<zorvel_gen::LocalOperationHandler>& h) override { handler = h; }

    std::vector<std::shared_ptr<zorvel_gen::AjaxCallback>> answers;
    std::vector<std::shared_ptr<zorvel_gen::WebModuleNotificationListener>> listeners;
    std::shared_ptr<zorvel_gen::LocalOperationHandler> handler;

private:
    // A reference, so the record must outlive the module; the tests declare it ahead of the core.
    Calls& calls_;
};

WANAccount accountOf(const char* email) {
    WANMutableAccount account;
    account.setEmail(email);
    return account;
}

TEST(WebContainerProxies, TheModuleForwardsConvertedAndAnswersReachThePageWithinTheCall) {
    quenrak::test::qtApp();
    // The account's module is one proxy while it is held.
    auto own = WANWebContainerModule::webContainerModule(accountOf("ada@quenrak.test"));
    ASSERT_TRUE(own);
    // The two accounts are separate wrappers holding one address, so the proxy is found by what
    // the account holds and not by the wrapper's identity.
    EXPECT_EQ(WANWebContainerModule::webContainerModule(accountOf("ada@quenrak.test")), own);
    // An empty account or user gives a null pointer rather than a proxy over nothing, so callers
    // have to test the result.
    EXPECT_FALSE(WANWebContainerModule::webContainerModule(WANAccount()));
    EXPECT_FALSE(WANWebContainerModule::webContainerModuleForUser(WANUser()));

    Calls calls;
    auto core = std::make_shared<RecordingModule>(calls);
    auto module = WANWebContainerModule::fromCore(core);
    ASSERT_TRUE(module);
    EXPECT_EQ(WANWebContainerModule::fromCore(core), module);
    EXPECT_FALSE(WANWebContainerModule::fromCore(nullptr));

    // One page serves all three requests, which makes the identity check on the stored answers
    // possible.
    auto page = std::make_shared<Page>();
    module->ajaxRequest(accountOf("ada@quenrak.test"), "Contact", "ajax/search", QString::fromUtf8(R"({"q":"发票"})"),
                        page);
    // Without an account the module's own serves: the call still goes.
    module->ajaxRequest(WANAccount(), "mms", "queryMimeItems", QString(), page);
    module->invokeRequest("navigate", "getCompanyContactNavData", "{}", "id-1", page);
    module->unregisterModel("navigate", "getCompanyContactNavData", "id-1");
    EXPECT_EQ(module->GetUserProfile().value("email").toString(), QString::fromUtf8("ada@例子.test"));
    module->SetConfiguration(4, true);
    // Narrowed to 32 bits, as the core's key is.
    module->SetConfiguration((qint64{1} << 32) + 2, false);
    EXPECT_EQ(module->GetConfiguration(), R"({"favoriteEnable":true})");
    // The second key is 4294967298, whose low 32 bits are 2, hence "config:2:0". The request
    // without an account reads "null": the bridge hands the absence on and leaves the choice of
    // account to the core.
    EXPECT_EQ(calls.names,
              (std::vector<std::string>{"ajax:ada@quenrak.test:Contact:ajax/search:{\"q\":\"发票\"}",
                                        "ajax:null:mms:queryMimeItems:", "invoke:navigate:getCompanyContactNavData:{}:id-1",
                                        "unregister:navigate:getCompanyContactNavData:id-1", "profile", "config:4:1",
                                        "config:2:0", "configuration"}));

    // One page object is one callback for the core, answered on the
    // core's thread inside its call.
    ASSERT_EQ(core->answers.size(), 3u);
    // Entry 0 came from ajaxRequest and entry 2 from invokeRequest, so the callback object belongs
    // to the page and not to the kind of request.
    EXPECT_EQ(core->answers[0], core->answers[2]);
    QThread* coreThread = nullptr;
    // The worker plays the core's thread. It writes coreThread and the page's lists, and the join
    // orders those writes before the reads below, so no lock is needed.
    std::thread worker([&] {
        coreThread = QThread::currentThread();
        core->answers[0]->call("第一");
        core->answers[1]->call("");
    });
    worker.join();
    // QString treats a null and an empty string as equal, so the second entry checks that the text
    // is empty, not which of the two it is.
    EXPECT_EQ(page->texts, (QStringList{QString::fromUtf8("第一"), QString()}));
    // No event loop has run since the answers, so a call posted to another thread would still be
    // waiting and missing from this list.
    EXPECT_EQ(page->threads, (std::vector<QThread*>{coreThread, coreThread}));
    EXPECT_NE(coreThread, quenrak::test::qtApp().thread());

    // From here the recording core throws out of note() before it reaches its return values, so
    // the empty results below come from the bridge and not from the core.
    calls.throwing = true;
    EXPECT_TRUE(module->GetUserProfile().isEmpty());
    EXPECT_TRUE(module->GetConfiguration().isEmpty());
    // isEmpty() also holds for a null string; this pins the finer rule that a failed read gives an
    // empty string that is not null.
    EXPECT_FALSE(module->GetConfiguration().isNull());
    // No expectation follows because the call itself is the check: an exception leaving it would
    // fail the test.
    module->ajaxRequest(WANAccount(), "a", "b", "{}", page);
    // A proxy over nothing answers as empty.
    WANWebContainerModule nothing(nullptr);
    EXPECT_TRUE(nothing.GetUserProfile().isEmpty());
    nothing.invokeRequest("a", "b", "{}", "id", page);
}

struct Listener final : WANWebModuleNotificationListener {
    void onNotification(const QString& name, const QString& msg) override { heard.push_back(name + "=" + msg); }
    QStringList heard;
};

// Records which window the core asked for. Writing, viewing and editing spell out a null row;
// reply and forward read the item ID at once, so the test gives those two a real mail.
struct LocalWindows final : WANLocalOperationHandler {
    void ReplayMail(const WANMail& mail, bool replyAll) override {
        heard.push_back("reply:" + mail.itemID() + (replyAll ? ":all" : ""));
    }
    void ForwardMail(const WANMail& mail) override { heard.push_back("forward:" + mail.itemID()); }
    void WriteMail(const WANAttendee& attendee) override {
        heard.push_back(attendee.isNull() ? "write:null" : "write:" + attendee.email());
    }
    void ViewMail(const WANMail& mail) override { heard.push_back(mail.isNull() ? "view:null" : "view:" + mail.itemID()); }
    void EditContact(const WANContact& contact) override { heard.push_back(contact.isNull() ? "edit:null" : "edit"); }
    void AddContact() override { heard.push_back("add"); }
    void CreateContact() override { heard.push_back("create"); }
    QStringList heard;
};

TEST(WebContainerProxies, AListenerAddedIsTheOneRemovedAndLivesWhileTheCoreHoldsIt) {
    Calls calls;
    auto core = std::make_shared<RecordingModule>(calls);
    auto module = WANWebContainerModule::fromCore(core);
    auto listener = std::make_shared<Listener>();
    auto other = std::make_shared<Listener>();
    module->AddNotificationListener(listener);
    // Adding the same listener again must not grow the core's list: after the three adds it holds
    // two entries, and the removal leaves one. With a new callback object per call the list would
    // hold three and the removal would match none.
    module->AddNotificationListener(listener);
    module->AddNotificationListener(other);
    module->RemoveNotificationListener(listener);
    ASSERT_EQ(core->listeners.size(), 1u);
    core->listeners.front()->onNotification("dataEvent", R"({"eventId":"e"})");
    // The removed listener is still alive here, so its empty list shows that the core let go of
    // it, not that it was destroyed.
    EXPECT_TRUE(listener->heard.isEmpty());
    EXPECT_EQ(other->heard, QStringList{R"(dataEvent={"eventId":"e"})"});

    // The screen may let its listener go: the core's copy keeps it until
    // the module lets go of it.
    std::weak_ptr<Listener> kept = other;
    // Drops the test's last strong reference, leaving the core's callback object as what keeps the
    // listener alive.
    other.reset();
    EXPECT_FALSE(kept.expired());
    // The temporary from lock() ends with this statement. The listener must then be gone, so
    // neither the proxy nor the bridge's bookkeeping may hold a strong reference of its own.
    module->RemoveNotificationListener(kept.lock());
    EXPECT_TRUE(kept.expired());
}

TEST(WebContainerProxies, LocalOperationsReachTheHandlerAsWrappersAndEmptyRowsAsNullOnes) {
    Calls calls;
    auto core = std::make_shared<RecordingModule>(calls);
    auto windows = std::make_shared<LocalWindows>();
    // The proxy is a temporary and is not kept by the test; the handler has to live on through the
    // core's pointer.
    WANWebContainerModule::fromCore(core)->RegisterLocalHandler(windows);
    ASSERT_TRUE(core->handler);
    // Asking for the core object of the same windows again gives the registered one, the identity
    // rule that listeners follow too.
    EXPECT_EQ(core->handler, WANLocalOperationHandler::coreOf(windows));
    EXPECT_FALSE(WANLocalOperationHandler::coreOf(nullptr));

    auto mail = std::make_shared<wan::MutableMail>();
    mail->setItemID("m-1");
    auto attendee = std::make_shared<wan::MutableAttendee>();
    attendee->setEmail("b@quenrak.test");
    core->handler->ReplayMail(mail, true);
    core->handler->ReplayMail(mail, false);
    core->handler->ForwardMail(mail);
    core->handler->WriteMail(attendee);
    // A null row still reaches the handler, as a wrapper whose isNull() is true, so an
    // implementation must test it before reading fields.
    core->handler->WriteMail(nullptr);
    core->handler->ViewMail(nullptr);
    core->handler->EditContact(nullptr);
    core->handler->AddContact();
    core->handler->CreateContact();
    // The list is complete without running an event loop, so each operation arrived inside the
    // core's own call and in its order.
    EXPECT_EQ(windows->heard, (QStringList{"reply:m-1:all", "reply:m-1", "forward:m-1", "write:b@quenrak.test",
                                           "write:null", "view:null", "edit:null", "add", "create"}));
}

// The core half of the compose object. Setters and requests are noted; the getters are not, so
// reading a list or the profile does not change the expected record.
class RecordingCompose final : public zorvel_gen::WebCompose {
public:
    explicit RecordingCompose(Calls& calls) : calls_(calls) {}
    void AddDelegate(const std::shared_ptr<zorvel_gen::WebComposeDelegate>& d) override {
        calls_.note(d ? "delegate" : "delegate:null");
        delegate = d;
    }
    std::shared_ptr<zorvel_gen::AttachmentsUI> attachmentManager() override { return list; }
    std::shared_ptr<zorvel_gen::AttachmentsUI> signatureAttachmentManager() override {
        // The signature list exists for callers just while editing is on, even when signatureList
        // has been set.
        return editing ? signatureList : nullptr;
    }
    bool isSignatureEditing() override { return editing; }
    void setSignatureEditing(bool e) override {
        calls_.note(e ? "editing:1" : "editing:0");
        editing = e;
    }
    std::map<std::string, std::string> GetUserProfile() override { return {{"displayName", "Åsa"}}; }
    void AjaxRequest(const std::string& module, const std::string& method, const std::string& data,
                     const std::shared_ptr<zorvel_gen::AjaxCallback>& callback) override {
        calls_.note("ajax:" + module + ":" + method + ":" + data);
        // The save's delegate call comes within the page's request.
        if (method == "saveMimeItem" && delegate) delegate->beforeSend();
        // Answers after the delegate call and before AjaxRequest returns, so both have happened
        // when the page gets control back.
        callback->call(R"({"code":200})");
    }

    // A strong reference: it keeps the window's callback object until another delegate or null
    // replaces it.
    std::shared_ptr<zorvel_gen::WebComposeDelegate> delegate;
    std::shared_ptr<zorvel_gen::AttachmentsUI> list, signatureList;
    bool editing = false;

private:
    Calls& calls_;
};

struct ComposeWindow final : WANWebComposeDelegate {
    void beforeSend() override { heard.push_back("beforeSend"); }
    void composeDone() override { heard.push_back("composeDone"); }
    QStringList heard;
};

TEST(WebContainerProxies, TheComposeObjectIsNewEveryTimeAndItsDelegateIsCalledWithinTheRequest) {
    // The core makes a new object for every page, with or without an
    // account behind the address.
    auto first = WANWebCompose::GetWebCompose("nobody@quenrak.test", 0);
    auto second = WANWebCompose::GetWebCompose("nobody@quenrak.test", 0);
    ASSERT_TRUE(first && second);
    // Unlike the module and the start-up object, two requests for one address must not share an
    // object, even while the first is held.
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->attachmentManager());

    Calls calls;
    auto core = std::make_shared<RecordingCompose>(calls);
    auto compose = WANWebCompose::fromCore(core);
    // Wrapping a given core object is still one proxy per object; what is new each time above is
    // the core object.
    EXPECT_EQ(WANWebCompose::fromCore(core), compose);
    auto window = std::make_shared<ComposeWindow>();
    compose->AddDelegate(window);
    auto page = std::make_shared<Page>();
    compose->AjaxRequest("mms", "saveMimeItem", "{}", page);
    EXPECT_EQ(window->heard, QStringList{"beforeSend"});
    EXPECT_EQ(page->texts, QStringList{R"({"code":200})"});
    // Calls through the stored delegate outside any request, to show that it stays connected after
    // the save.
    core->delegate->composeDone();
    EXPECT_EQ(window->heard, (QStringList{"beforeSend", "composeDone"}));
    // Null must cross as null, not as a callback object around nothing, or the core would go on
    // calling a delegate that is not there.
    compose->AddDelegate(nullptr);
    EXPECT_FALSE(core->delegate);

    // Lists cross as their proxies, the same one each time; none until
    // signature editing is on.
    EXPECT_FALSE(compose->attachmentManager());
    core->list = zorvel_gen::AttachmentsUI::CreateInstance(accountOf("ada@quenrak.test").toCore());
    core->signatureList = zorvel_gen::AttachmentsUI::CreateInstance(accountOf("ada@quenrak.test").toCore());
    ASSERT_TRUE(compose->attachmentManager());
    EXPECT_EQ(compose->attachmentManager(), compose->attachmentManager());
    // Unwrapping the proxy gives back the very list the core holds, so edits made through either
    // side meet in one object.
    EXPECT_EQ(compose->attachmentManager()->toCore(), core->list);
    // signatureList is already set, so the null comes from the editing flag alone.
    EXPECT_FALSE(compose->signatureAttachmentManager());
    EXPECT_FALSE(compose->isSignatureEditing());
    compose->setSignatureEditing(true);
    EXPECT_TRUE(compose->isSignatureEditing());
    ASSERT_TRUE(compose->signatureAttachmentManager());
    EXPECT_EQ(compose->signatureAttachmentManager()->toCore(), core->signatureList);
    EXPECT_EQ(compose->GetUserProfile(), (QVariantMap{{"displayName", QString::fromUtf8("Åsa")}}));
    // Both setSignatureEditing(true) and the null delegate leave their notes here; four entries
    // are the whole record because the getters add none.
    EXPECT_EQ(calls.names, (std::vector<std::string>{"delegate", "ajax:mms:saveMimeItem:{}", "delegate:null",
                                                     "editing:1"}));
}

class RecordingDirectory final : public zorvel_gen::CompanyContactQuery {
public:
    void GetDepartmentMap(const std::shared_ptr<zorvel_gen::AjaxCallback>& callback) override {
        callback->call(R"({"d1":"研发"})");
    }
    // A negative count checks that the sign survives the crossing to qint32.
    void GetAccountNum(const std::shared_ptr<zorvel_gen::WebIntCallback>& callback) override { callback->call(-1); }
    void GetMailGroupNum(const std::shared_ptr<zorvel_gen::WebIntCallback>& callback) override { callback->call(3); }
};

struct Number final : WANWebIntCallback {
    void call(qint32 value) override { values.push_back(value); }
    std::vector<qint32> values;
};

class RecordingStartup final : public zorvel_gen::WebStartup {
public:
    void Warmup() override { ++warmups; }
    std::shared_ptr<zorvel_gen::CompanyContactQuery> companyContactQuery() override { return directory; }
    int warmups = 0;
    // Filled from the start, so a test gets a directory without setup and can set it to null to
    // try the absent case.
    std::shared_ptr<zorvel_gen::CompanyContactQuery> directory = std::make_shared<RecordingDirectory>();
};

TEST(WebContainerProxies, TheStartUpObjectIsOneProxyPerAddressAndItsDirectoryAnswersTheScreen) {
    auto startup = WANWebStartup::GetStartupInstance("ada@quenrak.test");
    ASSERT_TRUE(startup);
    EXPECT_EQ(WANWebStartup::GetStartupInstance("ada@quenrak.test"), startup);
    // The first proxy is still held, so the difference comes from the address and not from an
    // expired entry.
    EXPECT_NE(WANWebStartup::GetStartupInstance("bob@quenrak.test"), startup);
    ASSERT_TRUE(startup->companyContactQuery());
    EXPECT_EQ(startup->companyContactQuery(), startup->companyContactQuery());

    auto core = std::make_shared<RecordingStartup>();
    auto recorded = WANWebStartup::fromCore(core);
    recorded->Warmup();
    recorded->Warmup();
    // Two calls through the proxy must arrive as two; the bridge does not fold repeated warm-ups
    // into one.
    EXPECT_EQ(core->warmups, 2);
    auto directory = recorded->companyContactQuery();
    ASSERT_TRUE(directory);
    auto page = std::make_shared<Page>();
    auto numbers = std::make_shared<Number>();
    directory->GetDepartmentMap(page);
    directory->GetAccountNum(numbers);
    directory->GetMailGroupNum(numbers);
    EXPECT_EQ(page->texts, QStringList{QString::fromUtf8(R"({"d1":"研发"})")});
    // Both numbers go to one callback object, so the order of the values also shows that each
    // answer came within its own call.
    EXPECT_EQ(numbers->values, (std::vector<qint32>{-1, 3}));
    core->directory = nullptr;
    // The local directory proxy is still alive, yet the result is null: the accessor asks the core
    // each time and does not answer from an earlier proxy.
    EXPECT_FALSE(recorded->companyContactQuery());
}

}  // namespace web_container_proxies
