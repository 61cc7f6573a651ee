// The sign-out question over recording seams: with no mail being written it
// asks the plain question; with mails it names only those that hold
// something, and Save ends the session only once the service has taken
// every draft (a refused one keeps it and says which); Discard signs out
// without saving, Cancel changes nothing; a question already open, or one
// whose session ended meanwhile, does nothing more. Each question names what
// waits for the service as it stands when it is asked, and a run whose
// drafts the user stopped waiting for ends with the session kept.
#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <vector>

#include "Biz/Layer/sign_out_question.h"

namespace biz_sign_out_question_test {

using biz::SignOutQuestion;
using Answer = SignOutQuestion::Answer;

// A mail being written: whether it changed, answered when the test says, and
// its draft save, answered when the test says.
struct Mail {
    QString title;
    bool changed = false;
    std::function<void(bool)> changesAnswer;
    std::function<void(bool)> saveAnswer;
    int saves = 0;
};

Mail named(const char* title, bool changed = false) {
    Mail mail;
    mail.title = QString::fromUtf8(title);
    mail.changed = changed;
    return mail;
}

struct World {
    std::vector<Mail> mails;
    std::vector<QStringList> asked;
    std::vector<SignOutQuestion::Unsent> unsentAsked;
    SignOutQuestion::Unsent unsent;
    std::vector<bool> saving;
    std::function<void(Answer)> answer;
    int signedOut = 0;
    QStringList notSaved;
    bool answerChangesAtOnce = true;

    SignOutQuestion::Hooks hooks() {
        SignOutQuestion::Hooks h;
        h.openMails = [this] {
            std::vector<SignOutQuestion::OpenMail> open;
            for (Mail& mail : mails) {
                SignOutQuestion::OpenMail m;
                m.title = mail.title;
                m.hasChanges = [this, &mail](std::function<void(bool)> done) {
                    if (answerChangesAtOnce) return done(mail.changed);
                    mail.changesAnswer = std::move(done);
                };
                m.saveDraft = [&mail](std::function<void(bool)> done) {
                    ++mail.saves;
                    mail.saveAnswer = std::move(done);
                };
                open.push_back(std::move(m));
            }
            return open;
        };
        h.unsent = [this] { return unsent; };
        h.ask = [this](const SignOutQuestion::Question& question, std::function<void(Answer)> answered) {
            asked.push_back(question.mails);
            unsentAsked.push_back(question.unsent);
            answer = std::move(answered);
        };
        h.saving = [this](bool on) { saving.push_back(on); };
        h.signOut = [this] { ++signedOut; };
        h.notSaved = [this](const QStringList& titles) { notSaved << titles; };
        return h;
    }
};

TEST(SignOutQuestion, WithNoMailBeingWrittenOnlyAYesSignsOut) {
    for (const auto& [answer, signsOut] : {std::pair{Answer::SignOut, 1}, std::pair{Answer::Cancel, 0}}) {
        World world;
        SignOutQuestion question(world.hooks());
        question.start();
        ASSERT_EQ(world.asked.size(), 1u);
        EXPECT_TRUE(world.asked[0].isEmpty());
        world.answer(answer);
        EXPECT_EQ(world.signedOut, signsOut);
        EXPECT_FALSE(question.isRunning());
    }
}

TEST(SignOutQuestion, TheQuestionNamesOnlyTheMailsThatHoldSomething) {
    World world;
    world.answerChangesAtOnce = false;
    world.mails = {named("New Mail"), named("Re: Quarterly plan", true), named("Fwd: Notes", true)};
    SignOutQuestion question(world.hooks());
    question.start();
    // The question waits for the last mail's answer, in any order; a mail
    // that answers twice counts once.
    world.mails[2].changesAnswer(true);
    world.mails[0].changesAnswer(false);
    EXPECT_TRUE(world.asked.empty());
    world.mails[2].changesAnswer(false);
    world.mails[1].changesAnswer(true);
    ASSERT_EQ(world.asked.size(), 1u);
    EXPECT_EQ(world.asked[0], (QStringList{QStringLiteral("Re: Quarterly plan"), QStringLiteral("Fwd: Notes")}));
    // Discard signs out, and saves nothing.
    world.answer(Answer::SignOut);
    EXPECT_EQ(world.signedOut, 1);
    for (const Mail& mail : world.mails) EXPECT_EQ(mail.saves, 0) << mail.title.toStdString();
}

TEST(SignOutQuestion, SaveSignsOutOnceTheServiceHasTakenEveryDraft) {
    World world;
    world.mails = {named("New Mail"), named("Budget", true), named("Plans", true)};
    SignOutQuestion question(world.hooks());
    question.start();
    world.answer(Answer::SaveDrafts);
    EXPECT_EQ(world.mails[0].saves, 0);
    ASSERT_EQ(world.mails[1].saves, 1);
    ASSERT_EQ(world.mails[2].saves, 1);
    world.mails[2].saveAnswer(true);
    EXPECT_EQ(world.signedOut, 0) << "signed out before every draft was held";
    // Another Sign Out meanwhile asks nothing.
    question.start();
    EXPECT_EQ(world.asked.size(), 1u);
    world.mails[1].saveAnswer(true);
    world.mails[1].saveAnswer(true);
    EXPECT_EQ(world.signedOut, 1);
    EXPECT_TRUE(world.notSaved.isEmpty());
    EXPECT_FALSE(question.isRunning());
}

TEST(SignOutQuestion, ARefusedDraftKeepsTheSessionAndSaysWhich) {
    World world;
    world.mails = {named("Budget", true), named("Plans", true)};
    SignOutQuestion question(world.hooks());
    question.start();
    world.answer(Answer::SaveDrafts);
    world.mails[0].saveAnswer(false);
    world.mails[1].saveAnswer(true);
    EXPECT_EQ(world.signedOut, 0);
    EXPECT_EQ(world.notSaved, QStringList{QStringLiteral("Budget")});
    // The user may ask again.
    EXPECT_FALSE(question.isRunning());
    question.start();
    EXPECT_EQ(world.asked.size(), 2u);
}

TEST(SignOutQuestion, CancelAndAnEndedSessionChangeNothing) {
    World world;
    world.mails = {named("Budget", true)};
    SignOutQuestion question(world.hooks());
    question.start();
    world.answer(Answer::Cancel);
    EXPECT_EQ(world.mails[0].saves, 0);
    EXPECT_EQ(world.signedOut, 0);

    // The service ends the session while the drafts are saved: their
    // answers, and a late answer to the question, do nothing.
    question.start();
    world.answer(Answer::SaveDrafts);
    question.abandon();
    world.mails[0].saveAnswer(true);
    EXPECT_EQ(world.signedOut, 0);
    question.start();
    const auto late = world.answer;
    question.abandon();
    late(Answer::SignOut);
    EXPECT_EQ(world.signedOut, 0);
}

// The Outbox and the contact changes are read when the question is asked,
// once the open mails have answered: a mail that left the Outbox meanwhile
// is not named.
TEST(SignOutQuestion, TheQuestionNamesWhatWaitsForTheServiceWhenItIsAsked) {
    for (const bool withMail : {false, true}) {
        SCOPED_TRACE(withMail ? "a mail being written" : "no mail");
        World world;
        world.answerChangesAtOnce = false;
        if (withMail) world.mails = {named("Budget", true)};
        world.unsent.outboxMails = 3;
        world.unsent.contactChanges = 1;
        SignOutQuestion question(world.hooks());
        question.start();
        if (withMail) {
            world.unsent.outboxMails = 2;
            world.mails[0].changesAnswer(true);
        }
        ASSERT_EQ(world.unsentAsked.size(), 1u);
        EXPECT_EQ(world.unsentAsked[0].outboxMails, withMail ? 2 : 3);
        EXPECT_EQ(world.unsentAsked[0].contactChanges, 1);
        world.answer(Answer::Cancel);
        EXPECT_EQ(world.signedOut, 0);
        EXPECT_FALSE(question.isRunning());
    }
}

// What the question says of the local work a sign-out deletes: each kind
// that waits on a line of its own, a draft saved while the service was out
// of reach by its subject (one without a subject as such), and nothing at
// all when nothing waits, so that the plain question stays plain.
TEST(SignOutQuestion, WhatWaitsForTheServiceIsNamedKindByKind) {
    using Unsent = SignOutQuestion::Unsent;
    EXPECT_FALSE(Unsent().any());
    EXPECT_TRUE(SignOutQuestion::unsentText(Unsent()).isEmpty());
    struct Case {
        const char* what;
        std::function<void(Unsent&)> fill;
        QStringList said;
    };
    const std::vector<Case> cases = {
        {"a draft kept while offline", [](Unsent& u) { u.drafts = {QStringLiteral("Offline plan")}; },
         {QString::fromUtf8("Drafts not yet saved on the service: \u201cOffline plan\u201d")}},
        {"two drafts, one without a subject",
         [](Unsent& u) { u.drafts = {QStringLiteral("Budget"), QStringLiteral(" ")}; },
         {QString::fromUtf8("\u201cBudget\u201d, (No subject)")}},
        {"the Outbox", [](Unsent& u) { u.outboxMails = 2; }, {QStringLiteral("Mails waiting in the Outbox: 2")}},
        {"flags and moves", [](Unsent& u) { u.mailChanges = 5; },
         {QStringLiteral("Mails with changes (read, flag, tags, folder) waiting to be sent: 5")}},
        {"contacts", [](Unsent& u) { u.contactChanges = 1; }, {QStringLiteral("Contact changes waiting to be sent: 1")}},
        {"events", [](Unsent& u) { u.eventChanges = 3; }, {QStringLiteral("Calendar changes waiting to be sent: 3")}},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.what);
        Unsent unsent;
        one.fill(unsent);
        EXPECT_TRUE(unsent.any());
        const QString text = SignOutQuestion::unsentText(unsent);
        EXPECT_TRUE(text.contains(QStringLiteral("signing out deletes them"))) << text.toStdString();
        for (const QString& said : one.said) EXPECT_TRUE(text.contains(said)) << text.toStdString();
        EXPECT_EQ(text.count(QChar(0x2022)), 1) << "one line for one kind: " << text.toStdString();
    }
}

// A draft that only waits here (its window long closed) is what Sign Out
// must not delete unasked: with no mail being written, the question still
// names it, and Cancel keeps the session.
TEST(SignOutQuestion, ADraftWaitingForTheServiceIsNamedWithNoMailOpen) {
    World world;
    world.unsent.drafts = {QStringLiteral("Offline plan")};
    SignOutQuestion question(world.hooks());
    question.start();
    ASSERT_EQ(world.unsentAsked.size(), 1u);
    EXPECT_TRUE(world.asked[0].isEmpty());
    EXPECT_EQ(world.unsentAsked[0].drafts, QStringList{QStringLiteral("Offline plan")});
    EXPECT_TRUE(world.unsentAsked[0].any());
    world.answer(Answer::Cancel);
    EXPECT_EQ(world.signedOut, 0);
}

// Save shows that the drafts are being saved until the run ends, whichever
// way; the user may stop waiting (the session stays, and later answers of
// the service change nothing), and ask again.
TEST(SignOutQuestion, TheUserMayStopWaitingForTheDrafts) {
    World world;
    world.mails = {named("Budget", true)};
    SignOutQuestion question(world.hooks());
    question.start();
    world.answer(Answer::SaveDrafts);
    EXPECT_EQ(world.saving, std::vector<bool>{true});
    question.abandon();
    EXPECT_EQ(world.saving, (std::vector<bool>{true, false}));
    EXPECT_FALSE(question.isRunning());
    world.mails[0].saveAnswer(true);
    EXPECT_EQ(world.signedOut, 0);
    EXPECT_TRUE(world.notSaved.isEmpty());

    question.start();
    world.answer(Answer::SaveDrafts);
    world.mails[0].saveAnswer(false);
    EXPECT_EQ(world.saving, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(world.notSaved, QStringList{QStringLiteral("Budget")});
}

}  // namespace biz_sign_out_question_test
