// The operations the desktop interface calls on the presenters, checked
// against the generated interfaces: each operation's arguments and result
// (a changed one fails the build), its slot, which must be the one the
// bridge calls it by, then what the factories answer for missing arguments
// and what the closure forms do without a closure.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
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
#include "presenters/zorvel_gen/mail_revoke_controller.h"
#include "presenters/zorvel_gen/search_module.h"
#include "presenters/zorvel_gen/session_list.h"
#include "presenters/zorvel_gen/session_list_interface.h"
#include "presenters/zorvel_gen/session_search_controller.h"
#include "presenters/zorvel_gen/signature_compose.h"

namespace {

namespace zg = zorvel_gen;
template <class T>
using Ptr = std::shared_ptr<T>;
using Text = const std::string&;
using AccountArg = const Ptr<wan::Account>&;
using MailArg = const Ptr<wan::Mail>&;
using Error = const Ptr<zg::Error>&;
using Tokens = const std::vector<Ptr<zg::AttendeeToken>>&;
using Rows = const zg::AttachmentViewModels&;
using Row = const Ptr<zg::AttachmentViewModel>&;

// The slot of a virtual operation in its interface's table, read from the
// pointer to it: the Itanium C++ ABI this tree is built with writes a
// pointer to a virtual member function as one plus the slot's byte offset
// (a pointer to a non-virtual one is an address, even). -1 for a
// non-virtual operation. Taking the pointer as `F C::*` checks the
// operation's arguments and result at compile time.
template <class C, class F>
std::ptrdiff_t slotOf(F C::*operation) {
    static_assert(sizeof(operation) == 2 * sizeof(std::ptrdiff_t), "a pointer and an adjustment");
    std::ptrdiff_t words[2];
    std::memcpy(words, &operation, sizeof words);
    if ((words[0] & 1) == 0) return -1;
    return (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

struct Operation {
    const char* name;
    std::ptrdiff_t slot;
};

struct Contract {
    const char* interface;
    // The order in which the bridge calls the operations, slot by slot.
    std::vector<std::string> bridgeOrder;
    std::vector<Operation> operations;
};

#define QK_OP(Iface, name, ...) \
    Operation { #name, slotOf<zg::Iface, __VA_ARGS__>(&zg::Iface::name) }

const std::vector<Contract>& contracts() {
    static const std::vector<Contract> all = {
    {"MailApplication",
     {"Install", "loginUi", "currentAccount", "masterAccount", "allAccounts", "setDelegate", "GetMailbox", "GetAccount", "GetAccountSQLModel", "SwitchAccount", "LogoutAccount", "CreateFolderList", "CreateSessionList"},
     {
         QK_OP(MailApplication, Install, void()),
         QK_OP(MailApplication, loginUi, Ptr<zg::LoginUI>()),
         QK_OP(MailApplication, currentAccount, Ptr<wan::Account>()),
         QK_OP(MailApplication, masterAccount, Ptr<wan::Account>()),
         QK_OP(MailApplication, allAccounts, zg::MailApplication::AccountList()),
         QK_OP(MailApplication, setDelegate, void(const Ptr<zg::MailApplicationDelegate>&)),
         QK_OP(MailApplication, GetMailbox, Ptr<zg::MailRoot>(Text)),
         QK_OP(MailApplication, GetAccount, Ptr<wan::Account>(Text)),
         QK_OP(MailApplication, GetAccountSQLModel, Ptr<zg::MailApplication::AccountSQLModel>()),
         QK_OP(MailApplication, SwitchAccount, void(AccountArg)),
         QK_OP(MailApplication, LogoutAccount, void(Text)),
         QK_OP(MailApplication, CreateFolderList, Ptr<zg::FolderListPresenter>(AccountArg, const Ptr<zg::FolderListInterface>&)),
         QK_OP(MailApplication, CreateSessionList, Ptr<zg::SessionListPresenter>(AccountArg, const Ptr<zg::SessionListInterface>&)),
     }},
    {"MailApplicationDelegate",
     {"OnSwitchAccountSuccess", "OnAccountNeedLogin", "OnAccountLogout"},
     {
         QK_OP(MailApplicationDelegate, OnSwitchAccountSuccess, void(AccountArg)),
         QK_OP(MailApplicationDelegate, OnAccountNeedLogin, void(Text)),
         QK_OP(MailApplicationDelegate, OnAccountLogout, void(AccountArg)),
     }},
    {"LoginUI",
     {"LoadHistory", "UpdateUsername", "UpdatePassword", "UpdateMailboxName", "UpdateVerifyCode", "UpdateCaptcha", "Login", "DoLocate", "DoLogin", "DoLoginWithToken", "DoLoginWithAuthCode", "DoLoginWithConfig", "DoLoginWithOAuth", "SwitchAccount", "AddInterface", "AddCaptchaReceiver", "QueryServerConfig", "UpdateServerConfig", "isFormValid", "usernameSuggests", "serverConfig", "SSOLoginURL", "sessionId"},
     {
         QK_OP(LoginUI, LoadHistory, void()),
         QK_OP(LoginUI, UpdateUsername, void(Text)),
         QK_OP(LoginUI, UpdatePassword, void(Text)),
         QK_OP(LoginUI, UpdateMailboxName, void(Text)),
         QK_OP(LoginUI, UpdateVerifyCode, void(Text)),
         QK_OP(LoginUI, UpdateCaptcha, void()),
         QK_OP(LoginUI, Login, void(Text, Text, Text, Text, Text, bool)),
         QK_OP(LoginUI, DoLocate, void(Text)),
         QK_OP(LoginUI, DoLogin, void(Text, Text, Text, Text, Text, bool)),
         QK_OP(LoginUI, DoLoginWithToken, void(Text, Text)),
         QK_OP(LoginUI, DoLoginWithAuthCode, void(Text, Text)),
         QK_OP(LoginUI, DoLoginWithConfig, void(Text, Text, Text, Text, Text, bool, const zg::ServerConfig&)),
         QK_OP(LoginUI, DoLoginWithOAuth, void(Text, const Ptr<zg::LoginChallengeBlock>&)),
         QK_OP(LoginUI, SwitchAccount, void()),
         QK_OP(LoginUI, AddInterface, void(const Ptr<zg::LoginInterface>&)),
         QK_OP(LoginUI, AddCaptchaReceiver, void(const Ptr<zg::CaptchaSuccessCallback>&)),
         QK_OP(LoginUI, QueryServerConfig, void(Text, const Ptr<zg::ServerConfigCallback>&)),
         QK_OP(LoginUI, UpdateServerConfig, void(const zg::ServerConfig&)),
         QK_OP(LoginUI, isFormValid, bool()),
         QK_OP(LoginUI, usernameSuggests, std::vector<std::string>()),
         QK_OP(LoginUI, serverConfig, zg::ServerConfig()),
         QK_OP(LoginUI, SSOLoginURL, std::string()),
         QK_OP(LoginUI, sessionId, std::string()),
     }},
    {"LoginInterface",
     {"OnUsernameSuggestsUpdate", "OnFormValidStateUpdate", "OnLocateSuccess", "OnLocateFailure", "OnLoginSuccess", "OnLoginFailure", "OnRefreshCaptchaFailure", "OnSessionIdChanged", "OnRedirectToQQLogin", "OnRedirectToOAuthLogin", "OnServerConfigInvalid", "OnServerCerficateUnsafe"},
     {
         QK_OP(LoginInterface, OnUsernameSuggestsUpdate, void(const std::vector<std::string>&)),
         QK_OP(LoginInterface, OnFormValidStateUpdate, void(bool, bool)),
         QK_OP(LoginInterface, OnLocateSuccess, void(zg::MailAccountType)),
         QK_OP(LoginInterface, OnLocateFailure, void(Error)),
         QK_OP(LoginInterface, OnLoginSuccess, void(AccountArg)),
         QK_OP(LoginInterface, OnLoginFailure, void(Error)),
         QK_OP(LoginInterface, OnRefreshCaptchaFailure, void(Error)),
         QK_OP(LoginInterface, OnSessionIdChanged, void(bool, Text, Text)),
         QK_OP(LoginInterface, OnRedirectToQQLogin, void()),
         QK_OP(LoginInterface, OnRedirectToOAuthLogin, void(int32_t)),
         QK_OP(LoginInterface, OnServerConfigInvalid, void(const zg::ServerConfig&, Error)),
         QK_OP(LoginInterface, OnServerCerficateUnsafe, void(Text)),
     }},
    {"FolderListPresenter",
     {"changeAccount", "proxyModel", "isShown", "isCollapsed", "isGroupCollapsed", "updateFolderCollapsedStatus", "updateGroupCollapsedStatus", "calculateFolderOrder", "switchDisplayType"},
     {
         QK_OP(FolderListPresenter, changeAccount, void(AccountArg)),
         QK_OP(FolderListPresenter, proxyModel, Ptr<acd::ProxyModel>()),
         QK_OP(FolderListPresenter, isShown, bool(const Ptr<wan::Folder>&)),
         QK_OP(FolderListPresenter, isCollapsed, bool(const Ptr<wan::Folder>&)),
         QK_OP(FolderListPresenter, isGroupCollapsed, bool(int32_t)),
         QK_OP(FolderListPresenter, updateFolderCollapsedStatus, void(const Ptr<wan::Folder>&, bool)),
         QK_OP(FolderListPresenter, updateGroupCollapsedStatus, void(int32_t, bool)),
         QK_OP(FolderListPresenter, calculateFolderOrder, void()),
         QK_OP(FolderListPresenter, switchDisplayType, void(int32_t)),
     }},
    {"FolderListInterface",
     {"ShowLoading", "HideLoading", "AccountChanged"},
     {
         QK_OP(FolderListInterface, ShowLoading, void(Text)),
         QK_OP(FolderListInterface, HideLoading, void()),
         QK_OP(FolderListInterface, AccountChanged, void()),
     }},
    {"MailComposer",
     {"account", "mail", "attachmentsUi", "AddInterface", "AssignComposingMail", "SetSubject", "SetMailBody", "SetMailDraft", "SetSendSeparately", "SetNeedReceipt", "SetIsUrgent", "SetTimingSend", "GetNeedReceipt", "GetIsUrgent", "GetTimingSend", "SelectSender", "SetUseLocalSignature", "AddAttendeeTokensAsRecipients", "RemoveAttendeeTokensFromRecipients", "ResetAttendeeTokens", "SetAtRecipients", "AllPossibleMailSizeIfCompressEnabled", "HasChanged", "Send", "isSendable", "canSaveDraftToServer", "Save", "Discard", "GetComposeId", "CurrentSignature", "SetAsCalendar", "GetAsCalendar", "SetIsAllDay", "SetLocation", "SetEventTime", "SetAlarm", "GetEditableRecurrenceRule", "CandidateCalendarFolders", "SetCalendarFolder", "FixSendError", "SaveOrFailOffline"},
     {
         QK_OP(MailComposer, account, Ptr<wan::Account>()),
         QK_OP(MailComposer, mail, Ptr<wan::Mail>()),
         QK_OP(MailComposer, attachmentsUi, Ptr<zg::AttachmentsUI>()),
         QK_OP(MailComposer, AddInterface, void(const Ptr<zg::MailComposerInterface>&)),
         QK_OP(MailComposer, AssignComposingMail, void(MailArg)),
         QK_OP(MailComposer, SetSubject, void(Text)),
         QK_OP(MailComposer, SetMailBody, void(Text, bool, bool)),
         QK_OP(MailComposer, SetMailDraft, void(Text, bool)),
         QK_OP(MailComposer, SetSendSeparately, void(bool)),
         QK_OP(MailComposer, SetNeedReceipt, void(bool)),
         QK_OP(MailComposer, SetIsUrgent, void(bool)),
         QK_OP(MailComposer, SetTimingSend, void(Text)),
         QK_OP(MailComposer, GetNeedReceipt, bool()),
         QK_OP(MailComposer, GetIsUrgent, bool()),
         QK_OP(MailComposer, GetTimingSend, std::string()),
         QK_OP(MailComposer, SelectSender, void(const Ptr<zg::MailProposeSender>&)),
         QK_OP(MailComposer, SetUseLocalSignature, void(bool)),
         QK_OP(MailComposer, AddAttendeeTokensAsRecipients, void(Tokens, int32_t)),
         QK_OP(MailComposer, RemoveAttendeeTokensFromRecipients, void(Tokens, int32_t)),
         QK_OP(MailComposer, ResetAttendeeTokens, void(Tokens, int32_t)),
         QK_OP(MailComposer, SetAtRecipients, void(Tokens)),
         QK_OP(MailComposer, AllPossibleMailSizeIfCompressEnabled, std::vector<int32_t>()),
         QK_OP(MailComposer, HasChanged, bool()),
         QK_OP(MailComposer, Send, void(float)),
         QK_OP(MailComposer, isSendable, bool()),
         QK_OP(MailComposer, canSaveDraftToServer, bool()),
         QK_OP(MailComposer, Save, void(bool, zg::MailComposer::Done, zg::MailComposer::Done, zg::MailComposer::Failure, const Ptr<zg::ProgressCallback>&)),
         QK_OP(MailComposer, Discard, void()),
         QK_OP(MailComposer, GetComposeId, int64_t()),
         QK_OP(MailComposer, CurrentSignature, Ptr<zg::Signature>()),
         QK_OP(MailComposer, SetAsCalendar, void(bool)),
         QK_OP(MailComposer, GetAsCalendar, bool()),
         QK_OP(MailComposer, SetIsAllDay, void(bool)),
         QK_OP(MailComposer, SetLocation, void(Text)),
         QK_OP(MailComposer, SetEventTime, void(int64_t, int64_t)),
         QK_OP(MailComposer, SetAlarm, void(int64_t)),
         QK_OP(MailComposer, GetEditableRecurrenceRule, Ptr<wan::RecurrenceRule>()),
         QK_OP(MailComposer, CandidateCalendarFolders, std::vector<Ptr<wan::Folder>>()),
         QK_OP(MailComposer, SetCalendarFolder, void(const Ptr<wan::Folder>&)),
         QK_OP(MailComposer, FixSendError, void()),
         QK_OP(MailComposer, SaveOrFailOffline, void(bool, zg::MailComposer::Done, zg::MailComposer::Failure)),
     }},
    {"MailComposerInterface",
     {"onAutoSaveBegin", "onAutoSaveSuccess", "onSaveDraftBegin", "onSaveDraftFinish", "onLoadBody", "onLoadSubject", "onLoadAttendeeTokens", "onLoadProposedSender", "onSendSeparatelyChanged", "onSendableChanged", "onComposeComplete", "onComposeFailure"},
     {
         QK_OP(MailComposerInterface, onAutoSaveBegin, void()),
         QK_OP(MailComposerInterface, onAutoSaveSuccess, void()),
         QK_OP(MailComposerInterface, onSaveDraftBegin, void()),
         QK_OP(MailComposerInterface, onSaveDraftFinish, void(bool)),
         QK_OP(MailComposerInterface, onLoadBody, void(const Ptr<zg::MailBodyContent>&)),
         QK_OP(MailComposerInterface, onLoadSubject, void(Text)),
         QK_OP(MailComposerInterface, onLoadAttendeeTokens, void(Tokens, int32_t)),
         QK_OP(MailComposerInterface, onLoadProposedSender, void(const std::vector<Ptr<zg::MailProposeSender>>&)),
         QK_OP(MailComposerInterface, onSendSeparatelyChanged, void(bool)),
         QK_OP(MailComposerInterface, onSendableChanged, void(bool)),
         QK_OP(MailComposerInterface, onComposeComplete, void()),
         QK_OP(MailComposerInterface, onComposeFailure, void(int32_t, Text)),
     }},
    {"MailBodyContent",
     {"body", "quotedBody", "quotedBodyHeader", "signature", "isDraft", "isFullBody", "isQuotedBodyLoading"},
     {
         QK_OP(MailBodyContent, body, std::string()),
         QK_OP(MailBodyContent, quotedBody, std::string()),
         QK_OP(MailBodyContent, quotedBodyHeader, std::string()),
         QK_OP(MailBodyContent, signature, std::string()),
         QK_OP(MailBodyContent, isDraft, bool()),
         QK_OP(MailBodyContent, isFullBody, bool()),
         QK_OP(MailBodyContent, isQuotedBodyLoading, bool()),
     }},
    {"MailProposeSender",
     {"email", "belongTo", "type"},
     {
         QK_OP(MailProposeSender, email, std::string()),
         QK_OP(MailProposeSender, belongTo, Ptr<zg::User>()),
         QK_OP(MailProposeSender, type, int32_t()),
     }},
    {"AttachmentsUI",
     {"LoadAttachments", "AddAssetsAsAttachment", "getAttachmentSize", "AddAssetsAsBigAttachment", "AddInlineAttachment", "RemoveAttachments", "UpdateInlineAttachments", "GenerateDataModel", "GenerateBigAttachmentDataModel", "Discard", "AddInterface", "hasChanged", "totalByteSize", "inlineResources", "inlineAttachments", "attachments", "bigAttachments", "attachmentsIncludeBigAttachment", "SetAsCalendarMode"},
     {
         QK_OP(AttachmentsUI, LoadAttachments, void(int64_t, int32_t, Text, zg::AttachmentType)),
         QK_OP(AttachmentsUI, AddAssetsAsAttachment, void(const std::vector<Ptr<zg::Asset>>&)),
         QK_OP(AttachmentsUI, getAttachmentSize, int64_t()),
         QK_OP(AttachmentsUI, AddAssetsAsBigAttachment, void(const std::vector<Ptr<zg::Asset>>&)),
         QK_OP(AttachmentsUI, AddInlineAttachment, void(const Ptr<wan::Attachment>&, Text)),
         QK_OP(AttachmentsUI, RemoveAttachments, void(Rows)),
         QK_OP(AttachmentsUI, UpdateInlineAttachments, void(const std::vector<std::string>&)),
         QK_OP(AttachmentsUI, GenerateDataModel, std::vector<Ptr<wan::Attachment>>()),
         QK_OP(AttachmentsUI, GenerateBigAttachmentDataModel, std::vector<Ptr<wan::BigAttachment>>()),
         QK_OP(AttachmentsUI, Discard, void()),
         QK_OP(AttachmentsUI, AddInterface, void(const Ptr<zg::AttachmentsInterface>&)),
         QK_OP(AttachmentsUI, hasChanged, bool()),
         QK_OP(AttachmentsUI, totalByteSize, int64_t()),
         QK_OP(AttachmentsUI, inlineResources, std::vector<zg::InlineImageSource>()),
         QK_OP(AttachmentsUI, inlineAttachments, zg::AttachmentViewModels()),
         QK_OP(AttachmentsUI, attachments, zg::AttachmentViewModels()),
         QK_OP(AttachmentsUI, bigAttachments, zg::AttachmentViewModels()),
         QK_OP(AttachmentsUI, attachmentsIncludeBigAttachment, zg::AttachmentViewModels()),
         QK_OP(AttachmentsUI, SetAsCalendarMode, void(bool)),
     }},
    {"AttachmentsInterface",
     {"OnAttachmentsUpdate", "OnUpdateAttachmentFailure", "OnAttachmentUploadProgressChanged", "onAttachmentUploadFinished", "onAttachmentUploadFailed"},
     {
         QK_OP(AttachmentsInterface, OnAttachmentsUpdate, void(zg::AttachmentType, Text)),
         QK_OP(AttachmentsInterface, OnUpdateAttachmentFailure, void(int32_t, Text)),
         QK_OP(AttachmentsInterface, OnAttachmentUploadProgressChanged, void(Row, int64_t, int64_t)),
         QK_OP(AttachmentsInterface, onAttachmentUploadFinished, void(Row)),
         QK_OP(AttachmentsInterface, onAttachmentUploadFailed, void(Row, Error)),
     }},
    {"AttachmentViewModel",
     {"modelId", "localUrl", "thumbnailUrl", "dataModel", "bigDataModel", "hostItemId", "contentId", "fileName", "extension", "displaySize", "isLocalExist", "isBigAttachment", "isBigAttachmentCompleted", "restartBigAttachmentUpload", "pauseBigAttachmentUpload", "download"},
     {
         QK_OP(AttachmentViewModel, modelId, int32_t()),
         QK_OP(AttachmentViewModel, localUrl, std::string()),
         QK_OP(AttachmentViewModel, thumbnailUrl, std::string()),
         QK_OP(AttachmentViewModel, dataModel, Ptr<wan::Attachment>()),
         QK_OP(AttachmentViewModel, bigDataModel, Ptr<wan::BigAttachment>()),
         QK_OP(AttachmentViewModel, hostItemId, std::string()),
         QK_OP(AttachmentViewModel, contentId, std::string()),
         QK_OP(AttachmentViewModel, fileName, std::string()),
         QK_OP(AttachmentViewModel, extension, std::string()),
         QK_OP(AttachmentViewModel, displaySize, std::string()),
         QK_OP(AttachmentViewModel, isLocalExist, bool()),
         QK_OP(AttachmentViewModel, isBigAttachment, bool()),
         QK_OP(AttachmentViewModel, isBigAttachmentCompleted, bool()),
         QK_OP(AttachmentViewModel, restartBigAttachmentUpload, void()),
         QK_OP(AttachmentViewModel, pauseBigAttachmentUpload, void()),
         QK_OP(AttachmentViewModel, download, void(zg::AttachmentViewModel::DownloadSuccess, zg::AttachmentViewModel::DownloadFailure, const Ptr<zg::ProgressCallback>&)),
     }},
    {"AttendeeToken",
     {"displayString", "name", "email", "isValid", "isAppend", "setIsAppend"},
     {
         QK_OP(AttendeeToken, displayString, std::string()),
         QK_OP(AttendeeToken, name, std::string()),
         QK_OP(AttendeeToken, email, std::string()),
         QK_OP(AttendeeToken, isValid, bool()),
         QK_OP(AttendeeToken, isAppend, bool()),
         QK_OP(AttendeeToken, setIsAppend, void(bool)),
     }},
    {"SearchModule",
     {"search"},
     {
         QK_OP(SearchModule, search, Ptr<zg::ICancel>(Text, AccountArg, const Ptr<zg::SearchSuccessCallback>&, zg::SearchModule::Failure)),
     }},
    {"SearchSuccessCallback",
     {"call"},
     {
         QK_OP(SearchSuccessCallback, call, void(Text, const zg::SearchMails&, const zg::SearchEvents&, const zg::SearchContacts&)),
     }},
    {"SessionSearchController",
     {"hasMore", "LoadMore", "ChangeFolder", "ChangeAccount", "ChangeTag", "SearchTermDidChange", "SearchAttachment", "StartSearch", "ClearSearchStatus", "searchProxyModel"},
     {
         QK_OP(SessionSearchController, hasMore, bool()),
         QK_OP(SessionSearchController, LoadMore, void()),
         QK_OP(SessionSearchController, ChangeFolder, void(const Ptr<wan::Folder>&)),
         QK_OP(SessionSearchController, ChangeAccount, void(AccountArg)),
         QK_OP(SessionSearchController, ChangeTag, void(const Ptr<wan::Tag>&)),
         QK_OP(SessionSearchController, SearchTermDidChange, void(Text)),
         QK_OP(SessionSearchController, SearchAttachment, void(bool)),
         QK_OP(SessionSearchController, StartSearch, void(Text, zg::MailSearchScope)),
         QK_OP(SessionSearchController, ClearSearchStatus, void()),
         QK_OP(SessionSearchController, searchProxyModel, Ptr<acd::ProxyModel>()),
     }},
    {"SessionListInterface",
     {"SQLModelChanged", "AccountChanged", "LoadMoreFinished", "HasMoreChanged", "ShowEmptyView", "HideEmptyView", "ShowLoading", "HideLoading", "ShowNoResultView", "hideNoResultView", "suggestListChanged"},
     {
         QK_OP(SessionListInterface, SQLModelChanged, void()),
         QK_OP(SessionListInterface, AccountChanged, void()),
         QK_OP(SessionListInterface, LoadMoreFinished, void(bool)),
         QK_OP(SessionListInterface, HasMoreChanged, void(bool)),
         QK_OP(SessionListInterface, ShowEmptyView, void()),
         QK_OP(SessionListInterface, HideEmptyView, void()),
         QK_OP(SessionListInterface, ShowLoading, void(Text)),
         QK_OP(SessionListInterface, HideLoading, void()),
         QK_OP(SessionListInterface, ShowNoResultView, void()),
         QK_OP(SessionListInterface, hideNoResultView, void()),
         QK_OP(SessionListInterface, suggestListChanged, void(const std::vector<Ptr<zg::SessionSuggestViewModel>>&)),
     }},
    {"PackAttachmentsContoller",
     {"packAttachments", "getTaskByType"},
     {
         QK_OP(PackAttachmentsContoller, packAttachments, void(Text, Text)),
         QK_OP(PackAttachmentsContoller, getTaskByType, void()),
     }},
    {"MailReader",
     {"Load", "AddInterface", "attachmentsUi", "body", "recipient", "sender", "timeDisplay", "isRead", "mailRevokeController", "packAttachmentsController"},
     {
         QK_OP(MailReader, Load, void(MailArg)),
         QK_OP(MailReader, AddInterface, void(const Ptr<zg::MailReaderInterface>&)),
         QK_OP(MailReader, attachmentsUi, Ptr<zg::AttachmentsUI>()),
         QK_OP(MailReader, body, std::string()),
         QK_OP(MailReader, recipient, std::vector<Ptr<zg::AttendeeToken>>(int32_t)),
         QK_OP(MailReader, sender, Ptr<zg::AttendeeToken>()),
         QK_OP(MailReader, timeDisplay, std::string()),
         QK_OP(MailReader, isRead, bool()),
         QK_OP(MailReader, mailRevokeController, Ptr<zg::MailRevokeController>()),
         QK_OP(MailReader, packAttachmentsController, Ptr<zg::PackAttachmentsContoller>()),
     }},
    {"MailReaderInterface",
     {"OnLoadMailBody"},
     {
         QK_OP(MailReaderInterface, OnLoadMailBody, void(Text, int32_t)),
     }},
    {"MailRevokeController",
     {"revokeMail", "getTaskByType", "getMailRevokeStatus", "getMailRevokeFailCount", "changeUI"},
     {
         QK_OP(MailRevokeController, revokeMail, void(Text)),
         QK_OP(MailRevokeController, getTaskByType, void()),
         QK_OP(MailRevokeController, getMailRevokeStatus, int32_t(Text)),
         QK_OP(MailRevokeController, getMailRevokeFailCount, int32_t(Text)),
         QK_OP(MailRevokeController, changeUI, void(const Ptr<zg::MailRevokeInterface>&)),
     }},
    {"MailRevokeInterface",
     {"OnRevokeTaskFinished", "OnRevokeFailed", "OnRevokeCanceld"},
     {
         QK_OP(MailRevokeInterface, OnRevokeTaskFinished, void(Text, int32_t, int32_t)),
         QK_OP(MailRevokeInterface, OnRevokeFailed, void(Text)),
         QK_OP(MailRevokeInterface, OnRevokeCanceld, void(Text)),
     }},
    {"RichBodyProcessor",
     {"GetInlineImageSource"},
     {
         QK_OP(RichBodyProcessor, GetInlineImageSource, std::vector<zg::InlineImageSource>(AccountArg, Text, Text, const std::vector<Ptr<wan::Attachment>>&)),
     }},
    {"SessionListPresenter",
     {"proxyModel", "ChangeAccount", "SetSearchUIInterface", "ChangeFolder", "ChangeTag", "SessionDisplayModeChanged", "PerformSessionAction", "ApplyFilter", "ApplySort", "LoadMore", "hasMore", "searchController"},
     {
         QK_OP(SessionListPresenter, proxyModel, Ptr<acd::ProxyModel>()),
         QK_OP(SessionListPresenter, ChangeAccount, void(AccountArg)),
         QK_OP(SessionListPresenter, SetSearchUIInterface, void(const Ptr<zg::SessionListInterface>&)),
         QK_OP(SessionListPresenter, ChangeFolder, void(const Ptr<wan::Folder>&)),
         QK_OP(SessionListPresenter, ChangeTag, void(const Ptr<wan::Tag>&)),
         QK_OP(SessionListPresenter, SessionDisplayModeChanged, void(int32_t)),
         QK_OP(SessionListPresenter, PerformSessionAction, void(const std::vector<Ptr<zg::SessionListViewModel>>&, int32_t)),
         QK_OP(SessionListPresenter, ApplyFilter, void(int32_t)),
         QK_OP(SessionListPresenter, ApplySort, void(int32_t)),
         QK_OP(SessionListPresenter, LoadMore, void()),
         QK_OP(SessionListPresenter, hasMore, bool()),
         QK_OP(SessionListPresenter, searchController, Ptr<zg::SessionSearchController>()),
     }},
    {"SessionListViewModel",
     {"hasRedFlag", "isRead", "hasAttachment", "hasReply", "hasForward", "mailCount", "senderName", "sendDate", "subject", "brief", "sender", "sendMail", "errorDesc", "mail", "session"},
     {
         QK_OP(SessionListViewModel, hasRedFlag, bool()),
         QK_OP(SessionListViewModel, isRead, bool()),
         QK_OP(SessionListViewModel, hasAttachment, bool()),
         QK_OP(SessionListViewModel, hasReply, bool()),
         QK_OP(SessionListViewModel, hasForward, bool()),
         QK_OP(SessionListViewModel, mailCount, int32_t()),
         QK_OP(SessionListViewModel, senderName, std::string()),
         QK_OP(SessionListViewModel, sendDate, std::chrono::system_clock::time_point()),
         QK_OP(SessionListViewModel, subject, std::string()),
         QK_OP(SessionListViewModel, brief, std::string()),
         QK_OP(SessionListViewModel, sender, Ptr<wan::Attendee>()),
         QK_OP(SessionListViewModel, sendMail, Ptr<wan::Mail>()),
         QK_OP(SessionListViewModel, errorDesc, std::string()),
         QK_OP(SessionListViewModel, mail, Ptr<wan::Mail>()),
         QK_OP(SessionListViewModel, session, Ptr<wan::Session>()),
     }},
    {"SignatureComposeUI",
     {"attachmentsUi", "signatureBody", "AddInterface", "LoadSignature", "UpdateSignature"},
     {
         QK_OP(SignatureComposeUI, attachmentsUi, Ptr<zg::AttachmentsUI>()),
         QK_OP(SignatureComposeUI, signatureBody, std::string()),
         QK_OP(SignatureComposeUI, AddInterface, void(const Ptr<zg::SignatureComposeInterface>&)),
         QK_OP(SignatureComposeUI, LoadSignature, void()),
         QK_OP(SignatureComposeUI, UpdateSignature, void(Text)),
     }},
    {"SignatureComposeInterface",
     {"OnLoadSignature"},
     {
         QK_OP(SignatureComposeInterface, OnLoadSignature, void(Text)),
     }},
    {"SignatureManager",
     {"signatureListProxyModel"},
     {
         QK_OP(SignatureManager, signatureListProxyModel, Ptr<acd::ProxyModel>()),
     }},
    };
    return all;
}

#undef QK_OP

// Each interface's operations sit in the bridge's order in the slots right
// after its destructor's two (complete and deleting), with nothing between
// them: a bridge that calls by slot reaches the operation it names.
TEST(PresenterContract, EveryOperationSitsInTheSlotTheBridgeCallsItBy) {
    constexpr std::ptrdiff_t kFirstSlot = 2;
    for (const auto& contract : contracts()) {
        SCOPED_TRACE(contract.interface);
        auto bySlot = contract.operations;
        std::sort(bySlot.begin(), bySlot.end(),
                  [](const Operation& a, const Operation& b) { return a.slot < b.slot; });
        std::vector<std::string> names;
        for (size_t i = 0; i < bySlot.size(); ++i) {
            names.push_back(bySlot[i].name);
            EXPECT_EQ(bySlot[i].slot, kFirstSlot + static_cast<std::ptrdiff_t>(i)) << bySlot[i].name;
        }
        EXPECT_EQ(names, contract.bridgeOrder);
    }
}

TEST(PresenterContract, TheSlotOfAnOperationIsReadFromItsPointer) {
    struct Probe {
        virtual ~Probe() = default;
        virtual void first() {}
        virtual int second(int) { return 0; }
        void plain() {}
    };
    EXPECT_EQ((slotOf<Probe, void()>(&Probe::first)), 2);
    EXPECT_EQ((slotOf<Probe, int(int)>(&Probe::second)), 3);
    EXPECT_EQ((slotOf<Probe, void()>(&Probe::plain)), -1);
}

template <class F>
bool present(F* factory) {
    return factory != nullptr;
}

#define QK_FACTORY(Iface, name, ...) \
    std::pair<const char*, bool> { #Iface "::" #name, present<__VA_ARGS__>(&zg::Iface::name) }

// The class operations the bridge calls by name: each exists with its
// arguments and result (checked where the pointer is taken).
TEST(PresenterContract, EveryFactoryTakesTheArgumentsTheBridgeGives) {
    const std::vector<std::pair<const char*, bool>> factories = {
    QK_FACTORY(MailApplication, GetInstance, Ptr<zg::MailApplication>()),
    QK_FACTORY(LoginUI, CreateInstance, Ptr<zg::LoginUI>(AccountArg, const Ptr<zg::LoginInterface>&)),
    QK_FACTORY(FolderListPresenter, CreateInstance, Ptr<zg::FolderListPresenter>(AccountArg, const Ptr<zg::FolderListInterface>&)),
    QK_FACTORY(MailComposer, CreateInstance, Ptr<zg::MailComposer>(AccountArg)),
    QK_FACTORY(MailComposer, CreateInstanceForReplyMail, Ptr<zg::MailComposer>(MailArg, bool, bool, AccountArg)),
    QK_FACTORY(MailComposer, CreateInstanceForForwardMail, Ptr<zg::MailComposer>(MailArg, AccountArg)),
    QK_FACTORY(MailComposer, CreateInstanceForForwardCalendar, Ptr<zg::MailComposer>(const Ptr<wan::CalendarEvent>&, const Ptr<wan::CalendarInstance>&, AccountArg)),
    QK_FACTORY(MailComposer, CreateInstanceForUpdateDraft, Ptr<zg::MailComposer>(MailArg, AccountArg)),
    QK_FACTORY(MailComposer, CreateInstanceForSendAgain, Ptr<zg::MailComposer>(MailArg, AccountArg)),
    QK_FACTORY(MailComposer, CreateInstanceForComposingMail, Ptr<zg::MailComposer>(MailArg, AccountArg)),
    QK_FACTORY(MailComposer, CreateInstanceForForwardAsAttachment, Ptr<zg::MailComposer>(MailArg, AccountArg)),
    QK_FACTORY(AttachmentsUI, CreateInstance, Ptr<zg::AttachmentsUI>(AccountArg)),
    QK_FACTORY(AttachmentViewModel, GenerateCIDFromURL, std::string(Text)),
    QK_FACTORY(AttendeeToken, GenerateAttendeeToken, Ptr<zg::AttendeeToken>(Text, Text)),
    QK_FACTORY(SearchModule, GetInstance, Ptr<zg::SearchModule>()),
    QK_FACTORY(MailReader, CreateInstance, Ptr<zg::MailReader>(AccountArg)),
    QK_FACTORY(MailRevokeController, createInstance, Ptr<zg::MailRevokeController>(AccountArg, const Ptr<zg::MailRevokeInterface>&)),
    QK_FACTORY(RichBodyProcessor, GetInstance, Ptr<zg::RichBodyProcessor>()),
    QK_FACTORY(SessionListPresenter, CreateInstance, Ptr<zg::SessionListPresenter>(AccountArg, const Ptr<zg::SessionListInterface>&)),
    QK_FACTORY(SessionListViewModel, ViewModelFromMail, Ptr<zg::SessionListViewModel>(MailArg)),
    QK_FACTORY(SessionListViewModel, ViewModelFromSession, Ptr<zg::SessionListViewModel>(const Ptr<wan::Session>&)),
    QK_FACTORY(SignatureComposeUI, CreateInstance, Ptr<zg::SignatureComposeUI>(AccountArg)),
    QK_FACTORY(SignatureManager, CreateInstance, Ptr<zg::SignatureManager>(const Ptr<zg::User>&)),
    };
    for (const auto& [name, present] : factories) EXPECT_TRUE(present) << name;
    zg::InlineImageSource source;
    std::string& cid = source.cid;
    std::string& src = source.src;
    bool& download = source.download;
    cid = src = "x";
    download = true;
    EXPECT_EQ(source.cid + source.src, "xx");
}

#undef QK_FACTORY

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
