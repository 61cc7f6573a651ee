// The drop-down's rows from the presenter's suggestions by scope: which
// rows, which contact scopes, where Up and Down go past the header, and
// what a chosen row searches.
#include "UI/Mail/Session/search_suggestions.h"

#include <gtest/gtest.h>

#include "attendee.h"

namespace search_suggestion_rows {

using kvm::KVMMailSearchRowObj;
using kvm::MailSearchSuggestionRows;
using kvm::WANSessionSuggestViewModel;
using Suggestions = QMap<qint64, QList<WANSessionSuggestViewModel>>;

WANAttendee person(const char* email, const char* name = "") {
    auto row = std::make_shared<wan::MutableAttendee>();
    row->setEmail(email);
    row->setName(name);
    return WANAttendee(row);
}

// The term is fixed to "an", so an "an" in an expected row can be traced to the delivery when the
// test set another term. The scope repeats the map key it is filed under.
WANSessionSuggestViewModel about(qint64 scope, QList<WANAttendee> people) {
    return WANSessionSuggestViewModel{QStringLiteral("an"), scope, std::move(people)};
}

// Turns rows into short strings, so that one list comparison checks kind, order, scope and keyword
// together.
QStringList describe(const QList<KVMMailSearchRowObj>& rows) {
    QStringList out;
    for (const auto& row : rows) {
        // Asked first, so a header's style, scope and keyword play no part in its text.
        if (row.isGroup) {
            out << QStringLiteral("header");
        } else if (row.style == KVMMailSearchRowObj::SearchAll) {
            out << QStringLiteral("all:") + row.keyword;
        } else {
            // The scope goes in before the keyword, so a percent sign in a keyword is not taken
            // for a place marker.
            out << QStringLiteral("%1:%2").arg(row.scope).arg(row.keyword);
        }
    }
    return out;
}

TEST(SearchSuggestionRows, RowsAndScopesFollowTheDeliveryAndTheFolder) {
    // Scope 3 holds two suggestions of one person each, which become two rows. Nothing is
    // delivered for scope 4, which the sent folder case relies on.
    const Suggestions fromAndContains = {
        {0, {about(0, {})}},
        {3, {about(3, {person("ann@example.com", "Ann")}), about(3, {person("bo@example.com")})}},
        {5, {about(5, {person("ann@example.com", "Ann")})}},
    };
    struct Case {
        const char* name;
        qint32 folderType;
        Suggestions delivered;
        QStringList rows;
        QList<qint64> scopes;
        std::optional<qint64> current;
    };
    // In the sent folder case scope 4 is current although it has no people, so the header stands
    // without a person below it. With only scopes 0 and 2 delivered there are no contact scopes,
    // hence no header and no current scope.
    const Case cases[] = {
        {"from and contains",
         0,
         fromAndContains,
         {"all:an", "header", "3:ann@example.com", "3:bo@example.com"},
         {3, 5},
         3},
        {"the sent folder offers recipients first", 4, fromAndContains, {"all:an", "header"}, {4, 3, 5}, 4},
        {"the term alone", 0, {{0, {about(0, {})}}, {2, {about(2, {})}}}, {"all:an"}, {}, std::nullopt},
        {"people without the term: the header comes first",
         0,
         {{4, {about(4, {person("cy@example.com")})}}},
         {"header", "4:cy@example.com"},
         {4},
         4},
    };
    for (const auto& c : cases) {
        // A new object for each case, so a current scope picked in one case cannot carry over into
        // the next.
        MailSearchSuggestionRows rows;
        rows.setSearchTerm(QStringLiteral("an"));
        rows.setFolderType(c.folderType);
        rows.update(c.delivered);
        EXPECT_EQ(describe(rows.rows()), c.rows) << c.name;
        EXPECT_EQ(rows.contactScopes(), c.scopes) << c.name;
        EXPECT_EQ(rows.currentContactScope(), c.current) << c.name;
    }

    // Another contact scope keeps the term's row from the delivery.
    MailSearchSuggestionRows rows;
    // This differs from the delivery's "an", so "all:an" after the scope change can only come from
    // the delivery.
    rows.setSearchTerm(QStringLiteral("typed since"));
    rows.update(fromAndContains);
    rows.changeContactScope(5);
    EXPECT_EQ(describe(rows.rows()), (QStringList{"all:an", "header", "5:ann@example.com"}));
    // Switching to scope 5 changes the people listed, not the scopes on offer or their order.
    EXPECT_EQ(rows.contactScopes(), (QList<qint64>{3, 5}));
}

TEST(SearchSuggestionRows, UpAndDownGoPastTheHeaderAndStopAtTheEnds) {
    MailSearchSuggestionRows rows;
    rows.update({{0, {about(0, {})}}, {3, {about(3, {person("a@x.com")}), about(3, {person("b@x.com")})}}});
    // The indices below count on this layout, so the test stops here if it differs.
    ASSERT_EQ(rows.rows().size(), 4);  // all, header, a, b
    struct Case {
        int from, up, down;
    };
    // From row 0 down skips the header at 1 and lands on 2; from 3 up gives 2. At either end the
    // row itself comes back, not -1.
    for (const auto& c : {Case{0, 0, 2}, Case{2, 0, 3}, Case{3, 2, 3}}) {
        EXPECT_EQ(rows.rowAbove(c.from), c.up) << c.from;
        EXPECT_EQ(rows.rowBelow(c.from), c.down) << c.from;
    }
    // With the header first nothing lies above the first person, and
    // nothing below a header that ends the list.
    MailSearchSuggestionRows headerFirst;
    headerFirst.update({{3, {about(3, {person("a@x.com")})}}});
    // Row 1 is the person and row 0 the header, so the answer is the starting row.
    EXPECT_EQ(headerFirst.rowAbove(1), 1);
    MailSearchSuggestionRows headerLast;
    // Scope 3 is present with an empty list, and that is enough for a header. No search term was
    // set, so the first row's keyword is empty even though the delivery carries "an".
    headerLast.update({{0, {about(0, {})}}, {3, {}}});
    EXPECT_EQ(describe(headerLast.rows()), (QStringList{"all:", "header"}));
    EXPECT_EQ(headerLast.rowBelow(0), 0);
}

TEST(SearchSuggestionRows, AChosenRowSearchesItsKeywordTheFirstTheFieldInTheBoxesScope) {
    MailSearchSuggestionRows rows;
    rows.setSearchTerm(QStringLiteral("an"));
    // Both people sit in one suggestion, so they share row 2, after the whole-mail row and the
    // header.
    rows.update({{0, {about(0, {})}}, {3, {about(3, {person("a@x.com"), person("b@x.com")})}}});
    using Choice = std::optional<std::pair<QString, qint64>>;
    // A person's row ignores both the field's text and the ticked subject box: it gives its own
    // addresses and scope 3. The extra parentheses keep the commas inside the braces from
    // splitting the macro's arguments.
    EXPECT_EQ(rows.choice(2, QStringLiteral("field"), true, false), (Choice{{QStringLiteral("a@x.com;b@x.com;"), 3}}));
    EXPECT_EQ(rows.choice(1, QStringLiteral("field"), false, false), Choice());  // the header
    // Indices past the end or below zero give no choice, the same as the header.
    EXPECT_EQ(rows.choice(7, QStringLiteral("field"), false, false), Choice());
    EXPECT_EQ(rows.choice(-1, QStringLiteral("field"), false, false), Choice());
    struct Case {
        bool subject, body;
        qint64 scope;
    };
    // Row 0 takes the field's text, not the term "an". Subject alone gives scope 2, body alone 1,
    // and both or neither 0.
    for (const auto& c : {Case{true, false, 2}, Case{false, true, 1}, Case{true, true, 0}, Case{false, false, 0}}) {
        EXPECT_EQ(rows.choice(0, QStringLiteral("field"), c.subject, c.body),
                  (Choice{{QStringLiteral("field"), c.scope}}))
            << c.subject << c.body;
    }
}

TEST(SearchSuggestionKeyword, EveryAddressEndsWithASemicolonWhenThereAreSeveral) {
    // Hides the namespace's person() inside this test and sets no name, since the keyword is built
    // from addresses.
    auto person = [](const char* email) {
        auto row = std::make_shared<wan::MutableAttendee>();
        row->setEmail(email);
        return WANAttendee(row);
    };
    struct Case {
        QList<WANAttendee> people;
        QString keyword;
    };
    // Nobody gives an empty keyword and one person the bare address; with two, the last address
    // gets its semicolon too.
    const Case cases[] = {
        {{}, QString()},
        {{person("a@example.com")}, QStringLiteral("a@example.com")},
        {{person("a@example.com"), person("b@example.com")}, QStringLiteral("a@example.com;b@example.com;")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ((WANSessionSuggestViewModel{QStringLiteral("x"), 3, c.people}.attendeeKeyword()), c.keyword);
    }
}

}  // namespace search_suggestion_rows
