// What a user's Sign Out asks before the account's data on this computer
// goes (the Quenrak menu, the navigator form's menu and the Account pane's
// button alike): with no mail being written, whether to sign out at all;
// with mails that hold something not yet kept, which they are and whether
// to save them as drafts on the service first (Save, Discard, Cancel).
// Either question also names what waits here for the service (drafts saved
// while it was out of reach, mails in the Outbox, changes to mails,
// contacts and events not yet taken), which signing out deletes;
// Cancel then keeps them, to go out once the service answers.
// Save signs out only once the service has taken every draft; a draft it
// refuses, or cannot be reached for, keeps the session, its window and the
// text in it. Every run ends: with the answers, or when the user stops
// waiting for the drafts.
//
// The windows, the question and the sign-out itself are seams, so that the
// decisions are tested headless. GUI thread; the answers of the seams may
// come later, each once.
#pragma once

#include <QObject>
#include <QtGlobal>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace biz {

class SignOutQuestion : public QObject {
    Q_OBJECT

public:
    // One mail being written.
    struct OpenMail {
        // How the question names it (its window's title).
        QString title;
        // Whether it holds anything its own close would ask to keep;
        // `changed` once (false for a window closed meanwhile).
        std::function<void(std::function<void(bool changed)> answer)> hasChanges;
        // Saves it as a draft on the service; `saved` once the service has
        // answered (false: refused, or nothing could be saved).
        std::function<void(std::function<void(bool saved)> answer)> saveDraft;
    };
    enum class Answer { SignOut, SaveDrafts, Cancel };
    // What waits here for the service and goes with the account's data:
    // the drafts whose save the service has not taken (by subject), the
    // mails in the Outbox, and the changes not yet sent to mails (read
    // state, flags, tags, moves), contacts and events. (The program does not
    // install the notes kit, so no note waits.)
    struct Unsent {
        QStringList drafts;
        qint64 outboxMails = 0;
        qint64 mailChanges = 0;
        qint64 contactChanges = 0;
        qint64 eventChanges = 0;
        bool any() const {
            return !drafts.isEmpty() || outboxMails > 0 || mailChanges > 0 || contactChanges > 0 ||
                   eventChanges > 0;
        }
    };
    // What the question says of `unsent`: one line for each kind that
    // waits, under a heading that says signing out deletes them; empty
    // when nothing waits. A draft without a subject is named as such.
    static QString unsentText(const Unsent& unsent);
    struct Question {
        // The mails being written that hold something not yet kept.
        QStringList mails;
        Unsent unsent;
    };
    struct Hooks {
        std::function<std::vector<OpenMail>()> openMails;
        // Read when the question is asked.
        std::function<Unsent()> unsent;
        // The question. No mails: whether to sign out, whose yes is
        // `SignOut` and no `Cancel`. Mails: those not kept, with Save
        // (`SaveDrafts`), Discard (`SignOut`) and Cancel. Both say what of
        // `unsent` signing out deletes.
        std::function<void(const Question& question, std::function<void(Answer)> answered)> ask;
        // The drafts are being saved (true), or no longer (false: the run
        // ended, whichever way).
        std::function<void(bool saving)> saving;
        // Ends the session (the windows and the account's data go).
        std::function<void()> signOut;
        // The drafts the service did not take: said, and the session stays.
        std::function<void(const QStringList& titles)> notSaved;
    };

    explicit SignOutQuestion(Hooks hooks, QObject* parent = nullptr);

    // Asks (after the open mails have said whether they changed) and acts
    // on the answer. Asked again while a question or a save is under way,
    // it does nothing.
    void start();
    bool isRunning() const { return running_; }
    // The session ended another way (the service ended it), or the user
    // stopped waiting for the drafts: the answers still to come change
    // nothing, and the session stays as it is.
    void abandon();

private:
    void asked(std::vector<OpenMail> changed, Answer answer);
    void finish();

    Hooks hooks_;
    bool running_ = false;
    bool saving_ = false;
    // Answers of a run that was ended (a session gone meanwhile) change
    // nothing: each run has its own token.
    std::shared_ptr<int> run_;
};

}  // namespace biz
