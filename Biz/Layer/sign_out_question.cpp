/*
 * Runs a sign-out as a chain of callbacks: `start` gathers from the open mails whether they
 * changed, the `ask` hook puts one question, and `asked` ends the run, signs out, or saves the
 * drafts first. A live run is the token in `run_`; callbacks hold it weakly, and `finish` drops
 * it, so answers that come later find it expired and do nothing. The sign-out and not-saved hooks
 * are called after `finish`, when the object is already idle again.
 */
#include "Biz/Layer/sign_out_question.h"

#include <utility>

#include "Infrastructure/Category/kvm_localized.h"

namespace biz {

// Drafts named "Plan" and " " with two Outbox mails give two bullets under the heading: one with
// the quoted Plan and the no-title text, one with the number 2. Counts of zero add no line.
QString SignOutQuestion::unsentText(const Unsent& unsent) {
    QStringList lines;
    const auto line = [&lines](const char* key, const QString& value) {
        lines << QStringLiteral("\u2022 ") + kvm::localized(QLatin1String(key)).arg(value);
    };
    if (!unsent.drafts.isEmpty()) {
        QStringList subjects;
        for (const QString& subject : unsent.drafts) {
            // Blankness is judged on the trimmed subject, but a subject that has text is quoted
            // untrimmed.
            subjects << (subject.trimmed().isEmpty() ? kvm::localized(QStringLiteral("mail.common.notitle"))
                                                     : QStringLiteral("\u201c%1\u201d").arg(subject));
        }
        line("alert.logout.unsent.drafts", subjects.join(QStringLiteral(", ")));
    }
    const std::pair<const char*, qint64> counts[] = {
        {"alert.logout.unsent.outbox", unsent.outboxMails},     {"alert.logout.unsent.mails", unsent.mailChanges},
        {"alert.logout.unsent.contacts", unsent.contactChanges}, {"alert.logout.unsent.events", unsent.eventChanges},
    };
    for (const auto& [key, count] : counts) {
        if (count > 0) line(key, QString::number(count));
    }
    if (lines.isEmpty()) return {};
    return kvm::localized(QStringLiteral("alert.logout.unsent.info")).arg(lines.join(u'\n'));
}

SignOutQuestion::SignOutQuestion(Hooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {}

void SignOutQuestion::abandon() { finish(); }

// Safe to call when idle. `saving_` is cleared before the hook runs, so the hook hears false once,
// and only after it was told true.
void SignOutQuestion::finish() {
    run_.reset();
    running_ = false;
    if (std::exchange(saving_, false) && hooks_.saving) hooks_.saving(false);
}

void SignOutQuestion::start() {
    if (running_) return;
    running_ = true;
    // The number is never read; only the token's lifetime counts. It also dies with this object,
    // so the expiry checks in the callbacks protect their use of `this` as well.
    run_ = std::make_shared<int>(0);
    const std::weak_ptr<int> run = run_;
    std::vector<OpenMail> mails = hooks_.openMails ? hooks_.openMails() : std::vector<OpenMail>{};
    // The mails answer in any order; the question waits for the last.
    struct Gathering {
        std::vector<OpenMail> mails;
        std::vector<bool> changed;
        size_t left = 0;
    };
    auto gathering = std::make_shared<Gathering>();
    gathering->mails = std::move(mails);
    gathering->changed.assign(gathering->mails.size(), false);
    // Set to the full count before any mail is asked, because a mail may answer inside its own
    // call. With three mails, an immediate first answer takes this from 3 to 2 and cannot bring up
    // the question early.
    gathering->left = gathering->mails.size();
    const auto ask = [this, run, gathering] {
        if (run.expired()) return;
        std::vector<OpenMail> changed;
        Question question;
        for (size_t i = 0; i < gathering->mails.size(); ++i) {
            if (!gathering->changed[i]) continue;
            changed.push_back(gathering->mails[i]);
            question.mails << gathering->mails[i].title;
        }
        // Read here rather than in `start`, so the counts include what changed while the mails
        // were answering.
        if (hooks_.unsent) question.unsent = hooks_.unsent();
        if (!hooks_.ask) return finish();
        hooks_.ask(question, [this, run, changed = std::move(changed)](Answer answer) mutable {
            if (run.expired()) return;
            asked(std::move(changed), answer);
        });
    };
    // Without open mails the loop below would never reach its countdown, so the question is put
    // directly.
    if (gathering->left == 0) return ask();
    for (size_t i = 0; i < gathering->mails.size(); ++i) {
        const OpenMail& mail = gathering->mails[i];
        // A mail without this callback counts as unchanged, but must still be counted down or the
        // question would never come.
        if (!mail.hasChanges) {
            if (--gathering->left == 0) ask();
            continue;
        }
        // One flag for each mail: a repeated answer would lower `left` twice and put the question
        // before another mail had answered.
        auto once = std::make_shared<bool>(false);
        mail.hasChanges([run, gathering, i, once, ask](bool changed) {
            if (run.expired() || std::exchange(*once, true)) return;
            gathering->changed[i] = changed;
            if (--gathering->left == 0) ask();
        });
    }
}

void SignOutQuestion::asked(std::vector<OpenMail> changed, Answer answer) {
    switch (answer) {
    case Answer::Cancel:
        return finish();
    case Answer::SignOut:
        finish();
        if (hooks_.signOut) hooks_.signOut();
        return;
    case Answer::SaveDrafts:
        break;
    }
    // Save chosen with no changed mail leaves no answer to wait for, so it signs out straight
    // away.
    if (changed.empty()) {
        finish();
        if (hooks_.signOut) hooks_.signOut();
        return;
    }
    // Every draft is saved at once; the session ends only when the service
    // has taken all of them.
    struct Saving {
        QStringList refused;
        size_t left = 0;
    };
    auto saving = std::make_shared<Saving>();
    saving->left = changed.size();
    const std::weak_ptr<int> run = run_;
    // Set before the hook, so that a `finish` from inside it still sends the matching false.
    saving_ = true;
    if (hooks_.saving) hooks_.saving(true);
    for (const OpenMail& mail : changed) {
        auto once = std::make_shared<bool>(false);
        auto saved = [this, run, saving, once, title = mail.title](bool ok) {
            if (run.expired() || std::exchange(*once, true)) return;
            // A refusal is noted but does not stop the count. With two drafts and one refused,
            // `left` goes 2, 1, 0, and then `notSaved` gets the one title and no sign-out follows.
            if (!ok) saving->refused << title;
            if (--saving->left > 0) return;
            finish();
            if (saving->refused.isEmpty()) {
                if (hooks_.signOut) hooks_.signOut();
            } else if (hooks_.notSaved) {
                hooks_.notSaved(saving->refused);
            }
        };
        if (mail.saveDraft) {
            mail.saveDraft(saved);
        } else {
            // A mail that cannot be saved counts as refused, which keeps the session and still
            // lets the count reach zero.
            saved(false);
        }
    }
}

}  // namespace biz
