// The HTML headers above a quoted mail or a forwarded invitation. Every
// name, address, subject and place in them comes from someone else, so each
// is escaped before it is placed between the header's own tags.
#include <sstream>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "attendee.h"
#include "calendar_attendee.h"
#include "calendar_event.h"
#include "src/mail/draft/html_sanitizer.h"
#include "src/mail/draft/mail_draft.h"

namespace wan {

namespace {

// The title pieces close only their span, so the div stays open for the value that follows until
// kLineClose ends it. These strings go out as markup, unescaped, and must therefore stay constant
// text.
constexpr const char* kTitleOpen = "<div><span class=\"forward-header-title\">";
constexpr const char* kTitleClose = "</span>";
constexpr const char* kLineClose = "</div>";
constexpr const char* kNoSubject = "No Subject";

// Leaves its div open: the caller appends the value, already escaped, and then kLineClose. `title`
// is inserted as it is, so pass only literals here.
void OpenLine(std::string& out, const char* title) {
    out += kTitleOpen;
    out += title;
    out += kTitleClose;
}

// The default is chosen before escaping and only for a subject of length zero; one made of blanks
// is kept.
std::string SubjectOrDefault(const std::string& subject) {
    return EscapeHtmlText(subject.empty() ? std::string(kNoSubject) : subject);
}

}  // namespace

// A null mail yields the separator line alone, so the caller still gets well-formed markup to put
// above the quote.
std::string MailDraft::BuildQuoteHeader(const std::shared_ptr<Mail>& mail) {
    std::string out = "<div style=\"font-size: 70%\"> ------------------Original Mail ------------------</div>";
    if (!mail) return out;
    OpenLine(out, "Sender:");
    auto sender = mail->sender();
    // A mail without a sender keeps its Sender line; name and address are then two empty strings.
    AppendEscapedAddress(out, sender ? sender->name() : std::string(), sender ? sender->email() : std::string());
    out += kLineClose;

    OpenLine(out, "Send Date:");
    std::ostringstream date;
    zorvel::StringUtils::OuputDateFrom1979(date, mail->sendDate(), "%c");
    out += EscapeHtmlText(date.str());
    out += kLineClose;

    OpenLine(out, "Recipients:");
    AppendEscapedAddressList(out, mail->toRecipients());
    out += kLineClose;

    // The CC line is left out when nobody was copied, whereas the Recipients line above is written
    // even for an empty list.
    const auto cc = mail->ccRecipients();
    if (!cc.empty()) {
        OpenLine(out, "CC:");
        AppendEscapedAddressList(out, cc);
        out += kLineClose;
    }

    OpenLine(out, "Subject:");
    out += SubjectOrDefault(mail->subject());
    out += kLineClose;
    return out;
}

// Built like the mail header, with the organizer as sender; a null event yields only the
// separator.
std::string MailDraft::BuildEventQuoteHeader(const std::shared_ptr<CalendarEvent>& event) {
    std::string out = "<div style=\"font-size: 70%\"> ------------------------------------</div>";
    if (!event) return out;
    OpenLine(out, "Sender:");
    AppendEscapedAddress(out, event->organizerName(), event->organizerEmail());
    out += kLineClose;

    OpenLine(out, "Required:");
    AppendEscapedAddressList(out, event->attendeeList());
    out += kLineClose;

    OpenLine(out, "Subject:");
    out += SubjectOrDefault(event->subject());
    out += kLineClose;

    OpenLine(out, "Time:");
    std::ostringstream time;
    time << zorvel::DateTime(event->startTime(), "");
    out += EscapeHtmlText(time.str());
    out += kLineClose;

    OpenLine(out, "Location:");
    out += EscapeHtmlText(event->location());
    out += kLineClose;
    return out;
}

}  // namespace wan
