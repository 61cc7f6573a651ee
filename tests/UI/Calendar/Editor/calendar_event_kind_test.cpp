/*
 * Checks two values worked out from calendar data: the type number of an event and the name shown
 * for an attendee. The first follows from the recurrence rule alone. The second goes through a
 * process-wide lookup, which the test replaces with its own and clears at the end.
 */
#include "UI/Calendar/Shared/calendar_event_kind.h"

#include <gtest/gtest.h>

#include "tests/UI/Calendar/Editor/event_editor_fakes.h"

namespace {

TEST(CalendarEventKind, EventTypeByItsRecurrence) {
    struct Case {
        std::optional<qint32> freq;
        qint64 recurId;
        qint64 type;
    };
    // Frequency 0 is a real rule and gives 1, whereas -4 counts like having no rule. A non-zero
    // recurrence id decides first, so even -4 then gives 2.
    const Case cases[] = {{std::nullopt, 0, 0}, {-4, 0, 0}, {1, 0, 1}, {0, 0, 1},
                          // A changed occurrence also carries a rule.
                          {1, 1700000000, 2}, {-4, 1700000000, 2}};
    for (const Case& c : cases) {
        WANMutableCalendarEvent event;
        if (c.freq) {
            WANMutableCalendarRecurrence rule;
            rule.setFreq(*c.freq);
            rule.setRecurIDForException(c.recurId);
            bridge::calendar::setRecurrenceRule(event, rule);
        }
        // The 99 only labels the case without a rule in a failure message.
        EXPECT_EQ(kvm::eventType(event), c.type) << (c.freq ? *c.freq : 99) << " " << c.recurId;
    }
}

TEST(CalendarEventKind, DisplayNamesPreferTheServiceAndNeedAnAccount) {
    QMap<QString, QString> known{{"bob@quenrak.test", "Bob Lee"}};
    bool signedIn = true;
    // The lambda holds references to locals, so changing signedIn later takes effect at once, and
    // the lookup must be removed before this test returns.
    kvm::setDisplayNameLookup([&](const QString& email, const QString& placeholder, bool* hasAccount) {
        *hasAccount = signedIn;
        if (known.contains(email)) return known[email];
        return placeholder.isEmpty() ? email : placeholder;
    });
    struct Case {
        QString name, email, shown;
    };
    const Case cases[] = {
        {"  ", "bob@quenrak.test", "Bob Lee"},        // blanks: the service's name
        {"Robert", "bob@quenrak.test", "Bob Lee"},    // never overridden by the stored name
        {"  ", "lin@partner.example", "lin"},         // the address before its "@"
        {"", "noatsign", "noatsign"},                 // taken whole
        {" Lin Wei ", "lin@partner.example", "Lin Wei"},
    };
    for (const Case& c : cases) {
        WANMutableCalendarAttendee attendee = eventtest::attendeeOf(c.email, c.name, 0);
        EXPECT_EQ(kvm::wan_displayName(attendee), c.shown) << c.email.toStdString();
    }
    // Without an account the result is empty, although both the service and the attendee have a
    // name.
    signedIn = false;
    EXPECT_EQ(kvm::wan_displayName(eventtest::attendeeOf("bob@quenrak.test", "Bob", 0)), "") << "no account";
    kvm::setDisplayNameLookup(nullptr);
}

}  // namespace
