// The ends of a composition: the checks before a send or a save, the write
// of the editing state into the row, the local backup, sending, saving as a
// draft (and continuing in a new row once the draft is stored) and
// discarding.
#include <optional>
#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "ZorvelSDK-Depends/json11/json11.h"
#include "account.h"
#include "attachment.h"
#include "attendee.h"
#include "big_attachment.h"
#include "driver/error/error.h"
#include "driver/util/log_line.h"
#include "folder.h"
#include "gem/context.h"
#include "mail.h"
#include "mail_body.h"
#include "calendar.h"
#include "calendar_attendee.h"
#include "calendar_event.h"
#include "presenters/compose/compose_backup.h"
#include "presenters/compose/compose_calendar_parts.h"
#include "presenters/compose/mail_compose_presenter.h"
#include "src/calendar_min/item/recurrence_rule.h"
#include "src/mail/draft/localized_text.h"
#include "src/mail/module/mail_module.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

// Discard leaves a row alone when its stored folder has this type.
constexpr int32_t kOutboxType = 7;
// The row that continues a saved draft is moved to a folder of this type, and dropClosingCopy
// deletes a row just while it is still there.
constexpr int32_t kComposingType = 9;
constexpr const char* kCalendarUnavailable = "calendar not available";
constexpr const char* kBusy = "a save or send is running";
constexpr const char* kInvitationNotSaved = "an invitation is sent or discarded, never saved";

// Used when attachments pass from a saved draft to the row that continues it. clearId is set after
// a switch of account, since the attachment ids came from the earlier account.
std::shared_ptr<MutableAttachment> DetachedCopy(const std::shared_ptr<Attachment>& row, bool clearId) {
    // Through the row's JSON: a new row (no rid, no context), so that the
    // copy never collides with the row it came from.
    auto copy = Attachment::fromJson(row->toJson())->mutableCopy();
    if (clearId) copy->setAttachmentID("");
    return copy;
}

// Blanks the ids on copies, so the caller's rows keep theirs. Null rows are dropped, and the
// result can be shorter than the input.
std::vector<std::shared_ptr<Attachment>> WithoutServerIds(const std::vector<std::shared_ptr<Attachment>>& rows) {
    std::vector<std::shared_ptr<Attachment>> out;
    for (const auto& row : rows) {
        if (!row) continue;
        auto copy = row->mutableCopy();
        copy->setAttachmentID("");
        out.push_back(copy);
    }
    return out;
}

}  // namespace

// ---- checks

bool MailComposePresenter::checkMailValidity(bool isDraft, bool report, bool skipBigAttachments) {
    // The code is recorded whether or not the window is told, because save hands it on to its own
    // caller. Checks stop at the first failure, so one call reports one problem.
    auto fail = [&](int32_t code, const char* message) {
        if (report) reportFailure(code, LocalizedText(message));
        lastCheckFailure_ = code;
        return false;
    };
    // A draft may have no recipients yet. A token that is present but invalid is refused below for
    // drafts as well.
    if (!isDraft && toTokens_.empty() && ccTokens_.empty() && bccTokens_.empty()) {
        return fail(kRecipientEmptyCode, "Recipient is empty");
    }
    for (const Tokens* list : {&toTokens_, &ccTokens_, &bccTokens_}) {
        for (const auto& token : *list) {
            if (!token || !token->isValid()) return fail(kRecipientInvalidCode, "Recipient is invalid");
        }
    }
    // Size is counted in bytes, and a body of exactly the limit is already refused.
    if (bodyContent_->body().size() >= kBodySizeLimit) return fail(kBodyTooLargeCode, "body is too large");
    if (skipBigAttachments || !attachmentsUi_) return true;
    if (attachmentsUi_->hasUnfinishedBigAttachment()) {
        return fail(kBigAttachmentUploadingCode, "has un uploaded big attachment");
    }
    return true;
}

// True means that the send or save must stop. An attachment passes if its local URL leads to an
// existing file; a missing file manager, an empty path and a null row count as not downloaded.
bool MailComposePresenter::hasIncompatibleAttachments() {
    auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
    for (const auto& row : attachmentsUi_ ? attachmentsUi_->GenerateDataModel() : std::vector<std::shared_ptr<Attachment>>{}) {
        const std::string path = zorvel::StringUtils::FilePathFromURL(row ? row->localURL() : std::string());
        if (!files || path.empty() || !files->IsFileExist(path)) {
            reportFailure(kAttachmentNotDownloadedCode,
                          LocalizedText("If you want to forward attachments, please download attachments from the "
                                        "e-mail first"));
            lastCheckFailure_ = kAttachmentNotDownloadedCode;
            return true;
        }
    }
    // Big attachments are accepted for protocol type 0 alone. One of them on an account of type 1
    // stops the send or save, while without an account this test is passed over.
    if (attachmentsUi_ && !attachmentsUi_->GenerateBigAttachmentDataModel().empty() && account_ &&
        account_->emailProtocolType() != 0) {
        reportFailure(kBigAttachmentUnsupportedCode,
                      LocalizedText("there are big attachments not supported by the current mailbox account"));
        lastCheckFailure_ = kBigAttachmentUnsupportedCode;
        return true;
    }
    return false;
}

// More than a check: it may replace account_ and composingMail_. The switch comes first so that
// the protocol test reads the account that will really send.
bool MailComposePresenter::checkSenderAndAttachments() {
    senderAccountSwitched_ = SwitchSenderAccountIfNeeded();
    // Attachments on an account of type 0 can skip the local file test, but not after a switch:
    // their ids are then removed by WithoutServerIds, which leaves the local file as the source.
    if (!senderAccountSwitched_ && account_ && account_->emailProtocolType() == 0) return true;
    return !hasIncompatibleAttachments();
}

// The validity check runs first, so a bad recipient is reported before the account is switched.
// Calendar mode fills the event and not the mail row. True doesn't promise that a row exists,
// which is why Send tests composingMail_ again.
bool MailComposePresenter::prepareForSend() {
    if (!checkMailValidity(false, true, false) || !checkSenderAndAttachments()) return false;
    if (asCalendar_) {
        updateComposingCalendar();
    } else {
        updateComposingMail();
    }
    return true;
}

void MailComposePresenter::reportFailure(int32_t code, const std::string& message) {
    if (ui_) ui_->onComposeFailure(code, message);
}

// ---- the row

std::string MailComposePresenter::attendeeNameOfToken(const std::shared_ptr<zorvel_gen::AttendeeToken>& token) {
    const std::string name = token->name();
    if (!name.empty()) return name;
    const std::string email = token->email();
    // Without a name, the part before the "@" is used with its dots removed, so "ann.lee" becomes
    // "annlee". If there is no "@", find returns npos and substr keeps the whole text.
    std::string local = email.substr(0, email.find('@'));
    zorvel::StringUtils::replace_all_distinct(local, ".", "");
    return local;
}

std::string MailComposePresenter::referItemIDOfMessage() const {
    // The id "abc" becomes the text ["abc"]. An empty id would still give an array with one empty
    // string, so storeAttachments tests for that before calling.
    return json11::Json(json11::Json::array{quotedMessageID_}).dump();
}

// Brings the row up to date with the editor: body, sender, recipients, attachments. It runs before
// a send and before a save. stored_ remembers the body and attachments last written, so unchanged
// ones are not written again.
void MailComposePresenter::updateComposingMail() {
    if (!composingMail_ || !mailModule_) return;
    // A new mail has no quote to add later, so its body is complete by itself.
    if (composingMail_->referType() == KVMailReferTypeNew) {
        composingMail_->setAutoQuote(false);
        bodyContent_->setIsFullBody(true);
    }
    // What stored_ remembers holds for one row. After a draft save or a switch of account the
    // composition has another row, and the memory is dropped so that the body is written there
    // too. The weak pointer gives null once the old row is gone, which also counts as different.
    if (stored_.mail.lock() != composingMail_ || stored_.rid != composingMail_->rid()) {
        stored_ = StoredParts{};
        stored_.mail = composingMail_;
        stored_.rid = composingMail_->rid();
    }
    // hasBody tells "nothing written yet" from "an empty body was written"; comparing the texts
    // alone would skip the first write of an empty body.
    if (!stored_.hasBody || stored_.body != bodyContent_->body() ||
        stored_.fullBody != bodyContent_->isFullBody()) {
        mailModule_->createOrUpdateMailBody(bodyContent_->body(), bodyContent_->isFullBody(), composingMail_,
                                            account_);
        stored_.hasBody = true;
        stored_.body = bodyContent_->body();
        stored_.fullBody = bodyContent_->isFullBody();
    }
    // Set when the chosen address differs from the account's own, as with an alias. The name is
    // that of the user the address belongs to.
    if (selectedSender_ && account_ && selectedSender_->email() != account_->email()) {
        auto sender = std::make_shared<MutableAttendee>();
        sender->setEmail(selectedSender_->email());
        auto owner = selectedSender_->belongTo();
        sender->setName(owner ? owner->name() : std::string());
        composingMail_->setSender(sender);
    }
    // The lists are rebuilt from the tokens each time, so a recipient removed in the editor
    // disappears from the row as well.
    auto attendees = [](const Tokens& tokens) {
        std::vector<std::shared_ptr<Attendee>> out;
        for (const auto& token : tokens) {
            if (!token) continue;
            auto attendee = std::make_shared<MutableAttendee>();
            attendee->setEmail(token->email());
            attendee->setName(attendeeNameOfToken(token));
            out.push_back(attendee);
        }
        return out;
    };
    composingMail_->setToRecipients(attendees(toTokens_));
    composingMail_->setCcRecipients(attendees(ccTokens_));
    composingMail_->setBccRecipients(attendees(bccTokens_));

    std::vector<std::shared_ptr<Attachment>> rows;
    std::vector<std::shared_ptr<BigAttachment>> big;
    if (attachmentsUi_) {
        rows = attachmentsUi_->GenerateDataModel();
        big = attachmentsUi_->GenerateBigAttachmentDataModel();
    }
    // Done after the rows are gathered and before they are stored: ids from the earlier account
    // must not reach the new account's row.
    if (senderAccountSwitched_) rows = WithoutServerIds(rows);
    storeAttachments(rows, big);
}

void MailComposePresenter::storeAttachments(const std::vector<std::shared_ptr<Attachment>>& rows,
                                            const std::vector<std::shared_ptr<BigAttachment>>& big) {
    composingMail_->setHasAttachment(attachmentsUi_ && attachmentsUi_->hasAttachments());
    const int32_t protocol = account_ ? account_->emailProtocolType() : 0;
    // Type 0 stores the list of big attachments. Type 1 puts the quoted message's id into the
    // refer field, which has to happen before the row is copied for addAttachments below. Other
    // types do neither.
    if (protocol == 0) {
        composingMail_->setHasBigAttachment(!big.empty());
        composingMail_->setBigAttachList(big);
    } else if (protocol == 1 && !quotedMessageID_.empty()) {
        composingMail_->setReferItemID(referItemIDOfMessage());
    }
    // Rows are compared by their JSON text and position, so a changed field or a new order counts
    // as a change. A null row is kept as an empty text, which holds its place in the list.
    std::vector<std::string> texts;
    texts.reserve(rows.size());
    for (const auto& row : rows) texts.push_back(row ? row->toJson().dump() : std::string());
    // The row is compared here again because copyDraftAttachments comes straight to this method,
    // without the reset in updateComposingMail. Equal attachments on another row still have to be
    // written.
    if (stored_.hasAttachments && stored_.mail.lock() == composingMail_ && stored_.rid == composingMail_->rid() &&
        stored_.attachments == texts) {
        return;
    }
    // A copy: the module writes it on the database's queue while this row
    // stays the screen's to edit.
    mailModule_->addAttachments(rows, composingMail_->mutableCopy(), account_);
    stored_.hasAttachments = true;
    stored_.attachments = std::move(texts);
}

// ---- the backup

void MailComposePresenter::writeSafeBoxBackup() {
    // Written before the module is given the mail, the draft or the invitation, and left in place
    // when that fails. A successful send, a closing save, dropClosingCopy and Discard remove it.
    ComposeBackup::Write(SDKContext::sharedInstance(), safeBoxFileName_, composingMail_, bodyContent_->body());
}

void MailComposePresenter::removeSafeBoxBackup() { ComposeBackup::Remove(SDKContext::sharedInstance(), safeBoxFileName_); }

// ---- sending

void MailComposePresenter::Send(float) {
    // A second call during a save or send is dropped without an answer, unlike in save, which
    // reports it. After the mail has been handed to sendMail, isSending_ stays set, so a repeated
    // Send ends here.
    if (isSaving_ || isSending_) return;
    isSending_ = true;
    // The row is about to be sent and no longer counts as a leftover copy for dropClosingCopy to
    // delete.
    closingCopyRid_ = 0;
    if (asCalendar_) {
        // Tested before prepareForSend, so that a missing calendar kit leaves the account, the row
        // and the event as they were.
        if (!ComposeCalendarParts::Get().send) {
            isSending_ = false;
            reportFailure(kCalendarUnavailableCode, kCalendarUnavailable);
            return;
        }
        if (!prepareForSend() || !composingMail_) {
            // The flags are released so that the user can correct the mail and send again.
            isSaving_ = isSending_ = false;
            return;
        }
        writeSafeBoxBackup();
        sendInvitation();
        return;
    }
    if (!prepareForSend() || !composingMail_ || !mailModule_) {
        isSaving_ = isSending_ = false;
        return;
    }
    writeSafeBoxBackup();
    // Has to follow prepareForSend: storeAttachments may have put another value into the refer
    // field, and this one is to go out with the mail.
    composingMail_->setReferItemID(referItemIDOfBase_);
    std::weak_ptr<MailComposePresenter> weak = weak_from_this();
    mailModule_->sendMail(
        composingMail_, account_, false,
        [weak] {
            if (auto self = weak.lock()) self->removeSafeBoxBackup();
        },
        nullptr, nullptr, true);
    // The window is told once the mail has been handed over, not from the callback above. The
    // backup covers the time until that callback removes it.
    if (ui_) ui_->onComposeComplete();
}

// ---- the calendar mode's invitation

void MailComposePresenter::updateComposingCalendar() {
    // The event and calendar rows are made once and filled again on a later call. After a failed
    // send sendInvitation drops both, so the next try starts from new ones with these defaults.
    if (!calendarEvent_) {
        calendarEvent_ = std::make_shared<MutableCalendarEvent>();
        calendarEvent_->setIsAllDayEvent(false);
        calendarEvent_->setAlarm(std::nullopt);
        calendarEvent_->setEventClass(0);
    }
    if (!calendar_) {
        calendar_ = std::make_shared<MutableCalendar>();
        calendar_->setType(1);
        calendar_->setSequence(0);
    }
    auto& event = *calendarEvent_;
    event.setIsAllDayEvent(isAllDay_);
    const std::string referItem = composingMail_ ? composingMail_->referItemID() : std::string();
    // The quote is appended when the body is not full and the row refers to an item. In the other
    // cases the body goes in alone, since it is complete or there is nothing referred to.
    if (bodyContent_->isFullBody() || referItem.empty()) {
        event.setBody(bodyContent_->body());
    } else {
        event.setBody(bodyContent_->body() + "<blockquote>" +
                      "<div class=\"full-body-initial-text\" style=\"display:block;\">" +
                      bodyContent_->quotedBodyHeader() + "</div>" + "<div class=\"forward\">" +
                      bodyContent_->quotedBody() + "</div>" + "</blockquote>");
    }
    event.setOrganizerEmail(selectedSender_ ? selectedSender_->email() : (account_ ? account_->email() : ""));
    event.setOrganizerName(account_ ? account_->nickname() : "");
    // Zero or less means that no alarm was chosen; a new event then keeps the empty value set
    // above.
    if (alarm_ > 0) event.setAlarm(alarm_);
    event.setStartTime(startTime_);
    event.setEndTime(endTime_);
    event.setLocation(location_);
    event.setSubject(composingMail_ ? composingMail_->subject() : "");

    std::vector<std::shared_ptr<CalendarAttendee>> attendees;
    // To recipients get type 0 and role 1, the other lists type 1 and role 2. Names are taken as
    // the tokens have them, without the fallback of attendeeNameOfToken.
    auto add = [&attendees](const Tokens& tokens, int32_t type, int32_t role) {
        for (const auto& token : tokens) {
            if (!token) continue;
            auto row = std::make_shared<MutableCalendarAttendee>();
            row->setEmail(token->email());
            row->setName(token->name());
            row->setType(type);
            row->setRole(role);
            row->setStatus(0);
            attendees.push_back(row);
        }
    };
    add(toTokens_, 0, 1);
    add(ccTokens_, 1, 2);
    add(bccTokens_, 1, 2);
    event.setAttendeeList(std::move(attendees));

    // Null is written on purpose when no rule exists, so that the event holds no recurrence.
    event.setRecurrenceRule(recurrenceRule_ ? RecurrenceRule::RowOf(*recurrenceRule_) : nullptr);
}

// The composition is discarded and the window told only once the calendar
// kit has stored the invitation: done at once, a failed store would lose
// what the user wrote and pass for success.
void MailComposePresenter::sendInvitation() {
    // Called here without a test, so the caller must have made sure that the calendar kit offers
    // send, as Send does.
    const auto send = ComposeCalendarParts::Get().send;
    const auto rows = attachmentsUi_ ? attachmentsUi_->GenerateDataModel() : std::vector<std::shared_ptr<Attachment>>{};
    std::weak_ptr<MailComposePresenter> weak = weak_from_this();
    send(
        calendar_, calendarEvent_, rows, calendarFolder_, account_,
        [weak] {
            auto self = weak.lock();
            if (!self) return;
            // Discard removes the mail row and the backup, which an invitation no longer needs.
            // The strong pointer keeps the presenter alive through both calls, even if the window
            // lets go of it.
            self->Discard();
            if (self->ui_) self->ui_->onComposeComplete();
        },
        [weak](const ErrorPtr& error) {
            auto self = weak.lock();
            if (!self) return;
            // The rows went to the module; another try builds new ones.
            self->calendar_ = nullptr;
            self->calendarEvent_ = nullptr;
            self->isSaving_ = self->isSending_ = false;
            self->reportFailure(error ? static_cast<int32_t>(error->error_code()) : kCalendarUnavailableCode,
                                error ? error->error_msg() : std::string(kCalendarUnavailable));
        });
}

// ---- saving

void MailComposePresenter::Save(bool closeAfterSave, Done localDone, Done serverDone, Failure failure,
                                const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) {
    save(closeAfterSave, std::move(localDone), std::move(serverDone), std::move(failure), progress, false);
}

void MailComposePresenter::SaveOrFailOffline(bool closeAfterSave, Done serverDone, Failure failure) {
    // The local callback is left empty, which save allows because it tests it before calling. The
    // last argument asks the module to end the save on a network error.
    save(closeAfterSave, {}, std::move(serverDone), std::move(failure), nullptr, true);
}

// Runs in stages. The row is written and given to the module; after the local save the composition
// continues in a new row, and after the server save that row receives the server's id. isSaving_
// stays set from the first stage until the last one ends or the save fails.
void MailComposePresenter::save(bool closeAfterSave, Done localDone, Done serverDone, Failure failure,
                                const std::shared_ptr<zorvel_gen::ProgressCallback>& progress,
                                bool endOnNetworkError) {
    auto refuse = [&failure](int32_t code, const std::string& message) {
        if (failure) failure(std::make_shared<Error>(code, message, false));
    };
    // Refused saves still answer their caller once (a save left unanswered
    // would keep its caller waiting for good).
    if (isSending_ || isSaving_) return refuse(kBusyCode, kBusy);
    if (asCalendar_) {
        // An invitation has no draft. Discarded here, what the user wrote
        // would be lost; sent, a Save would mail every attendee: the save is
        // refused instead, nothing sent, the composition and its backup kept.
        closeAfterSave_ = closeAfterSave;
        writeSafeBoxBackup();
        return refuse(kInvitationNotSavedCode, kInvitationNotSaved);
    }
    closeAfterSave_ = closeAfterSave;
    isSaving_ = true;
    closingCopyRid_ = 0;
    // Written before the checks, so that a draft they refuse is still in the backup.
    writeSafeBoxBackup();
    // Preset because the condition below can also fail for a missing row or module, which records
    // no code; the caller would otherwise receive one left from an earlier check.
    lastCheckFailure_ = kBusyCode;
    if (!checkMailValidity(true, true, false) || !checkSenderAndAttachments() || !composingMail_ || !mailModule_) {
        isSaving_ = isSending_ = false;
        return refuse(lastCheckFailure_, "the draft did not pass its checks");
    }
    if (ui_) ui_->onSaveDraftBegin();
    updateComposingMail();
    // Read now, since by the time the server answers composingMail_ is already the next row. This
    // number still finds the one that was saved.
    const auto rid = static_cast<int64_t>(composingMail_->rid());
    savingMail_ = composingMail_;
    // Read back after updateComposingMail has stored it. The copy keeps the saved text for the row
    // that continues the draft.
    if (auto body = mailModule_->readMailBody(account_, composingMail_)) savingMailBody_ = body->mutableCopy();
    composingMail_->setReferItemID(referItemIDOfBase_);

    std::weak_ptr<MailComposePresenter> weak = weak_from_this();
    // The module ends a server save once; the flag keeps the caller's ends
    // to one of server-done and failure even so.
    auto ended = std::make_shared<bool>(false);
    mailModule_->saveDraft(
        composingMail_, false, account_, closeAfterSave,
        [weak, localDone = std::move(localDone)] {
            auto self = weak.lock();
            if (!self) return;
            // The change to the new row comes first, so the caller's localDone finds the presenter
            // already working in it.
            self->onSaveDraftToLocalSuccess();
            if (localDone) localDone();
        },
        [weak, rid, ended, serverDone = std::move(serverDone)] {
            auto self = weak.lock();
            if (!self || *ended) return;
            *ended = true;
            // The save ends once the server's id is in the row and the list.
            self->onSaveDraftToServerSuccess(rid, [weak, serverDone] {
                auto self = weak.lock();
                if (!self) return;
                // Released before the window and the caller are told, so either may start another
                // save from its callback.
                self->isSaving_ = false;
                self->savingMail_ = nullptr;
                self->savingMailBody_ = nullptr;
                // While the screen stays open, the backup is kept for the editing that goes on.
                if (self->closeAfterSave_) self->removeSafeBoxBackup();
                if (self->ui_) self->ui_->onSaveDraftFinish(true);
                if (serverDone) serverDone();
            });
        },
        [weak, ended, failure](const ErrorPtr& error) {
            auto self = weak.lock();
            if (!self || *ended) return;
            *ended = true;
            self->isSaving_ = false;
            // The draft did not reach the service: the composition goes on
            // in its row (a screen may stay open with it).
            self->closingCopyRid_ = 0;
            self->savingMail_ = nullptr;
            self->savingMailBody_ = nullptr;
            if (self->ui_) self->ui_->onSaveDraftFinish(false);
            if (failure) failure(error);
        },
        progress, endOnNetworkError);
    if (ui_) ui_->onComposeComplete();
}

// Leaves the saved row to the module and gives the editor a new one filled from it. If no new row
// can be created, the composition stays in the saved row.
void MailComposePresenter::onSaveDraftToLocalSuccess() {
    auto saved = savingMail_;
    if (!saved || !mailModule_) return;
    auto next = mailModule_->createMail(account_);
    if (!next) return;
    composingMail_ = next;
    // When the composition is closing nobody will edit the new row, so its rid is noted for
    // dropClosingCopy. The server save still needs the row until then.
    if (closeAfterSave_) closingCopyRid_ = next->rid();
    // The checks before the save may have changed account_, so the proposals are built again for
    // the present one.
    SetupProposeSenders();
    setupDraftCopy(saved);
    auto db = composingMail_->context();
    if (!db) return;
    // The row moves to the composing folder on the write queue; "main" does
    // not wait for it. The step works on stored copies, never on the rows
    // "main" holds, and "main" takes the folder over when it is written.
    const uint64_t rowRid = composingMail_->rid();
    // Copied out now, because savingMailBody_ may already be cleared when the write runs.
    const std::string bodyText = savingMailBody_ ? savingMailBody_->body() : std::string();
    // Carries the folder's rid from the write queue to the completion. It stays empty if the
    // folder or the row is missing, and then the row in memory is left alone.
    auto folderRid = std::make_shared<std::optional<int64_t>>();
    std::weak_ptr<MailComposePresenter> weak = weak_from_this();
    std::weak_ptr<MutableMail> weakRow = composingMail_;
    db->executeWrite(
        [rowRid, bodyText, folderRid](const std::shared_ptr<gem::ReadWriteConnection>& c, bool&,
                                      gem::TransactionCompletion&) {
            auto folder = GetFolderWithType(c, kComposingType);
            auto stored = folder ? Mail::objectWithRID(rowRid, c) : nullptr;
            if (!stored) return;
            if (auto body = stored->mailBody(c)) {
                auto copy = body->mutableCopy();
                copy->setBody(bodyText);
                copy->updateObject(c);
            }
            auto copy = stored->mutableCopy();
            copy->setFolderRID(folder->rid());
            copy->updateObject(c);
            *folderRid = static_cast<int64_t>(folder->rid());
        },
        [weak, weakRow, folderRid](const gem::TransactionResult& result) {
            if (!result.committed()) return;
            postToMain([weak, weakRow, folderRid] {
                auto self = weak.lock();
                auto row = weakRow.lock();
                // Another save or a switch of account may have replaced the row meanwhile. The
                // folder belongs to this one, so a different row is not touched.
                if (!self || !row || row != self->composingMail_ || !*folderRid) return;
                row->setFolderRID(static_cast<uint64_t>(**folderRid));
            });
        });
}

void MailComposePresenter::setupDraftCopy(const std::shared_ptr<Mail>& saved) {
    LogInfo(kModule, "SetupDraftMail", "", "mail(%lld, %s, %s) will setup to be draft copy",
            static_cast<long long>(composingMail_->rid()), composingMail_->itemID().c_str(),
            composingMail_->localID().c_str());
    // Comes first because it sets the body from the stored draft and takes over its item id. It
    // also makes the row a re-edit, so updateComposingMail no longer forces a full body and the
    // stored flag counts.
    SetupBasedQuoteMail(saved, KVMailReferTypeReEdit);
    composingMail_->setFolderRID(saved->folderRID());
    composingMail_->setSubject(saved->subject());
    composingMail_->setLocalID(saved->localID());
    composingMail_->setReferHtmlHeader(saved->referHtmlHeader());
    composingMail_->setReferHtmlMailBody(saved->referHtmlMailBody());
    composingMail_->setSeparatedSend(saved->separatedSend());
    composingMail_->setTimingSend(saved->timingSend());
    composingMail_->setReceipt(saved->receipt());
    composingMail_->setPriority(saved->priority());
    // Cleared before refilling, otherwise each recipient would appear twice after a save.
    toTokens_.clear();
    ccTokens_.clear();
    bccTokens_.clear();
    auto refill = [](const std::vector<std::shared_ptr<Attendee>>& attendees, Tokens& list) {
        for (const auto& attendee : attendees) {
            if (attendee) list.push_back(TokenOf(attendee));
        }
    };
    refill(saved->toRecipients(), toTokens_);
    refill(saved->ccRecipients(), ccTokens_);
    refill(saved->bccRecipients(), bccTokens_);
    loadState_ = 3;
    copyDraftAttachments(saved);
    LogInfo(kModule, "SetupDraftMail", "", "mail has setup to be draft copy (%lld, %s, %s)",
            static_cast<long long>(composingMail_->rid()), composingMail_->itemID().c_str(),
            composingMail_->localID().c_str());
}

void MailComposePresenter::copyDraftAttachments(const std::shared_ptr<Mail>& saved) {
    auto db = saved->context();
    std::vector<std::shared_ptr<Attachment>> rows;
    if (db) {
        for (const auto& row : AttachmentEntity::attachmentsInParent(static_cast<int64_t>(saved->rid()), db, 0)) {
            if (!row) continue;
            // The copies must name the new row as their parent; with the old parent they would
            // still belong to the saved draft.
            auto copy = DetachedCopy(row, senderAccountSwitched_);
            copy->setParentRID(static_cast<int64_t>(composingMail_->rid()));
            rows.push_back(copy);
        }
    }
    storeAttachments(rows, saved->bigAttachList());
    // The attachment list still holds the saved draft's rows. Rebinding makes the next
    // GenerateDataModel return those of the current row.
    if (attachmentsUi_) attachmentsUi_->RebindDataModels(rows);
}

// Calls then whether or not the id could be written: at once without a database, otherwise after
// the write. save relies on this, since then is what clears isSaving_ and informs the caller.
void MailComposePresenter::onSaveDraftToServerSuccess(int64_t rid, std::function<void()> then) {
    auto db = composingMail_ ? composingMail_->context() : nullptr;
    if (!db) {
        if (then) then();
        return;
    }
    // The server's id goes into the stored row on the write queue, after
    // the local save's own steps; "main" adopts the saved draft when it
    // is there.
    const uint64_t rowRid = composingMail_->rid();
    auto saved = std::make_shared<std::shared_ptr<Mail>>();
    std::weak_ptr<MailComposePresenter> weak = weak_from_this();
    std::weak_ptr<MutableMail> weakRow = composingMail_;
    db->executeWrite(
        [rid, rowRid, saved](const std::shared_ptr<gem::ReadWriteConnection>& c, bool&, gem::TransactionCompletion&) {
            *saved = Mail::objectWithRID(static_cast<uint64_t>(rid), c);
            // If the saved row is gone by now, no id is copied and the adoption below is skipped,
            // but then still runs.
            if (!*saved) return;
            if (auto stored = Mail::objectWithRID(rowRid, c)) {
                auto copy = stored->mutableCopy();
                copy->setItemID((*saved)->itemID());
                copy->updateObject(c);
            }
        },
        [weak, weakRow, saved, then = std::move(then)](const gem::TransactionResult&) {
            postToMain([weak, weakRow, saved, then] {
                auto self = weak.lock();
                auto row = weakRow.lock();
                // Checked before adopting, for the composition may have moved to another row while
                // the write was waiting.
                if (self && row && row == self->composingMail_ && *saved) self->adoptSavedDraft(*saved);
                if (then) then();
            });
        });
}

// Takes what the server save may have changed, such as ids and attachments. Subject, recipients
// and body are left out, because the user may have edited them since the local save.
void MailComposePresenter::adoptSavedDraft(const std::shared_ptr<Mail>& saved) {
    composingMail_->setAttachList(saved->attachList());
    composingMail_->setBigAttachList(saved->bigAttachList());
    composingMail_->setResourceList(saved->resourceList());
    composingMail_->setItemID(saved->itemID());
    composingMail_->setReferItemID(saved->referItemID());
    composingMail_->setPriority(saved->priority());
    composingMail_->setReceipt(saved->receipt());
    composingMail_->setAutoQuote(false);
    copyDraftAttachments(saved);
    LogInfo(kModule, "SetupDraftMail", "", "mail has setup to be draft copy (%lld, %s, %s)",
            static_cast<long long>(composingMail_->rid()), composingMail_->itemID().c_str(),
            composingMail_->localID().c_str());
}

void MailComposePresenter::dropClosingCopy() {
    // Read and reset in one step, so a second call finds no copy to delete. The composing row must
    // still have this rid; otherwise no row is deleted, and just the backup is removed.
    const uint64_t rid = std::exchange(closingCopyRid_, 0);
    auto db = composingMail_ && composingMail_->rid() == rid ? composingMail_->context() : nullptr;
    if (db) {
        db->executeWrite(
            [rid](const std::shared_ptr<gem::ReadWriteConnection>& c, bool&, gem::TransactionCompletion&) {
                // Only a row still in the composing folder is the copy; one
                // the mail module has taken (a draft, a mail being sent)
                // stays.
                auto stored = Mail::objectWithRID(rid, c);
                auto folder = stored ? stored->folder(c) : nullptr;
                if (!folder || folder->type() != kComposingType) return;
                Mail::deleteWithCondition("rid = ?", c, [rid](gem::SQLQuery& q) { q.bind(static_cast<int64_t>(rid)); });
            },
            [](const gem::TransactionResult&) {});
    }
    // The draft is stored in the local database by now.
    removeSafeBoxBackup();
}

// ---- discarding

void MailComposePresenter::Discard() {
    // The row is deleted below, so there is no copy left for dropClosingCopy to handle.
    closingCopyRid_ = 0;
    if (attachmentsUi_) attachmentsUi_->Discard();
    if (composingMail_) {
        if (auto db = composingMail_->context()) {
            // Taken by value, because the write runs later, when composingMail_ may be another row
            // or gone.
            const auto rid = static_cast<int64_t>(composingMail_->rid());
            // On the write queue; "main" does not wait for it.
            db->executeWrite(
                [rid](const std::shared_ptr<gem::ReadWriteConnection>& c, bool&, gem::TransactionCompletion&) {
                    // The stored row's folder, not this object's: the mail
                    // module moves its own copy of a sent mail to the outbox.
                    auto stored = Mail::objectWithRID(static_cast<uint64_t>(rid), c);
                    if (!stored) return;
                    auto folder = stored->folder(c);
                    if (folder && folder->type() == kOutboxType) return;
                    Mail::deleteWithCondition("rid = ?", c, [rid](gem::SQLQuery& q) { q.bind(rid); });
                },
                [](const gem::TransactionResult&) {});
        }
    }
    removeSafeBoxBackup();
}

}  // namespace wan
