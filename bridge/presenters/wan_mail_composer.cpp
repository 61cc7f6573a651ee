#include "bridge/presenters/wan_mail_composer.h"

#include <atomic>

#include "account.h"
#include "bridge/calendar/wan_calendar_views.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/mail_common/wan_signatures.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_calendar_event.h"
#include "bridge/records/wan_calendar_instance.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_mail.h"
#include "bridge/user/wan_user.h"
#include "folder.h"
#include "mail.h"
#include "src/calendar_min/item/recurrence_rule.h"
#include "src/mail_common/zorvel_gen/signature.h"

using bridge::guarded;
using bridge::guardedVoid;
using bridge::need;
using bridge::toQString;
using bridge::toStd;

namespace {

const QString kEmpty = QStringLiteral("");

std::shared_ptr<WANMailComposer> made(const char* operation,
                                      const std::function<std::shared_ptr<zorvel_gen::MailComposer>()>& make) {
    return WANMailComposer::fromCore(guarded(operation, make));
}

}  // namespace

// ---- body content

std::shared_ptr<WANMailBodyContent> WANMailBodyContent::fromCore(std::shared_ptr<zorvel_gen::MailBodyContent> core) {
    return core ? std::make_shared<WANMailBodyContent>(std::move(core)) : nullptr;
}

QString WANMailBodyContent::body() {
    return guarded("body", [&] { return toQString(need(core_)->body()); }, kEmpty);
}
QString WANMailBodyContent::quotedBody() {
    return guarded("quotedBody", [&] { return toQString(need(core_)->quotedBody()); }, kEmpty);
}
QString WANMailBodyContent::quotedBodyHeader() {
    return guarded("quotedBodyHeader", [&] { return toQString(need(core_)->quotedBodyHeader()); }, kEmpty);
}
QString WANMailBodyContent::signature() {
    return guarded("signature", [&] { return toQString(need(core_)->signature()); }, kEmpty);
}
bool WANMailBodyContent::isDraft() { return guarded("isDraft", [&] { return need(core_)->isDraft(); }); }
bool WANMailBodyContent::isFullBody() { return guarded("isFullBody", [&] { return need(core_)->isFullBody(); }); }
bool WANMailBodyContent::isQuotedBodyLoading() {
    return guarded("isQuotedBodyLoading", [&] { return need(core_)->isQuotedBodyLoading(); });
}

// ---- one sender

std::shared_ptr<WANMailProposeSender> WANMailProposeSender::fromCore(
    std::shared_ptr<zorvel_gen::MailProposeSender> core) {
    return core ? std::make_shared<WANMailProposeSender>(std::move(core)) : nullptr;
}

QList<std::shared_ptr<WANMailProposeSender>> WANMailProposeSender::fromCore(
    const std::vector<std::shared_ptr<zorvel_gen::MailProposeSender>>& senders) {
    QList<std::shared_ptr<WANMailProposeSender>> out;
    for (const auto& sender : senders) {
        if (sender) out.push_back(std::make_shared<WANMailProposeSender>(sender));
    }
    return out;
}

QString WANMailProposeSender::email() {
    return guarded("email", [&] { return toQString(need(core_)->email()); }, kEmpty);
}
WANUser WANMailProposeSender::belongTo() {
    return guarded("belongTo", [&] { return WANUser(need(core_)->belongTo()); });
}
qint32 WANMailProposeSender::type() { return guarded("type", [&] { return need(core_)->type(); }); }

// ---- factories

std::shared_ptr<WANMailComposer> WANMailComposer::fromCore(std::shared_ptr<zorvel_gen::MailComposer> core) {
    return core ? std::make_shared<WANMailComposer>(std::move(core)) : nullptr;
}

std::shared_ptr<WANMailComposer> WANMailComposer::CreateInstance(const WANAccount& account) {
    return made("MailComposer::CreateInstance",
                [&] { return zorvel_gen::MailComposer::CreateInstance(account.toCore()); });
}

std::shared_ptr<WANMailComposer> WANMailComposer::CreateInstanceForReplyMail(const WANMail& mail, bool all,
                                                                             bool withAttachment,
                                                                             const WANAccount& account) {
    return made("MailComposer::CreateInstanceForReplyMail", [&] {
        return zorvel_gen::MailComposer::CreateInstanceForReplyMail(mail.toCore(), all, withAttachment,
                                                                    account.toCore());
    });
}

std::shared_ptr<WANMailComposer> WANMailComposer::CreateInstanceForForwardMail(const WANMail& mail,
                                                                               const WANAccount& account) {
    return made("MailComposer::CreateInstanceForForwardMail", [&] {
        return zorvel_gen::MailComposer::CreateInstanceForForwardMail(mail.toCore(), account.toCore());
    });
}

std::shared_ptr<WANMailComposer> WANMailComposer::CreateInstanceForForwardCalendar(const WANCalendarEvent& event,
                                                                                   const WANCalendarInstance& instance,
                                                                                   const WANAccount& account) {
    return made("MailComposer::CreateInstanceForForwardCalendar", [&] {
        return zorvel_gen::MailComposer::CreateInstanceForForwardCalendar(event.toCore(), instance.toCore(),
                                                                          account.toCore());
    });
}

std::shared_ptr<WANMailComposer> WANMailComposer::CreateInstanceForUpdateDraft(const WANMail& mail,
                                                                               const WANAccount& account) {
    return made("MailComposer::CreateInstanceForUpdateDraft", [&] {
        return zorvel_gen::MailComposer::CreateInstanceForUpdateDraft(mail.toCore(), account.toCore());
    });
}

std::shared_ptr<WANMailComposer> WANMailComposer::CreateInstanceForSendAgain(const WANMail& mail,
                                                                             const WANAccount& account) {
    return made("MailComposer::CreateInstanceForSendAgain", [&] {
        return zorvel_gen::MailComposer::CreateInstanceForSendAgain(mail.toCore(), account.toCore());
    });
}

std::shared_ptr<WANMailComposer> WANMailComposer::CreateInstanceForComposingMail(const WANMail& mail,
                                                                                 const WANAccount& account) {
    return made("MailComposer::CreateInstanceForComposingMail", [&] {
        return zorvel_gen::MailComposer::CreateInstanceForComposingMail(mail.toCore(), account.toCore());
    });
}

std::shared_ptr<WANMailComposer> WANMailComposer::CreateInstanceForForwardAsAttachment(const WANMail& mail,
                                                                                       const WANAccount& account) {
    return made("MailComposer::CreateInstanceForForwardAsAttachment", [&] {
        return zorvel_gen::MailComposer::CreateInstanceForForwardAsAttachment(mail.toCore(), account.toCore());
    });
}

// ---- operations

WANAccount WANMailComposer::account() {
    return guarded("account", [&] { return WANAccount(need(core_)->account()); });
}

WANMail WANMailComposer::mail() {
    return guarded("mail", [&] { return WANMail(need(core_)->mail()); });
}

std::shared_ptr<zorvel_gen::AttachmentsUI> WANMailComposer::attachmentsUi() {
    return guarded("attachmentsUi", [&] { return need(core_)->attachmentsUi(); });
}

void WANMailComposer::AddInterface(std::shared_ptr<zorvel_gen::MailComposerInterface> ui) {
    guardedVoid("AddInterface:", [&] { need(core_)->AddInterface(ui); });
}

void WANMailComposer::AssignComposingMail(const WANMail& mail) {
    guardedVoid("AssignComposingMail:", [&] { need(core_)->AssignComposingMail(mail.toCore()); });
}

void WANMailComposer::SetSubject(const QString& subject) {
    guardedVoid("SetSubject:", [&] { need(core_)->SetSubject(toStd(subject)); });
}

void WANMailComposer::SetMailBody(const QString& body, bool isFullBody, bool isHtml) {
    guardedVoid("SetMailBody:isFullBody:isHtml:",
                [&] { need(core_)->SetMailBody(toStd(body), isFullBody, isHtml); });
}

void WANMailComposer::SetMailDraft(const QString& body, bool isFullBody) {
    guardedVoid("SetMailDraft:isFullBody:", [&] { need(core_)->SetMailDraft(toStd(body), isFullBody); });
}

void WANMailComposer::SetSendSeparately(bool separately) {
    guardedVoid("SetSendSeparately:", [&] { need(core_)->SetSendSeparately(separately); });
}

void WANMailComposer::SetNeedReceipt(bool receipt) {
    guardedVoid("SetNeedReceipt:", [&] { need(core_)->SetNeedReceipt(receipt); });
}

void WANMailComposer::SetIsUrgent(bool urgent) {
    guardedVoid("SetIsUrgent:", [&] { need(core_)->SetIsUrgent(urgent); });
}

void WANMailComposer::SetTimingSend(const QString& timing) {
    guardedVoid("SetTimingSend:", [&] { need(core_)->SetTimingSend(toStd(timing)); });
}

bool WANMailComposer::GetNeedReceipt() {
    return guarded("GetNeedReceipt", [&] { return need(core_)->GetNeedReceipt(); });
}

bool WANMailComposer::GetIsUrgent() { return guarded("GetIsUrgent", [&] { return need(core_)->GetIsUrgent(); }); }

QString WANMailComposer::GetTimingSend() {
    return guarded("GetTimingSend", [&] { return toQString(need(core_)->GetTimingSend()); }, kEmpty);
}

void WANMailComposer::SelectSender(const std::shared_ptr<WANMailProposeSender>& sender) {
    guardedVoid("SelectSender:", [&] { need(core_)->SelectSender(sender ? sender->toCore() : nullptr); });
}

void WANMailComposer::SetUseLocalSignature(bool useLocal) {
    guardedVoid("SetUseLocalSignature:", [&] { need(core_)->SetUseLocalSignature(useLocal); });
}

void WANMailComposer::AddAttendeeTokensAsRecipients(const Tokens& tokens, qint64 kind) {
    guardedVoid("AddAttendeeTokensAsRecipients:recipientType:",
                [&] { need(core_)->AddAttendeeTokensAsRecipients(tokens, static_cast<int32_t>(kind)); });
}

void WANMailComposer::RemoveAttendeeTokensFromRecipients(const Tokens& tokens, qint64 kind) {
    guardedVoid("RemoveAttendeeTokensFromRecipients:recipientType:",
                [&] { need(core_)->RemoveAttendeeTokensFromRecipients(tokens, static_cast<int32_t>(kind)); });
}

void WANMailComposer::ResetAttendeeTokens(const Tokens& tokens, qint64 kind) {
    guardedVoid("ResetAttendeeTokens:recipientType:",
                [&] { need(core_)->ResetAttendeeTokens(tokens, static_cast<int32_t>(kind)); });
}

void WANMailComposer::SetAtRecipients(const Tokens& tokens) {
    guardedVoid("SetAtRecipients:", [&] { need(core_)->SetAtRecipients(tokens); });
}

QList<float> WANMailComposer::AllPossibleMailSizeIfCompressEnabled() {
    return guarded("AllPossibleMailSizeIfCompressEnabled", [&] {
        return bridge::toQList(need(core_)->AllPossibleMailSizeIfCompressEnabled(),
                               [](int32_t size) { return static_cast<float>(size); });
    });
}

bool WANMailComposer::HasChanged() { return guarded("HasChanged", [&] { return need(core_)->HasChanged(); }); }

void WANMailComposer::Send(float unused) {
    guardedVoid("Send:", [&] { need(core_)->Send(unused); });
}

bool WANMailComposer::isSendable() { return guarded("isSendable", [&] { return need(core_)->isSendable(); }); }

bool WANMailComposer::canSaveDraftToServer() {
    return guarded("canSaveDraftToServer", [&] { return need(core_)->canSaveDraftToServer(); });
}

void WANMailComposer::Save(bool closeAfterSave, Done localDone, Done serverDone, Failure failure,
                           std::shared_ptr<zorvel_gen::ProgressCallback> progress) {
    // The core may answer the local save first, then ends the save once,
    // on its own thread: with the server's success or a failure. A throw
    // after (or instead of) that end must not give the screen a second one.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto fail = [ended, failure](const WANError& error) {
        if (!ended->exchange(true) && failure) failure(error);
    };
    auto serverEnd = [ended, serverDone = std::move(serverDone)] {
        if (!ended->exchange(true) && serverDone) serverDone();
    };
    auto localEnd = [localDone = std::move(localDone)] {
        if (localDone) localDone();
    };
    auto coreFail = [fail](const std::shared_ptr<zorvel_gen::Error>& error) { fail(WANError::fromCore(error)); };
    bridge::guardedAsync(
        "Save:toLocalCompleteBlock:toServerCompleteBlock:failBlock:progressBlock:",
        [&] { need(core_)->Save(closeAfterSave, localEnd, serverEnd, coreFail, progress); }, fail);
}

void WANMailComposer::Discard() { guardedVoid("Discard", [&] { need(core_)->Discard(); }); }

qint64 WANMailComposer::GetComposeId() {
    return guarded("GetComposeId", [&] { return static_cast<qint64>(need(core_)->GetComposeId()); });
}

WANSignature WANMailComposer::CurrentSignature() {
    return guarded("CurrentSignature", [&] { return WANSignature(need(core_)->CurrentSignature()); });
}

void WANMailComposer::SetAsCalendar(bool asCalendar) {
    guardedVoid("SetAsCalendar:", [&] { need(core_)->SetAsCalendar(asCalendar); });
}

bool WANMailComposer::GetAsCalendar() {
    return guarded("GetAsCalendar", [&] { return need(core_)->GetAsCalendar(); });
}

void WANMailComposer::SetIsAllDay(bool allDay) {
    guardedVoid("SetIsAllDay:", [&] { need(core_)->SetIsAllDay(allDay); });
}

void WANMailComposer::SetLocation(const QString& location) {
    guardedVoid("SetLocation:", [&] { need(core_)->SetLocation(toStd(location)); });
}

void WANMailComposer::SetEventTime(qint64 start, qint64 end) {
    guardedVoid("SetEventTime:endTime:", [&] { need(core_)->SetEventTime(start, end); });
}

void WANMailComposer::SetAlarm(qint64 alarm) {
    guardedVoid("SetAlarm:", [&] { need(core_)->SetAlarm(alarm); });
}

WANRecurrenceRule WANMailComposer::GetEditableRecurrenceRule() {
    return guarded("GetEditableRecurrenceRule",
                   [&] { return WANRecurrenceRule(need(core_)->GetEditableRecurrenceRule()); });
}

QList<WANFolder> WANMailComposer::CandidateCalendarFolders() {
    return guarded("CandidateCalendarFolders", [&] {
        QList<WANFolder> folders;
        for (const auto& row : need(core_)->CandidateCalendarFolders()) {
            if (row) folders.push_back(WANFolder(row));
        }
        return folders;
    });
}

void WANMailComposer::SetCalendarFolder(const WANFolder& folder) {
    guardedVoid("SetCalendarFolder:", [&] { need(core_)->SetCalendarFolder(folder.toCore()); });
}

void WANMailComposer::FixSendError() { guardedVoid("FixSendError", [&] { need(core_)->FixSendError(); }); }
