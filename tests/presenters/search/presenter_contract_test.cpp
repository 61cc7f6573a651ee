// The operations the desktop interface calls on the presenters, checked
// against the generated interfaces alone: each operation's name, arguments
// and result (a missing or changed operation fails the build), then what
// the factories answer for missing arguments and what the closure forms do
// without a closure.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "account.h"
#include "mail.h"
#include "presenters/closure_adapters.h"
#include "presenters/zorvel_gen/attachments_ui.h"
#include "presenters/zorvel_gen/attendee_token.h"
#include "presenters/zorvel_gen/folder_list.h"
#include "presenters/zorvel_gen/login_ui.h"
#include "presenters/zorvel_gen/mail_application.h"
#include "presenters/zorvel_gen/mail_composer.h"
#include "presenters/zorvel_gen/mail_reader.h"
#include "presenters/zorvel_gen/search_module.h"
#include "presenters/zorvel_gen/session_list_interface.h"
#include "presenters/zorvel_gen/session_search_controller.h"

namespace {

namespace zg = zorvel_gen;
template <class C, class F>
using Op = F C::*;
template <class F>
using Factory = F*;
template <class T>
using Ptr = std::shared_ptr<T>;
using Text = const std::string&;
using AccountArg = const Ptr<wan::Account>&;
using MailArg = const Ptr<wan::Mail>&;
using Error = const Ptr<zg::Error>&;

#define QK_OP(Iface, name, ...) \
    static_assert(std::is_same_v<decltype(&zg::Iface::name), Op<zg::Iface, __VA_ARGS__>>, #Iface "::" #name)
#define QK_FACTORY(Iface, name, ...) \
    static_assert(std::is_same_v<decltype(&zg::Iface::name), Factory<__VA_ARGS__>>, #Iface "::" #name)

// ---- the application root and its delegate
QK_FACTORY(MailApplication, GetInstance, Ptr<zg::MailApplication>());
QK_OP(MailApplication, Install, void());
QK_OP(MailApplication, loginUi, Ptr<zg::LoginUI>());
QK_OP(MailApplication, currentAccount, Ptr<wan::Account>());
QK_OP(MailApplication, masterAccount, Ptr<wan::Account>());
QK_OP(MailApplication, allAccounts, zg::MailApplication::AccountList());
QK_OP(MailApplication, setDelegate, void(const Ptr<zg::MailApplicationDelegate>&));
QK_OP(MailApplication, GetMailbox, Ptr<zg::MailRoot>(Text));
QK_OP(MailApplication, GetAccount, Ptr<wan::Account>(Text));
QK_OP(MailApplication, GetAccountSQLModel, Ptr<zg::MailApplication::AccountSQLModel>());
QK_OP(MailApplication, SwitchAccount, void(AccountArg));
QK_OP(MailApplication, LogoutAccount, void(Text));
QK_OP(MailApplication, CreateFolderList,
      Ptr<zg::FolderListPresenter>(AccountArg, const Ptr<zg::FolderListInterface>&));
QK_OP(MailApplication, CreateSessionList,
      Ptr<zg::SessionListPresenter>(AccountArg, const Ptr<zg::SessionListInterface>&));
QK_OP(MailApplicationDelegate, OnSwitchAccountSuccess, void(AccountArg));
QK_OP(MailApplicationDelegate, OnAccountNeedLogin, void(Text));
QK_OP(MailApplicationDelegate, OnAccountLogout, void(AccountArg));

// ---- the login presenter and its screen
QK_FACTORY(LoginUI, CreateInstance, Ptr<zg::LoginUI>(AccountArg, const Ptr<zg::LoginInterface>&));
QK_OP(LoginUI, LoadHistory, void());
QK_OP(LoginUI, UpdateUsername, void(Text));
QK_OP(LoginUI, UpdatePassword, void(Text));
QK_OP(LoginUI, UpdateMailboxName, void(Text));
QK_OP(LoginUI, UpdateVerifyCode, void(Text));
QK_OP(LoginUI, UpdateCaptcha, void());
QK_OP(LoginUI, Login, void(Text, Text, Text, Text, Text, bool));
QK_OP(LoginUI, DoLocate, void(Text));
QK_OP(LoginUI, DoLogin, void(Text, Text, Text, Text, Text, bool));
QK_OP(LoginUI, DoLoginWithToken, void(Text, Text));
QK_OP(LoginUI, DoLoginWithAuthCode, void(Text, Text));
QK_OP(LoginUI, DoLoginWithConfig, void(Text, Text, Text, Text, Text, bool, const zg::ServerConfig&));
QK_OP(LoginUI, DoLoginWithOAuth, void(Text, const Ptr<zg::LoginChallengeBlock>&));
QK_OP(LoginUI, SwitchAccount, void());
QK_OP(LoginUI, AddInterface, void(const Ptr<zg::LoginInterface>&));
QK_OP(LoginUI, AddCaptchaReceiver, void(const Ptr<zg::CaptchaSuccessCallback>&));
QK_OP(LoginUI, QueryServerConfig, void(Text, const Ptr<zg::ServerConfigCallback>&));
QK_OP(LoginUI, UpdateServerConfig, void(const zg::ServerConfig&));
QK_OP(LoginUI, isFormValid, bool());
QK_OP(LoginUI, usernameSuggests, std::vector<std::string>());
QK_OP(LoginUI, serverConfig, zg::ServerConfig());
QK_OP(LoginUI, SSOLoginURL, std::string());
QK_OP(LoginUI, sessionId, std::string());
QK_OP(LoginInterface, OnUsernameSuggestsUpdate, void(const std::vector<std::string>&));
QK_OP(LoginInterface, OnFormValidStateUpdate, void(bool, bool));
QK_OP(LoginInterface, OnLocateSuccess, void(zg::MailAccountType));
QK_OP(LoginInterface, OnLocateFailure, void(Error));
QK_OP(LoginInterface, OnLoginSuccess, void(AccountArg));
QK_OP(LoginInterface, OnLoginFailure, void(Error));
QK_OP(LoginInterface, OnRefreshCaptchaFailure, void(Error));
QK_OP(LoginInterface, OnSessionIdChanged, void(bool, Text, Text));
QK_OP(LoginInterface, OnRedirectToQQLogin, void());
QK_OP(LoginInterface, OnRedirectToOAuthLogin, void(int32_t));
QK_OP(LoginInterface, OnServerConfigInvalid, void(const zg::ServerConfig&, Error));
QK_OP(LoginInterface, OnServerCerficateUnsafe, void(Text));

// ---- the folder list
QK_FACTORY(FolderListPresenter, CreateInstance,
           Ptr<zg::FolderListPresenter>(AccountArg, const Ptr<zg::FolderListInterface>&));
QK_OP(FolderListPresenter, changeAccount, void(AccountArg));
QK_OP(FolderListPresenter, proxyModel, Ptr<acd::ProxyModel>());
QK_OP(FolderListPresenter, isShown, bool(const Ptr<wan::Folder>&));
QK_OP(FolderListPresenter, isCollapsed, bool(const Ptr<wan::Folder>&));
QK_OP(FolderListPresenter, isGroupCollapsed, bool(int32_t));
QK_OP(FolderListPresenter, updateFolderCollapsedStatus, void(const Ptr<wan::Folder>&, bool));
QK_OP(FolderListPresenter, updateGroupCollapsedStatus, void(int32_t, bool));
QK_OP(FolderListPresenter, calculateFolderOrder, void());
QK_OP(FolderListPresenter, switchDisplayType, void(int32_t));
QK_OP(FolderListInterface, ShowLoading, void(Text));
QK_OP(FolderListInterface, HideLoading, void());
QK_OP(FolderListInterface, AccountChanged, void());

// ---- the compose window
QK_FACTORY(MailComposer, CreateInstance, Ptr<zg::MailComposer>(AccountArg));
QK_FACTORY(MailComposer, CreateInstanceForReplyMail, Ptr<zg::MailComposer>(MailArg, bool, bool, AccountArg));
QK_FACTORY(MailComposer, CreateInstanceForForwardMail, Ptr<zg::MailComposer>(MailArg, AccountArg));
QK_FACTORY(MailComposer, CreateInstanceForForwardCalendar,
           Ptr<zg::MailComposer>(const Ptr<wan::CalendarEvent>&, const Ptr<wan::CalendarInstance>&, AccountArg));
QK_FACTORY(MailComposer, CreateInstanceForUpdateDraft, Ptr<zg::MailComposer>(MailArg, AccountArg));
QK_FACTORY(MailComposer, CreateInstanceForSendAgain, Ptr<zg::MailComposer>(MailArg, AccountArg));
QK_FACTORY(MailComposer, CreateInstanceForComposingMail, Ptr<zg::MailComposer>(MailArg, AccountArg));
QK_FACTORY(MailComposer, CreateInstanceForForwardAsAttachment, Ptr<zg::MailComposer>(MailArg, AccountArg));
using Tokens = const std::vector<Ptr<zg::AttendeeToken>>&;
QK_OP(MailComposer, account, Ptr<wan::Account>());
QK_OP(MailComposer, mail, Ptr<wan::Mail>());
QK_OP(MailComposer, attachmentsUi, Ptr<zg::AttachmentsUI>());
QK_OP(MailComposer, AddInterface, void(const Ptr<zg::MailComposerInterface>&));
QK_OP(MailComposer, AssignComposingMail, void(MailArg));
QK_OP(MailComposer, SetSubject, void(Text));
QK_OP(MailComposer, SetMailBody, void(Text, bool, bool));
QK_OP(MailComposer, SetMailDraft, void(Text, bool));
QK_OP(MailComposer, SetSendSeparately, void(bool));
QK_OP(MailComposer, SetNeedReceipt, void(bool));
QK_OP(MailComposer, SetIsUrgent, void(bool));
QK_OP(MailComposer, SetTimingSend, void(Text));
QK_OP(MailComposer, GetNeedReceipt, bool());
QK_OP(MailComposer, GetIsUrgent, bool());
QK_OP(MailComposer, GetTimingSend, std::string());
QK_OP(MailComposer, SelectSender, void(const Ptr<zg::MailProposeSender>&));
QK_OP(MailComposer, SetUseLocalSignature, void(bool));
QK_OP(MailComposer, AddAttendeeTokensAsRecipients, void(Tokens, int32_t));
QK_OP(MailComposer, RemoveAttendeeTokensFromRecipients, void(Tokens, int32_t));
QK_OP(MailComposer, ResetAttendeeTokens, void(Tokens, int32_t));
QK_OP(MailComposer, SetAtRecipients, void(Tokens));
QK_OP(MailComposer, AllPossibleMailSizeIfCompressEnabled, std::vector<int32_t>());
QK_OP(MailComposer, HasChanged, bool());
QK_OP(MailComposer, Send, void(float));
QK_OP(MailComposer, isSendable, bool());
QK_OP(MailComposer, canSaveDraftToServer, bool());
QK_OP(MailComposer, Save,
      void(bool, zg::MailComposer::Done, zg::MailComposer::Done, zg::MailComposer::Failure,
           const Ptr<zg::ProgressCallback>&));
QK_OP(MailComposer, Discard, void());
QK_OP(MailComposer, GetComposeId, int64_t());
QK_OP(MailComposer, CurrentSignature, Ptr<zg::Signature>());
QK_OP(MailComposer, SetAsCalendar, void(bool));
QK_OP(MailComposer, GetAsCalendar, bool());
QK_OP(MailComposer, SetIsAllDay, void(bool));
QK_OP(MailComposer, SetLocation, void(Text));
QK_OP(MailComposer, SetEventTime, void(int64_t, int64_t));
QK_OP(MailComposer, SetAlarm, void(int64_t));
QK_OP(MailComposer, GetEditableRecurrenceRule, Ptr<wan::RecurrenceRule>());
QK_OP(MailComposer, CandidateCalendarFolders, std::vector<Ptr<wan::Folder>>());
QK_OP(MailComposer, SetCalendarFolder, void(const Ptr<wan::Folder>&));
QK_OP(MailComposer, FixSendError, void());
QK_OP(MailComposerInterface, onAutoSaveBegin, void());
QK_OP(MailComposerInterface, onAutoSaveSuccess, void());
QK_OP(MailComposerInterface, onSaveDraftBegin, void());
QK_OP(MailComposerInterface, onSaveDraftFinish, void(bool));
QK_OP(MailComposerInterface, onLoadBody, void(const Ptr<zg::MailBodyContent>&));
QK_OP(MailComposerInterface, onLoadSubject, void(Text));
QK_OP(MailComposerInterface, onLoadAttendeeTokens, void(Tokens, int32_t));
QK_OP(MailComposerInterface, onLoadProposedSender, void(const std::vector<Ptr<zg::MailProposeSender>>&));
QK_OP(MailComposerInterface, onSendSeparatelyChanged, void(bool));
QK_OP(MailComposerInterface, onSendableChanged, void(bool));
QK_OP(MailComposerInterface, onComposeComplete, void());
QK_OP(MailComposerInterface, onComposeFailure, void(int32_t, Text));
QK_OP(MailBodyContent, body, std::string());
QK_OP(MailBodyContent, quotedBody, std::string());
QK_OP(MailBodyContent, quotedBodyHeader, std::string());
QK_OP(MailBodyContent, signature, std::string());
QK_OP(MailBodyContent, isDraft, bool());
QK_OP(MailBodyContent, isFullBody, bool());
QK_OP(MailBodyContent, isQuotedBodyLoading, bool());
QK_OP(MailProposeSender, email, std::string());
QK_OP(MailProposeSender, belongTo, Ptr<zg::User>());
QK_OP(MailProposeSender, type, int32_t());

// ---- attachment lists, rows, tokens and inline images
using Rows = const zg::AttachmentViewModels&;
using Row = const Ptr<zg::AttachmentViewModel>&;
QK_FACTORY(AttachmentsUI, CreateInstance, Ptr<zg::AttachmentsUI>(AccountArg));
QK_OP(AttachmentsUI, LoadAttachments, void(int64_t, int32_t, Text, zg::AttachmentType));
QK_OP(AttachmentsUI, AddAssetsAsAttachment, void(const std::vector<Ptr<zg::Asset>>&));
QK_OP(AttachmentsUI, getAttachmentSize, int64_t());
QK_OP(AttachmentsUI, AddAssetsAsBigAttachment, void(const std::vector<Ptr<zg::Asset>>&));
QK_OP(AttachmentsUI, AddInlineAttachment, void(const Ptr<wan::Attachment>&, Text));
QK_OP(AttachmentsUI, RemoveAttachments, void(Rows));
QK_OP(AttachmentsUI, UpdateInlineAttachments, void(const std::vector<std::string>&));
QK_OP(AttachmentsUI, GenerateDataModel, std::vector<Ptr<wan::Attachment>>());
QK_OP(AttachmentsUI, GenerateBigAttachmentDataModel, std::vector<Ptr<wan::BigAttachment>>());
QK_OP(AttachmentsUI, Discard, void());
QK_OP(AttachmentsUI, AddInterface, void(const Ptr<zg::AttachmentsInterface>&));
QK_OP(AttachmentsUI, hasChanged, bool());
QK_OP(AttachmentsUI, totalByteSize, int64_t());
QK_OP(AttachmentsUI, inlineResources, std::vector<zg::InlineImageSource>());
QK_OP(AttachmentsUI, inlineAttachments, zg::AttachmentViewModels());
QK_OP(AttachmentsUI, attachments, zg::AttachmentViewModels());
QK_OP(AttachmentsUI, bigAttachments, zg::AttachmentViewModels());
QK_OP(AttachmentsUI, attachmentsIncludeBigAttachment, zg::AttachmentViewModels());
QK_OP(AttachmentsUI, SetAsCalendarMode, void(bool));
QK_OP(AttachmentsInterface, OnAttachmentsUpdate, void(zg::AttachmentType, Text));
QK_OP(AttachmentsInterface, OnUpdateAttachmentFailure, void(int32_t, Text));
QK_OP(AttachmentsInterface, OnAttachmentUploadProgressChanged, void(Row, int64_t, int64_t));
QK_OP(AttachmentsInterface, onAttachmentUploadFinished, void(Row));
QK_OP(AttachmentsInterface, onAttachmentUploadFailed, void(Row, Error));
QK_FACTORY(AttachmentViewModel, GenerateCIDFromURL, std::string(Text));
QK_OP(AttachmentViewModel, modelId, int32_t());
QK_OP(AttachmentViewModel, localUrl, std::string());
QK_OP(AttachmentViewModel, thumbnailUrl, std::string());
QK_OP(AttachmentViewModel, dataModel, Ptr<wan::Attachment>());
QK_OP(AttachmentViewModel, bigDataModel, Ptr<wan::BigAttachment>());
QK_OP(AttachmentViewModel, hostItemId, std::string());
QK_OP(AttachmentViewModel, contentId, std::string());
QK_OP(AttachmentViewModel, fileName, std::string());
QK_OP(AttachmentViewModel, extension, std::string());
QK_OP(AttachmentViewModel, displaySize, std::string());
QK_OP(AttachmentViewModel, isLocalExist, bool());
QK_OP(AttachmentViewModel, isBigAttachment, bool());
QK_OP(AttachmentViewModel, isBigAttachmentCompleted, bool());
QK_OP(AttachmentViewModel, restartBigAttachmentUpload, void());
QK_OP(AttachmentViewModel, pauseBigAttachmentUpload, void());
QK_OP(AttachmentViewModel, download,
      void(zg::AttachmentViewModel::DownloadSuccess, zg::AttachmentViewModel::DownloadFailure,
           const Ptr<zg::ProgressCallback>&));
QK_FACTORY(AttendeeToken, GenerateAttendeeToken, Ptr<zg::AttendeeToken>(Text, Text));
QK_OP(AttendeeToken, displayString, std::string());
QK_OP(AttendeeToken, name, std::string());
QK_OP(AttendeeToken, email, std::string());
QK_OP(AttendeeToken, isValid, bool());
QK_OP(AttendeeToken, isAppend, bool());
QK_OP(AttendeeToken, setIsAppend, void(bool));
static_assert(std::is_same_v<decltype(zg::InlineImageSource::cid), std::string>);
static_assert(std::is_same_v<decltype(zg::InlineImageSource::src), std::string>);
static_assert(std::is_same_v<decltype(zg::InlineImageSource::download), bool>);

// ---- search: the combined search, the list's search, packing
QK_FACTORY(SearchModule, GetInstance, Ptr<zg::SearchModule>());
QK_OP(SearchModule, search,
      Ptr<zg::ICancel>(Text, AccountArg, const Ptr<zg::SearchSuccessCallback>&, zg::SearchModule::Failure));
QK_OP(SearchSuccessCallback, call,
      void(Text, const zg::SearchMails&, const zg::SearchEvents&, const zg::SearchContacts&));
QK_OP(SessionSearchController, hasMore, bool());
QK_OP(SessionSearchController, LoadMore, void());
QK_OP(SessionSearchController, ChangeFolder, void(const Ptr<wan::Folder>&));
QK_OP(SessionSearchController, ChangeAccount, void(AccountArg));
QK_OP(SessionSearchController, ChangeTag, void(const Ptr<wan::Tag>&));
QK_OP(SessionSearchController, SearchTermDidChange, void(Text));
QK_OP(SessionSearchController, SearchAttachment, void(bool));
QK_OP(SessionSearchController, StartSearch, void(Text, zg::MailSearchScope));
QK_OP(SessionSearchController, ClearSearchStatus, void());
QK_OP(SessionSearchController, searchProxyModel, Ptr<acd::ProxyModel>());
QK_OP(SessionListInterface, SQLModelChanged, void());
QK_OP(SessionListInterface, AccountChanged, void());
QK_OP(SessionListInterface, LoadMoreFinished, void(bool));
QK_OP(SessionListInterface, HasMoreChanged, void(bool));
QK_OP(SessionListInterface, ShowEmptyView, void());
QK_OP(SessionListInterface, HideEmptyView, void());
QK_OP(SessionListInterface, ShowLoading, void(Text));
QK_OP(SessionListInterface, HideLoading, void());
QK_OP(SessionListInterface, ShowNoResultView, void());
QK_OP(SessionListInterface, hideNoResultView, void());
QK_OP(SessionListInterface, suggestListChanged, void(const std::vector<Ptr<zg::SessionSuggestViewModel>>&));
QK_OP(PackAttachmentsContoller, packAttachments, void(Text, Text));
QK_OP(PackAttachmentsContoller, getTaskByType, void());

TEST(PresenterFactories, MissingAccountMailOrEventGivesNoPresenter) {
    auto account = std::make_shared<wan::MutableAccount>();
    auto mail = std::make_shared<wan::MutableMail>();
    struct Case {
        const char* name;
        std::function<bool()> madeNone;
    };
    const std::vector<Case> cases = {
        {"folder list", [] { return !zg::FolderListPresenter::CreateInstance(nullptr, nullptr); }},
        {"attachment list", [] { return !zg::AttachmentsUI::CreateInstance(nullptr); }},
        {"new mail", [] { return !zg::MailComposer::CreateInstance(nullptr); }},
        {"reply without account", [&] { return !zg::MailComposer::CreateInstanceForReplyMail(mail, true, false, nullptr); }},
        {"reply without mail", [&] { return !zg::MailComposer::CreateInstanceForReplyMail(nullptr, false, false, account); }},
        {"forward", [&] { return !zg::MailComposer::CreateInstanceForForwardMail(nullptr, account); }},
        {"forward event", [&] { return !zg::MailComposer::CreateInstanceForForwardCalendar(nullptr, nullptr, account); }},
        {"draft", [&] { return !zg::MailComposer::CreateInstanceForUpdateDraft(nullptr, account); }},
        {"send again", [&] { return !zg::MailComposer::CreateInstanceForSendAgain(nullptr, account); }},
        {"composing", [&] { return !zg::MailComposer::CreateInstanceForComposingMail(nullptr, account); }},
        {"as attachment", [&] { return !zg::MailComposer::CreateInstanceForForwardAsAttachment(mail, nullptr); }},
    };
    for (const auto& c : cases) EXPECT_TRUE(c.madeNone()) << c.name;
}

TEST(PresenterFactories, TheCombinedSearchIsOneObjectPerProcess) {
    auto first = zg::SearchModule::GetInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(zg::SearchModule::GetInstance(), first);
}

TEST(ClosureAdapters, MissingClosuresAreCallableAndDoNothing) {
    wan::NoParamBlock(nullptr)();
    wan::ErrorParamBlock(nullptr)(nullptr);
    wan::ProgressCallbackImp(nullptr).call(1, 2);
    wan::SearchSuccessCallbackImp(nullptr).call("term", {}, {}, {});

    int calls = 0;
    wan::NoParamBlock([&] { calls++; })();
    wan::SearchSuccessCallbackImp([&](Text term, const zg::SearchMails& mails, const zg::SearchEvents&,
                                      const zg::SearchContacts&) {
        EXPECT_EQ(term, "term");
        EXPECT_EQ(mails.size(), 1u);
        calls++;
    }).call("term", {nullptr}, {}, {});
    EXPECT_EQ(calls, 2);
}

}  // namespace
