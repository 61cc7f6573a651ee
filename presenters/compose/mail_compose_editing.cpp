// Editing: subject, body, flags and recipients, the automatic save that
// follows most edits, the sendable state and the attachment list's changes.
#include "ZorvelSDK-Depends/json11/json11.h"
#include "account.h"
#include "attendee.h"
#include "driver/util/log_line.h"
#include "mail.h"
#include "mail_body.h"
#include "presenters/compose/mail_compose_presenter.h"
#include "src/mail/module/mail_module.h"
#include "src/skeleton/zorvel_gen/user.h"

namespace wan {

namespace {

constexpr int32_t kUrgent = 1;
constexpr int32_t kNormal = 3;

}  // namespace

// Edits made while a send is running, or before there is a mail and a mail module, start no save
// and send the screen no begin notice.
void MailComposePresenter::autoSaveDraft() {
    if (isSending_ || !composingMail_ || !mailModule_) return;
    if (ui_) ui_->onAutoSaveBegin();
    // Has to come before saveDraft, which is handed the `composingMail_` object itself.
    updateComposingMail();
    // The screen hears of success only once the row is written (told at
    // once, a failed write would be reported as success); a save that
    // cannot be written stays silent, as the next edit saves again.
    std::weak_ptr<MailComposePresenter> weak = weak_from_this();
    mailModule_->saveDraft(
        composingMail_, true, account_, true,
        [weak] {
            // The callbacks hold the presenter weakly, so a pending save does not keep a closed
            // composition alive and a late result is dropped.
            auto self = weak.lock();
            if (self && self->ui_) self->ui_->onAutoSaveSuccess();
        },
        nullptr,
        [weak](const ErrorPtr& error) {
            if (weak.expired()) return;
            LogWarning(kModule, "autoSaveDraft", "", "local save failed (%lld)",
                       static_cast<long long>(error ? error->error_code() : -1));
        },
        nullptr);
}

// Reports the state on each call, even when it has not changed, because no earlier value is kept
// to compare with.
void MailComposePresenter::updateSendable() {
    const bool sendable = checkMailValidity(false, false, true);
    if (ui_) ui_->onSendableChanged(sendable);
}

// `loadState_` decides what a change leads to: at 0 it is only saved, at 3 it only triggers
// LoadComposeState, and at other values it is saved first and the state loaded afterwards. Whether
// rows were added or removed makes no difference here.
void MailComposePresenter::onAttachmentsModified(bool) {
    if (loadState_ == 3) {
        LoadComposeState();
    } else {
        autoSaveDraft();
        if (loadState_ != 0) LoadComposeState();
    }
    // Ends the loading phase: until the state is set again, further changes are only saved.
    loadState_ = 0;
}

// A null mail leaves the current composition untouched, because the test comes before Discard.
// Discard must precede the assignments, so that it acts on the old composition and not on the one
// being taken over.
void MailComposePresenter::AssignComposingMail(const std::shared_ptr<Mail>& mail) {
    if (!mail) return;
    Discard();
    // Makes HasChanged answer true from here on, even without an edit.
    assigned_ = true;
    bodyContent_->setIsDraft(true);
    TakeOverMail(mail);
    CopyDraftContent(mail);
}

void MailComposePresenter::SetSubject(const std::string& subject) {
    if (composingMail_ && subject != composingMail_->subject()) {
        composingMail_->setSubject(subject);
        changed_ = true;
    }
    // Tests the flag and not the comparison above, so while `changed_` is set from an earlier
    // edit, a call with the same subject saves as well.
    if (changed_) autoSaveDraft();
}

// Only updates the body parts and the auto-quote flag; unlike SetMailDraft it starts no save.
void MailComposePresenter::SetMailBody(const std::string& body, bool isFullBody, bool) {
    bool protocolOne = false;
    if (selectedSender_) {
        if (auto user = selectedSender_->belongTo()) protocolOne = user->protocolType() == 1;
    }
    // For a sender of protocol type 1 the quote is written into the body itself. With body `Hi`,
    // header `H` and quoted text `Q` the stored body becomes `Hi<blockquote>HQ</blockquote>`.
    if (!isFullBody && !bodyContent_->isFullBody() && protocolOne && !bodyContent_->quotedBody().empty()) {
        bodyContent_->setBody(body + "<blockquote>" + bodyContent_->quotedBodyHeader() + bodyContent_->quotedBody() +
                              "</blockquote>");
        // Marks the quote as included: a later call fails the test above and does not append it
        // again. Auto-quote is switched off for the same reason.
        bodyContent_->setIsFullBody(true);
        if (composingMail_) composingMail_->setAutoQuote(false);
        return;
    }
    bodyContent_->setBody(body);
    // The flag is only raised here, never lowered, and auto-quote is set to its opposite.
    if (isFullBody) bodyContent_->setIsFullBody(true);
    if (composingMail_) composingMail_->setAutoQuote(!bodyContent_->isFullBody());
}

void MailComposePresenter::SetMailDraft(const std::string& body, bool isFullBody) {
    // A repeated body needs no new save. The test skips only non-empty text, so an empty body goes
    // on to the save even when the stored one is empty too.
    if (!bodyContent_->body().empty() && bodyContent_->body() == body) return;
    bodyContent_->setBody(body);
    // Once the body counts as full, a call with `isFullBody` false does not undo that.
    if (!bodyContent_->isFullBody()) bodyContent_->setIsFullBody(isFullBody);
    autoSaveDraft();
}

void MailComposePresenter::SetSendSeparately(bool separately) {
    if (composingMail_) composingMail_->setSeparatedSend(separately);
    autoSaveDraft();
}

// The request is stored as text: a JSON array with one object holding the sender's address and
// alias, or an empty string for no receipt. Without a sender both values are empty, yet the text
// is not, so GetNeedReceipt still answers true.
void MailComposePresenter::SetNeedReceipt(bool receipt) {
    if (composingMail_) {
        std::string text;
        if (receipt) {
            auto sender = composingMail_->sender();
            text = json11::Json(json11::Json::array{json11::Json::object{
                                    {"address", sender ? sender->email() : std::string()},
                                    {"alias", sender ? sender->name() : std::string()}}})
                       .dump();
        }
        composingMail_->setReceipt(text);
    }
    autoSaveDraft();
}

void MailComposePresenter::SetIsUrgent(bool urgent) {
    if (composingMail_) composingMail_->setPriority(urgent ? kUrgent : kNormal);
    autoSaveDraft();
}

void MailComposePresenter::SetTimingSend(const std::string& timing) {
    if (composingMail_) composingMail_->setTimingSend(timing);
    autoSaveDraft();
}

bool MailComposePresenter::GetNeedReceipt() { return composingMail_ && !composingMail_->receipt().empty(); }

// Any priority other than 1 reads as not urgent, not just the 3 that SetIsUrgent writes.
bool MailComposePresenter::GetIsUrgent() { return composingMail_ && composingMail_->priority() == kUrgent; }

std::string MailComposePresenter::GetTimingSend() {
    return composingMail_ ? composingMail_->timingSend() : std::string();
}

// Appends the tokens whose address the list does not hold yet. An empty call still refreshes the
// sendable state but saves nothing.
void MailComposePresenter::AddAttendeeTokensAsRecipients(const Tokens& tokens, int32_t kind) {
    if (tokens.empty()) return updateSendable();
    auto& list = tokenList(kind);
    bool appended = false;
    for (const auto& token : tokens) {
        if (!token) continue;
        const std::string email = token->email();
        bool present = false;
        // Compares exact address text against the growing list, so repeats within `tokens` are
        // dropped too: adding a, b, a to a list holding b appends a once.
        for (const auto& held : list) present = present || (held && held->email() == email);
        if (present) continue;
        token->setIsAppend(true);
        list.push_back(token);
        appended = true;
        LogDebug(kModule, "AddAttendeeTokensAsRecipients", "", "append attendee %s", LogSafeText(email).c_str());
    }
    updateSendable();
    if (appended) {
        autoSaveDraft();
        changed_ = true;
    }
}

// Matches by address, so the caller may pass a different token object from the one held.
void MailComposePresenter::RemoveAttendeeTokensFromRecipients(const Tokens& tokens, int32_t kind) {
    if (tokens.empty()) return updateSendable();
    auto& list = tokenList(kind);
    bool removed = false;
    for (const auto& token : tokens) {
        if (!token) continue;
        const std::string email = token->email();
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (*it && (*it)->email() == email) {
                list.erase(it);
                token->setIsAppend(false);
                removed = true;
                LogDebug(kModule, "RemoveAttendeeTokensFromRecipients", "", "remove attendee %s",
                         LogSafeText(email).c_str());
                // Needed because erase invalidates `it`; each given token therefore removes at
                // most one entry.
                break;
            }
        }
    }
    updateSendable();
    if (removed) {
        autoSaveDraft();
        changed_ = true;
    }
}

void MailComposePresenter::ResetAttendeeTokens(const Tokens& tokens, int32_t kind) {
    auto& list = tokenList(kind);
    // Replacing an empty list with nothing is no change and starts no save. Otherwise the call
    // counts as a change, even when the new tokens equal the old ones, as the contents are not
    // compared.
    const bool heldBefore = !list.empty();
    list.clear();
    for (const auto& token : tokens) {
        if (!token) continue;
        token->setIsAppend(true);
        list.push_back(token);
    }
    if (heldBefore || !list.empty()) {
        autoSaveDraft();
        changed_ = true;
    }
    updateSendable();
}

// Builds new attendee records from each call, so the mail gets the whole list and not an addition
// to it; an empty `tokens` passes an empty list.
void MailComposePresenter::SetAtRecipients(const Tokens& tokens) {
    if (!composingMail_) return;
    std::vector<std::shared_ptr<Attendee>> attendees;
    for (const auto& token : tokens) {
        if (!token) continue;
        auto attendee = std::make_shared<MutableAttendee>();
        attendee->setEmail(token->email());
        attendee->setName(token->name());
        attendees.push_back(attendee);
    }
    composingMail_->setAtRecipients(std::move(attendees));
}

// The attachment list is asked only when neither flag is set, and a missing list counts as
// unchanged.
bool MailComposePresenter::HasChanged() {
    if (changed_ || assigned_) return true;
    return attachmentsUi_ && attachmentsUi_->hasChanged();
}

}  // namespace wan
