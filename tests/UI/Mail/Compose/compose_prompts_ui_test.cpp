// The compose window's prompts as widgets: the auto-send bar's texts and
// width, the save sheet's answers, and the window's sheets answering once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Mail/Compose/compose_prompts.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"

namespace compose {
namespace {

// Holding the application as a fixture member sets it up before the test body runs, so the widgets
// built there find it in place.
class ComposePromptsTest : public ::testing::Test {
protected:
    quenrak::test::WebAppFirst app;
};

TEST_F(ComposePromptsTest, TheTipBarSwitchesItsTextsAndFollowsTheirWidth) {
    AutoSendTipView tip;
    EXPECT_EQ(tip.tipText(), kvm::localized(QStringLiteral("mail.compose.autosend.tip")));
    // Taken while the bar still shows the sending texts; the later comparison proves that going to
    // draft and back restores the same width.
    const int sending = tip.sizeHint().width();
    tip.setIsDraft(true);
    EXPECT_EQ(tip.tipText(), kvm::localized(QStringLiteral("mail.compose.autosend.draft.tip")));
    EXPECT_EQ(tip.buttonTitle(), kvm::localized(QStringLiteral("mail.compose.autosend.cancelsave")));
    tip.setIsDraft(false);
    EXPECT_EQ(tip.tipText(), kvm::localized(QStringLiteral("mail.compose.autosend.tip")));
    EXPECT_EQ(tip.buttonTitle(), kvm::localized(QStringLiteral("mail.compose.autosend.cancel")));
    EXPECT_EQ(tip.sizeHint().width(), sending);
    EXPECT_EQ(tip.sizeHint().height(), 30);
    const QFontMetrics metrics(tip.actionButton()->font());
    // Both texts are measured in the button's font, and 60 px are added for everything else. A tip
    // of 200 px and a title of 50 px would give a hint of 310.
    EXPECT_EQ(sending, metrics.horizontalAdvance(tip.tipText()) + metrics.horizontalAdvance(tip.buttonTitle()) + 60);

    int cancelled = 0;
    QObject::connect(&tip, &AutoSendTipView::cancelRequested, [&] { ++cancelled; });
    tip.actionButton()->click();
    EXPECT_EQ(cancelled, 1);
}

TEST_F(ComposePromptsTest, TheSaveSheetEndsWithTheCodeOfItsButton) {
    struct Case {
        // A pointer to member function lets one loop press a different button on each fresh
        // dialog.
        QPushButton* (ShouldSaveDialog::*button)() const;
        int code;
    } cases[] = {
        {&ShouldSaveDialog::saveButton, 1},
        {&ShouldSaveDialog::cancelButton, 0},
        {&ShouldSaveDialog::dontSaveButton, -1001},
    };
    for (const Case& c : cases) {
        ShouldSaveDialog dialog;
        // 99 is none of the three codes, so it would survive only if finished was never emitted.
        int result = 99;
        QObject::connect(&dialog, &QDialog::finished, [&](int r) { result = r; });
        // open() returns at once, whereas exec() would block before the click on the next line
        // could happen.
        dialog.open();
        (dialog.*c.button)()->click();
        EXPECT_EQ(result, c.code);
    }
    ShouldSaveDialog dialog;
    // The default button answers the Enter key, so a hasty Enter saves instead of discarding.
    EXPECT_TRUE(dialog.saveButton()->isDefault());
}

TEST_F(ComposePromptsTest, SheetsAnswerOnceWithTheButtonPressed) {
    QWidget window;
    window.resize(400, 300);
    window.show();
    ComposeDialogPrompts prompts(&window);
    // Fetches the current sheet anew on every call, because each question puts up its own. The
    // assertion inside leaves only this lambda, not the whole test.
    auto press = [&](const QString& key) {
        auto* box = qobject_cast<QMessageBox*>(prompts.currentSheet());
        ASSERT_TRUE(box);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        for (QAbstractButton* b : box->buttons())
            if (b->text() == kvm::localized(key)) {
                // Returns straight after the click, since the click ends the sheet and the loop
                // should not go on using its buttons.
                b->click();
                return;
            }
        // Reached only when no button carries the wanted text; without it a missing button would
        // pass unnoticed here.
        ADD_FAILURE() << key.toStdString();
    };

    std::vector<bool> subject;
    prompts.askEmptySubject([&](bool ok) { subject.push_back(ok); });
    press(QStringLiteral("common.confirm"));
    prompts.askEmptySubject([&](bool ok) { subject.push_back(ok); });
    press(QStringLiteral("common.cancel"));
    // Answers are collected in a list and events are processed before comparing, so a sheet that
    // answered twice, even late, would show up as an extra element.
    QApplication::processEvents();
    EXPECT_EQ(subject, (std::vector<bool>{true, false}));

    std::vector<std::pair<bool, bool>> mention;
    prompts.askAtMention([&](bool ok, bool ignore) { mention.emplace_back(ok, ignore); });
    // The box is ticked before confirming because the callback's second value reports its state at
    // the time of the answer.
    qobject_cast<QMessageBox*>(prompts.currentSheet())->checkBox()->setChecked(true);
    press(QStringLiteral("common.confirm"));
    QApplication::processEvents();
    EXPECT_EQ(mention, (std::vector<std::pair<bool, bool>>{{true, true}}));

    std::vector<SaveOnCloseAnswer> close;
    for (const char* key : {"mail.compose.save.alert.save", "mail.compose.save.alert.cancel",
                            "mail.compose.save.alert.discard"}) {
        prompts.askSaveOnClose([&](SaveOnCloseAnswer a) { close.push_back(a); });
        press(QString::fromLatin1(key));
    }
    QApplication::processEvents();
    // Save, cancel and discard are three separate answers here, so cancelling can be told from
    // refusing to save.
    EXPECT_EQ(close, (std::vector<SaveOnCloseAnswer>{SaveOnCloseAnswer::Save, SaveOnCloseAnswer::Cancel,
                                                     SaveOnCloseAnswer::Discard}));

    prompts.showAlert({QStringLiteral("MailCompose"), 2, QStringLiteral("big attachments not available"), QString()});
    auto* alert = qobject_cast<QMessageBox*>(prompts.currentSheet());
    ASSERT_TRUE(alert);
    // The alert shows the third field of the error as its text, not the domain or the number.
    EXPECT_EQ(alert->text(), QStringLiteral("big attachments not available"));
    EXPECT_TRUE(alert->informativeText().isEmpty());
    alert->buttons().first()->click();
}

}  // namespace
}  // namespace compose
