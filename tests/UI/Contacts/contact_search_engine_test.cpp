// The search engine and the address book's people: one contact per
// address, names, sections and mobiles; the engine's domains in order on
// its worker, the per-domain cap, the merge by address, the domains left
// untouched, and two searches one after the other.
#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "UI/Contacts/contact_search_engine.h"
#include "tests/UI/ui_test_app.h"

namespace {

using namespace kvm;

WANContact hit(const QString& name, const QString& email) {
    WANMutableContact c;
    c.setName(name);
    c.setDisplayName(name);
    c.setEmail(email);
    return c;
}

TEST(KVMAddressBook, PeopleBecomeOneContactPerAddress) {
    const AddressBookPerson two{"Mary", "", "Ann", {"mary@x.org", "ann@y.org"}, {}};
    QList<WANContact> made = KVMAddressBook::contactsWithPerson(two, 0, true);
    ASSERT_EQ(made.size(), 2);
    for (const WANContact& c : made) {
        EXPECT_EQ(c.name(), QStringLiteral("MaryAnn"));
        EXPECT_EQ(c.pinYinName(), QStringLiteral("MaryAnn"));
        EXPECT_EQ(c.groupName(), QStringLiteral("M"));
        EXPECT_TRUE(c.mobile().isEmpty());
    }
    EXPECT_EQ(made[1].email(), QStringLiteral("ann@y.org"));

    const AddressBookPerson none{"Zoe", "", "", {}, {"no digits", "+86 138-0000 1111"}};
    made = KVMAddressBook::contactsWithPerson(none, 0, true);
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(made[0].email().isEmpty());
    EXPECT_EQ(made[0].displayName(), QStringLiteral("Zoe"));
    EXPECT_EQ(made[0].mobile(), QStringLiteral("8613800001111"));
    EXPECT_TRUE(KVMAddressBook::contactsWithPerson(none, 1, true).isEmpty());

    const struct {
        AddressBookPerson person;
        const char* display;
        const char* section;
    } cases[] = {
        {{"7", "", "Hills", {"h@x.org"}, {}}, "7Hills", "#"},
        {{"", "", "", {"who@x.org"}, {}}, "who@x.org", "#"},
        {{"bob", "", "", {"bob@x.org"}, {}}, "bob", "B"},
    };
    for (const auto& c : cases) {
        const WANContact one = KVMAddressBook::contactsWithPerson(c.person, 0, true).value(0);
        EXPECT_EQ(one.displayName(), QString::fromLatin1(c.display));
        EXPECT_EQ(one.groupName(), QString::fromLatin1(c.section));
    }
}

TEST(KVMAddressBook, TheKeyIsFoundInAnyScopeIgnoringCase) {
    const QList<AddressBookPerson> book{{"Lin", "", "Wei", {"lin.wei@partner.example"}, {}},
                                        {"Ana", "", "Lindqvist", {"ana@x.org"}, {}},
                                        {"Bo", "", "", {"bo@lindmark.example"}, {}}};
    const auto names = [&](int scope) {
        QStringList out;
        for (const WANContact& c : KVMAddressBook::searchContacts(QStringLiteral("LIN"), scope, 0, true, book)) {
            out << c.name();
        }
        return out;
    };
    EXPECT_EQ(names(0xffff), (QStringList{"LinWei", "AnaLindqvist", "Bo"}));
    EXPECT_EQ(names(KVMAddressBook::FirstName), (QStringList{"LinWei"}));
    EXPECT_EQ(names(KVMAddressBook::LastName), (QStringList{"AnaLindqvist"}));
    EXPECT_EQ(names(KVMAddressBook::MiddleName | KVMAddressBook::Email), (QStringList{"LinWei", "Bo"}));
    EXPECT_TRUE(names(0).isEmpty());
}

TEST(KVMContactSearchEngine, MergeKeepsTheFirstOfAnAddressAndEveryEmptyOne) {
    QList<WANContact> merged;
    QSet<QString> emails;
    KVMContactSearchEngine::appendResults({hit("A", "a@x.org"), hit("E1", "")}, merged, emails, true);
    KVMContactSearchEngine::appendResults({hit("A2", "a@x.org"), hit("E2", ""), hit("B", "b@x.org")}, merged, emails,
                                          true);
    QStringList names;
    for (const auto& c : merged) names << c.name();
    EXPECT_EQ(names, (QStringList{"A", "E1", "E2", "B"}));
    KVMContactSearchEngine::appendResults({hit("A3", "a@x.org")}, merged, emails, false);
    EXPECT_EQ(merged.size(), 5);
}

struct Calls {
    std::mutex lock;
    QStringList order;
    void note(const QString& what) {
        std::lock_guard<std::mutex> held(lock);
        order << what;
    }
};

KVMContactSearchEngine::Sources fakeSources(Calls& calls) {
    KVMContactSearchEngine::Sources s;
    s.addressBook = [&calls](const QString& key) {
        calls.note("book:" + key);
        QList<WANContact> five;
        for (int i = 0; i < 5; ++i) five << hit(QStringLiteral("Book %1").arg(i), QStringLiteral("p%1@x.org").arg(i));
        return five;
    };
    s.local = [&calls](const QString& key, const WANAccount&, QObject*, auto done, auto) {
        calls.note("local:" + key);
        done({hit("Local", "p0@x.org"), hit("Local new", "new@x.org")});
    };
    s.attendees = [&calls](const QString& key, const WANAccount&) {
        calls.note("attendees:" + key);
        return QList<WANContact>{hit("Attendee", "att@x.org")};
    };
    s.service = [&calls](const QString& key, int, const WANAccount&, QObject*, auto, auto failed) {
        calls.note("service:" + key);
        failed();
    };
    return s;
}

TEST(KVMContactSearchEngine, DomainsInOrderCappedAndMerged) {
    quenrak::test::uiApp();
    Calls calls;
    KVMContactSearchEngine engine(fakeSources(calls));
    std::mutex lock;
    QList<std::pair<int, int>> reports;  // (domain, hits)
    QList<WANContact> last;
    QList<int> finals;  // the merged size each final call saw
    engine.search(
        QStringLiteral("p"), KVMContactSearchEngine::All, 3, true, WANMutableAccount(),
        [&](const QList<WANContact>& hits, int domain, const QList<WANContact>& merged) {
            std::lock_guard<std::mutex> held(lock);
            reports.append({domain, int(hits.size())});
            last = merged;
        },
        [&](const QList<WANContact>& merged) {
            std::lock_guard<std::mutex> held(lock);
            finals << int(merged.size());
        });
    ASSERT_TRUE(QTest::qWaitFor([&] {
        std::lock_guard<std::mutex> held(calls.lock);
        return calls.order.size() == 4;
    }, 5000));
    engine.waitForDone();
    EXPECT_EQ(calls.order, (QStringList{"book:p", "local:p", "attendees:p", "service:p"}));
    // The failing server search reports nothing; the book's five are three.
    EXPECT_EQ(reports, (QList<std::pair<int, int>>{{1, 3}, {2, 2}, {4, 1}}));
    QStringList names;
    for (const auto& c : last) names << c.name();
    EXPECT_EQ(names, (QStringList{"Book 0", "Book 1", "Book 2", "Local new", "Attendee"}));
    // The final block comes once, after the last domain.
    EXPECT_EQ(finals, QList<int>{5});

    // A cancelled search still ends once (with what its domains merged
    // before the cancel reached them).
    finals.clear();
    auto search = engine.search(QStringLiteral("q"), KVMContactSearchEngine::All, 3, true, WANMutableAccount(), {},
                                [&](const QList<WANContact>& merged) {
                                    std::lock_guard<std::mutex> held(lock);
                                    finals << int(merged.size());
                                });
    search.cancel();
    engine.waitForDone();
    EXPECT_EQ(finals.size(), 1);
}

TEST(KVMContactSearchEngine, OnlyTheAskedDomainsRunAndSearchesRunInTurn) {
    quenrak::test::uiApp();
    Calls calls;
    KVMContactSearchEngine engine(fakeSources(calls));
    engine.search(QStringLiteral("one"), 6, 10, false, WANMutableAccount(), [](auto, auto, auto) {});
    engine.search(QStringLiteral("two"), KVMContactSearchEngine::All, 10, false, WANMutableAccount(),
                  [](auto, auto, auto) {});
    ASSERT_TRUE(QTest::qWaitFor([&] {
        std::lock_guard<std::mutex> held(calls.lock);
        return calls.order.size() == 6;
    }, 5000));
    engine.waitForDone();
    EXPECT_EQ(calls.order, (QStringList{"local:one", "attendees:one", "book:two", "local:two", "attendees:two",
                                        "service:two"}));
}

// An engine destroyed on the GUI thread while a domain waits for an answer
// that only the GUI thread could deliver ends at once: before the request
// reached the lookup, and after it, with the answer never coming.
TEST(KVMContactSearchEngine, DestroyingAnEngineWhileADomainWaitsDoesNotHang) {
    quenrak::test::uiApp();
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 200 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!finished) {
            fprintf(stderr, "the engine's destruction hung\n");
            std::_Exit(1);
        }
    });
    for (const bool reached : {false, true}) {
        std::atomic<int> asked{0};
        QList<WANContact> heard;
        KVMContactSearchEngine::Sources sources;
        sources.local = [&](const QString&, const WANAccount&, QObject*, auto, auto) { ++asked; };
        auto engine = std::make_unique<KVMContactSearchEngine>(sources);
        engine->search(QStringLiteral("x"), KVMContactSearchEngine::Local | KVMContactSearchEngine::Attendees, 10,
                       false, WANMutableAccount(), [&](const QList<WANContact>& hits, int, auto) { heard << hits; });
        if (reached) ASSERT_TRUE(QTest::qWaitFor([&] { return asked == 1; }, 5000));
        engine.reset();
        QCoreApplication::processEvents();
        EXPECT_EQ(asked, reached ? 1 : 0);
        EXPECT_TRUE(heard.isEmpty());
    }
    finished = true;
    watchdog.join();
}

}  // namespace
