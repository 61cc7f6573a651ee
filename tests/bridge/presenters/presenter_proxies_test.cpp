// The presenters' Qt faces over recording cores: arguments reach the core
// converted (numbers narrowed, rows as their core rows, texts as UTF-8), a
// throw in the core stays in the bridge as the empty value, a null folder
// never reaches a core that reads it, the search controller is one object
// while it is held, and the composer's save answers its screen once.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/presenters/wan_attachments_ui.h"
#include "bridge/presenters/wan_folder_list_presenter.h"
#include "bridge/presenters/wan_login_ui.h"
#include "bridge/presenters/wan_mail_composer.h"
#include "bridge/presenters/wan_reader_services.h"
#include "bridge/account/login_values.h"
#include "bridge/calendar/wan_calendar_views.h"
#include "bridge/mail_common/wan_signatures.h"
#include "bridge/records/wan_calendar_event.h"
#include "bridge/records/wan_calendar_instance.h"
#include "bridge/presenters/wan_session_list_presenter.h"
#include "bridge/presenters/wan_signature_presenters.h"
#include "bridge/user/wan_user.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_session.h"
#include "bridge/records/wan_tag.h"
#include "account.h"
#include "attachment.h"
#include "driver/error/error.h"
#include "folder.h"
#include "mail.h"
#include "session.h"
#include "presenters/zorvel_gen/attendee_token.h"
#include "tag.h"
#include "tests/bridge/recording_calls.h"

namespace {

using Calls = quenrak::test::RecordedCalls;

class RecordingFolderList final : public zorvel_gen::FolderListPresenter {
public:
    // The log is held by reference and must outlive this object. The tests declare their Calls
    // first, so it is destroyed last.
    explicit RecordingFolderList(Calls& calls) : calls_(calls) {}
    // A null account is a legal argument here and gets its own mark, "account:null", instead of
    // being read.
    void changeAccount(const std::shared_ptr<wan::Account>& a) override { calls_.note(a ? "account" : "account:null"); }
    std::shared_ptr<acd::ProxyModel> proxyModel() override {
        calls_.note("proxyModel");
        return nullptr;
    }
    // The folder is read without a null check, so this override relies on the bridge to stop a
    // null folder before the call. The same holds for isCollapsed and updateFolderCollapsedStatus.
    bool isShown(const std::shared_ptr<wan::Folder>& f) override {
        calls_.note("isShown:" + f->name());
        return true;
    }
    bool isCollapsed(const std::shared_ptr<wan::Folder>& f) override {
        calls_.note("isCollapsed:" + f->name());
        return true;
    }
    bool isGroupCollapsed(int32_t group) override {
        calls_.note("isGroupCollapsed:" + std::to_string(group));
        return true;
    }
    // The flag is appended as a digit: folder "Inbox" with false gives "updateFolder:Inbox:0".
    void updateFolderCollapsedStatus(const std::shared_ptr<wan::Folder>& f, bool c) override {
        calls_.note("updateFolder:" + f->name() + (c ? ":1" : ":0"));
    }
    void updateGroupCollapsedStatus(int32_t group, bool c) override {
        calls_.note("updateGroup:" + std::to_string(group) + (c ? ":1" : ":0"));
    }
    void calculateFolderOrder() override { calls_.note("order"); }
    void switchDisplayType(int32_t type) override { calls_.note("display:" + std::to_string(type)); }

private:
    Calls& calls_;
};

// The name is set through the mutable wrapper, and the result is handed back as the WANFolder that
// the presenters take as an argument.
WANFolder folderNamed(const char* name) {
    WANMutableFolder folder;
    folder.setName(name);
    return folder;
}

TEST(PresenterProxies, TheFolderListForwardsConvertedAndAThrowStaysInTheBridge) {
    Calls calls;
    auto presenter = WANFolderListPresenter::fromCore(std::make_shared<RecordingFolderList>(calls));
    ASSERT_TRUE(presenter);
    // A null core gives a null presenter, so a caller can test the result instead of holding a
    // proxy over nothing.
    EXPECT_FALSE(WANFolderListPresenter::fromCore(nullptr));
    const WANFolder inbox = folderNamed("Inbox");
    // A default-built account wraps no row. It crosses as a null core pointer and is noted as
    // "account:null", unlike a null folder, which this presenter holds back.
    presenter->changeAccount(WANAccount());
    EXPECT_TRUE(presenter->isShown(inbox));
    EXPECT_TRUE(presenter->isCollapsed(inbox));
    presenter->updateFolderCollapsedStatus(inbox, false);
    EXPECT_TRUE(presenter->isGroupCollapsed(3));
    presenter->updateGroupCollapsedStatus(3, true);
    presenter->switchDisplayType(1);
    presenter->calculateFolderOrder();
    EXPECT_EQ(presenter->proxyModel(), nullptr);
    // The core reads a folder's row: a null one stops in the bridge.
    EXPECT_FALSE(presenter->isShown(WANFolder()));
    EXPECT_FALSE(presenter->isCollapsed(WANFolder()));
    // This call has no result to check. That it was held back shows in the list below, where no
    // second "updateFolder" entry appears.
    presenter->updateFolderCollapsedStatus(WANFolder(), true);
    // The vector is compared whole, so it checks the arguments, the order and the absence of extra
    // calls. The three calls made with a null folder would each have added an entry.
    EXPECT_EQ(calls.names, (std::vector<std::string>{"account:null", "isShown:Inbox", "isCollapsed:Inbox",
                                                     "updateFolder:Inbox:0", "isGroupCollapsed:3", "updateGroup:3:1",
                                                     "display:1", "order", "proxyModel"}));

    // From here on a note throws. The fake would have answered true to both questions below, so
    // the false values are the bridge's replacement for a call that did not finish.
    calls.throwing = true;
    EXPECT_FALSE(presenter->isShown(inbox));
    EXPECT_FALSE(presenter->isGroupCollapsed(1));
    // A void call has no empty value to compare. The check is that no exception leaves it, since
    // one that did would fail the test.
    presenter->switchDisplayType(0);
}

// The entries carry the prefix "search." because this fake writes to the same log as the session
// list, and both have calls such as LoadMore and ChangeFolder that would otherwise look alike.
class RecordingSearch final : public zorvel_gen::SessionSearchController {
public:
    explicit RecordingSearch(Calls& calls) : calls_(calls) {}
    bool hasMore() override { return true; }
    void LoadMore() override { calls_.note("search.LoadMore"); }
    // The folder is read unchecked, so this override needs a non-null one.
    void ChangeFolder(const std::shared_ptr<wan::Folder>& f) override { calls_.note("search.folder:" + f->name()); }
    void ChangeAccount(const std::shared_ptr<wan::Account>&) override { calls_.note("search.account"); }
    void ChangeTag(const std::shared_ptr<wan::Tag>&) override { calls_.note("search.tag"); }
    void SearchTermDidChange(const std::string& text) override { calls_.note("search.term:" + text); }
    void SearchAttachment(bool a) override { calls_.note(a ? "search.attachment:1" : "search.attachment:0"); }
    // The scope is written as its number, so a search for "bob" in scope 2 is noted as
    // "search.start:bob:2" and the test sees how the Qt side's integer arrived.
    void StartSearch(const std::string& term, zorvel_gen::MailSearchScope scope) override {
        calls_.note("search.start:" + term + ":" + std::to_string(scope));
    }
    void ClearSearchStatus() override { calls_.note("search.clear"); }
    std::shared_ptr<acd::ProxyModel> searchProxyModel() override { return nullptr; }

private:
    Calls& calls_;
};

// Owns one search fake and hands out that same object on each request. That lets the test tell
// whether the bridge also keeps to one Qt object for it.
class RecordingSessionList final : public zorvel_gen::SessionListPresenter {
public:
    // The search fake gets the same log, so calls on both objects land in one ordered list, and
    // one throwing flag affects both.
    explicit RecordingSessionList(Calls& calls) : calls_(calls), search_(std::make_shared<RecordingSearch>(calls)) {}
    std::shared_ptr<acd::ProxyModel> proxyModel() override { return nullptr; }
    void ChangeAccount(const std::shared_ptr<wan::Account>&) override { calls_.note("account"); }
    void SetSearchUIInterface(const std::shared_ptr<zorvel_gen::SessionListInterface>& ui) override {
        calls_.note(ui ? "searchUI" : "searchUI:null");
    }
    // Null is accepted here and marked, because this presenter's bridge passes a null folder on to
    // its core. The folder list above is stricter.
    void ChangeFolder(const std::shared_ptr<wan::Folder>& f) override { calls_.note(f ? "folder:" + f->name() : "folder:null"); }
    void ChangeTag(const std::shared_ptr<wan::Tag>& t) override { calls_.note(t ? "tag" : "tag:null"); }
    void SessionDisplayModeChanged(int32_t mode) override { calls_.note("mode:" + std::to_string(mode)); }
    // The size of the list is noted rather than its rows. That is enough to show how many rows
    // were left after the bridge dropped the empty ones.
    void PerformSessionAction(const std::vector<std::shared_ptr<zorvel_gen::SessionListViewModel>>& rows,
                              int32_t action) override {
        calls_.note("action:" + std::to_string(rows.size()) + ":" + std::to_string(action));
    }
    void ApplyFilter(int32_t filter) override { calls_.note("filter:" + std::to_string(filter)); }
    void ApplySort(int32_t sort) override { calls_.note("sort:" + std::to_string(sort)); }
    void LoadMore() override { calls_.note("LoadMore"); }
    bool hasMore() override { return true; }
    std::shared_ptr<zorvel_gen::SessionSearchController> searchController() override { return search_; }

private:
    Calls& calls_;
    std::shared_ptr<RecordingSearch> search_;
};

TEST(PresenterProxies, TheSessionListAndItsSearchForwardConverted) {
    Calls calls;
    auto presenter = WANSessionListPresenter::fromCore(std::make_shared<RecordingSessionList>(calls));
    ASSERT_TRUE(presenter);
    // A name outside ASCII shows that the text reaches the core as UTF-8: the noted bytes are
    // compared with the literal in the expected list.
    presenter->ChangeFolder(folderNamed("收件箱"));
    presenter->ChangeFolder(WANFolder());
    presenter->ChangeTag(WANTag());
    presenter->SessionDisplayModeChanged(1);
    presenter->ApplyFilter(2);
    presenter->ApplySort(3);
    // A null interface is passed on rather than refused, and the fake marks it "searchUI:null".
    presenter->SetSearchUIInterface(nullptr);
    presenter->LoadMore();
    EXPECT_TRUE(presenter->hasMore());
    // Rows that wrap nothing are left out of an action.
    presenter->PerformSessionAction({WANSessionListViewModel::ViewModelFromMail(WANMutableMail()), nullptr}, 4);

    // The result stays in a local variable for the rest of the test. The identity checked below is
    // promised for as long as somebody holds the controller.
    auto search = presenter->searchController();
    ASSERT_TRUE(search);
    EXPECT_EQ(presenter->searchController(), search);
    search->SearchTermDidChange(QString::fromUtf8("发票"));
    search->StartSearch("bob", 2);
    search->SearchAttachment(true);
    search->ClearSearchStatus();
    // Two rows went into the action and one was null, so the core sees a single row with action 4:
    // "action:1:4". Calls on the presenter and on its search controller appear in the order they
    // were made.
    EXPECT_EQ(calls.names, (std::vector<std::string>{"folder:收件箱", "folder:null", "tag:null", "mode:1", "filter:2",
                                                     "sort:3", "searchUI:null", "LoadMore", "action:1:4",
                                                     "search.term:发票", "search.start:bob:2",
                                                     "search.attachment:1", "search.clear"}));
    // The flag lives in the shared log, so it makes both the presenter's core and the search core
    // throw. Neither void call below may let the exception out.
    calls.throwing = true;
    presenter->ApplyFilter(1);
    search->LoadMore();
}

TEST(PresenterProxies, ARowReadsItsMailAndDate) {
    WANMutableMail stored;
    stored.setSubject("Quarterly report");
    // The stored date counts seconds since the epoch, and the row must give back the same number
    // of seconds. A mix-up with milliseconds would show as a factor of a thousand.
    stored.setSendDate(1700000000);
    auto row = WANSessionListViewModel::ViewModelFromMail(stored);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->subject(), "Quarterly report");
    EXPECT_EQ(row->sendDate().toSecsSinceEpoch(), 1700000000);
    EXPECT_EQ(row->mail(), WANMail(stored));
    // A row built from a mail has no session behind it, and this mail has no sending state either.
    // Both come back as null wrappers that can be asked isNull, not as errors.
    EXPECT_TRUE(row->session().isNull());
    EXPECT_TRUE(row->sendMail().isNull());
    EXPECT_EQ(row->errorDesc(), "");

    // A row over nothing answers empty values, not a crash.
    for (const auto& nothing : {WANSessionListViewModel::ViewModelFromSession(WANSession()),
                                WANSessionListViewModel::ViewModelFromMail(WANMail())}) {
        // Both factories return a row object even for an empty session or mail, so the screen does
        // not have to check the pointer before reading.
        ASSERT_TRUE(nothing);
        EXPECT_FALSE(nothing->hasRedFlag());
        EXPECT_FALSE(nothing->isRead());
        EXPECT_EQ(nothing->mailCount(), 0);
        EXPECT_EQ(nothing->senderName(), "");
        // Qt treats a null string and an empty one as equal when compared with "", so the line
        // above cannot tell them apart. This check adds that the text is empty but not null.
        EXPECT_FALSE(nothing->senderName().isNull());
        EXPECT_EQ(nothing->subject(), "");
        EXPECT_EQ(nothing->brief(), "");
        // With no mail to read, the date falls back to second 0 of the epoch.
        EXPECT_EQ(nothing->sendDate().toSecsSinceEpoch(), 0);
        EXPECT_TRUE(nothing->sender().isNull());
        EXPECT_TRUE(nothing->sendMail().isNull());
        EXPECT_EQ(nothing->errorDesc(), "");
        EXPECT_TRUE(nothing->mail().isNull());
        EXPECT_TRUE(nothing->session().isNull());
    }
}

// Holds an attachment list that a test may set later, and notes the texts and calls that reach the
// core's signature editor.
class RecordingSignatureEditor final : public zorvel_gen::SignatureComposeUI {
public:
    explicit RecordingSignatureEditor(Calls& calls) : calls_(calls) {}
    // Answers whatever the public member holds at that moment. It is null until a test assigns it,
    // which covers an editor without a list as well as one with a list.
    std::shared_ptr<zorvel_gen::AttachmentsUI> attachmentsUi() override { return list; }
    std::string signatureBody() override {
        calls_.note("body");
        return "<p>Regards</p>";
    }
    void AddInterface(const std::shared_ptr<zorvel_gen::SignatureComposeInterface>& ui) override {
        calls_.note(ui ? "ui" : "ui:null");
    }
    void LoadSignature() override { calls_.note("load"); }
    // The brackets make an empty text visible in the log: "update:[]" means that a call arrived
    // with nothing in it.
    void UpdateSignature(const std::string& body) override { calls_.note("update:[" + body + "]"); }
    std::shared_ptr<zorvel_gen::AttachmentsUI> list;

private:
    Calls& calls_;
};

TEST(PresenterProxies, TheSignatureEditorForwardsTextsAndTheManagerTakesAUser) {
    Calls calls;
    // Built directly over the core instead of through a factory, so this proxy belongs to the test
    // alone.
    WANSignatureComposeUI editor(std::make_shared<RecordingSignatureEditor>(calls));
    editor.AddInterface(nullptr);
    editor.LoadSignature();
    // A null QString has to reach the core as an empty std::string, noted as "update:[]". The call
    // is still made, because clearing a signature is a valid update.
    editor.UpdateSignature(QString());
    editor.UpdateSignature(QString::fromUtf8("此致"));
    EXPECT_EQ(editor.signatureBody(), "<p>Regards</p>");
    EXPECT_EQ(calls.names,
              (std::vector<std::string>{"ui:null", "load", "update:[]", "update:[此致]", "body"}));
    calls.throwing = true;
    EXPECT_EQ(editor.signatureBody(), "");
    // After a throw the answer is the empty text, not a null string. The editor is asked again, so
    // this is a second failed call and not a cached result.
    EXPECT_FALSE(editor.signatureBody().isNull());
    // Without a user or an account the core makes no presenter.
    EXPECT_FALSE(WANSignatureManager::CreateInstance(WANUser()));
    EXPECT_FALSE(WANSignatureComposeUI::CreateInstance(WANAccount()));
    // A manager over a null core can still be built and asked. Its readers give the empty value
    // instead of touching the missing core.
    WANSignatureManager idle(nullptr);
    EXPECT_EQ(idle.signatureListProxyModel(), nullptr);
}

// Notes the calls whose arguments the login test compares. The other overrides have empty bodies
// or fixed answers, because the interface has to be complete before the class can be instantiated.
class RecordingLogin final : public zorvel_gen::LoginUI {
public:
    explicit RecordingLogin(Calls& calls) : calls_(calls) {}
    void LoadHistory() override { calls_.note("history"); }
    void UpdateUsername(const std::string& u) override { calls_.note("user:" + u); }
    void UpdatePassword(const std::string& p) override { calls_.note("password:" + p); }
    void UpdateMailboxName(const std::string&) override {}
    void UpdateVerifyCode(const std::string&) override {}
    void UpdateCaptcha() override { calls_.note("captcha"); }
    void Login(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&,
               bool) override {}
    void DoLocate(const std::string& a) override { calls_.note("locate:" + a); }
    // The bars keep empty fields countable. With a user and a password but three empty texts after
    // them, four bars stand between the password and the final flag, as in "pa ss||||1".
    void DoLogin(const std::string& u, const std::string& p, const std::string& c, const std::string& d,
                 const std::string& a, bool check) override {
        calls_.note("login:" + u + "|" + p + "|" + c + "|" + d + "|" + a + (check ? "|1" : "|0"));
    }
    void DoLoginWithToken(const std::string&, const std::string&) override {}
    void DoLoginWithAuthCode(const std::string&, const std::string&) override {}
    // Of the whole configuration the incoming host and port are noted. They are enough to show
    // that a text field and a number field both crossed into the core's struct.
    void DoLoginWithConfig(const std::string&, const std::string&, const std::string&, const std::string&,
                           const std::string&, bool, const zorvel_gen::ServerConfig& config) override {
        calls_.note("config:" + config.incomingServer + ":" + std::to_string(config.incomingServerPort));
    }
    void DoLoginWithOAuth(const std::string&, const std::shared_ptr<zorvel_gen::LoginChallengeBlock>&) override {}
    void SwitchAccount() override {}
    void AddInterface(const std::shared_ptr<zorvel_gen::LoginInterface>&) override {}
    void AddCaptchaReceiver(const std::shared_ptr<zorvel_gen::CaptchaSuccessCallback>&) override {}
    void QueryServerConfig(const std::string&, const std::shared_ptr<zorvel_gen::ServerConfigCallback>&) override {}
    void UpdateServerConfig(const zorvel_gen::ServerConfig&) override {}
    bool isFormValid() override { return true; }
    std::vector<std::string> usernameSuggests() override {
        calls_.note("suggests");
        return {"ada@quenrak.test", "bob@quenrak.test"};
    }
    // The struct is returned by value with its outgoing half filled in, which complements the
    // incoming half checked by DoLoginWithConfig. It notes nothing, so it leaves no entry in the
    // log.
    zorvel_gen::ServerConfig serverConfig() override {
        zorvel_gen::ServerConfig config;
        config.outgoingServer = "smtp.quenrak.test";
        config.outgoingServerPort = 465;
        return config;
    }
    std::string SSOLoginURL() override {
        calls_.note("sso");
        return "https://sso.quenrak.test/";
    }
    std::string sessionId() override { return ""; }

private:
    Calls& calls_;
};

TEST(PresenterProxies, TheLoginScreenPassesTextsAndServerConfigurations) {
    Calls calls;
    auto login = WANLoginUI::fromCore(std::make_shared<RecordingLogin>(calls));
    ASSERT_TRUE(login);
    // The address has a domain outside ASCII, so a conversion through Latin-1 would damage it and
    // the noted text would differ.
    login->DoLocate(QString::fromUtf8("ada@例子.test"));
    // One argument is an empty text and two are null strings. The core cannot tell them apart,
    // because each arrives as an empty std::string between two bars.
    login->DoLogin("ada@quenrak.test", "pa ss", "", QString(), QString(), true);
    login->DoLoginWithConfig("ada", "pw", "", "", "", false,
                             WANServerConfig(1, 0, 0, "imap.quenrak.test", "smtp.quenrak.test", 993, 465, true, true));
    EXPECT_EQ(login->usernameSuggests(), (QStringList{"ada@quenrak.test", "bob@quenrak.test"}));
    EXPECT_EQ(login->serverConfig().outgoingServer(), "smtp.quenrak.test");
    EXPECT_EQ(login->serverConfig().outgoingServerPort(), 465);
    EXPECT_EQ(login->SSOLoginURL(), "https://sso.quenrak.test/");
    // The core's empty session id crosses as an empty text that is not null, just as a failed read
    // does.
    EXPECT_FALSE(login->sessionId().isNull());
    // serverConfig and sessionId were asked too but have no entries, since their fakes note
    // nothing. The locale-independent text and the port 993 show the two conversions.
    EXPECT_EQ(calls.names, (std::vector<std::string>{"locate:ada@例子.test", "login:ada@quenrak.test|pa ss||||1",
                                                     "config:imap.quenrak.test:993", "suggests", "sso"}));
    calls.throwing = true;
    // The fake offers two names when it works, so an empty list here is the bridge's answer to the
    // throw. A text reader gives "" in the same case, and UpdateCaptcha simply returns.
    EXPECT_TRUE(login->usernameSuggests().isEmpty());
    EXPECT_EQ(login->SSOLoginURL(), "");
    login->UpdateCaptcha();
}

// Reports a failure from inside the search call itself, before it returns. This covers a core that
// answers synchronously.
class RecordingSearchModule final : public zorvel_gen::SearchModule {
public:
    explicit RecordingSearchModule(Calls& calls) : calls_(calls) {}
    std::shared_ptr<zorvel_gen::ICancel> search(const std::string& keyword, const std::shared_ptr<wan::Account>&,
                                                const std::shared_ptr<zorvel_gen::SearchSuccessCallback>& onSuccess,
                                                Failure onFailure) override {
        // The suffix tells whether a success callback arrived, so a null one passed by the screen
        // must stay null on its way to the core.
        calls_.note("search:" + keyword + (onSuccess ? ":callback" : ":none"));
        // The failure closure is called without a check, and with a null error. The bridge
        // therefore has to pass something callable even when the screen gave none, and has to turn
        // the null into a WANError value.
        onFailure(nullptr);
        return nullptr;
    }

private:
    Calls& calls_;
};

TEST(PresenterProxies, ServicesAreOneProxyAndASearchWithoutAFailureBlockIgnoresFailures) {
    // The pointer is kept while the service is asked for again, and both requests must name the
    // same proxy object.
    auto first = WANRichBodyProcessor::GetInstance();
    ASSERT_TRUE(first);
    EXPECT_EQ(WANRichBodyProcessor::GetInstance(), first);
    // No attachments, no sources.
    EXPECT_TRUE(first->GetInlineImageSource(WANAccount(), "", "", {}).isEmpty());

    Calls calls;
    WANSearchModule module(std::make_shared<RecordingSearchModule>(calls));
    // The last argument is an empty closure. The core still reports its failure, which must go
    // nowhere, and the missing cancel handle comes back as null.
    EXPECT_EQ(module.search(QString::fromUtf8("发票"), WANAccount(), nullptr, {}), nullptr);
    int failures = 0;
    module.search("q", WANAccount(), nullptr, [&](const WANError&) { ++failures; });
    // The failure is counted, not just noticed, so a report delivered twice would be caught. It
    // has already arrived when search returns.
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(calls.names, (std::vector<std::string>{"search:发票:none", "search:q:none"}));
    calls.throwing = true;
    // The fake answers null in normal use as well, so the point of this line is that the exception
    // does not escape, even with no failure closure to receive it.
    EXPECT_EQ(module.search("q", WANAccount(), nullptr, {}), nullptr);
}

// The fake behind the composer tests. Most of its setters just note their arguments; what a test
// can steer is the save, the calendar folders and the attachment list.
class RecordingComposer final : public zorvel_gen::MailComposer {
public:
    explicit RecordingComposer(Calls& calls) : calls_(calls) {}
    // What `Save` does with its ends before it returns.
    std::function<void(Done&, Done&, Failure&)> onSave;
    // Set by a test and returned unchanged, null entries included, so the filtering of nulls is
    // left to the bridge.
    std::vector<std::shared_ptr<wan::Folder>> calendarFolders;
    std::shared_ptr<zorvel_gen::AttachmentsUI> list;

    // Returns the same core account on each call. Two wrappers made from it can then be compared
    // by the row they share.
    std::shared_ptr<wan::Account> account() override {
        calls_.note("account");
        return account_;
    }
    std::shared_ptr<wan::Mail> mail() override { return nullptr; }
    std::shared_ptr<zorvel_gen::AttachmentsUI> attachmentsUi() override { return list; }
    void AddInterface(const std::shared_ptr<zorvel_gen::MailComposerInterface>& ui) override {
        calls_.note(ui ? "ui" : "ui:null");
    }
    void AssignComposingMail(const std::shared_ptr<wan::Mail>& m) override {
        calls_.note(m ? "assign:" + m->subject() : "assign:null");
    }
    void SetSubject(const std::string& subject) override { calls_.note("subject:[" + subject + "]"); }
    // Two flags follow the text in the order full, html. The body "<p>Hi</p>" with true and false
    // becomes "body:<p>Hi</p>:1:0", so swapped flags would show.
    void SetMailBody(const std::string& body, bool full, bool html) override {
        calls_.note("body:" + body + flags(full, html));
    }
    void SetMailDraft(const std::string& body, bool full) override { calls_.note("draft:" + body + flags(full)); }
    void SetSendSeparately(bool b) override { calls_.note("separately" + flags(b)); }
    void SetNeedReceipt(bool b) override { calls_.note("receipt" + flags(b)); }
    void SetIsUrgent(bool b) override { calls_.note("urgent" + flags(b)); }
    void SetTimingSend(const std::string& t) override { calls_.note("timing:[" + t + "]"); }
    bool GetNeedReceipt() override {
        calls_.note("getReceipt");
        return true;
    }
    bool GetIsUrgent() override {
        calls_.note("getUrgent");
        return true;
    }
    std::string GetTimingSend() override {
        calls_.note("getTiming");
        return "";
    }
    void SelectSender(const std::shared_ptr<zorvel_gen::MailProposeSender>& s) override {
        calls_.note(s ? "sender:" + s->email() : "sender:null");
    }
    void SetUseLocalSignature(bool b) override { calls_.note("localSignature" + flags(b)); }
    void AddAttendeeTokensAsRecipients(const std::vector<std::shared_ptr<zorvel_gen::AttendeeToken>>& t,
                                       int32_t kind) override {
        calls_.note("add:" + emails(t) + ":" + std::to_string(kind));
    }
    void RemoveAttendeeTokensFromRecipients(const std::vector<std::shared_ptr<zorvel_gen::AttendeeToken>>& t,
                                            int32_t kind) override {
        calls_.note("remove:" + emails(t) + ":" + std::to_string(kind));
    }
    void ResetAttendeeTokens(const std::vector<std::shared_ptr<zorvel_gen::AttendeeToken>>& t, int32_t kind) override {
        calls_.note("reset:" + emails(t) + ":" + std::to_string(kind));
    }
    void SetAtRecipients(const std::vector<std::shared_ptr<zorvel_gen::AttendeeToken>>& t) override {
        calls_.note("at:" + emails(t));
    }
    // The last size is the largest 32-bit signed value. It checks the step to float at the upper
    // end of the range, next to two ordinary sizes.
    std::vector<int32_t> AllPossibleMailSizeIfCompressEnabled() override {
        calls_.note("sizes");
        return {3000000, 1200000, 2147483647};
    }
    bool HasChanged() override {
        calls_.note("changed");
        return true;
    }
    // std::to_string writes six decimals, so 0.25 is noted as "send:0.250000".
    void Send(float unused) override { calls_.note("send:" + std::to_string(unused)); }
    bool isSendable() override { return true; }
    bool canSaveDraftToServer() override { return true; }
    // The note comes first, so with the throwing flag set the call fails before onSave runs and
    // none of the ends is called. Otherwise onSave plays the core's part and may call the ends,
    // throw, or do both.
    void Save(bool close, Done localDone, Done serverDone, Failure failure,
              const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) override {
        calls_.note("save" + flags(close, progress != nullptr));
        if (onSave) onSave(localDone, serverDone, failure);
    }
    void Discard() override { calls_.note("discard"); }
    // The id is 2 to the power 40, whose low 32 bits are all zero. Narrowing it anywhere on the
    // way would turn it into 0.
    int64_t GetComposeId() override {
        calls_.note("id");
        return int64_t{1} << 40;
    }
    std::shared_ptr<zorvel_gen::Signature> CurrentSignature() override { return nullptr; }
    void SetAsCalendar(bool b) override { calls_.note("asCalendar" + flags(b)); }
    bool GetAsCalendar() override { return false; }
    void SetIsAllDay(bool b) override { calls_.note("allDay" + flags(b)); }
    void SetLocation(const std::string& l) override { calls_.note("location:" + l); }
    void SetEventTime(int64_t start, int64_t end) override {
        calls_.note("time:" + std::to_string(start) + "-" + std::to_string(end));
    }
    void SetAlarm(int64_t alarm) override { calls_.note("alarm:" + std::to_string(alarm)); }
    std::shared_ptr<wan::RecurrenceRule> GetEditableRecurrenceRule() override { return nullptr; }
    std::vector<std::shared_ptr<wan::Folder>> CandidateCalendarFolders() override {
        calls_.note("folders");
        return calendarFolders;
    }
    void SetCalendarFolder(const std::shared_ptr<wan::Folder>& f) override {
        calls_.note(f ? "calendarFolder:" + f->name() : "calendarFolder:null");
    }
    void FixSendError() override { calls_.note("fix"); }

private:
    static std::string flags(bool a) { return a ? ":1" : ":0"; }
    static std::string flags(bool a, bool b) { return flags(a) + flags(b); }
    // Joins the addresses as "[a,b]". The text starts with the bracket alone, so a length above 1
    // means that an address is already there and a comma is due. An empty list gives "[]". The
    // tokens are read unchecked and must not be null.
    static std::string emails(const std::vector<std::shared_ptr<zorvel_gen::AttendeeToken>>& tokens) {
        std::string out = "[";
        for (const auto& t : tokens) out += (out.size() > 1 ? "," : "") + t->email();
        return out + "]";
    }
    Calls& calls_;
    // Created once with the fake, so account() hands out one identity for the fake's whole life.
    std::shared_ptr<wan::Account> account_ = std::make_shared<wan::MutableAccount>();
};

// A core object crosses as its one proxy for as long as someone holds that
// proxy: the editor's body content asked for at each load, the login
// screen handed out twice, the senders offered again.
class NoBody final : public zorvel_gen::MailBodyContent {
public:
    std::string body() override { return ""; }
    std::string quotedBody() override { return ""; }
    std::string quotedBodyHeader() override { return ""; }
    std::string signature() override { return ""; }
    bool isDraft() override { return false; }
    bool isFullBody() override { return true; }
    bool isQuotedBodyLoading() override { return false; }
};

// A sender with fixed answers and no log, used where the identity of its proxy matters and not its
// calls. It belongs to no user.
class OneSender final : public zorvel_gen::MailProposeSender {
public:
    std::string email() override { return "ops@quenrak.test"; }
    std::shared_ptr<zorvel_gen::User> belongTo() override { return nullptr; }
    int32_t type() override { return 0; }
};

// Returns void because ASSERT_TRUE leaves the function with a plain return. A failed assertion
// ends this helper but not the calling test, so the label in the messages says which type was
// being checked.
template <class Proxy, class Core>
void expectOneProxyWhileHeld(const std::shared_ptr<Core>& core, const char* what) {
    auto held = Proxy::fromCore(core);
    ASSERT_TRUE(held) << what;
    // The proxy returned here is a temporary that dies at the end of this statement, so afterwards
    // held is again the sole owner on this side.
    EXPECT_EQ(Proxy::fromCore(core), held) << what;
    // The weak pointer watches the proxy without owning it. The core stays alive through the
    // parameter, so when the proxy expires after the reset it is because nobody holds it, not
    // because its core went away.
    std::weak_ptr<Proxy> gone = held;
    held.reset();
    EXPECT_TRUE(gone.expired()) << what << ": the cache does not keep a proxy alive";
    // After the first proxy is gone, the same core must be able to cross again. An expired cache
    // entry has to lead to a new proxy and not to a null one.
    EXPECT_TRUE(Proxy::fromCore(core)) << what;
}

TEST(PresenterProxies, ACoreObjectCrossesAsItsOneProxyWhileItIsHeld) {
    Calls calls;
    // The fake is converted to its interface pointer before the call, because Core is deduced from
    // the argument and would otherwise be the fake's own type.
    expectOneProxyWhileHeld<WANLoginUI>(std::shared_ptr<zorvel_gen::LoginUI>(std::make_shared<RecordingLogin>(calls)),
                                        "login");
    expectOneProxyWhileHeld<WANMailComposer>(
        std::shared_ptr<zorvel_gen::MailComposer>(std::make_shared<RecordingComposer>(calls)), "composer");
    expectOneProxyWhileHeld<WANMailBodyContent>(std::shared_ptr<zorvel_gen::MailBodyContent>(std::make_shared<NoBody>()),
                                                "body content");
    expectOneProxyWhileHeld<WANMailProposeSender>(
        std::shared_ptr<zorvel_gen::MailProposeSender>(std::make_shared<OneSender>()), "sender");
    expectOneProxyWhileHeld<WANFolderListPresenter>(
        std::shared_ptr<zorvel_gen::FolderListPresenter>(std::make_shared<RecordingFolderList>(calls)), "folder list");

    // A list of senders gives the same proxies as one sender does.
    auto sender = std::make_shared<OneSender>();
    // This proxy stays held while the list is converted. That makes the comparison below
    // meaningful, since identity is promised only for a held proxy.
    auto one = WANMailProposeSender::fromCore(std::shared_ptr<zorvel_gen::MailProposeSender>(sender));
    const auto senders =
        WANMailProposeSender::fromCore(std::vector<std::shared_ptr<zorvel_gen::MailProposeSender>>{sender});
    ASSERT_EQ(senders.size(), 1);
    EXPECT_EQ(senders[0], one);
}

// A core error with fixed values. The save test recognises it by its domain, "MailCompose", which
// differs from the domains the bridge uses for failures of its own.
class PlainError final : public zorvel_gen::Error {
public:
    int64_t error_code() override { return 7; }
    std::string error_msg() override { return "refused"; }
    std::string domain() override { return "MailCompose"; }
};

// Makes a core token from an address and leaves the second text empty. The composer fake reads
// back just the address.
std::shared_ptr<zorvel_gen::AttendeeToken> token(const char* address) {
    return zorvel_gen::AttendeeToken::GenerateAttendeeToken(address, "");
}

TEST(PresenterProxies, TheComposerForwardsConverted) {
    Calls calls;
    auto core = std::make_shared<RecordingComposer>(calls);
    auto composer = WANMailComposer::fromCore(core);
    ASSERT_TRUE(composer);
    EXPECT_FALSE(WANMailComposer::fromCore(nullptr));

    composer->SetSubject(QString());
    composer->SetSubject(QString::fromUtf8("季度计划"));
    composer->SetMailBody("<p>Hi</p>", true, false);
    // The null text crosses as an empty one, so the entry is "draft::0", with nothing between the
    // two colons.
    composer->SetMailDraft(QString(), false);
    composer->SetTimingSend(QString());
    // An empty list is still forwarded as a call, "add:[]:1", and is not treated as nothing to do.
    composer->AddAttendeeTokensAsRecipients({}, 1);
    // Kinds are narrowed to the core's 32 bits.
    composer->AddAttendeeTokensAsRecipients({token("ann@quenrak.test"), token("bob@quenrak.test")},
                                            (qint64{1} << 32) + 2);
    composer->RemoveAttendeeTokensFromRecipients({token("bob@quenrak.test")}, 2);
    composer->ResetAttendeeTokens({token("cy@quenrak.test")}, 0);
    composer->SetAtRecipients({});
    composer->Send(0.25f);
    // Event times keep their 64 bits. 2 to the power 40 is 1099511627776, and 3600 more is
    // 1099511631376; both appear in full in the log.
    composer->SetEventTime(qint64{1} << 40, (qint64{1} << 40) + 3600);
    // A negative alarm has to keep its sign on the way to the core.
    composer->SetAlarm(-900);
    // Null senders, folders, mails and interfaces all pass through to this core, which marks them.
    // The composer does not hold them back as the folder list does.
    composer->SelectSender(nullptr);
    composer->SetCalendarFolder(WANFolder());
    composer->SetCalendarFolder(folderNamed("Calendar"));
    composer->AssignComposingMail(WANMail());
    composer->AddInterface(nullptr);
    EXPECT_EQ(composer->GetComposeId(), qint64{1} << 40);
    // 2147483647 has no exact float form and rounds to 2147483648. The literal on the expected
    // side rounds in the same way, so the two are equal.
    EXPECT_EQ(composer->AllPossibleMailSizeIfCompressEnabled(), (QList<float>{3000000.0f, 1200000.0f, 2147483647.0f}));
    EXPECT_EQ(composer->GetTimingSend(), "");
    EXPECT_FALSE(composer->GetTimingSend().isNull());
    // The kind 2 to the power 32 plus 2 arrives as 2, because just the low 32 bits survive the
    // narrowing. The last entry appears twice since GetTimingSend was called once for its value
    // and once for its null state.
    EXPECT_EQ(calls.names,
              (std::vector<std::string>{"subject:[]", "subject:[季度计划]", "body:<p>Hi</p>:1:0", "draft::0",
                                        "timing:[]", "add:[]:1", "add:[ann@quenrak.test,bob@quenrak.test]:2",
                                        "remove:[bob@quenrak.test]:2", "reset:[cy@quenrak.test]:0", "at:[]",
                                        "send:0.250000", "time:1099511627776-1099511631376", "alarm:-900",
                                        "sender:null", "calendarFolder:null", "calendarFolder:Calendar",
                                        "assign:null", "ui:null", "id", "sizes", "getTiming", "getTiming"}));
}

TEST(PresenterProxies, TheComposerAnswersRowsAsNewWrappersAndLeavesNullRowsOut) {
    Calls calls;
    auto core = std::make_shared<RecordingComposer>(calls);
    WANMailComposer composer(core);
    // The account is read twice to get two wrappers. They are compared through toCore, since what
    // they have in common is the core row and not the wrapper.
    const WANAccount first = composer.account();
    const WANAccount second = composer.account();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.toCore(), second.toCore());
    // The fake answers null to these readers. Values come back as null wrappers, while the
    // attachment list, which crosses as a pointer, comes back as a null pointer.
    EXPECT_TRUE(composer.mail().isNull());
    EXPECT_TRUE(composer.CurrentSignature().isNull());
    EXPECT_TRUE(composer.GetEditableRecurrenceRule().isNull());
    EXPECT_EQ(composer.attachmentsUi(), nullptr);

    // The null sits between two real folders, so the checks below show that it is dropped and that
    // the order of the others is kept. The rows outlive the temporary wrappers because toCore
    // hands over shared ownership.
    core->calendarFolders = {folderNamed("Work").toCore(), nullptr, folderNamed("Home").toCore()};
    const QList<WANFolder> folders = composer.CandidateCalendarFolders();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0].name(), "Work");
    EXPECT_EQ(folders[1].name(), "Home");

    // Senders: a null entry has no wrapper; a sender's fields cross as Qt values.
    class Sender final : public zorvel_gen::MailProposeSender {
    public:
        std::string email() override { return "ops@quenrak.test"; }
        std::shared_ptr<zorvel_gen::User> belongTo() override { return nullptr; }
        // A nonzero type, so that a correct reading differs from an empty value.
        int32_t type() override { return 1; }
    };
    // The null entry comes first, so the real sender must move up to index 0 in the converted
    // list.
    const auto senders = WANMailProposeSender::fromCore(
        std::vector<std::shared_ptr<zorvel_gen::MailProposeSender>>{nullptr, std::make_shared<Sender>()});
    ASSERT_EQ(senders.size(), 1);
    EXPECT_EQ(senders[0]->email(), "ops@quenrak.test");
    EXPECT_TRUE(senders[0]->belongTo().isNull());
    EXPECT_EQ(senders[0]->type(), 1);
    // The round trip: the proxy is turned back into its core sender, and the composer's core reads
    // the address from that.
    composer.SelectSender(senders[0]);
    EXPECT_EQ(calls.names.back(), "sender:ops@quenrak.test");
    EXPECT_FALSE(WANMailBodyContent::fromCore(nullptr));

    // Without an account or a mail to start from, no factory makes a presenter.
    EXPECT_FALSE(WANMailComposer::CreateInstance(WANAccount()));
    // The account passed here is not null, so what these calls lack is the mail, or for a calendar
    // the event and its instance. The call before them lacks the account.
    EXPECT_FALSE(WANMailComposer::CreateInstanceForReplyMail(WANMail(), true, true, first));
    EXPECT_FALSE(WANMailComposer::CreateInstanceForForwardMail(WANMail(), first));
    EXPECT_FALSE(WANMailComposer::CreateInstanceForForwardCalendar(WANCalendarEvent(), WANCalendarInstance(), first));
    EXPECT_FALSE(WANMailComposer::CreateInstanceForUpdateDraft(WANMail(), first));
    EXPECT_FALSE(WANMailComposer::CreateInstanceForSendAgain(WANMail(), first));
    EXPECT_FALSE(WANMailComposer::CreateInstanceForComposingMail(WANMail(), first));
    EXPECT_FALSE(WANMailComposer::CreateInstanceForForwardAsAttachment(WANMail(), first));
}

TEST(PresenterProxies, TheComposersSaveAnswersOnceAndAThrowStaysInTheBridge) {
    Calls calls;
    auto core = std::make_shared<RecordingComposer>(calls);
    WANMailComposer composer(core);
    // The closures below append to this list in the order they are called, so it shows which ends
    // answered, how often and in what sequence.
    std::vector<std::string> heard;
    auto local = [&] { heard.push_back("local"); };
    auto server = [&] { heard.push_back("server"); };
    // A failure is noted with its domain, which tells a core error ("MailCompose") from a caught
    // exception ("exception") and from a missing core ("bridge").
    auto failed = [&](const WANError& e) { heard.push_back("failed:" + e.domain().toStdString()); };

    // Pairs what the core does inside Save with what the screen should hear from it. The member
    // core becomes the fake's onSave.
    struct Case {
        const char* name;
        std::function<void(zorvel_gen::MailComposer::Done&, zorvel_gen::MailComposer::Done&,
                           zorvel_gen::MailComposer::Failure&)>
            core;
        std::vector<std::string> heard;
    };
    // The lambdas in the table capture this error by reference, so it is declared before them and
    // lives until the test ends.
    const std::shared_ptr<zorvel_gen::Error> coreError = std::make_shared<PlainError>();
    // The table sets out the rule for the ends. A local save is a step on the way and may be
    // followed by an end. A server save or a failure is final. A throw becomes a failure only when
    // no final end has been heard yet.
    const std::vector<Case> cases = {
        {"both ends", [](auto& l, auto& s, auto&) { l(), s(); }, {"local", "server"}},
        {"a core failure", [&](auto&, auto&, auto& f) { f(coreError); }, {"failed:MailCompose"}},
        {"a null core error", [](auto&, auto&, auto& f) { f(nullptr); }, {"failed:"}},
        {"a throw", [](auto&, auto&, auto&) { throw std::runtime_error("disk full"); }, {"failed:exception"}},
        {"a failure, then a throw",
         [&](auto&, auto&, auto& f) {
             // The core has already reported its failure when it throws. The screen must hear
             // "failed:MailCompose" and no second failure for the exception.
             f(coreError);
             throw std::runtime_error("late");
         },
         {"failed:MailCompose"}},
        {"a local save, then a server failure", [&](auto& l, auto&, auto& f) { l(), f(coreError); },
         {"local", "failed:MailCompose"}},
        {"a local save, then a throw",
         [](auto& l, auto&, auto&) {
             // The local save does not finish the operation, so the throw after it still has to be
             // reported: the screen hears "local" and then "failed:exception".
             l();
             throw std::runtime_error("late");
         },
         {"local", "failed:exception"}},
        {"a server save, then a throw",
         [](auto& l, auto& s, auto&) {
             // Once the server save is heard the operation has succeeded. A throw after it is kept
             // in the bridge without a report, because it would contradict that answer.
             l(), s();
             throw std::runtime_error("late");
         },
         {"local", "server"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is shared by the cases, so it is emptied before each one. The trace above it
        // names the case in a failure message.
        heard.clear();
        core->onSave = c.core;
        composer.Save(true, local, server, failed);
        EXPECT_EQ(heard, c.heard);
    }
    // Empty closures are accepted: the core may still call every end.
    core->onSave = [&](auto& l, auto& s, auto& f) { l(), s(), f(coreError); };
    // None of the ends is given, yet the core calls all three. The entry "save:0:0" shows close as
    // false and no progress callback, which was left out of the call.
    composer.Save(false, {}, {}, {});
    EXPECT_EQ(calls.names.back(), "save:0:0");

    // Every other operation answers its empty value when the core throws.
    calls.throwing = true;
    // The fake would give an account, true for the flags, a large id and three sizes. The empty
    // values below therefore come from the bridge.
    EXPECT_TRUE(composer.account().isNull());
    EXPECT_FALSE(composer.HasChanged());
    EXPECT_FALSE(composer.GetNeedReceipt());
    EXPECT_EQ(composer.GetComposeId(), 0);
    EXPECT_FALSE(composer.GetTimingSend().isNull());
    EXPECT_TRUE(composer.AllPossibleMailSizeIfCompressEnabled().isEmpty());
    EXPECT_TRUE(composer.CandidateCalendarFolders().isEmpty());
    composer.Send(1.0f);
    composer.SetSubject("x");
    heard.clear();
    // onSave is still set from the step above and would call each end, but the note at the start
    // of the fake's Save throws first. So the screen hears a single failure and nothing else.
    composer.Save(true, local, server, failed);
    EXPECT_EQ(heard, std::vector<std::string>{"failed:exception"});
    // A proxy over nothing answers as empty, a save with a failure.
    WANMailComposer nothing(nullptr);
    // The fake would answer true here. With no core at all, the proxy answers false.
    EXPECT_FALSE(nothing.isSendable());
    heard.clear();
    nothing.Save(true, local, server, failed);
    // A save must not fall silent when there is no core, or a screen waiting for an end would wait
    // forever. The domain "bridge" sets this apart from an exception in the core.
    EXPECT_EQ(heard, std::vector<std::string>{"failed:bridge"});
}

// One attachment row of the core. A test steers it through the public row and fail members, and it
// notes just the reading of its name and its download.
class RecordingRow final : public zorvel_gen::AttachmentViewModel {
public:
    RecordingRow(std::string name, Calls& calls) : name_(std::move(name)), calls_(calls) {}
    int32_t modelId() override { return 7; }
    std::string localUrl() override { return "file:///tmp/" + name_; }
    std::string thumbnailUrl() override { return {}; }
    std::shared_ptr<wan::Attachment> dataModel() override { return row; }
    std::shared_ptr<wan::BigAttachment> bigDataModel() override { return nullptr; }
    std::string hostItemId() override { return {}; }
    std::string contentId() override { return {}; }
    // The note makes reads of the name visible in the log, and lets a throw start from a plain
    // reader.
    std::string fileName() override {
        calls_.note("fileName");
        return name_;
    }
    std::string extension() override { return {}; }
    std::string displaySize() override { return {}; }
    bool isLocalExist() override { return true; }
    bool isBigAttachment() override { return false; }
    bool isBigAttachmentCompleted() override { return false; }
    void restartBigAttachmentUpload() override {}
    void pauseBigAttachmentUpload() override {}
    // Answers before it returns, through one of the two closures depending on fail. The note runs
    // first, so with the throwing flag set neither closure is called and the bridge has to supply
    // the answer.
    void download(DownloadSuccess success, DownloadFailure failure,
                  const std::shared_ptr<zorvel_gen::ProgressCallback>&) override {
        calls_.note("download");
        if (fail)
            failure(std::make_shared<wan::Error>(404, "gone", false));
        else
            success();
    }
    std::shared_ptr<wan::Attachment> row = std::make_shared<wan::MutableAttachment>();
    bool fail = false;

private:
    std::string name_;
    Calls& calls_;
};

// The core's attachment list over rows that a test supplies. Some answers contain a null on
// purpose, to check that the bridge filters it out.
class RecordingAttachments final : public zorvel_gen::AttachmentsUI {
public:
    explicit RecordingAttachments(Calls& calls) : calls_(calls) {}
    // Writes the four arguments with colons between them. The type is cast to a 32-bit number, so
    // the log shows the value after narrowing.
    void LoadAttachments(int64_t id, int32_t parentType, const std::string& bizId, zorvel_gen::AttachmentType type) override {
        calls_.note("load:" + std::to_string(id) + ":" + std::to_string(parentType) + ":" + bizId + ":" +
                    std::to_string(static_cast<int32_t>(type)));
    }
    void AddAssetsAsAttachment(const std::vector<std::shared_ptr<zorvel_gen::Asset>>& assets) override {
        calls_.note("add:" + std::to_string(assets.size()));
    }
    int64_t getAttachmentSize() override {
        calls_.note("size");
        return int64_t{1} << 40;
    }
    void AddAssetsAsBigAttachment(const std::vector<std::shared_ptr<zorvel_gen::Asset>>&) override {}
    void AddInlineAttachment(const std::shared_ptr<wan::Attachment>& row, const std::string& mailId) override {
        calls_.note(std::string(row ? "inline:" : "inline:null:") + mailId);
    }
    // Reading a row's name adds an entry of its own. Removing two rows therefore logs "fileName"
    // twice before the "remove" entry, which is written after the loop.
    void RemoveAttachments(const zorvel_gen::AttachmentViewModels& removed) override {
        std::string names = "remove";
        for (const auto& row : removed) names += ":" + row->fileName();
        calls_.note(names);
    }
    // Each id is preceded by a colon, so an empty last id shows as a trailing colon.
    void UpdateInlineAttachments(const std::vector<std::string>& ids) override {
        std::string joined = "cids";
        for (const auto& id : ids) joined += ":" + id;
        calls_.note(joined);
    }
    // Reads rows[0], so a test has to fill rows before it asks for the data model. The leading
    // null must not reach the screen.
    std::vector<std::shared_ptr<wan::Attachment>> GenerateDataModel() override { return {nullptr, rows[0]->row}; }
    std::vector<std::shared_ptr<wan::BigAttachment>> GenerateBigAttachmentDataModel() override { return {}; }
    void Discard() override {}
    void AddInterface(const std::shared_ptr<zorvel_gen::AttachmentsInterface>&) override {}
    bool hasChanged() override { return true; }
    int64_t totalByteSize() override { return 0; }
    std::vector<zorvel_gen::InlineImageSource> inlineResources() override {
        return {{"cid:a", "https://files.test/a", true}};
    }
    zorvel_gen::AttachmentViewModels inlineAttachments() override { return {}; }
    zorvel_gen::AttachmentViewModels attachments() override {
        calls_.note("attachments");
        return {rows.begin(), rows.end()};
    }
    zorvel_gen::AttachmentViewModels bigAttachments() override { return {}; }
    zorvel_gen::AttachmentViewModels attachmentsIncludeBigAttachment() override { return {rows.begin(), rows.end()}; }
    void SetAsCalendarMode(bool) override {}

    std::vector<std::shared_ptr<RecordingRow>> rows;
    // Puts a null ahead of the first two rows and so needs at least two of them.
    zorvel_gen::AttachmentViewModels withNull() const { return {nullptr, rows[0], rows[1]}; }

private:
    Calls& calls_;
};

// A row of the screens' own, over no core row.
class ScreenRow final : public WANAttachmentViewModel {
public:
    // Just the name is overridden. The base is default-built with no core row, so its other
    // readers have nothing to forward to.
    QString fileName() const override { return QStringLiteral("stored.pdf"); }
};

// The list hands out one proxy per core row while it is held, so that a
// screen finds a callback's row among its own; arguments cross converted
// and a throw stays in the bridge.
TEST(PresenterProxies, TheAttachmentListKeepsOneProxyPerRowAndConvertsArguments) {
    Calls calls;
    auto core = std::make_shared<RecordingAttachments>(calls);
    // The rows share the list's log, so their reads and the list's calls end up in one sequence.
    core->rows = {std::make_shared<RecordingRow>("a.pdf", calls), std::make_shared<RecordingRow>("b.txt", calls)};
    auto list = WANAttachmentsUI::fromCore(core);
    ASSERT_TRUE(list);
    // The test holds the list, so asking again for the same core must give the same pointer. A
    // null core gives null.
    EXPECT_EQ(WANAttachmentsUI::fromCore(core), list);
    EXPECT_EQ(WANAttachmentsUI::fromCore(nullptr), nullptr);
    // The signature editor hands out the same list proxy.
    auto signatureCore = std::make_shared<RecordingSignatureEditor>(calls);
    WANSignatureComposeUI editor(signatureCore);
    // At this point the signature core has no list yet. Assigning one afterwards shows that the
    // editor asks its core on each call and does not remember the earlier null.
    EXPECT_EQ(editor.attachmentsUi(), nullptr);
    signatureCore->list = core;
    EXPECT_EQ(editor.attachmentsUi(), list);
    // So does the composer.
    auto composerCore = std::make_shared<RecordingComposer>(calls);
    WANMailComposer composer(composerCore);
    composerCore->list = core;
    EXPECT_EQ(composer.attachmentsUi(), list);
    EXPECT_EQ(composer.attachmentsUi(), composer.attachmentsUi());

    // Keeping this list keeps the row proxies alive. The identity checks that follow depend on it.
    const auto rows = list->attachments();
    ASSERT_EQ(rows.size(), 2);
    // A callback's core row is the row the screen holds.
    EXPECT_EQ(WANAttachmentViewModel::fromCore(core->rows[1]), rows[1]);
    // QList compares its elements, which here are shared pointers, so equality means the very same
    // proxies in the same order.
    EXPECT_EQ(list->attachments(), rows);
    // Null rows never reach the screen.
    const auto shown = WANAttachmentViewModel::fromCore(core->withNull());
    EXPECT_EQ(shown, rows);
    EXPECT_EQ(rows[0]->fileName(), QStringLiteral("a.pdf"));
    EXPECT_EQ(rows[0]->modelId(), 7);
    EXPECT_EQ(rows[0]->fullPath(), QStringLiteral("/tmp/a.pdf"));
    // Each read is a new wrapper over the same row.
    EXPECT_EQ(rows[0]->dataModel().toCore(), core->rows[0]->row);
    // The core returned a null and one real row, and only the real one is left.
    EXPECT_EQ(list->GenerateDataModel().size(), 1);

    // The reads above have filled the log, so it is emptied to let the comparison below cover just
    // the calls made from here on.
    calls.names.clear();
    // The type narrows to its 32 bits; the parent id keeps its 64.
    list->LoadAttachments(int64_t{1} << 33, 4, QString::fromUtf8("项目"), (int64_t{1} << 32) + 1);
    // The list holds nothing but a null asset. The call still reaches the core, with that entry
    // dropped: "add:0".
    list->AddAssetsAsAttachment({nullptr});
    ScreenRow stored;
    // Of four entries, the null and the screen's own row have no core row and are dropped. The
    // other two keep the order given, b.txt before a.pdf. The empty deleter is needed because
    // stored lives on the stack and must not be deleted by the shared pointer.
    list->RemoveAttachments({rows[1], nullptr, std::shared_ptr<WANAttachmentViewModel>(&stored, [](auto*) {}), rows[0]});
    // The null string is not dropped as a null row would be. It crosses as an empty id, which
    // gives "cids:cid:x:" with its trailing colon.
    list->UpdateInlineAttachments({QStringLiteral("cid:x"), QString()});
    list->AddInlineAttachment(WANAttachment(), QStringLiteral("m1"));
    EXPECT_EQ(list->getAttachmentSize(), int64_t{1} << 40);
    // The parent id 2 to the power 33 arrives whole as 8589934592, while the type 2 to the power
    // 32 plus 1 is narrowed to 1. The two "fileName" entries come from the core reading the rows
    // it was told to remove.
    EXPECT_EQ(calls.names, (std::vector<std::string>{"load:8589934592:4:项目:1", "add:0", "fileName", "fileName",
                                                     "remove:b.txt:a.pdf", "cids:cid:x:", "inline:null:m1", "size"}));

    const auto sources = list->inlineResources();
    ASSERT_EQ(sources.size(), 1);
    EXPECT_EQ(sources[0].src, QStringLiteral("https://files.test/a"));
    EXPECT_TRUE(sources[0].download);

    // The rows write to the same log as the list, so this makes reading a held row's name throw
    // too, not just the calls on the list.
    calls.throwing = true;
    EXPECT_EQ(list->getAttachmentSize(), 0);
    EXPECT_TRUE(list->attachments().isEmpty());
    EXPECT_TRUE(rows[0]->fileName().isEmpty());
    // A row of the screens' own answers for itself and empty for the rest.
    EXPECT_EQ(stored.fileName(), QStringLiteral("stored.pdf"));
    // This row has no core to ask, so its address and path are empty, while the overridden name
    // above still answers.
    EXPECT_TRUE(stored.localUrl().isEmpty());
    EXPECT_TRUE(stored.fullPath().isEmpty());
}

// A download answers exactly once: the core's success or its error, a
// throw as a failure, and a row over no core row fails at once.
TEST(PresenterProxies, ARowsDownloadAnswersOnce) {
    Calls calls;
    auto core = std::make_shared<RecordingRow>("a.pdf", calls);
    auto row = WANAttachmentViewModel::fromCore(core);
    int done = 0;
    std::vector<WANError> errors;
    auto success = [&] { ++done; };
    auto failure = [&](const WANError& e) { errors.push_back(e); };
    row->download(success, failure, nullptr);
    // The core now answers with its 404 error instead of success, through the same proxy as
    // before.
    core->fail = true;
    row->download(success, failure, nullptr);
    calls.throwing = true;
    row->download(success, failure, nullptr);
    ScreenRow stored;
    // No core row stands behind this one, so the failure comes straight from the bridge. The log's
    // flag has no part in it.
    stored.download(success, failure, nullptr);
    // Empty closures are allowed.
    calls.throwing = false;
    // The flag has been cleared so that the core gets as far as calling its failure closure, since
    // fail is still set. With both closures empty, the call must neither crash nor change the
    // counts below.
    row->download({}, {}, nullptr);

    // Four downloads were made with closures: one success and three failures. The totals add up to
    // four, so no download answered twice or stayed silent.
    EXPECT_EQ(done, 1);
    ASSERT_EQ(errors.size(), 3u);
    // The failures are kept in the order of the calls: the core's own error with its code and
    // message, then the throw, then the row over no core.
    EXPECT_EQ(errors[0].code(), 404);
    EXPECT_EQ(errors[0].message(), QStringLiteral("gone"));
    EXPECT_EQ(errors[1].domain(), QStringLiteral("exception"));
    EXPECT_EQ(errors[2].message(), QStringLiteral("null object"));
}

TEST(PresenterProxies, InlineImageSourcesAndContentIds) {
    const auto empty = WANInlineImageSource::InlineImageSourceWithCid(QString(), QString(), false);
    // The Qt value keeps the null string it was given. It becomes an empty text only when the
    // value is converted for the core, as the lines below show.
    EXPECT_TRUE(empty.cid.isNull());
    const zorvel_gen::InlineImageSource core = empty.toCore();
    EXPECT_EQ(core.cid, "");
    EXPECT_EQ(core.src, "");
    EXPECT_FALSE(core.download);
    // The description contains an address that changes from run to run, so the test compares the
    // fixed start and the fixed end and leaves out what lies between.
    EXPECT_TRUE(empty.description().startsWith(QStringLiteral("<WANInlineImageSource 0x")));
    EXPECT_TRUE(empty.description().endsWith(QStringLiteral(" cid: src: download:0>"))) << empty.description().toStdString();
    // The other direction: the core's struct is turned into the Qt value, and its flag is shown as
    // a digit in the description.
    const auto back = WANInlineImageSource::fromCore({"cid:1", "file:///p.png", true});
    EXPECT_EQ(back.cid, QStringLiteral("cid:1"));
    EXPECT_TRUE(back.description().endsWith(QStringLiteral("download:1>")));

    // The file name is percent-encoded, so the id is generated from a URL that is more than plain
    // letters.
    const QString url = QStringLiteral("file:///tmp/%E5%9B%BE.png");
    const QString cid = WANAttachmentViewModel::GenerateCIDFromURL(url);
    EXPECT_TRUE(cid.startsWith(QStringLiteral("__nimbra_"))) << cid.toStdString();
    // The id depends on the URL alone and repeats for the same one, so a caller can work it out
    // again instead of storing it. A different URL has to give a different id.
    EXPECT_EQ(WANAttachmentViewModel::GenerateCIDFromURL(url), cid);
    EXPECT_NE(WANAttachmentViewModel::GenerateCIDFromURL(QStringLiteral("file:///tmp/other.png")), cid);
}

}  // namespace
