// The create routes: each opening makes a fresh editor (two openings of
// the mail route, two compose calls, whatever the parameters), the event
// editor is kept by the detached-window manager after its caller returns
// until its window closes, the contact editor gets the create title, and
// once the router is gone its routes open nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include "Infrastructure/Shell/dissociate_window_manager.h"
#include "Biz/App/calendar_wiring.h"
#include "Biz/Layer/ui_layer.h"
#include "UI/Calendar/Editor/event_editor_window.h"
#include "UI/Calendar/Page/calendar_page.h"
#include "Infrastructure/Shell/page_router.h"
#include "Infrastructure/Shell/url_router.h"
#include "tests/Biz/biz_test_app.h"

namespace biz_page_router_test {

using biz::PageRouter;

// Stands in for the real editors and records what the router asks for. The seams capture this
// object's address, so it must stay in place and outlive any use of them.
struct Editors {
    int composed = 0;
    // Weak pointers turn null when an editor is deleted, so the tests can ask whether one is alive
    // without touching freed memory.
    QList<QPointer<QObject>> events;
    QStringList contactTitles;

    PageRouter::Editors seams() {
        PageRouter::Editors e;
        e.compose = [this] { ++composed; };
        // The editor has no parent and only a weak pointer is kept here, so its lifetime rests
        // with whoever takes the returned pointer.
        e.newEvent = [this] {
            auto* editor = new QObject;
            events << editor;
            return editor;
        };
        e.editContact = [this](const QString& title) { contactTitles << title; };
        return e;
    }
};

// Once this returns, nothing on the caller's side holds what was opened.
void openInAScope(const PageRouter& router, const char* url) { EXPECT_TRUE(router.open(QString::fromLatin1(url))); }

TEST(PageRouter, EveryOpeningMakesAFreshEditorWhateverTheParameters) {
    quenrak::test::bizApp();
    // A table of the test's own keeps these routes apart from the shared table.
    biz::UrlRouter table;
    Editors editors;
    PageRouter router(editors.seams(), table);

    EXPECT_TRUE(router.open(PageRouter::kMailCreate));
    // Goes straight to the table, past the router. The query and the extra parameters do not
    // hinder the match, so this is the second compose call.
    EXPECT_TRUE(table.openURL(QStringLiteral("quenrak://mail/create?to=ann@corp.example"), {{"subject", "x"}}));
    EXPECT_EQ(editors.composed, 2);

    EXPECT_TRUE(router.open(PageRouter::kContactCreate));
    ASSERT_EQ(editors.contactTitles.size(), 1);
    // The title has to be display text, neither empty nor the bare key.
    EXPECT_FALSE(editors.contactTitles[0].isEmpty());
    EXPECT_NE(editors.contactTitles[0], QStringLiteral("contact.create"));
    EXPECT_TRUE(editors.events.isEmpty());

    // Only the exact addresses are routes.
    for (const char* other : {"quenrak://mail/create/more", "quenrak://mail", "quenrak://calendar/edit",
                              "other://mail/create", "", "quenrak://contact/create/"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(table.openURL(QString::fromLatin1(other)));
    }
    // The refused addresses must also have had no side effect, so both counts stand where they
    // were.
    EXPECT_EQ(editors.composed, 2);
    EXPECT_EQ(editors.contactTitles.size(), 1);
}

TEST(PageRouter, TheEventEditorOutlivesItsCallerUntilItsWindowCloses) {
    quenrak::test::bizApp();
    biz::UrlRouter table;
    Editors editors;
    PageRouter router(editors.seams(), table);
    auto& manager = biz::DissociateWindowManager::shared();
    // The manager is shared by the whole process and may already hold windows, so later counts are
    // taken relative to this one.
    const size_t before = manager.count();

    openInAScope(router, PageRouter::kCalendarCreate);
    openInAScope(router, PageRouter::kCalendarCreate);
    // Carries out any deletion queued when the callers returned. Without it, an editor already
    // doomed would still look alive in the checks below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(editors.events.size(), 2);
    EXPECT_NE(editors.events[0], editors.events[1]);
    EXPECT_TRUE(editors.events[0] && editors.events[1]);
    EXPECT_EQ(manager.count(), before + 2);

    // The editors are plain objects with no window to close, so the close event is sent to them by
    // hand.
    QEvent close(QEvent::Close);
    QCoreApplication::sendEvent(editors.events[0], &close);
    // No event loop is turning here, so a deletion queued by the close needs this push before the
    // pointer can read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(editors.events[0]);
    EXPECT_TRUE(editors.events[1]);
    EXPECT_EQ(manager.count(), before + 1);
    // Closing the second editor too leaves the shared manager as the test found it.
    QCoreApplication::sendEvent(editors.events[1], &close);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(manager.count(), before);
}

TEST(PageRouter, RoutesOfAGoneRouterOpenNothingUntilAnotherRegistersThem) {
    quenrak::test::bizApp();
    biz::UrlRouter table;
    Editors first;
    auto router = std::make_unique<PageRouter>(first.seams(), table);
    router.reset();
    // The table still knows the address and answers true, though no editor opens. A true result
    // means the route was found, not that something was created.
    EXPECT_TRUE(table.openURL(PageRouter::kMailCreate));
    EXPECT_TRUE(table.openURL(PageRouter::kCalendarCreate));
    EXPECT_EQ(first.composed, 0);
    EXPECT_TRUE(first.events.isEmpty());

    Editors second;
    // Registering the same addresses again in the same table takes over from the dead routes: the
    // second set counts 1 and the first stays at 0.
    PageRouter again(second.seams(), table);
    EXPECT_TRUE(again.open(PageRouter::kMailCreate));
    EXPECT_EQ(second.composed, 1);
    EXPECT_EQ(first.composed, 0);
}

TEST(PageRouter, TheUiLayersRouterOpensTheShellsSeams) {
    quenrak::test::bizApp();
    QList<biz::MailLink> composed;
    QStringList titles;
    QPointer<QObject> event;
    biz::UILayer::Hooks hooks;
    hooks.compose = [&](const biz::MailLink& link) { composed << link; };
    // The weak pointer is set and then converted to the plain pointer the hook must return, which
    // is why the return type is spelled out.
    hooks.newCalendarEvent = [&]() -> QObject* { return event = new QObject; };
    hooks.editContact = [&](const QString& title) { titles << title; };
    biz::UILayer layer(std::move(hooks));
    auto router = layer.createPageRouter();

    EXPECT_TRUE(router->open(QStringLiteral("quenrak://mail/create?to=ann@corp.example")));
    EXPECT_TRUE(router->open(PageRouter::kMailCreate));
    ASSERT_EQ(composed.size(), 2);
    // The recipient in the first address is dropped: the create route hands over a blank link
    // whatever the query says.
    for (const auto& link : composed) EXPECT_TRUE(link.to.isEmpty() && link.subject.isEmpty() && link.body.isEmpty());
    EXPECT_TRUE(router->open(PageRouter::kContactCreate));
    EXPECT_EQ(titles.size(), 1);
    EXPECT_TRUE(router->open(PageRouter::kCalendarCreate));
    ASSERT_TRUE(event);
    // An editor made through the layer's hook is also kept until its close event and then deleted,
    // just as with a router built directly.
    QEvent close(QEvent::Close);
    QCoreApplication::sendEvent(event, &close);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(event);
}

// The calendar page's New, as the program wires it, opens the create
// address, and the shell's router answers it with a new event's editor.
TEST(PageRouter, TheCalendarsNewOpensTheCreateAddress) {
    quenrak::test::bizApp();
    int made = 0;
    biz::UILayer::Hooks hooks;
    // Only the count matters here, so no editor is handed back and there is no window to clean up.
    hooks.newCalendarEvent = [&]() -> QObject* {
        ++made;
        return nullptr;
    };
    biz::UILayer layer(std::move(hooks));
    // The program's router answers the shared table's routes.
    auto router = layer.createPageRouter();
    kvm::EventEditorWindows windows{kvm::EventEditorWindows::Environment{}};
    // Only createNew is used below, so the first three arguments can be left null.
    const calendarui::CalendarPageSeams seams = biz::makeCalendarSeams(nullptr, nullptr, nullptr, windows);
    ASSERT_TRUE(seams.createNew);
    // This reaches the hook through the shared table. The router above is not named again but has
    // to be alive at this point, since the routes of a gone router open nothing.
    seams.createNew();
    EXPECT_EQ(made, 1);
}

}  // namespace biz_page_router_test
