/*
 * Exercises ComposeHeaderWidget as a real widget, with its controller and token fields in place
 * and only the composer and the searches replaced by fakes. Input enters through typed characters,
 * button clicks and menu actions, or through the token-field callbacks that the header implements.
 * Results are read from the fake composer, the delegate, the completion source or the widgets' own
 * geometry and pixels. Tests that type or complete first focus a field and process events, and
 * only then fetch its text view.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include "UI/Components/Common/MTTokenField/mt_token_field.h"
#include "UI/Components/Common/MTTokenField/mt_token_text_view.h"
#include "UI/Mail/Compose/compose_header_view.h"
#include "tests/UI/Mail/Compose/compose_header_fakes.h"
#include "tests/UI/ui_test_app.h"

namespace compose {
namespace {

class NoSearches final : public AttendeeSearchSeams {
public:
    Cancel searchMailAttendees(const QString&, const WANAccount&, int, std::function<void(const Records&)>,
                               std::function<void()> failed) override {
        // Failure is reported inside the call itself, before the caller has the returned Cancel in
        // hand. The contact search below neither answers nor fails.
        if (failed) failed();
        return {};
    }
    Cancel searchContacts(const QString&, const WANAccount&, int, std::function<void(const Records&)>) override {
        return {};
    }
};

// UiAppFirst is a base class because bases are constructed before members: a QWidget such as
// header cannot be created until the application object exists.
struct HeaderWidgetWorld : quenrak::test::UiAppFirst {
    HeaderWidgetWorld() : header(nullptr, environment(), std::make_shared<NoSearches>()) {
        header.controller().setMailComposer(composer);
        header.resize(640, 200);
        header.show();
    }
    static ComposeHeaderEnvironment environment() {
        ComposeHeaderEnvironment out;
        out.displayName = [](const QString&, const QString& placeholder) { return placeholder; };
        return out;
    }
    std::shared_ptr<test::FakeHeaderComposer> composer = std::make_shared<test::FakeHeaderComposer>();
    ComposeHeaderWidget header;
};

QVariant headerToken(const QString& address, const QString& name) {
    return WANAttendeeToken::GenerateAttendeeToken(address, name).toVariant();
}

// Where the subject's baseline lies below the bottom of a field.
int subjectBaselineBelow(ComposeHeaderWidget& header, QWidget* field) {
    // Runs any pending layout now; otherwise y() and height() could still describe the state
    // before a row was shown or hidden.
    header.layout()->activate();
    const QLineEdit* subject = header.subjectTextField();
    // The two y values are compared directly, so field and subject must share a parent. For
    // example, a field at y 60 with height 30 and a subject at y 110 with baseline offset 22 give
    // 110 + 22 - 90 = 42.
    return subject->y() + header.subjectBaselineOffset() - (field->y() + field->height());
}

TEST(ComposeHeaderWidget, BccRowFollowsTheExpandButtonAndKeepsItsRecipients) {
    HeaderWidgetWorld world;
    EXPECT_FALSE(world.header.isBccRowShown());
    // The subject sits 42 px under the last address row shown.
    EXPECT_EQ(subjectBaselineBelow(world.header, world.header.ccTokenField()), 42);
    // "nobody" is no valid address, yet setTokens accepts it for display, so the picture saved
    // below holds a valid and an invalid token side by side.
    world.header.setTokens(kRecipientTo, QVariantList{headerToken(QStringLiteral("bob@quenrak.test"), QStringLiteral("Bob")),
                                                      headerToken(QStringLiteral("nobody"), QStringLiteral("nobody"))});
    world.header.setTokens(kRecipientBcc,
                           QVariantList{headerToken(QStringLiteral("eve@quenrak.test"), QStringLiteral("Eve"))});
    world.header.showCCAndBCC();
    EXPECT_TRUE(world.header.isBccRowShown());
    EXPECT_TRUE(world.header.expandCCBCCButton()->isChecked());
    // The same 42 px, now measured from the Bcc row: the subject must have moved down by as much
    // as the new row takes.
    EXPECT_EQ(subjectBaselineBelow(world.header, world.header.bccTokenField()), 42);
    world.header.setSubject(QStringLiteral("Quarterly plan"));
    EXPECT_EQ(world.composer->subjectWrites, 0);  // setting the field reports nothing
    quenrak::test::saveScreenshot(world.header.grab().toImage(), QStringLiteral("compose-header.png"));
    // click() toggles, so this hides the row only because showCCAndBCC left the button checked. An
    // unchecked button would be switched on instead.
    world.header.expandCCBCCButton()->click();
    EXPECT_FALSE(world.header.isBccRowShown());
    // The token stays in the hidden field, so showing the row again brings Eve back.
    EXPECT_EQ(world.header.bccTokenField()->tokenArray().size(), 1);
}

TEST(ComposeHeaderWidget, TypedSubjectAndTokenFieldQuestionsReachTheController) {
    HeaderWidgetWorld world;
    // The subject row has its title on the left, as the address rows do.
    ASSERT_TRUE(world.header.subjectLabel());
    EXPECT_EQ(world.header.subjectLabel()->text(), kvm::localized(QStringLiteral("mail.compose.subject")));
    EXPECT_EQ(world.header.subjectLabel()->buddy(), world.header.subjectTextField());
    // isVisibleTo asks whether the label would show whenever the header does, so the answer does
    // not depend on the window being on screen.
    EXPECT_TRUE(world.header.subjectLabel()->isVisibleTo(&world.header));
    // QLineEdit::setText emits textChanged but not textEdited, so the composer hears of this text
    // only through the former. Contrast setSubject on the header, which reports nothing.
    world.header.subjectTextField()->setText(QStringLiteral("Hello"));
    EXPECT_EQ(world.composer->subject, QStringLiteral("Hello"));
    // The callbacks are told the row by this tokens object, not by a recipient type; the header
    // has to map it to kRecipientCc.
    MTTokenFieldTokens& cc = world.header.ccTokenField()->tokens();
    const auto added =
        world.header.shouldAddTokens(cc, {headerToken(QStringLiteral("a@quenrak.test"), QStringLiteral("A"))}, 0);
    // The callbacks return optionals, so an answer that is present but empty differs from no
    // answer. Presence is asserted before the value is used.
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->size(), 1);
    EXPECT_EQ(world.composer->addresses(kRecipientCc), QStringList{QStringLiteral("a@quenrak.test")});
    const auto object = world.header.representedObjectForEditingString(cc, QStringLiteral("B <b@quenrak.test>"));
    ASSERT_TRUE(object.has_value());
    EXPECT_EQ(WANAttendeeToken::fromVariant(*object).email(), QStringLiteral("b@quenrak.test"));
    auto menu = world.header.menuForToken(cc, *object, 0);
    ASSERT_TRUE(menu.has_value());
    ASSERT_EQ((*menu)->actions().size(), 5);
    EXPECT_EQ((*menu)->actions().first()->text(), QStringLiteral("b@quenrak.test"));
    (*menu)->actions().last()->trigger();
    // The last entry of the menu is the one for saving to contacts, which ends in a notice here.
    EXPECT_EQ(world.header.lastNotice(), QStringLiteral("contacts not available"));
    // The menu belongs to the caller. It is deleted only after its actions have been used, since
    // they go with it.
    delete *menu;
}

TEST(ComposeHeaderWidget, TypedRecipientsBecomeTokensOncePerRowAndBindDataTakesUnfinishedText) {
    HeaderWidgetWorld world;
    MTTokenField* to = world.header.toTokenField();
    to->setFocus();
    QCoreApplication::processEvents();
    MTTokenTextView* editor = to->textView();
    ASSERT_NE(editor, nullptr);
    // Keystroke by keystroke: ";" ends a recipient.
    const auto type = [editor](const QString& text) {
        // One call per character, so ";" arrives as a keystroke of its own after the address is
        // already in the editor, as it does when a person types.
        for (const QChar c : text) editor->typeText(QString(c));
    };
    type(QStringLiteral("Bob <bob@quenrak.test>;"));
    type(QStringLiteral("carol@quenrak.test"));
    // Carol's address has no ";" after it yet, so it is still plain text in the editor and not a
    // recipient.
    EXPECT_EQ(world.composer->addresses(kRecipientTo), QStringList{QStringLiteral("bob@quenrak.test")});
    ASSERT_FALSE(world.composer->recipients[kRecipientTo].isEmpty());
    // The blank before "<" stays in the name. The preceding assertion matters because first() on
    // an empty list is undefined.
    EXPECT_EQ(world.composer->recipients[kRecipientTo].first().name(), QStringLiteral("Bob "));
    // Text still being typed becomes a recipient when the window commits.
    world.header.bindData();
    EXPECT_EQ(world.composer->addresses(kRecipientTo),
              (QStringList{QStringLiteral("bob@quenrak.test"), QStringLiteral("carol@quenrak.test")}));
    // The same address again is not a second recipient.
    type(QStringLiteral("bob@quenrak.test;"));
    EXPECT_EQ(world.composer->addresses(kRecipientTo).size(), 2);
    // The refused repeat must also vanish from the field. If only the composer dropped it, the
    // editor would show 3 tokens against 2 recipients.
    EXPECT_EQ(editor->tokenArray().size(), 2);
    // Text that is no address is refused: it never reaches the presenter.
    MTTokenField* cc = world.header.ccTokenField();
    cc->setFocus();
    QCoreApplication::processEvents();
    ASSERT_NE(cc->textView(), nullptr);
    // The type helper is bound to the To row's editor, so the Cc row's own text view is typed into
    // directly.
    for (const QChar c : QStringLiteral("not an address;")) cc->textView()->typeText(QString(c));
    EXPECT_TRUE(world.composer->addresses(kRecipientCc).isEmpty());
    EXPECT_TRUE(cc->textView()->tokenArray().isEmpty());
}

// Mail attendees found at once for any term; no contacts.
class InstantSearches final : public AttendeeSearchSeams {
public:
    Cancel searchMailAttendees(const QString&, const WANAccount&, int, std::function<void(const Records&)> found,
                               std::function<void()>) override {
        // The results are delivered before the function returns, so a completion is finished by
        // the time getCompletionsForStem comes back and the test need not wait.
        found({{QStringLiteral("al@quenrak.test"), QStringLiteral("Al")},
               {QStringLiteral("ann@quenrak.test"), QStringLiteral("Ann")}});
        return {};
    }
    Cancel searchContacts(const QString&, const WANAccount&, int, std::function<void(const Records&)>) override {
        return {};
    }
};

TEST(ComposeHeaderWidget, CompletionLeavesOutTheRowsOwnRecipientsAndInsertsAToken) {
    // HeaderWidgetWorld always uses NoSearches, so this test builds its own header and has to
    // bring up the application itself before the first widget.
    quenrak::test::uiApp();
    auto composer = std::make_shared<test::FakeHeaderComposer>();
    ComposeHeaderWidget header(nullptr, HeaderWidgetWorld::environment(), std::make_shared<InstantSearches>());
    header.controller().setMailComposer(composer);
    header.show();
    header.setTokens(kRecipientTo, QVariantList{headerToken(QStringLiteral("al@quenrak.test"), QStringLiteral("Al"))});
    MTTokenField* to = header.toTokenField();
    to->setFocus();
    QCoreApplication::processEvents();
    ASSERT_NE(to->textView(), nullptr);
    int loads = 0;
    to->textView()->getCompletionsForStem(QStringLiteral("a"), [&] { ++loads; });
    // One load for the whole request, although the contact search never answers.
    EXPECT_EQ(loads, 1);
    WANAttendeeCompletionFromContacts& source = header.controller().autoCompletionSource();
    // Al and Ann are both found, but Al already stands in the To row: 2 - 1 = 1.
    ASSERT_EQ(source.searchResultsCount(), 1);
    // The row's title is the address, while the token made from the same row carries the name
    // "Ann".
    EXPECT_EQ(source.titleForSearchResultAtRow(0), QStringLiteral("ann@quenrak.test"));
    const auto chosen = WANAttendeeToken::fromVariant(source.representedObjectFromSelectedResultAtRow(0));
    EXPECT_EQ(chosen.name(), QStringLiteral("Ann"));
    // The Cc row holds nobody: there both attendees are offered.
    header.ccTokenField()->setFocus();
    QCoreApplication::processEvents();
    // Both fields share one completion source, so this request replaces the To row's results, and
    // the exclusion has to follow the field that asks.
    header.ccTokenField()->textView()->getCompletionsForStem(QStringLiteral("a"), [] {});
    EXPECT_EQ(source.searchResultsCount(), 2);
}

TEST(ComposeHeaderWidget, AttachmentMenuOffersNormalAndBigAttachments) {
    HeaderWidgetWorld world;
    struct Events final : ComposeHeaderViewControllerDelegate {
        void onToggleAddAttachments() override { ++normal; }
        void onToggleBigAddAttachments() override { ++big; }
        int normal = 0;
        int big = 0;
    } events;
    world.header.setDelegate(&events);
    // Created without a parent, so nothing else would delete the menu; the unique_ptr does.
    std::unique_ptr<QMenu> menu(world.header.makeAttachmentMenu(nullptr));
    ASSERT_EQ(menu->actions().size(), 2);
    menu->actions()[0]->trigger();
    menu->actions()[1]->trigger();
    EXPECT_EQ(events.normal, 1);
    EXPECT_EQ(events.big, 1);
    // The menu's button shows the 8 x 8 "folder_expand_down_8", not a
    // drawn arrow of the style.
    QToolButton* arrow = world.header.addAttachmentEXButton();
    EXPECT_EQ(arrow->arrowType(), Qt::NoArrow);
    EXPECT_EQ(arrow->iconSize(), QSize(8, 8));
    // The reference is scaled from the same resource to the size on screen, and both images use
    // one pixel format so their alpha values can be compared directly.
    const QImage expected =
        QImage(QStringLiteral(":/images/folder_expand_down_8.png"))
            .scaled(8, 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_ARGB32);
    // A resource that cannot be loaded gives a null image, which must stop the test before its
    // pixels are read.
    ASSERT_FALSE(expected.isNull());
    const QImage shown = arrow->icon().pixmap(QSize(8, 8)).toImage().convertToFormat(QImage::Format_ARGB32);
    // The loop below reads pixels 0 to 7 in both directions, so any other size has to end the test
    // here.
    ASSERT_EQ(shown.size(), QSize(8, 8));
    int differing = 0;
    // Only the alpha channel is compared, so this checks the shape and not the colour. Differences
    // up to 16 are tolerated as scaling noise: 200 against 215 passes, 200 against 217 counts as
    // differing.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) differing += qAbs(qAlpha(shown.pixel(x, y)) - qAlpha(expected.pixel(x, y))) > 16;
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace compose
