// Sending, saving and the autosave of the compose window over stand-in
// views and presenter: the subject question, the mention warning, the
// chains of steps, failures, the big-upload auto-send, the tips, and the
// attachments.
#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QTemporaryDir>

#include "Infrastructure/Shell/app_folders.h"
#include "Infrastructure/Shell/tmp_content.h"
#include "UI/Mail/Compose/compose_attachments.h"
#include "tests/UI/Mail/Compose/compose_window_fakes.h"

namespace compose::test {
namespace {

TEST(ComposeSending, ASendIsOneChainOfStepsInOrder) {
    ComposeRig rig;
    auto& controller = rig.open();
    rig.header.subjectText = QStringLiteral("Plan");
    rig.editor.cids = {QStringLiteral("cid:a"), QStringLiteral("cid:b")};
    rig.editor.body = zorvel::KVMComposeBodyResult{QStringLiteral("<p>body</p>"), true, false, true};
    controller.sendButtonClick();
    EXPECT_EQ(rig.header.binds, 1);
    EXPECT_EQ(rig.editor.log, (QStringList{"pause", "ensure", "mentions", "body 0 1"}));
    EXPECT_EQ(rig.composer->list->log, std::vector<std::string>{"cids cid:a cid:b"});
    EXPECT_EQ(rig.composer->log, (std::vector<std::string>{"at ", "body <p>body</p> full html", "send"}));
    EXPECT_FALSE(rig.window.sendEnabled);
    EXPECT_EQ(rig.window.animatedCloses, 1);
    EXPECT_TRUE(controller.isClosed());
}

TEST(ComposeSending, ASecondSendWhileTheFirstIsGatheredIsDropped) {
    ComposeRig rig;
    auto& controller = rig.open();
    rig.header.subjectText = QStringLiteral("Plan");
    rig.editor.holdBody = true;
    controller.sendButtonClick();
    EXPECT_TRUE(controller.isBusy());
    controller.sendButtonClick();
    controller.saveDocument();
    rig.editor.holdBody = false;
    rig.editor.heldBody();
    EXPECT_EQ(rig.composer->sends, 1);
    EXPECT_EQ(rig.composer->saves, 0);
    EXPECT_FALSE(controller.isBusy());
}

TEST(ComposeSending, AnEmptySubjectIsAskedAboutAndSpacesAreNot) {
    struct Case {
        QString subject;
        std::optional<bool> answer;  // none: not asked
        int sends;
    } cases[] = {
        {QString(), true, 1},
        {QString(), false, 0},
        {QStringLiteral("   "), std::nullopt, 1},
    };
    for (const Case& c : cases) {
        ComposeRig rig;
        auto& controller = rig.open();
        rig.composer->sendFailure = std::make_pair(0, std::string("Recipient is empty"));  // keep the window open
        rig.header.subjectText = c.subject;
        controller.sendButtonClick();
        EXPECT_EQ(rig.prompts.asked.contains(QStringLiteral("subject")), c.answer.has_value());
        if (c.answer) {
            EXPECT_EQ(rig.composer->sends, 0);
            rig.prompts.emptySubject(*c.answer);
        }
        EXPECT_EQ(rig.composer->sends, c.sends);
        if (c.answer && !*c.answer) EXPECT_TRUE(rig.window.sendEnabled);  // Cancel leaves it enabled
    }
}

TEST(ComposeSending, ConfirmingAnEmptySubjectAfterSaveClosesAfterTheSend) {
    ComposeRig rig;
    auto& controller = rig.open();
    controller.saveDocument();
    EXPECT_TRUE(controller.isSavingDraft());
    EXPECT_FALSE(controller.isClosed());  // the save's completion is ignored
    controller.sendButtonClick();
    rig.prompts.emptySubject(true);
    EXPECT_FALSE(controller.isSavingDraft());
    EXPECT_TRUE(controller.isClosed());
}

TEST(ComposeSending, TheMentionWarningAsksOnlyWhenOnAndSomeoneIsMentioned) {
    const QList<AtMention> ann{{QStringLiteral("ann@q.test"), QStringLiteral("Ann")}};
    struct Case {
        const char* name;
        bool setting;
        QList<AtMention> mentions;
        bool asked;
    } cases[] = {
        {"on, mentioned", true, ann, true},
        {"off, mentioned", false, ann, false},
        {"on, nobody", true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComposeRig rig;
        auto& controller = rig.open();
        rig.atWarning = c.setting;
        rig.editor.mentions = c.mentions;
        rig.header.subjectText = QStringLiteral("s");
        controller.sendButtonClick();
        EXPECT_EQ(rig.prompts.asked.contains(QStringLiteral("mention")), c.asked);
        EXPECT_EQ(rig.composer->sends, c.asked ? 0 : 1);
    }
}

TEST(ComposeSending, TickingTheBoxStoresTheSettingAndTheNextSendDoesNotAsk) {
    ComposeRig rig;
    auto& controller = rig.open();
    rig.composer->sendFailure = std::make_pair(1, std::string("Recipient is invalid"));
    rig.editor.mentions = QList<AtMention>{{QStringLiteral("ann@q.test"), QStringLiteral("Ann")}};
    rig.header.subjectText = QStringLiteral("s");
    controller.sendButtonClick();
    rig.prompts.atMention(true, true);
    EXPECT_FALSE(rig.atWarning);
    EXPECT_EQ(rig.composer->sends, 1);
    rig.prompts.asked.clear();
    controller.sendButtonClick();
    EXPECT_FALSE(rig.prompts.asked.contains(QStringLiteral("mention")));
    EXPECT_EQ(rig.composer->sends, 2);

    // Cancel sends nothing and leaves the button disabled.
    ComposeRig other;
    auto& second = other.open();
    other.editor.mentions = rig.editor.mentions;
    other.header.subjectText = QStringLiteral("s");
    second.sendButtonClick();
    other.prompts.atMention(false, true);
    EXPECT_EQ(other.composer->sends, 0);
    EXPECT_TRUE(other.atWarning);
    EXPECT_FALSE(other.window.sendEnabled);
}

TEST(ComposeSending, FailuresShowTheirAlertWithTheSuggestionOfTheirCode) {
    struct Case {
        int32_t code;
        const char* suggestion;
    } cases[] = {
        {0, "mail.compose.error.no.recipient.suggest"},
        {1, "mail.compose.error.recipient.invalid.suggest"},
        {2, "mail.compose.error.attachment.toolarge.suggest"},
        {4, ""},
        {300, ""},
    };
    for (const Case& c : cases) {
        ComposeRig rig;
        auto& controller = rig.open();
        rig.composer->sendFailure = std::make_pair(c.code, std::string("message"));
        rig.header.subjectText = QStringLiteral("s");
        controller.sendButtonClick();
        ASSERT_EQ(rig.prompts.alerts.size(), 1) << c.code;
        EXPECT_EQ(rig.prompts.alerts[0],
                  (ComposeAlert{QStringLiteral("MailCompose"), c.code, QStringLiteral("message"),
                                QString::fromLatin1(c.suggestion)}));
        EXPECT_FALSE(controller.isClosed());
    }
}

TEST(ComposeSending, ARefusedSendResumesAutosave) {
    ComposeRig rig;
    auto& controller = rig.open();
    rig.composer->sendFailure = std::make_pair(0, std::string("Recipient is empty"));
    rig.header.subjectText = QStringLiteral("s");
    controller.sendButtonClick();
    EXPECT_TRUE(rig.editor.autoSaveOn);
    EXPECT_EQ(rig.editor.log.first(), QStringLiteral("pause"));
    EXPECT_EQ(rig.editor.log.last(), QStringLiteral("resume"));
    // And the local saves still reach the presenter.
    rig.editor.events->saveDraft(QStringLiteral("<p>more</p>"), false);
    EXPECT_EQ(rig.composer->lastDraft, "<p>more</p>");
}

// The program's end: what the page holds goes to the local save at once
// (not a second after the last key), and the caller hears once it is
// written; a body saved already answers at once, as does a window without
// a presenter.
TEST(ComposeSending, SavingLocallyNowHandsOverWhatThePageHoldsThenAnswers) {
    ComposeRig rig;
    auto& controller = rig.open();
    rig.editor.draftHtml = QStringLiteral("<p>typed a moment ago</p>");
    int answers = 0;
    controller.saveLocallyNow([&] { ++answers; });
    EXPECT_EQ(rig.composer->lastDraft, "<p>typed a moment ago</p>");
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(rig.editor.log.contains(QStringLiteral("save now")));
    controller.saveLocallyNow([&] { ++answers; });
    EXPECT_EQ(answers, 2);
    rig.editor.draftHtml.clear();
    controller.saveLocallyNow([&] { ++answers; });
    EXPECT_EQ(answers, 3);
}

TEST(ComposeSending, ASendThatGoesOutLeavesAutosavePaused) {
    ComposeRig rig;
    auto& controller = rig.open();
    rig.header.subjectText = QStringLiteral("s");
    controller.sendButtonClick();
    EXPECT_FALSE(rig.editor.autoSaveOn);
}

TEST(ComposeSending, AnUploadingBigAttachmentArmsTheAutoSend) {
    ComposeRig rig;
    auto& controller = rig.open();
    rig.composer->sendFailure = std::make_pair(3, std::string("has un uploaded big attachment"));
    rig.editor.mentions = QList<AtMention>{{QStringLiteral("ann@q.test"), QStringLiteral("Ann")}};
    rig.header.subjectText = QStringLiteral("s");
    controller.sendButtonClick();
    rig.prompts.atMention(true, false);
    EXPECT_TRUE(rig.prompts.alerts.isEmpty());
    EXPECT_EQ(rig.window.autoSendTip, 1);
    EXPECT_FALSE(rig.window.sendEnabled);
    EXPECT_TRUE(controller.autoSendAfterBigAttachmentUpload());

    // Not yet sendable: nothing, and the send stays armed.
    rig.composer->sendable = false;
    controller.onAttachmentUploadFinished(nullptr);
    EXPECT_EQ(rig.composer->sends, 1);
    // The upload ends and the mail may go: sent without the mention question.
    rig.composer->sendable = true;
    rig.composer->sendFailure.reset();
    rig.prompts.asked.clear();
    controller.onAttachmentUploadFinished(nullptr);
    EXPECT_TRUE(rig.prompts.asked.isEmpty());
    EXPECT_EQ(rig.composer->sends, 2);
    EXPECT_EQ(rig.window.autoSendTip, 0);
    EXPECT_TRUE(controller.isClosed());
}

TEST(ComposeSending, TheAutoSendAsksAboutAnEmptySubjectAndCanBeCancelled) {
    ComposeRig rig;
    auto& controller = rig.open();
    rig.composer->sendFailure = std::make_pair(3, std::string("has un uploaded big attachment"));
    controller.sendButtonClick();
    rig.prompts.emptySubject(true);
    EXPECT_EQ(rig.composer->sends, 1);
    rig.prompts.emptySubject = nullptr;
    controller.onAttachmentUploadFinished(nullptr);
    EXPECT_TRUE(rig.prompts.emptySubject);  // asked again
    controller.cancelAutoSend();
    EXPECT_EQ(rig.window.autoSendTip, 0);
    EXPECT_TRUE(rig.window.sendEnabled);
    EXPECT_FALSE(controller.autoSendAfterBigAttachmentUpload());
    rig.prompts.emptySubject = nullptr;
    controller.onAttachmentUploadFinished(nullptr);
    EXPECT_FALSE(rig.prompts.emptySubject);
}

TEST(ComposeSending, ADraftRefusedForAnUploadSavesAgainWhenItEnds) {
    ComposeRig rig;
    auto& controller = rig.open();
    rig.composer->saveFailure = std::make_pair(3, std::string("has un uploaded big attachment"));
    controller.saveDocument();
    EXPECT_EQ(rig.window.autoSendTip, 2);
    EXPECT_TRUE(rig.window.sendEnabled);
    EXPECT_TRUE(rig.editor.autoSaveOn);  // the failed save resumed it
    rig.composer->saveFailure.reset();
    controller.onAttachmentUploadFinished(nullptr);
    EXPECT_EQ(rig.composer->saves, 2);
    EXPECT_FALSE(controller.isClosed());
}

// A presenter that throws while saving ends the save as a failure: the
// window stays open and its editor saves again.
TEST(ComposeSending, ASaveThePresenterThrowsOnEndsAsAFailure) {
    ComposeRig rig;
    auto& controller = rig.open();
    rig.composer->saveThrows = true;
    controller.saveDocument();
    EXPECT_EQ(rig.composer->saves, 1);
    EXPECT_TRUE(rig.editor.autoSaveOn);
    EXPECT_FALSE(controller.isClosed());
    rig.composer->saveThrows = false;
    controller.saveDocument();
    EXPECT_EQ(rig.composer->saves, 2);
}

TEST(ComposeSending, TheSaveCommandSavesWithoutClosingAndShowsTheTime) {
    ComposeRig rig;
    auto& controller = rig.open();
    controller.saveDocument();
    EXPECT_TRUE(rig.window.autoSaveTip);
    EXPECT_FALSE(rig.editor.autoSaveOn);
    ASSERT_TRUE(rig.composer->pendingServer);
    rig.clock.advance(5000);
    rig.composer->pendingServer(true);
    EXPECT_EQ(rig.window.savedTip, QStringLiteral("mail.compose.savedraft.tip 09:41:12"));
    EXPECT_TRUE(rig.editor.autoSaveOn);
    EXPECT_TRUE(rig.window.autoSaveTip);
    rig.clock.advance(100);
    EXPECT_FALSE(rig.window.autoSaveTip);
    EXPECT_FALSE(controller.isClosed());

    // A failed server save renews nothing and resumes the editor's saves.
    controller.toggleAutoSave();
    rig.composer->pendingServer(false);
    EXPECT_EQ(rig.window.savedTip, QStringLiteral("mail.compose.savedraft.tip 09:41:12"));
    EXPECT_TRUE(rig.editor.autoSaveOn);
    EXPECT_TRUE(rig.prompts.alerts.isEmpty());

    // Closing with changes now saves and closes without the prompt.
    rig.editor.body->isChanged = true;
    controller.requestClose();
    EXPECT_TRUE(rig.prompts.asked.isEmpty());
    EXPECT_TRUE(rig.composer->has("save close"));
    EXPECT_TRUE(controller.isClosed());
}

// A body the page never gave (its script did not start): Send says so and
// sends nothing, the presenter keeps the body it had, and the close still
// offers to save what there is.
// Signing out asks each window whether it holds anything a close would
// ask to keep: the header is committed first, and a closed window holds
// nothing.
TEST(ComposeSigningOut, AWindowSaysWhetherItHoldsAnythingToKeep) {
    const struct {
        const char* name;
        bool bodyChanged;
        bool presenterChanged;
        bool expected;
    } cases[] = {
        {"untouched", false, false, false},
        {"typed in the body", true, false, true},
        {"a recipient or subject changed", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComposeRig rig;
        auto& controller = rig.open();
        rig.editor.body->isChanged = c.bodyChanged;
        rig.composer->changed = c.presenterChanged;
        std::optional<bool> answer;
        controller.hasChangesToKeep([&](bool changed) { answer = changed; });
        EXPECT_EQ(rig.header.binds, 1);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, c.expected);
        EXPECT_FALSE(controller.isClosed());
    }
    // Closed meanwhile, or before: nothing to keep.
    ComposeRig rig;
    auto& controller = rig.open();
    rig.editor.holdBody = true;
    std::optional<bool> answer;
    controller.hasChangesToKeep([&](bool changed) { answer = changed; });
    EXPECT_FALSE(answer);
    rig.controller.reset();
    EXPECT_EQ(answer, std::optional<bool>(false));
}

// Save in the sign-out question: the draft goes to the service and the
// answer waits for the service; the window stays until then, and closes
// only once the draft is held. A refused draft leaves the window open with
// its editor saving again; a save the presenter is still busy with is
// tried again.
TEST(ComposeSigningOut, TheDraftIsSavedAndTheAnswerWaitsForTheService) {
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "held" : "refused");
        ComposeRig rig;
        auto& controller = rig.open();
        std::optional<bool> answer;
        controller.saveDraftBeforeSignOut([&](bool saved) { answer = saved; });
        EXPECT_TRUE(rig.composer->has("save close"));
        EXPECT_FALSE(answer) << "answered before the service did";
        EXPECT_FALSE(controller.isClosed());
        ASSERT_TRUE(rig.composer->pendingServer);
        rig.composer->pendingServer(accepted);
        EXPECT_EQ(answer, std::optional<bool>(accepted));
        EXPECT_EQ(controller.isClosed(), accepted);
        EXPECT_EQ(rig.editor.autoSaveOn, !accepted);
    }

    ComposeRig rig;
    auto& controller = rig.open();
    rig.composer->saveFailure = std::make_pair(300, std::string("busy"));
    std::optional<bool> answer;
    controller.saveDraftBeforeSignOut([&](bool saved) { answer = saved; });
    EXPECT_FALSE(answer);
    rig.composer->saveFailure.reset();
    rig.clock.advance(ComposeWindowController::kBusyRetryMs);
    EXPECT_EQ(rig.composer->saves, 2);
    rig.composer->pendingServer(true);
    EXPECT_EQ(answer, std::optional<bool>(true));
}

// What may not go to the service is not saved (the user is told why), and
// a window that closes before its save started answers too.
TEST(ComposeSigningOut, ADraftThatMayNotGoOrAWindowThatClosesAnswersNotSaved) {
    {
        ComposeRig rig;
        auto& controller = rig.open();
        rig.editor.body = zorvel::KVMComposeBodyResult{QStringLiteral("<img src=\"quenrak:x\">"), true, false, true};
        std::optional<bool> answer;
        controller.saveDraftBeforeSignOut([&](bool saved) { answer = saved; });
        EXPECT_EQ(answer, std::optional<bool>(false));
        EXPECT_EQ(rig.composer->saves, 0);
        EXPECT_EQ(rig.prompts.alerts.size(), 1);
        EXPECT_FALSE(controller.isClosed());
    }
    // Closed before the save started, while the service has not answered,
    // or while a busy presenter's save waits to be tried again: the answer
    // comes with the window's end, once.
    enum class When { Gathering, ServiceAnswering, BusyRetry };
    for (const When when : {When::Gathering, When::ServiceAnswering, When::BusyRetry}) {
        SCOPED_TRACE(static_cast<int>(when));
        ComposeRig rig;
        auto& controller = rig.open();
        rig.editor.holdBody = when == When::Gathering;
        if (when == When::BusyRetry) rig.composer->saveFailure = std::make_pair(300, std::string("busy"));
        std::optional<bool> answer;
        int answers = 0;
        controller.saveDraftBeforeSignOut([&](bool saved) {
            answer = saved;
            ++answers;
        });
        EXPECT_FALSE(answer);
        EXPECT_EQ(static_cast<bool>(rig.composer->pendingServer), when == When::ServiceAnswering);
        rig.controller.reset();
        EXPECT_EQ(answer, std::optional<bool>(false));
        if (rig.composer->pendingServer) rig.composer->pendingServer(true);
        rig.clock.advance(ComposeWindowController::kBusyRetryMs);
        EXPECT_EQ(answers, 1);
    }
}

TEST(ComposeSending, AnUnreadBodyIsNeitherSentNorSavedOverTheLastOne) {
    ComposeRig rig;
    auto& controller = rig.open();
    rig.header.subjectText = QStringLiteral("Plan");
    rig.editor.body = std::nullopt;
    controller.sendButtonClick();
    EXPECT_EQ(rig.composer->sends, 0);
    ASSERT_EQ(rig.prompts.alerts.size(), 1);
    EXPECT_EQ(rig.prompts.alerts[0].description, QStringLiteral("mail.compose.error.body.unreadable"));
    EXPECT_TRUE(rig.window.sendEnabled);
    EXPECT_FALSE(controller.isBusy());
    EXPECT_TRUE(rig.editor.autoSaveOn);
    for (const std::string& line : rig.composer->log) EXPECT_NE(line.rfind("body", 0), 0u) << line;

    rig.composer->changed = true;
    controller.requestClose();
    ASSERT_EQ(rig.prompts.asked, QStringList{QStringLiteral("close")});
    rig.prompts.saveOnClose(SaveOnCloseAnswer::Save);
    EXPECT_TRUE(rig.composer->has("save close"));
    for (const std::string& line : rig.composer->log) EXPECT_NE(line.rfind("body", 0), 0u) << line;
}

// A draft goes to the service only as a send would: a body holding an
// address only this program opens is refused, aloud when the user saved and
// silently for the periodic save.
TEST(ComposeSending, ADraftWithALocalAddressStaysOffTheService) {
    ComposeRig rig;
    auto& controller = rig.open();
    rig.editor.body = zorvel::KVMComposeBodyResult{
        QStringLiteral("<p><img src=\"quenrak://inline/a.png\"></p>"), true, false, true};
    controller.toggleAutoSave();
    EXPECT_EQ(rig.composer->saves, 0);
    EXPECT_TRUE(rig.prompts.alerts.isEmpty());
    EXPECT_TRUE(rig.editor.autoSaveOn);
    controller.saveDocument();
    EXPECT_EQ(rig.composer->saves, 0);
    ASSERT_EQ(rig.prompts.alerts.size(), 1);
    EXPECT_EQ(rig.prompts.alerts[0].description, QStringLiteral("mail.compose.error.local.address"));
    EXPECT_FALSE(controller.isBusy());

    rig.editor.body->body = QStringLiteral("<p><a href=\"https://example.test\">ok</a></p>");
    controller.saveDocument();
    EXPECT_EQ(rig.composer->saves, 1);
}

// A local save made before anything was typed into the body (here for the
// subject) takes what the editor shows, its signature with it, so that the
// mail comes back as it was; once handed over the editor's own saves go on.
TEST(ComposeSending, TheFirstLocalSaveKeepsWhatTheEditorShows) {
    ComposeRig rig;
    rig.open();
    rig.editor.draftHtml = QStringLiteral("<div id=\"defaultArea\"><br></div><div id=\"mailSignature\">Ann</div>");
    rig.editor.events->contentDidLoaded();
    rig.composer->interface->onAutoSaveBegin();
    EXPECT_EQ(rig.composer->lastDraft, rig.editor.draftHtml.toStdString());
    EXPECT_EQ(rig.editor.log.count(QStringLiteral("save now")), 1);
    rig.composer->interface->onAutoSaveBegin();
    EXPECT_EQ(rig.editor.log.count(QStringLiteral("save now")), 1) << "handed over once";
}

// A pasted picture that could not be read would leave as a "cid:" no part
// carries: while the body shows it, nothing goes out and the user is told;
// once it is taken out the mail sends.
TEST(ComposeSending, APastedPictureThatCannotBeCarriedHoldsTheSend) {
    ComposeRig rig;
    auto& controller = rig.open();
    rig.header.subjectText = QStringLiteral("Plan");
    controller.pictureNotCarried(QStringLiteral("cid:lost"));
    rig.editor.cids = {QStringLiteral("kept"), QStringLiteral("lost")};
    controller.saveDocument();
    EXPECT_EQ(rig.composer->saves, 0);
    controller.sendButtonClick();
    EXPECT_EQ(rig.composer->sends, 0);
    ASSERT_EQ(rig.prompts.alerts.size(), 2);
    EXPECT_EQ(rig.prompts.alerts[1].description, QStringLiteral("mail.compose.error.picture.missing"));
    EXPECT_TRUE(rig.window.sendEnabled);
    rig.editor.cids = {QStringLiteral("kept")};
    controller.sendButtonClick();
    EXPECT_EQ(rig.composer->sends, 1);
}

TEST(ComposeSending, LocalAutosavesFlashTheTipOnceAtTheNextCheck) {
    ComposeRig rig;
    auto& controller = rig.open();
    rig.clock.advance(20000);
    EXPECT_EQ(rig.window.autoSaveFlashes, 0);
    for (int i = 0; i < 3; ++i) rig.editor.events->saveDraft(QStringLiteral("<p>%1</p>").arg(i), false);
    EXPECT_EQ(controller.autoSaveCount(), 3u);
    EXPECT_EQ(controller.currentContent(), QStringLiteral("<p>2</p>"));
    rig.clock.advance(20000);
    EXPECT_EQ(rig.window.autoSaveFlashes, 1);
    EXPECT_EQ(controller.autoSaveCount(), 0u);
    rig.clock.advance(100);
    EXPECT_FALSE(rig.window.autoSaveTip);
    rig.clock.advance(20000);
    EXPECT_EQ(rig.window.autoSaveFlashes, 1);
}

TEST(ComposeSending, AutosavesKeepTheContentOnlySealed) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_CACHE_HOME", QDir(home.path()).filePath(QStringLiteral("cache")).toUtf8());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath(QStringLiteral("data")).toUtf8());
    {
        ComposeRig rig;
        rig.open();
        for (int i = 0; i < 40; ++i) {
            rig.editor.events->saveDraft(QStringLiteral("<p>secret %1</p>").arg(i), false);
            rig.clock.advance(1000);
        }
        EXPECT_EQ(rig.composer->drafts, 40);
    }
    biz::flushTmpContent();
    QStringList found;
    QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) found.push_back(it.next());
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char(' ')).toStdString();

    // With the program's sealer each local save keeps the content, sealed,
    // as "composing_mail" in the temporary folder; the last save is what stays.
    biz::installTmpContentSealer([](const QByteArray& plain) {
        QByteArray sealed = plain;
        std::reverse(sealed.begin(), sealed.end());
        return sealed;
    });
    {
        ComposeRig rig;
        rig.open();
        rig.editor.events->saveDraft(QStringLiteral("<p>secret 1</p>"), false);
        rig.editor.events->saveDraft(QStringLiteral("<p>secret 2</p>"), false);
    }
    biz::flushTmpContent();
    biz::installTmpContentSealer({});
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash("composing_mail", QCryptographicHash::Md5).toHex());
    QFile kept(QDir(biz::applicationTmpDir(QCoreApplication::applicationName().isEmpty()
                                               ? QStringLiteral("quenrak")
                                               : QCoreApplication::applicationName()))
                   .filePath(name));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << kept.fileName().toStdString();
    EXPECT_TRUE(kept.fileName().startsWith(home.path()));
    EXPECT_EQ(kept.readAll(), QByteArray(">p/<2 terces>p<"));
    qputenv("XDG_CACHE_HOME", oldCache);
    qputenv("XDG_DATA_HOME", oldData);
}

// ---- attachments

TEST(ComposeAttachments, ChosenFilesGoInOrderAndTheFirstNamesAnEmptySubject) {
    struct Case {
        bool big;
        QString subject;
        QString expectedSubject;
        std::vector<std::string> calls;
    } cases[] = {
        {false, QString(), QStringLiteral("a.pdf"), {"add a.pdf", "add b.txt", "add c.png"}},
        {true, QString(), QStringLiteral("a.pdf"), {"big a.pdf", "big b.txt", "big c.png"}},
        {false, QStringLiteral("Typed"), QStringLiteral("Typed"), {"add a.pdf", "add b.txt", "add c.png"}},
    };
    for (const Case& c : cases) {
        ComposeRig rig;
        auto& controller = rig.open();
        rig.header.subjectText = c.subject;
        rig.prompts.files = {QStringLiteral("/tmp/a.pdf"), QStringLiteral("/tmp/b.txt"), QStringLiteral("/tmp/c.png")};
        if (c.big)
            rig.header.events->onToggleBigAddAttachments();
        else
            rig.header.events->onToggleAddAttachments();
        EXPECT_EQ(rig.composer->list->log, c.calls);
        EXPECT_EQ(rig.header.subjectText, c.expectedSubject);
        EXPECT_EQ(controller.title(), c.subject.isEmpty() ? c.expectedSubject : QStringLiteral("mail.compose.title.compose"));
        EXPECT_EQ(rig.composer->has("subject a.pdf"), c.subject.isEmpty());
    }
}

TEST(ComposeAttachments, ACancelledPanelAddsNothing) {
    ComposeRig rig;
    rig.open();
    rig.header.events->onToggleAddAttachments();
    EXPECT_TRUE(rig.composer->list->log.empty());
    EXPECT_TRUE(rig.header.subjectText.isEmpty());
}

TEST(ComposeAttachments, FilesFromTheEditorKeepTheirKind) {
    ComposeRig rig;
    rig.open();
    rig.editor.events->didAddFileFromWebView(makePlainFileAsset(QStringLiteral("/tmp/drop.zip"), false), true);
    rig.editor.events->didAddFileFromWebView(makePlainFileAsset(QStringLiteral("/tmp/paste.png"), true), false);
    EXPECT_EQ(rig.composer->list->log, (std::vector<std::string>{"big drop.zip", "add paste.png embedded"}));
    EXPECT_EQ(rig.header.subjectText, QStringLiteral("drop.zip"));
}

// A file that alone passes the mail's size limit is offered as a big
// attachment, from the panel and from a drop or paste alike; the files
// beside it go as they were asked for.
TEST(ComposeAttachments, AFileOverTheLimitIsOfferedAsABigAttachment) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto file = [&](const QString& name, qint64 size) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(size));  // sparse: nothing is written
        return f.fileName();
    };
    const QString huge = file(QStringLiteral("huge.iso"), kMaxAttachmentBytes + 1);
    const QString atLimit = file(QStringLiteral("limit.bin"), kMaxAttachmentBytes);
    const QString small = file(QStringLiteral("notes.txt"), 10);
    struct Case {
        const char* name;
        bool fromEditor;
        bool accept;
        std::vector<std::string> calls;
    } cases[] = {
        {"panel, accepted", false, true, {"add limit.bin", "add notes.txt", "big huge.iso"}},
        {"panel, cancelled", false, false, {"add limit.bin", "add notes.txt"}},
        {"drop, accepted", true, true, {"add limit.bin", "add notes.txt", "big huge.iso"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComposeRig rig;
        rig.open();
        if (c.fromEditor) {
            for (const QString& path : {huge, atLimit, small})
                rig.editor.events->didAddFileFromWebView(makePlainFileAsset(path, false), false);
        } else {
            rig.prompts.files = {huge, atLimit, small};
            rig.header.events->onToggleAddAttachments();
        }
        EXPECT_TRUE(rig.prompts.asked.contains(QStringLiteral("big huge.iso")));
        ASSERT_TRUE(rig.prompts.bigAttachment);
        rig.prompts.bigAttachment(c.accept);
        EXPECT_EQ(rig.composer->list->log, c.calls);
        EXPECT_TRUE(rig.prompts.alerts.empty());
    }
    // Asked for as a big attachment, the file is not asked about.
    ComposeRig rig;
    rig.open();
    rig.prompts.files = {huge};
    rig.header.events->onToggleBigAddAttachments();
    EXPECT_EQ(rig.composer->list->log, std::vector<std::string>{"big huge.iso"});
    EXPECT_FALSE(rig.prompts.bigAttachment);
}

TEST(ComposeAttachments, RefusalsShowAnAlertAndOnlyASizeRefusalAdvises) {
    struct Case {
        int64_t type;
        QString message;
        QString suggestion;
    } cases[] = {
        {2, QStringLiteral("The size of attachments has reached an upper limit"),
         QStringLiteral("mail.compose.error.attachment.toolarge.suggest")},
        {2, QStringLiteral("big attachments not available"), QString()},
        {1, QStringLiteral("other"), QString()},
    };
    for (const Case& c : cases) {
        ComposeRig rig;
        rig.open();
        rig.composer->list->interface->OnUpdateAttachmentFailure(static_cast<int32_t>(c.type), c.message.toStdString());
        ASSERT_EQ(rig.prompts.alerts.size(), 1);
        EXPECT_EQ(rig.prompts.alerts[0], (ComposeAlert{QStringLiteral("MailCompose"), c.type, c.message, c.suggestion}));
    }
}

TEST(ComposeAttachments, TheListsNewsReachTheWindowWhileItLives) {
    ComposeRig rig;
    auto& controller = rig.open();
    std::vector<std::string> rowLog;
    auto row = std::make_shared<FakeRow>("a", &rowLog);
    rig.composer->list->rows = {row, std::make_shared<FakeRow>("b", &rowLog)};
    auto list = rig.composer->list->interface;
    for (auto event : {zorvel_gen::AttachmentType(1), zorvel_gen::AttachmentType(2), zorvel_gen::AttachmentType(3),
                       zorvel_gen::AttachmentType(4)})
        list->OnAttachmentsUpdate(event, "parent");
    EXPECT_EQ(rig.window.refreshed, (std::vector<size_t>{2, 2, 2}));
    list->OnAttachmentUploadProgressChanged(row, 1, 4);
    list->onAttachmentUploadFinished(row);
    EXPECT_EQ(rig.window.progress, (std::vector<double>{0.25, 1.0}));

    controller.removeAttachments(WANAttachmentViewModel::fromCore(rig.composer->list->rows));
    EXPECT_EQ(rowLog, (std::vector<std::string>{"pause a", "pause b"}));
    EXPECT_EQ(rig.composer->list->log.back(), "remove 2");
    controller.retryUploadAttachment(WANAttachmentViewModel::fromCore(row));
    EXPECT_EQ(rowLog.back(), "restart a");

    // After the window is gone a late callback does nothing.
    rig.controller.reset();
    list->OnAttachmentsUpdate(zorvel_gen::AttachmentType(1), "parent");
    list->OnUpdateAttachmentFailure(2, "late");
    EXPECT_EQ(rig.window.refreshed.size(), 3u);
    EXPECT_TRUE(rig.prompts.alerts.isEmpty());
}

TEST(ComposeAttachments, TheEditorGetsTheInlineSourcesOfTheList) {
    ComposeRig rig;
    rig.open();
    rig.composer->list->sources = {{"cid:image001", "file:///tmp/i.png", true}};
    const auto sources = rig.editor.events->inlineResources();
    ASSERT_EQ(sources.size(), 1);
    EXPECT_EQ(sources[0].cid, QStringLiteral("cid:image001"));
    EXPECT_TRUE(sources[0].download);
}

// A picture or link that points into this program ("quenrak:") would reach
// every recipient as a broken address naming the sender's mail: such a
// body is not sent, and the window stays as it was.
TEST(ComposeSending, ABodyWithAnAddressOfThisProgramIsNotSent) {
    const struct Case {
        const char* body;
        bool refused;
    } cases[] = {
        {R"b(<img src="quenrak://mail/a@q.test/42/cid/p1">)b", true},
        {R"b(<img src='QUENRAK://mail/a/b/cid/c'>)b", true},
        {R"b(<img src = " quenrak://mail/a/b/cid/c">)b", true},
        {R"b(<a href=quenrak://x>x</a>)b", true},
        {R"b(<div style="background: url( 'quenrak://mail/a/b/cid/c')">)b", true},
        {R"b(<img src="cid:p1"><p>quenrak: the name of the program</p>)b", false},
        {R"b(<a href="https://quenrak.test/quenrak:">x</a>)b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(ComposeWindowController::hasLocalAddress(QString::fromUtf8(c.body)), c.refused);
        ComposeRig rig;
        auto& controller = rig.open();
        rig.header.subjectText = QStringLiteral("Plan");
        rig.editor.body = zorvel::KVMComposeBodyResult{QString::fromUtf8(c.body), true, false, true};
        controller.sendButtonClick();
        EXPECT_EQ(rig.composer->sends, c.refused ? 0 : 1);
        if (!c.refused) continue;
        ASSERT_EQ(rig.prompts.alerts.size(), 1);
        // The rig's texts are their keys.
        EXPECT_EQ(rig.prompts.alerts[0].description, QStringLiteral("mail.compose.error.local.address"));
        EXPECT_TRUE(rig.window.sendEnabled);
        EXPECT_TRUE(rig.editor.autoSaveOn);
        EXPECT_FALSE(controller.isBusy());
        EXPECT_FALSE(controller.isClosed());
    }
}

}  // namespace
}  // namespace compose::test
