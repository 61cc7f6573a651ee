/*
 * Drives attendee completion with search answers that the test releases by hand. The scripted
 * searches keep the callbacks the source passes in, so a test decides when and in which order they
 * fire. A load normally starts the mail search; its answer or failure starts the contact search,
 * whose rows follow the mail rows. The owner turns rows into tokens and tells the source which
 * addresses are already in the field.
 */
#include "UI/Mail/Compose/attendee_completion.h"

#include <gtest/gtest.h>

#include "UI/Mail/Compose/attendee_completion_token.h"

namespace {

using Records = AttendeeSearchSeams::Records;

// Searches whose answers the test gives by hand.
class ScriptedSearches final : public AttendeeSearchSeams {
public:
    // Nothing is answered here. A later search overwrites the stored callbacks, so a test that
    // needs an older answer must copy it first.
    Cancel searchMailAttendees(const QString& term, const WANAccount&, int maxCount,
                               std::function<void(const Records&)> found, std::function<void()> failed) override {
        mailTerms.append(term);
        mailMax = maxCount;
        mailFound = std::move(found);
        mailFailed = std::move(failed);
        // Mail and contact cancels share one counter. The function captures this, so it may run
        // only while the stub is alive.
        return [this] { ++cancels; };
    }
    Cancel searchContacts(const QString& term, const WANAccount&, int length,
                          std::function<void(const Records&)> delivered) override {
        contactTerms.append(term);
        contactLength = length;
        contactDelivered = std::move(delivered);
        return [this] { ++cancels; };
    }
    QStringList mailTerms;
    QStringList contactTerms;
    int mailMax = 0;
    int contactLength = 0;
    int cancels = 0;
    std::function<void(const Records&)> mailFound;
    std::function<void()> mailFailed;
    // Empty until a contact search starts, and calling an empty std::function throws. With mail
    // search on, a test must therefore answer or fail the mail search first.
    std::function<void(const Records&)> contactDelivered;
};

// The owner: rows become tokens, and the field's tokens count as present.
struct CompletionOwner final : WANAttendeeCompletionFromContactsDelegate {
    QVariant selectAnContactFromResults(const QString& email, const QString& name) override {
        // A record without a name gets its address as the token name.
        return WANAttendeeToken::GenerateAttendeeToken(email, name.isEmpty() ? email : name).toVariant();
    }
    bool isRepresentedObjectsExistedEmail(const QVariantList& objects, const QString& email) override {
        for (const QVariant& object : objects) {
            // The comparison is exact, so addresses that differ only in case count as different.
            if (WANAttendeeToken::fromVariant(object).email() == email) return true;
        }
        return false;
    }
};

struct CompletionWorld {
    CompletionWorld() {
        source.setDelegate(&owner);
        source.setSearchFromMailAttendees(true);
    }
    void load(const QString& term, const QVariantList& exclude = {}) {
        source.loadWithSearchString(term, exclude, [this] { ++loaded; });
    }
    QStringList titles() {
        // Reads through the row count and row titles, so the result is the joined list: mail rows,
        // then contact rows.
        QStringList out;
        for (int row = 0; row < source.searchResultsCount(); ++row) out.append(source.titleForSearchResultAtRow(row));
        return out;
    }
    // Searches and owner are declared before the source, so they are built before it and destroyed
    // after it. The source takes the searches in its initialiser and holds the owner as its
    // delegate.
    std::shared_ptr<ScriptedSearches> searches = std::make_shared<ScriptedSearches>();
    CompletionOwner owner;
    WANAttendeeCompletionFromContacts source{searches};
    int loaded = 0;
};

AttendeeRecord attendeeRecord(const char* email, const char* name = "") {
    return {QString::fromUtf8(email), QString::fromUtf8(name)};
}

TEST(AttendeeCompletion, MailRowsComeFirstAndAnAddressShowsOnce) {
    CompletionWorld world;
    const QVariant present =
        WANAttendeeToken::GenerateAttendeeToken(QStringLiteral("in@quenrak.test"), QStringLiteral("In")).toVariant();
    world.load(QStringLiteral("a"), {present});
    EXPECT_EQ(world.searches->mailMax, 20);
    // Five records leave two rows: the empty address, the second ann and the address already in
    // the field drop out. The first ann wins, which is why the stored name is "Ann".
    world.searches->mailFound({attendeeRecord("ann@quenrak.test", "Ann"), attendeeRecord(""), attendeeRecord("ann@quenrak.test", "Ann 2"),
                               attendeeRecord("in@quenrak.test"), attendeeRecord("al@quenrak.test")});
    // The mail rows show at once; the contact search starts with the same term.
    EXPECT_EQ(world.loaded, 1);
    EXPECT_EQ(world.titles(), (QStringList{QStringLiteral("ann@quenrak.test"), QStringLiteral("al@quenrak.test")}));
    EXPECT_EQ(world.source.resultsFromMails().first().name, QStringLiteral("Ann"));
    EXPECT_EQ(world.searches->contactTerms, QStringList{QStringLiteral("a")});
    EXPECT_EQ(world.searches->contactLength, 50);
    // "al" is already a mail row, "in" is in the field and one address is empty, so only the two
    // amy records are added: 2 + 2 = 4 rows.
    world.searches->contactDelivered({attendeeRecord("al@quenrak.test", "Al"), attendeeRecord("amy@quenrak.test"),
                                      attendeeRecord("amy@quenrak.test"), attendeeRecord("in@quenrak.test"), attendeeRecord("")});
    EXPECT_EQ(world.loaded, 2);
    // Contact rows are not compared with each other.
    EXPECT_EQ(world.titles(), (QStringList{QStringLiteral("ann@quenrak.test"), QStringLiteral("al@quenrak.test"),
                                           QStringLiteral("amy@quenrak.test"), QStringLiteral("amy@quenrak.test")}));
    // One search may deliver more than once. The callback runs again and the new row comes last.
    world.searches->contactDelivered({attendeeRecord("zed@quenrak.test")});
    EXPECT_EQ(world.loaded, 3);
    EXPECT_EQ(world.titles().last(), QStringLiteral("zed@quenrak.test"));
}

TEST(AttendeeCompletion, FailedMailSearchFallsThroughAndWithoutItContactsStartAtOnce) {
    CompletionWorld world;
    world.load(QStringLiteral("b"));
    // A failed mail search moves on to contacts without running the loaded callback, since there
    // are no rows to show yet.
    world.searches->mailFailed();
    EXPECT_EQ(world.searches->contactTerms, QStringList{QStringLiteral("b")});
    EXPECT_EQ(world.loaded, 0);
    CompletionWorld contactsOnly;
    // Turns off what the constructor turned on; the load then goes straight to the contact search.
    contactsOnly.source.setSearchFromMailAttendees(false);
    contactsOnly.load(QStringLiteral("c"));
    EXPECT_TRUE(contactsOnly.searches->mailTerms.isEmpty());
    EXPECT_EQ(contactsOnly.searches->contactTerms, QStringList{QStringLiteral("c")});
}

TEST(AttendeeCompletion, AnswersOfAnOlderLoadOrAfterTheSourceIsGoneChangeNothing) {
    auto searches = std::make_shared<ScriptedSearches>();
    std::function<void(const Records&)> stale;
    {
        // Owner, source and counter end with this block, while the searches outside it keep the
        // callbacks. That makes it possible to call one after the source is gone.
        CompletionOwner owner;
        WANAttendeeCompletionFromContacts source(searches);
        source.setDelegate(&owner);
        source.setSearchFromMailAttendees(true);
        int loaded = 0;
        source.loadWithSearchString(QStringLiteral("a"), {}, [&] { ++loaded; });
        // Copied because the second load replaces the stored callback.
        auto first = searches->mailFound;
        source.loadWithSearchString(QStringLiteral("ab"), {}, [&] { ++loaded; });
        // The second load cancels the pending search once. Its answer can still arrive, as the
        // next call shows, and must then add no row and run no callback.
        EXPECT_EQ(searches->cancels, 1);
        first({attendeeRecord("old@quenrak.test")});
        EXPECT_EQ(source.searchResultsCount(), 0);
        EXPECT_EQ(loaded, 0);
        stale = searches->mailFound;
    }
    stale({attendeeRecord("late@quenrak.test")});  // must not touch the deleted source
    SUCCEED();
}

TEST(AttendeeCompletion, CompletionTextAndRange) {
    CompletionWorld world;
    world.load(QStringLiteral("x"));
    world.searches->mailFound({attendeeRecord("ab@quenrak.t", "Zoe Doe"), attendeeRecord("noname@quenrak.test")});
    // The ranges below are worked out from this length of 12.
    ASSERT_EQ(world.source.titleForSearchResultAtRow(0).size(), 12);
    struct Case {
        const char* term;
        int row;
        QString text;
        std::optional<MTRange> range;
    };
    const QString email = QStringLiteral("ab@quenrak.t");
    const QString named = QStringLiteral("Zoe Doe——ab@quenrak.t");
    // A range is a start and a length. "ab" begins the address, so the text is the address and the
    // range is the untyped rest: start 2, length 12 - 2 = 10. "Zoe " begins the name in the same
    // way, giving start 4 and length 21 - 4 = 17. A term that begins neither, "AB" included since
    // case counts, gets a leading space and a range over the whole text, 1 + 12 = 13. An empty
    // term gives no range, and a row past the end gives just the space.
    const QList<Case> cases = {
        {"ab", 0, email, MTRange{2, 10}},
        {"@q", 0, u' ' + email, MTRange{0, 13}},
        {"Zoe ", 0, named, MTRange{4, named.size() - 4}},
        {"Doe", 0, u' ' + named, MTRange{0, named.size() + 1}},
        {"AB", 0, u' ' + email, MTRange{0, 13}},
        {"", 0, QString(), std::nullopt},
        {"q", 5, QStringLiteral(" "), MTRange{0, 1}},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a range left by the previous one cannot pass for a result.
        std::optional<MTRange> range;
        EXPECT_EQ(world.source.matchedCompletionForTerm(QString::fromUtf8(c.term), c.row, range), c.text) << c.term;
        EXPECT_EQ(range, c.range) << c.term;
    }
}

TEST(AttendeeCompletion, RowsBeyondTheListsAndChosenRows) {
    CompletionWorld world;
    world.load(QStringLiteral("a"));
    world.searches->mailFound({attendeeRecord("ann@quenrak.test")});
    world.searches->contactDelivered({attendeeRecord("al@quenrak.test", "Al")});
    // One mail row and one contact row make row 2 the first past the end. It gives an empty title
    // and an invalid variant.
    EXPECT_TRUE(world.source.titleForSearchResultAtRow(2).isEmpty());
    EXPECT_FALSE(world.source.representedObjectFromSelectedResultAtRow(2).isValid());
    const auto mailToken = WANAttendeeToken::fromVariant(world.source.representedObjectFromSelectedResultAtRow(0));
    EXPECT_EQ(mailToken.name(), QStringLiteral("ann@quenrak.test"));
    // Row numbers run on across both lists, so row 1 is the first contact after the single mail
    // row.
    const auto contactToken = WANAttendeeToken::fromVariant(world.source.representedObjectFromSelectedResultAtRow(1));
    EXPECT_EQ(contactToken.name(), QStringLiteral("Al"));
    // The display name is the part before the @, or the whole string when there is none. The token
    // above differs: there the owner fell back to the full address.
    EXPECT_EQ(WANAttendeeCompletionFromContacts::displayNameOf(attendeeRecord("ann@quenrak.test")), QStringLiteral("ann"));
    EXPECT_EQ(WANAttendeeCompletionFromContacts::displayNameOf(attendeeRecord("local")), QStringLiteral("local"));
    // Cancelling also clears the rows and the search term.
    world.source.cancelLoad();
    EXPECT_EQ(world.source.searchResultsCount(), 0);
    EXPECT_TRUE(world.source.searchTerm().isEmpty());
}

}  // namespace
