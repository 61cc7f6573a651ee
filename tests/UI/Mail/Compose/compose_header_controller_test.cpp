/*
 * Drives ComposeHeaderController without any widget: a fake surface records what the controller
 * shows, and a fake composer holds the recipient rows. Each controller test calls a method
 * directly and compares what it returns with what landed in those two fakes. Recipients cross the
 * controller's boundary as QVariant, so the tests wrap tokens before a call and unwrap them to
 * compare addresses. Rows, mentions and the menu's target persist between calls on one controller,
 * which is why tests that need a controller build their own HeaderWorld and why the order of calls
 * inside a test matters.
 */
#include "Infrastructure/Category/ui_env.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Mail/Compose/compose_header_controller.h"

#include <gtest/gtest.h>

#include "bridge/records/wan_calendar_attendee.h"
#include "tests/UI/Mail/Compose/compose_header_fakes.h"

namespace compose {
namespace {

using test::FakeHeaderComposer;
using test::FakeHeaderSurface;

// An empty name falls back to the address, so token("nope") carries "nope" as both email and name.
// Nothing is validated here, which lets the tests build invalid tokens from text such as "bad
// address".
QVariant token(const QString& address, const QString& name = {}) {
    return WANAttendeeToken::GenerateAttendeeToken(address, name.isEmpty() ? address : name).toVariant();
}

// Keeps order and duplicates, so comparing the result checks sequence and count as well as the
// addresses themselves.
QStringList emailsOf(const QVariantList& objects) {
    QStringList out;
    for (const QVariant& object : objects) out.append(WANAttendeeToken::fromVariant(object).email());
    return out;
}

// Searches that never answer: the header's decisions do not wait on them.
class SilentSearches final : public AttendeeSearchSeams {
public:
    // Neither callback is called, not even the one for failure, so a search started by the
    // controller simply stays open.
    Cancel searchMailAttendees(const QString&, const WANAccount&, int, std::function<void(const Records&)>,
                               std::function<void()>) override {
        return {};
    }
    Cancel searchContacts(const QString&, const WANAccount&, int, std::function<void(const Records&)>) override {
        return {};
    }
};

// The controller is initialised from surface, so surface has to be declared above it; members are
// destroyed in reverse, so the controller also goes first. The composer is handed over in the
// constructor body, after its own initialiser has run.
struct HeaderWorld {
    explicit HeaderWorld(ComposeHeaderEnvironment environment = {})
        : controller(surface, withFakes(std::move(environment)), std::make_shared<SilentSearches>()) {
        controller.setMailComposer(composer);
    }
    // Fills in displayName only when the test left it unset, so other hooks such as copyText pass
    // through untouched. The fallback ignores the address and returns the placeholder, which keeps
    // expected names independent of any lookup.
    static ComposeHeaderEnvironment withFakes(ComposeHeaderEnvironment environment) {
        if (!environment.displayName) {
            environment.displayName = [](const QString&, const QString& placeholder) { return placeholder; };
        }
        return environment;
    }
    FakeHeaderSurface surface;
    std::shared_ptr<FakeHeaderComposer> composer = std::make_shared<FakeHeaderComposer>();
    ComposeHeaderController controller;
};

TEST(ComposeHeaderTokenText, EditingStringBecomesNameAndAddress) {
    struct Case {
        const char* text;
        const char* email;
        const char* name;
        bool valid;
    };
    const Case cases[] = {
        {"Alice Example <alice@quenrak.test>", "alice@quenrak.test", "Alice Example ", true},
        {"<bob@quenrak.test>", "bob@quenrak.test", "bob@quenrak.test", true},
        {"carol@quenrak.test", "carol@quenrak.test", "carol@quenrak.test", true},
        {"Dan <>", "Dan <>", "Dan <>", false},
        {"x> Eve <eve@quenrak.test>", "x> Eve <eve@quenrak.test>", "x> Eve <eve@quenrak.test>", false},
        {"not an address", "not an address", "not an address", false},
    };
    for (const auto& c : cases) {
        const auto made = ComposeHeaderController::tokenForEditingString(QString::fromUtf8(c.text));
        // Streaming the input text names the failing row, since every row shares these three
        // checks.
        EXPECT_EQ(made.email(), QString::fromUtf8(c.email)) << c.text;
        EXPECT_EQ(made.name(), QString::fromUtf8(c.name)) << c.text;
        EXPECT_EQ(made.isValid(), c.valid) << c.text;
    }
}

TEST(ComposeHeaderTokenText, CopiedTokenPastesBackAsTheSameRecipient) {
    HeaderWorld world;
    const QVariant original = token(QStringLiteral("alice@quenrak.test"), QStringLiteral("Alice"));
    // The paste form puts no blank between name and "<", so parsing it back yields "Alice" and not
    // "Alice ". It is also the one form here that carries both parts: editingString gives just the
    // name and valueString just the address.
    const QString pasted = world.controller.pasteString(original);
    EXPECT_EQ(pasted, QStringLiteral("Alice<alice@quenrak.test>"));
    const auto again = ComposeHeaderController::tokenForEditingString(pasted);
    EXPECT_EQ(again.name(), QStringLiteral("Alice"));
    EXPECT_EQ(again.email(), QStringLiteral("alice@quenrak.test"));
    EXPECT_EQ(world.controller.editingString(original), QStringLiteral("Alice"));
    EXPECT_EQ(world.controller.valueString(original), QStringLiteral("alice@quenrak.test"));
}

TEST(ComposeHeaderTokens, AnAddressStandsOnceInARowAndOnceInEachRow) {
    HeaderWorld world;
    const QString alice = QStringLiteral("alice@quenrak.test");
    // shouldAddTokens returns the accepted tokens and also writes them to the composer, so the
    // next call already sees this one's result. That is why the row still holds a single entry
    // after the refused repeat.
    EXPECT_EQ(emailsOf(world.controller.shouldAddTokens({token(alice)}, kRecipientTo)), QStringList{alice});
    // The same address again in To is refused; in Cc it is a new recipient.
    EXPECT_TRUE(world.controller.shouldAddTokens({token(alice)}, kRecipientTo).isEmpty());
    EXPECT_EQ(emailsOf(world.controller.shouldAddTokens({token(alice)}, kRecipientCc)), QStringList{alice});
    EXPECT_EQ(world.composer->addresses(kRecipientTo), QStringList{alice});
    EXPECT_EQ(world.composer->addresses(kRecipientCc), QStringList{alice});
}

TEST(ComposeHeaderTokens, OnlyValidTokensOfARealRowReachThePresenter) {
    HeaderWorld world;
    // Two of the three entries have to fall out for different reasons: the first is a token with
    // an invalid address, the second is a plain string and no token at all.
    const QVariantList proposed = {token(QStringLiteral("bad address")), QStringLiteral("plain text"),
                                   token(QStringLiteral("bob@quenrak.test"))};
    EXPECT_EQ(emailsOf(world.controller.shouldAddTokens(proposed, kRecipientBcc)),
              QStringList{QStringLiteral("bob@quenrak.test")});
    EXPECT_TRUE(world.controller.shouldAddTokens({token(QStringLiteral("bad address"))}, kRecipientTo).isEmpty());
    // A field that is none of the three rows reaches nobody.
    EXPECT_TRUE(world.controller.shouldAddTokens({token(QStringLiteral("carol@quenrak.test"))}, 7).isEmpty());
    world.controller.willChangeTokens({token(QStringLiteral("carol@quenrak.test"))}, 7);
    // The fake's resetAttendeeTokens creates the map key even for an empty list, so a missing key
    // 7 shows that the call was stopped before the composer, not merely that the list was filtered
    // to nothing.
    EXPECT_FALSE(world.composer->recipients.contains(7));
}

TEST(ComposeHeaderTokens, ChangedListKeepsValidTokensAndRemovalPassesEverything) {
    HeaderWorld world;
    const QVariant bad = token(QStringLiteral("bad address"));
    const QVariant bob = token(QStringLiteral("bob@quenrak.test"));
    // willChangeTokens hands over the complete new content of the row, and the invalid token is
    // dropped on the way.
    world.controller.willChangeTokens({bad, bob}, kRecipientCc);
    EXPECT_EQ(world.composer->addresses(kRecipientCc), QStringList{QStringLiteral("bob@quenrak.test")});
    world.controller.didRemoveTokens({bad, bob}, kRecipientCc);
    // Removal is not filtered: both tokens arrive although the row held just Bob. A validity check
    // like the one for changes would make this 1.
    EXPECT_EQ(world.composer->removed[kRecipientCc].size(), 2);
    EXPECT_TRUE(world.composer->addresses(kRecipientCc).isEmpty());
}

TEST(ComposeHeaderTokens, ColoursMarkInvalidTitlesRed) {
    EXPECT_EQ(ComposeHeaderController::titleColorForToken(token(QStringLiteral("a@quenrak.test"))), QColor(60, 59, 79));
    EXPECT_EQ(ComposeHeaderController::titleColorForToken(token(QStringLiteral("nope"))), QColor(Qt::red));
    // QColor stores its channels as integers, so 0.1 comes back only approximately; at 8 bits, for
    // instance, 26/255 is about 0.102. Hence the tolerance.
    EXPECT_NEAR(ComposeHeaderController::tokenColor().alphaF(), 0.1, 0.01);
}

TEST(ComposeHeaderAtRecipients, MentionsAreDeduplicatedAndSkipEmptyEntries) {
    // Builds one mention entry as a map; "email" and "displayName" are the keys from which
    // addAtRecipients makes its tokens.
    auto person = [](const char* email, const char* name) {
        return QVariantMap{{QStringLiteral("email"), QString::fromUtf8(email)},
                           {QStringLiteral("displayName"), QString::fromUtf8(name)}};
    };
    struct Case {
        const char* what;
        QVariantList entries;
        QStringList expected;
    };
    // An entry counts only when both address and display name are filled in. Repeats are judged by
    // address, so "A" and "A again" at the same address leave one recipient.
    const QList<Case> cases = {
        {"same address twice",
         {person("a@quenrak.test", "A"), person("a@quenrak.test", "A again")},
         {QStringLiteral("a@quenrak.test")}},
        {"empty display name", {person("b@quenrak.test", "")}, {}},
        {"empty address", {person("", "Nobody")}, {}},
        {"order kept",
         {person("c@quenrak.test", "C"), person("d@quenrak.test", "D")},
         {QStringLiteral("c@quenrak.test"), QStringLiteral("d@quenrak.test")}},
        {"empty list", {}, {}},
    };
    for (const auto& c : cases) {
        HeaderWorld world;
        // One earlier mention is planted so that replacing can be told from appending: in the
        // "order kept" case appending would end with 3 people instead of 2, and an empty list
        // would still show 1.
        world.composer->atRecipients = {
            WANAttendeeToken::GenerateAttendeeToken(QStringLiteral("old@quenrak.test"), QStringLiteral("Old"))};
        QStringList got;
        for (const auto& made : world.controller.addAtRecipients(c.entries)) got.append(made.email());
        EXPECT_EQ(got, c.expected) << c.what;
        // Mentioned people also become To recipients. The planted "Old" sits in atRecipients
        // alone, so it must not turn up in this row.
        EXPECT_EQ(world.composer->addresses(kRecipientTo), c.expected) << c.what;
        // The presenter's mentioned people are replaced, also by an empty list.
        EXPECT_EQ(world.composer->atRecipients.size(), c.expected.size()) << c.what;
        EXPECT_EQ(world.controller.atMentionedRecipients().size(), c.expected.size()) << c.what;
    }
}

TEST(ComposeHeaderRows, HidingBccKeepsItsRecipientsAndShowingTurnsTheButtonOn) {
    HeaderWorld world;
    // The Bcc row is filled before it is first shown: whether a recipient is accepted does not
    // depend on the row being visible.
    world.controller.shouldAddTokens({token(QStringLiteral("b@quenrak.test"))}, kRecipientBcc);
    world.controller.showCCAndBCC();
    EXPECT_TRUE(world.surface.bccShown);
    EXPECT_TRUE(world.surface.expandOn);
    // Passing false is the path for switching the button off. It touches the surface but must
    // leave the composer's list alone, or hiding the row would silently drop people from the mail.
    world.controller.onExpandCcBcc(false);
    EXPECT_FALSE(world.surface.bccShown);
    EXPECT_EQ(world.composer->addresses(kRecipientBcc), QStringList{QStringLiteral("b@quenrak.test")});
}

TEST(ComposeHeaderSubject, EditsAndBindDataReachTheComposer) {
    HeaderWorld world;
    struct Events final : ComposeHeaderViewControllerDelegate {
        void subjectTextDidChange(const QString& text) override { texts.append(text); }
        void onToggleAddAttachments() override { ++normal; }
        void onToggleBigAddAttachments() override { ++big; }
        QStringList texts;
        int normal = 0;
        int big = 0;
    } events;
    world.controller.setDelegate(&events);
    // Blanks are passed on untrimmed, so the composer and the delegate both see exactly what the
    // field holds.
    world.controller.subjectDidChange(QStringLiteral("  "));
    EXPECT_EQ(world.composer->subject, QStringLiteral("  "));
    EXPECT_EQ(events.texts, QStringList{QStringLiteral("  ")});
    // bindData pulls the subject from the surface. The surface was changed here without
    // subjectDidChange, so the composer still has the two blanks until bindData runs.
    world.surface.subject = QStringLiteral("Quarterly plan");
    world.controller.bindData();
    EXPECT_EQ(world.composer->subject, QStringLiteral("Quarterly plan"));
    world.controller.onToggleAttachment();
    world.controller.onToggleBigAttachment();
    EXPECT_EQ(events.normal, 1);
    EXPECT_EQ(events.big, 1);
}

TEST(ComposeHeaderMenu, TokenMenuNamesTheAddressAndSavingSaysContactsAreMissing) {
    QStringList copied;
    ComposeHeaderEnvironment environment;
    environment.copyText = [&](const QString& text) { copied.append(text); };
    HeaderWorld world(environment);
    const auto items = world.controller.menuForToken(token(QStringLiteral("a@quenrak.test"), QStringLiteral("A")));
    // Asserted, not just expected, because the fixed indexes 0, 2 and 4 below would read past a
    // shorter list.
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0].title, QStringLiteral("a@quenrak.test"));
    EXPECT_TRUE(items[0].checked);
    EXPECT_EQ(items[2].title, kvm::localized(QStringLiteral("mail.compose.recipient.copy")));
    EXPECT_EQ(items[4].title, kvm::localized(QStringLiteral("mail.compose.recipient.save")));
    {
        // An English interface names them in English.
        kvm::UiEnv env = kvm::uiEnv();
        env.languages = {QStringLiteral("en")};
        // The object has to be named: a temporary would end with its own statement, before the
        // menu is built. The surrounding block keeps the English setting away from the checks that
        // follow.
        kvm::ScopedUiEnv english(env);
        // An empty variant still yields the full set of items, but it does not become the menu's
        // target; the copy after this block relies on that.
        const auto named = world.controller.menuForToken(QVariant());
        EXPECT_EQ(named[2].title, QStringLiteral("Copy Address"));
        EXPECT_EQ(named[4].title, QStringLiteral("Add to Contacts"));
    }
    // Takes no argument: it acts on the token remembered by the last menuForToken call that was
    // given a real token.
    world.controller.onCopyAttendeeAddress();
    EXPECT_EQ(copied, QStringList{QStringLiteral("a@quenrak.test")});
    world.controller.onSaveAttendee();
    EXPECT_EQ(world.surface.notices, QStringList{QStringLiteral("contacts not available")});
    // Anything but a token leaves the menu's target as it was.
    EXPECT_TRUE(world.controller.menuForToken(QStringLiteral("text"))[0].title.isEmpty());
    EXPECT_EQ(world.controller.attendeeOnMenu().email(), QStringLiteral("a@quenrak.test"));
}

TEST(ComposeHeaderCompletion, ChosenRowsBecomeTokensAndPresentAddressesAreCaseSensitive) {
    HeaderWorld world;
    // With no name given, the address stands in as the name.
    const auto chosen = WANAttendeeToken::fromVariant(
        world.controller.selectAnContactFromResults(QStringLiteral("a@quenrak.test"), QString()));
    EXPECT_EQ(chosen.name(), QStringLiteral("a@quenrak.test"));
    const QVariantList field = {token(QStringLiteral("a@quenrak.test")), QStringLiteral("text")};
    EXPECT_TRUE(world.controller.isRepresentedObjectsExistedEmail(field, QStringLiteral("a@quenrak.test")));
    EXPECT_FALSE(world.controller.isRepresentedObjectsExistedEmail(field, QStringLiteral("A@quenrak.test")));
    EXPECT_FALSE(world.controller.isRepresentedObjectsExistedEmail({}, QStringLiteral("a@quenrak.test")));
    EXPECT_TRUE(world.controller.autoCompletionSource().searchFromMailAttendees());
}

TEST(AttendeeTokenValue, EqualByAddressAlone) {
    const auto one = WANAttendeeToken::GenerateAttendeeToken(QStringLiteral("a@quenrak.test"), QStringLiteral("A"));
    const auto two = WANAttendeeToken::GenerateAttendeeToken(QStringLiteral("a@quenrak.test"), QStringLiteral("B"));
    const auto other = WANAttendeeToken::GenerateAttendeeToken(QStringLiteral("A@quenrak.test"), QStringLiteral("A"));
    EXPECT_EQ(one, two);
    // Values that compare equal must hash alike, otherwise a QSet or QHash could hold one address
    // twice. The name therefore must not enter the hash.
    EXPECT_EQ(qHash(one), qHash(two));
    EXPECT_FALSE(one == other);
    // Equality ignores the name but does not lose it: the converted attendee still carries "B",
    // not the name of the equal token.
    const auto attendee = two.toCalendarAttendee();
    EXPECT_EQ(attendee.email(), QStringLiteral("a@quenrak.test"));
    EXPECT_EQ(attendee.name(), QStringLiteral("B"));
}

}  // namespace
}  // namespace compose
