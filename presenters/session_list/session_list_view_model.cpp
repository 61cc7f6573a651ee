/*
 * Answers the questions a list cell asks about its row by passing each one on to the mail or the
 * conversation behind it. The two factories build the object, and each constructor fills one of
 * the two pointers while the other stays null. The getters test the mail first, then the
 * conversation, and fall back to a neutral value (false, zero, empty text or null) when neither is
 * set.
 */
#include "presenters/session_list/session_list_view_model.h"

#include <utility>

#include "attendee.h"
#include "mail.h"
#include "session.h"
#include "src/mail/service/mail_util.h"

namespace zorvel_gen {

std::shared_ptr<SessionListViewModel> SessionListViewModel::ViewModelFromMail(const std::shared_ptr<wan::Mail>& mail) {
    return std::make_shared<wan::SessionListViewModel>(mail);
}

std::shared_ptr<SessionListViewModel> SessionListViewModel::ViewModelFromSession(
    const std::shared_ptr<wan::Session>& session) {
    return std::make_shared<wan::SessionListViewModel>(session);
}

}  // namespace zorvel_gen

namespace wan {

namespace {

// The red-flag kind of `MailUtil::flagTypeFromTags`.
constexpr int32_t kRedFlag = 1;

// Counts from the system clock's epoch, so 60 gives one minute after it and 0 gives the epoch
// itself.
std::chrono::system_clock::time_point fromSeconds(int64_t seconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

}  // namespace

SessionListViewModel::SessionListViewModel(std::shared_ptr<Mail> mail) : mail_(std::move(mail)) {}

SessionListViewModel::SessionListViewModel(std::shared_ptr<Session> session) : session_(std::move(session)) {}

// A mail's flag is worked out from its tags, and only the red kind counts; a conversation answers
// for itself.
bool SessionListViewModel::hasRedFlag() {
    if (mail_) return MailUtil::flagTypeFromTags(mail_->tags()) == kRedFlag;
    return session_ && session_->hasRedFlag();
}

// The `&&` binds tighter than `?:`, so the null check guards the conversation branch alone, and a
// row with neither object reads as unread.
bool SessionListViewModel::isRead() { return mail_ ? mail_->isRead() : session_ && session_->isRead(); }

bool SessionListViewModel::hasAttachment() {
    return mail_ ? mail_->hasAttachment() : session_ && session_->hasAttach();
}

bool SessionListViewModel::hasReply() { return mail_ ? mail_->isReplied() : session_ && session_->hasReply(); }

bool SessionListViewModel::hasForward() {
    return mail_ ? mail_->isForwarded() : session_ && session_->hasForward();
}

int32_t SessionListViewModel::mailCount() {
    if (mail_) return 1;
    return session_ ? static_cast<int32_t>(session_->mailCount()) : 0;
}

std::string SessionListViewModel::senderName() {
    if (mail_) return mail_->sender() ? mail_->sender()->name() : std::string();
    return session_ ? JoinedSenderNames(*session_) : std::string();
}

// Separators follow position, not content: a null sender, or one with neither a name nor an "@" in
// its address, still keeps its place. Senders named Ann, null and Bob give "Ann;;Bob"; one sender
// gives no ";" at all.
std::string SessionListViewModel::JoinedSenderNames(const Session& session) {
    std::string out;
    const auto& senders = session.senders();
    for (size_t i = 0; i < senders.size(); ++i) {
        const auto& attendee = senders[i];
        if (attendee) {
            if (!attendee->name().empty()) {
                out += attendee->name();
            } else {
                const std::string& email = attendee->email();
                const auto at = email.find('@');
                if (at != std::string::npos) out += email.substr(0, at);
            }
        }
        if (i + 1 < senders.size()) out += ";";
    }
    return out;
}

std::chrono::system_clock::time_point SessionListViewModel::sendDate() {
    if (mail_) return fromSeconds(mail_->sendDate());
    // Without a conversation the date is the epoch, not the current time.
    return fromSeconds(session_ ? session_->sendDate() : 0);
}

std::string SessionListViewModel::subject() {
    if (mail_) return mail_->subject();
    return session_ ? session_->subject() : std::string();
}

std::string SessionListViewModel::brief() {
    if (mail_) return mail_->brief();
    return session_ ? session_->brief() : std::string();
}

std::shared_ptr<Attendee> SessionListViewModel::sender() {
    if (mail_) return mail_->sender();
    // The emptiness check must come before `front()`, which is undefined on an empty list.
    if (!session_ || session_->senders().empty()) return nullptr;
    return session_->senders().front();
}

std::shared_ptr<Mail> SessionListViewModel::sendMail() { return nullptr; }

std::string SessionListViewModel::errorDesc() { return std::string(); }

// Null for a row built from a conversation, so callers must check before use.
std::shared_ptr<Mail> SessionListViewModel::mail() { return mail_; }

std::shared_ptr<Session> SessionListViewModel::session() { return session_; }

}  // namespace wan
