// What the presenter puts into a composition besides the user's own text:
// the quoted body and its header, the signature, the proposed senders and
// the switch to another signed-in account, and the calendar mode's fields.
#include <locale>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "account.h"
#include "attendee.h"
#include "calendar.h"
#include "calendar_attendee.h"
#include "calendar_event.h"
#include "calendar_recurrence.h"
#include "driver/util/log_line.h"
#include "folder.h"
#include "gem/context.h"
#include "mail.h"
#include "mail_body.h"
#include "presenters/compose/compose_calendar_parts.h"
#include "presenters/compose/mail_compose_presenter.h"
#include "presenters/compose/mail_propose_sender_impl.h"
#include "src/calendar_min/item/recurrence_rule.h"
#include "src/mail/draft/draft_callbacks.h"
#include "src/mail/draft/html_sanitizer.h"
#include "src/mail/draft/localized_text.h"
#include "src/mail/module/mail_module.h"
#include "src/mail_common/root/platform.h"
#include "src/mail_common/signature/signature.h"
#include "src/mail_common/zorvel_gen/mail_root.h"
#include "src/mail_common/zorvel_gen/signature.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/zorvel_gen/open_sdk.h"

namespace wan {

namespace {

// Goes into the header as it stands, past both LocalizedText and EscapeHtmlText, so it has to stay
// free of markup characters.
constexpr const char* kNoSubject = "No Subject";
// Compared with the mail's bizType in SetupBasedQuoteMail. A match makes the parsed event's body
// the first choice for the quote, ahead of the stored mail body.
constexpr int32_t kGeneratedFromCalendar = 1;
// The account's own calendar folders come first among the candidates.
constexpr int32_t kCalendarFolderType = 200;

// Separates the types that put the source mail under the user's text from a re-edit, which
// restores a draft, and from a new mail. ApplyStoredQuote does nothing for a type that is neither
// listed here nor a re-edit, so a further quoting type has to be added here.
bool QuotesSource(KVMailReferType type) {
    return type == KVMailReferTypeReply || type == KVMailReferTypeReplyAll || type == KVMailReferTypeForward;
}

// Null when there is no SDK, when the lookup finds nobody, or when the object found is not a User:
// the dynamic cast passes a null pointer through, so callers need one test for the three cases.
std::shared_ptr<User> SignedInUser(const std::string& email) {
    auto sdk = zorvel_gen::OpenSDK::GetSDK();
    return sdk ? std::dynamic_pointer_cast<User>(sdk->GetUserFromEmail(email)) : nullptr;
}

// Each label is followed by a blank before its value, as the program's users
// asked: run together, "Sender:Ann Lee" read as one word.
void OpenLabel(std::string& out, const std::string& label) {
    // The div stays open on return. The caller appends the value, escaped by itself, and then
    // closes the div.
    out += "<div><b>";
    out += EscapeHtmlText(LocalizedText(label));
    out += ":</b> ";
}

// A blank after the title too, as after `OpenLabel`'s labels.
void OpenTitle(std::string& out, const char* title) {
    // The title is added unescaped and brings its own colon, unlike the label in OpenLabel, so
    // pass literals here and no text taken from a mail or event.
    out += "<div><span class=\"forward-header-title\">";
    out += title;
    out += "</span> ";
}

// The user's own locale (the environment's), so that a date reads as the
// user writes dates, as the program's users asked; the classic one when the
// environment names none that this machine has.
std::locale UserLocale() {
    try {
        return std::locale("");
    } catch (const std::runtime_error&) {
        return std::locale::classic();
    }
}

// Returns finished HTML that must not be escaped again. Just the zero-length subject gets the
// default; one made of blanks is kept as it is.
std::string SubjectOrDefault(const std::string& subject) {
    return subject.empty() ? std::string(kNoSubject) : EscapeHtmlText(subject);
}

}  // namespace

// ---- quoting

std::string MailComposePresenter::NormalizeBody(std::string body, int32_t contentType) {
    // The content type decides what a line break becomes: for type 0 it is dropped, for another
    // type it turns into a break tag. A body of "a", newline, "b" thus gives "ab" for type 0 and
    // the two letters with a tag between them for type 1. Tabs are dropped for both.
    const std::string lineBreak = contentType != 0 ? "</br>" : "";
    zorvel::StringUtils::replace_all_distinct(body, "\r", lineBreak);
    zorvel::StringUtils::replace_all_distinct(body, "\n", lineBreak);
    zorvel::StringUtils::replace_all_distinct(body, "\t", "");
    return body;
}

// Names, addresses and subjects come from other people's mails: escaped, so
// that none of them can put markup or script into the editor.
std::string MailComposePresenter::BuildQuoteHeader(const std::shared_ptr<Mail>& mail) {
    auto root = SDKRoot::Process();
    // SetQuoteHeader stores this empty result like a normal one, so a missing mail or SDK root
    // clears the header instead of leaving the previous one.
    if (!mail || !root || !root->entrance()) return "";
    std::string out = "<div style=\"font-size: 70%\"> ------------------";
    out += EscapeHtmlText(LocalizedText("Original Mail"));
    out += " ------------------</div>";

    OpenLabel(out, "Sender");
    // A mail without a sender object still gets its Sender line, built from two empty strings.
    auto sender = mail->sender();
    AppendEscapedAddress(out, sender ? sender->name() : std::string(), sender ? sender->email() : std::string());
    out += "</div>";

    OpenLabel(out, "Send Date");
    std::ostringstream date;
    // The locale has to be on the stream before the date is written, because "%c" takes its form
    // from the locale the stream holds at that moment. The text comes out in a form this code
    // doesn't control, hence the escaping afterwards.
    date.imbue(UserLocale());
    zorvel::StringUtils::OuputDateFrom1979(date, mail->sendDate(), "%c");
    out += EscapeHtmlText(date.str());
    out += "</div>";

    OpenLabel(out, "Recipients");
    AppendEscapedAddressList(out, mail->toRecipients());
    out += "</div>";

    const auto& cc = mail->ccRecipients();
    // The CC line is left out when the list is empty, whereas the Recipients line above is written
    // even with nobody in it.
    if (!cc.empty()) {
        OpenLabel(out, "CC");
        AppendEscapedAddressList(out, cc);
        out += "</div>";
    }

    OpenLabel(out, "Subject");
    out += SubjectOrDefault(mail->subject());
    out += "</div>";
    return out;
}

std::string MailComposePresenter::BuildCalendarQuoteHeader(const std::shared_ptr<CalendarEvent>& event) {
    // A null event still yields this separator line, while BuildQuoteHeader returns an empty
    // string for a null mail. The titles are fixed English text here, and the attendees stand
    // together under Recipients, with no CC or date line.
    std::string out = "<div style=\"font-size: 70%\"> ------------------Original Mail ------------------</div>";
    if (!event) return out;
    OpenTitle(out, "Sender:");
    AppendEscapedAddress(out, event->organizerName(), event->organizerEmail());
    out += "</div>";
    OpenTitle(out, "Recipients:");
    AppendEscapedAddressList(out, event->attendeeList());
    out += "</div>";
    OpenTitle(out, "Subject:");
    out += SubjectOrDefault(event->subject());
    out += "</div>";
    return out;
}

void MailComposePresenter::SetQuoteHeader(const std::shared_ptr<Mail>& mail) {
    // The header is built once and stored twice: in bodyContent_, which the window receives
    // through onLoadBody, and in the row, from which ApplyStoredQuote restores it when a draft is
    // edited again. The two must stay equal, so change the header here and not in one of the
    // places. Without a composing row just the first copy is kept.
    const std::string header = BuildQuoteHeader(mail);
    bodyContent_->setQuotedBodyHeader(header);
    if (composingMail_) composingMail_->setReferHtmlHeader(header);
}

void MailComposePresenter::ApplyStoredQuote(const std::shared_ptr<Mail>& mail, const std::string& text,
                                            bool fullBody, KVMailReferType type) {
    if (QuotesSource(type)) {
        // One sanitized string goes both to the editor and to the row, so a draft reopened later
        // shows the same quote as this session.
        const std::string quoted = SanitizeMailHtml(text);
        bodyContent_->setQuotedBody(quoted);
        if (composingMail_) composingMail_->setReferHtmlMailBody(quoted);
        SetQuoteHeader(mail);
    } else if (type == KVMailReferTypeReEdit) {
        // When a draft is edited again, the text is the user's own writing, so it becomes the body
        // rather than the quote.
        bodyContent_->setBody(text);
        bodyContent_->setIsFullBody(fullBody);
        bodyContent_->setIsDraft(true);
        // A body that is not full was stored without its quote, which has to be put back from the
        // row's two refer fields. A full body carries its own content and gets nothing added. This
        // branch reads from mail, so it must not be null here.
        if (!fullBody) {
            bodyContent_->setQuotedBody(SanitizeMailHtml(mail->referHtmlMailBody()));
            bodyContent_->setQuotedBodyHeader(mail->referHtmlHeader());
            bodyContent_->setSignature("");
        }
    }
}

// Finds the quoted text in up to three steps: the event inside a calendar mail, then the stored
// body row, then a request to load the mail, whose answer arrives in OnQuotedBodyLoaded. The row's
// ids and refer type are set at the end in each case, without waiting for that answer.
// setupDraftCopy also calls this, as a re-edit, to continue from a saved draft.
void MailComposePresenter::SetupBasedQuoteMail(const std::shared_ptr<Mail>& mail, KVMailReferType type) {
    if (!mail) return;
    quoteReferType_ = type;
    bool quoted = false;
    // A re-edit is kept out because the draft's own text lies in its body row; the event's body
    // would take its place.
    if (type != KVMailReferTypeReEdit && mail->bizType() == kGeneratedFromCalendar && mailModule_) {
        LogInfo(kModule, "SetupBasedQuoteMail", "", "%s",
                "<Mail Compose> this is a calendar generated mail, read body from event");
        auto events = mailModule_->parseMailCalendar(account_, mail->bizExtension());
        // A missing event, like an event with an empty body, leaves quoted false, so the stored
        // mail body is tried next.
        if (events.empty() || !events.front()) {
            LogError(kModule, "SetupBasedQuoteMail", "", "<Mail Compose> not found calendar event in mail!!! (rid = %llu)",
                     static_cast<unsigned long long>(mail->rid()));
        } else if (!events.front()->body().empty()) {
            const std::string body = SanitizeMailHtml(events.front()->body());
            bodyContent_->setQuotedBody(body);
            if (composingMail_) composingMail_->setReferHtmlMailBody(body);
            SetQuoteHeader(mail);
            quoted = true;
        }
    }
    if (!quoted) {
        auto row = mailModule_ ? mailModule_->readMailBody(account_, mail) : nullptr;
        if (row) {
            ApplyStoredQuote(mail, NormalizeBody(row->body(), mail->contentType()), row->isFullBody(), type);
        } else {
            LogInfo(kModule, "SetupBasedQuoteMail", "", "%s", "<Mail Compose> quoted body need loading");
            // The two flags stand for different waits. A re-edit has no text of its own until the
            // body arrives, so the whole body is marked not ready; for a reply or forward just the
            // quote is marked as loading. OnQuotedBodyLoaded resets the matching flag once the row
            // has been read.
            if (type == KVMailReferTypeReEdit) {
                bodyReady_ = false;
            } else {
                bodyContent_->setIsQuotedBodyLoading(true);
            }
            if (mailModule_) {
                // The weak pointer lets the presenter go away during the load, and a late answer
                // is then dropped. The mail itself is held strongly, since OnQuotedBodyLoaded
                // reads its content type.
                std::weak_ptr<MailComposePresenter> weak = weak_from_this();
                mailModule_->loadMailDetail(
                    mail, account_,
                    [weak, mail, type](const std::shared_ptr<Mail>& loaded) {
                        if (auto self = weak.lock()) self->OnQuotedBodyLoaded(mail, loaded, type);
                    },
                    [weak](const ErrorPtr& error) {
                        if (weak.expired()) return;
                        LogError(kModule, "SetupBasedQuoteMail", "", "<Mail Compose> request quoted body failed(%lld, %s)",
                                 static_cast<long long>(error ? error->error_code() : -1),
                                 LogSafeText(error ? error->error_msg() : std::string()).c_str());
                    });
            }
        }
    }
    // What follows touches the row alone. The quote above is set up even when there is no row.
    if (!composingMail_) return;
    // A reply or forward points at the source by its item id. The message id is kept aside for
    // storeAttachments, which writes it into the refer field for protocol type 1.
    if (QuotesSource(type)) {
        composingMail_->setReferItemID(mail->itemID());
        quotedMessageID_ = mail->messageID();
    } else if (type == KVMailReferTypeReEdit) {
        // A re-edit takes over the draft's own item id, so that the row stands for the same item,
        // and passes on the draft's refer id instead of referring to the draft.
        composingMail_->setItemID(mail->itemID());
        composingMail_->setReferItemID(mail->referItemID());
        composingMail_->setPriority(mail->priority());
        composingMail_->setTimingSend(mail->timingSend());
        composingMail_->setReceipt(mail->receipt());
    }
    composingMail_->setReferType(type);
}

void MailComposePresenter::OnQuotedBodyLoaded(const std::shared_ptr<Mail>& source, const std::shared_ptr<Mail>& loaded,
                                              KVMailReferType type) {
    LogInfo(kModule, "SetupBasedQuoteMail", "", "%s", "<Mail Compose> request quoted body complete");
    // The body row is looked up through the loaded mail, but its line breaks are handled by the
    // source's content type below.
    auto row = mailModule_ && loaded ? mailModule_->readMailBody(account_, loaded) : nullptr;
    if (!row) {
        LogError(kModule, "SetupBasedQuoteMail", "", "%s", "<Mail Compose> quoted body read failure");
        return;
    }
    LogInfo(kModule, "SetupBasedQuoteMail", "", "%s", "<Mail Compose> read quoted body complete");
    const std::string text = NormalizeBody(row->body(), source->contentType());
    if (QuotesSource(type)) {
        bodyContent_->setIsQuotedBodyLoading(false);
        ApplyStoredQuote(loaded, text, row->isFullBody(), type);
    } else if (type == KVMailReferTypeReEdit) {
        bodyReady_ = true;
        ApplyStoredQuote(loaded, text, row->isFullBody(), type);
    }
    // The save and the call to the window come after the flags and the quote are set, so both work
    // with the complete content. The early return above skips both.
    autoSaveDraft();
    if (ui_) ui_->onLoadBody(bodyContent_);
}

// ---- a forwarded calendar event

void MailComposePresenter::SetupForwardCalendar(const std::shared_ptr<CalendarEvent>& event,
                                                const std::shared_ptr<CalendarInstance>&, KVMailReferType type) {
    // A null event changes nothing, the refer type included.
    if (!event) return;
    referType_ = type;
    if (!event->body().empty()) {
        const std::string body = SanitizeMailHtml(event->body());
        bodyContent_->setQuotedBody(body);
        if (composingMail_) composingMail_->setReferHtmlMailBody(body);
    }
    SetupSignature();
    auto root = SDKRoot::Process();
    // Without an SDK root or a row the setup ends here, with the quoted body set and the signature
    // requested but no subject, header or draft.
    if (!root || !root->entrance() || !composingMail_) return;
    composingMail_->setSubject(LocalizedFormat("Fwd: %s", event->subject()));
    if (auto db = event->context()) {
        std::string calendarItemId;
        // The call returns after the read has run, which is why the lambda may capture the local
        // string by reference and why the string can be used right below.
        db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            if (auto calendar = event->calendar(c)) calendarItemId = calendar->itemID();
        });
        // Without a calendar row there is nothing to refer to: the column
        // stays empty rather than naming some other item.
        composingMail_->setReferItemID(calendarItemId);
    }
    composingMail_->setReferType(type);
    const std::string header = BuildCalendarQuoteHeader(event);
    bodyContent_->setQuotedBodyHeader(header);
    composingMail_->setReferHtmlHeader(header);
    loadState_ = 0;
    // Saved last, so that the draft already has the subject, the refer id and the header.
    autoSaveDraft();
}

// ---- signatures

void MailComposePresenter::SetupSignature() {
    // Cleared first because the new signature comes later, through Ready, or not at all when no
    // signed-in user or signature list is found. The old one must not stay in the meantime.
    bodyContent_->setSignature("");
    std::shared_ptr<zorvel_gen::Signatures> signatures;
    if (auto user = account_ ? SignedInUser(account_->email()) : nullptr) {
        if (auto platform = Platform::GetInstance()) {
            if (auto root = platform->GetRoot(user)) signatures = root->allSignatures();
        }
    }
    if (!signatures) return;
    // The presenter is held weakly, the list strongly, so that OnSignaturesReady still has the
    // list to choose from.
    std::weak_ptr<MailComposePresenter> weak = weak_from_this();
    signatures->Ready(std::make_shared<FunctionCallback>([weak, signatures] {
        if (auto self = weak.lock()) self->OnSignaturesReady(signatures);
    }));
}

// The order of preference is the first non-local signature meant for this kind of mail, unless
// useLocal is set, then the last local one, then item 0. For a new mail, a list of a response
// signature followed by local A and local B gives B; the response signature alone is still
// returned, through the last step.
std::shared_ptr<zorvel_gen::Signature> MailComposePresenter::ChooseSignature(
    const std::shared_ptr<zorvel_gen::Signatures>& signatures, KVMailReferType quoteReferType, bool useLocal) {
    if (!signatures) return nullptr;
    std::shared_ptr<zorvel_gen::Signature> local;
    std::shared_ptr<zorvel_gen::Signature> chosen;
    // A draft edited again counts as a new mail, even if it began as a reply.
    const bool forNew = quoteReferType == KVMailReferTypeNew || quoteReferType == KVMailReferTypeReEdit;
    const int32_t count = signatures->count();
    for (int32_t i = 0; i < count; ++i) {
        auto signature = signatures->item(i);
        if (!signature) continue;
        // The last local signature is the local candidate.
        if (signature->isLocal()) local = signature;
        if (!chosen && !signature->isLocal() && (forNew ? signature->isForNew() : signature->isForResponse())) {
            chosen = signature;
        }
    }
    if (chosen && !useLocal) return chosen;
    if (local) return local;
    return count > 0 ? signatures->item(0) : nullptr;
}

void MailComposePresenter::OnSignaturesReady(const std::shared_ptr<zorvel_gen::Signatures>& signatures) {
    auto result = ChooseSignature(signatures, quoteReferType_, useLocalSignature_);
    // Recorded even when null, so that the field doesn't go on naming an earlier choice.
    currentSignature_ = result;
    if (!result) return;
    bodyContent_->setSignature(result->body());
    if (result->hasResource() && attachmentsUi_) {
        auto row = std::dynamic_pointer_cast<Signature>(result);
        attachmentsUi_->LoadAttachments(row ? row->rid() : 0, 2, result->itemId(), 0);
    }
}

// ---- senders

void MailComposePresenter::SetupProposeSenders() {
    // Emptied before the SDK is asked for, so without one the list is empty and nobody is
    // selected, which SwitchSenderAccountIfNeeded reads as no switch.
    proposedSenders_.clear();
    selectedSender_ = nullptr;
    // Shared by all the users in the loop, so an alias or SMTP address held by two of them is
    // listed once, under the first.
    std::unordered_set<std::string> seen;
    auto sdk = zorvel_gen::OpenSDK::GetSDK();
    if (!sdk) return;
    const std::string own = account_ ? account_->email() : std::string();
    for (const auto& user : sdk->GetActiveUsers()) {
        if (!user) continue;
        const std::string email = user->email();
        auto main = std::make_shared<MailProposeSenderImpl>(email, user, 0);
        // The main address is added without asking seen, so an active user has an entry even if an
        // earlier one lists the same address as an alias.
        proposedSenders_.push_back(main);
        seen.insert(email);
        if (email == own) selectedSender_ = main;
        auto profile = user->profile();
        if (!profile) continue;
        for (const auto& alias : profile->aliases()) {
            if (seen.insert(alias).second) proposedSenders_.push_back(std::make_shared<MailProposeSenderImpl>(alias, user, 0));
        }
        for (const auto& smtp : profile->smtpAccounts()) {
            if (seen.insert(smtp).second) proposedSenders_.push_back(std::make_shared<MailProposeSenderImpl>(smtp, user, 1));
        }
    }
}

// Moves the composition to the account that owns the selected sender and returns true when it did
// so. An alias of the current account has the same owner, so it returns false, and
// updateComposingMail writes the alias as the sender instead.
bool MailComposePresenter::SwitchSenderAccountIfNeeded() {
    if (!selectedSender_ || !composingMail_ || !mailModule_) return false;
    auto owner = std::dynamic_pointer_cast<User>(selectedSender_->belongTo());
    if (!owner || !owner->account() || !account_ || owner->email() == account_->email()) return false;
    // The replacement is created before the old row is deleted, so a failure here leaves the
    // composition as it was.
    auto replacement = mailModule_->createMail(owner->account());
    if (!replacement) return false;
    if (auto db = composingMail_->context()) {
        const auto rid = static_cast<long long>(composingMail_->rid());
        db->executeReadWrite([rid](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            Mail::deleteWithCondition("rid = ?", c, [rid](gem::SQLQuery& q) { q.bind(static_cast<int64_t>(rid)); });
        });
    }
    // The deletion took the stored row; the object in memory still supplies these fields.
    // Recipients, body and attachments are not copied, because updateComposingMail writes them
    // from the editing state afterwards.
    replacement->setItemID(composingMail_->itemID());
    replacement->setReferItemID(composingMail_->referItemID());
    replacement->setReferType(composingMail_->referType());
    replacement->setReferHtmlHeader(composingMail_->referHtmlHeader());
    replacement->setReferHtmlMailBody(composingMail_->referHtmlMailBody());
    replacement->setSubject(composingMail_->subject());
    // Account and row change together: later module calls pass both, and the row was created for
    // this account.
    account_ = owner->account();
    composingMail_ = replacement;
    return true;
}

// ---- calendar mode

void MailComposePresenter::SetAsCalendar(bool asCalendar) {
    asCalendar_ = asCalendar;
    if (attachmentsUi_) attachmentsUi_->SetAsCalendarMode(asCalendar);
}

std::shared_ptr<RecurrenceRule> MailComposePresenter::GetEditableRecurrenceRule() {
    // The rule is created at the first request and then kept. From that moment
    // updateComposingCalendar writes a recurrence into the event; without a request the event gets
    // none.
    if (recurrenceRule_) return recurrenceRule_;
    auto row = std::make_shared<MutableCalendarRecurrence>();
    row->setInterval(1);
    row->setCount(0);
    row->setUntil(0);
    row->setFreq(-4);
    // The clock is read once, so weekday, day and month belong to the same date even around
    // midnight.
    const zorvel::DateTime now = zorvel::DateTime::localNow();
    const int32_t weekday = now.weekDay();
    const int32_t day = now.day();
    row->setByDayListOfWeek({weekday});
    row->setBySetPosList({(day - weekday + 7) / 7});
    row->setByDayListOfMonth({day});
    row->setByMonthListOfYear({now.month()});
    recurrenceRule_ = std::make_shared<RecurrenceRule>(row);
    return recurrenceRule_;
}

std::vector<std::shared_ptr<Folder>> MailComposePresenter::CandidateCalendarFolders() {
    // A list once filled is reused; an empty one is asked for again at the next call.
    if (candidateCalendarFolders_.empty()) {
        // Without the calendar kit there is no calendar folder to offer.
        const auto folders = ComposeCalendarParts::Get().folders;
        for (const auto& folder : folders ? folders(account_) : std::vector<std::shared_ptr<Folder>>{}) {
            if (!folder) continue;
            if (folder->type() == kCalendarFolderType) {
                // Inserting at the front reverses the order among folders of this type: A and B of
                // type 200 with C of another type between them come out as B, A, C.
                candidateCalendarFolders_.insert(candidateCalendarFolders_.begin(), folder);
            } else {
                candidateCalendarFolders_.push_back(folder);
            }
        }
    }
    return candidateCalendarFolders_;
}

}  // namespace wan
