/*
 * Holds the notification centre to its rules on delivery, removal and missing observers. Observers
 * are either handlers, removed through the registration that addObserver returns, or objects,
 * removed by name and object. Captured log lines show when a post found no name to deliver to, and
 * the last test goes through the process-wide default centre that wan::PostNotification uses.
 */
#include "driver/event/notification_center.h"

#include <gtest/gtest.h>

#include "tests/support/capture_logger.h"

namespace {

using wan::Notification;
using wan::NotificationCenter;

TEST(NotificationCenterTest, ANameNobodyRegisteredIsReportedOncePerPost) {
    quenrak::test::ScopedCaptureLogger logs;
    NotificationCenter centre;
    centre.postNotification("NobodyListens", {});
    centre.postNotification("NobodyListens", {});
    // The bare line, through the logging front end.
    quenrak::test::CaptureLogger::flush();
    // Matches the whole message and counts it, so a warning given only for the first post, or with
    // extra text around it, fails.
    int warnings = 0;
    for (const auto& line : logs->lines()) {
        if (line.message == "postNotification NobodyListens can't find any Registration") ++warnings;
    }
    EXPECT_EQ(warnings, 2);

    // A name whose registrations were all removed stays quiet.
    auto registration = centre.addObserver("Quiet", [](const std::shared_ptr<Notification>&) { FAIL(); });
    centre.removeObserver(registration);
    logs->clear();
    centre.postNotification("Quiet", {});
    // The centre must tell a name it never knew from one whose list has become empty; only the
    // former is worth a warning.
    EXPECT_FALSE(logs->contains("Quiet"));
}

TEST(NotificationCenterTest, EachRegistrationGetsItsOwnCopyAndSurvivesARemovalDuringDelivery) {
    NotificationCenter centre;
    int calls = 0;
    // Declared before the handler, which captures it by reference: the registration exists only
    // after addObserver returns, yet the handler needs it when it runs.
    NotificationCenter::RegistrationPtr selfRemoving;
    auto handler = [&](const std::shared_ptr<Notification>& n) {
        ++calls;
        EXPECT_EQ(n->userInfo.at("k").string_value(), "v");
        n->userInfo["k"] = "changed";  // must not reach the others
        // All three handlers run this line, so after the first call the registration is already
        // removed and removing it again must do no harm.
        centre.removeObserver(selfRemoving);
    };
    selfRemoving = centre.addObserver("N", handler);
    auto second = centre.addObserver("N", handler);
    auto third = centre.addObserver("N", handler);
    centre.postNotification("N", {{"k", "v"}});
    // Three calls show that a removal in mid-delivery skips nobody; the value check in the handler
    // shows that one observer's change did not leak to the next.
    EXPECT_EQ(calls, 3);

    calls = 0;
    centre.postNotification("N", {{"k", "v"}});
    EXPECT_EQ(calls, 2);  // the first removed itself
    centre.removeObserver(second);
    calls = 0;
    centre.postNotification("N", {{"k", "v"}});
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenterTest, ObserverObjectsAreRemovedByNameAndObject) {
    struct Counter : wan::NotificationObserver {
        void onNotification(const std::shared_ptr<Notification>& n) override { names.push_back(n->name); }
        std::vector<std::string> names;
    };
    NotificationCenter centre;
    auto counter = std::make_shared<Counter>();
    centre.addObserver("A", counter);
    centre.addObserver("A", counter);
    centre.postNotification("A", {});
    EXPECT_EQ(counter->names.size(), 2u);
    // The same object was registered twice and one removal drops one registration, so the next
    // post adds a single call: 2 + 1 = 3.
    centre.removeObserver("A", counter);
    centre.postNotification("A", {});
    EXPECT_EQ(counter->names.size(), 3u);
}

TEST(NotificationCenterTest, TheContactFolderNotificationCarriesTheIdAsText) {
    auto centre = std::make_shared<NotificationCenter>();
    NotificationCenter::setDefaultCenter(centre);
    json11::Json::object received;
    centre->addObserver("ContactFolderChangedNotification",
                        [&](const std::shared_ptr<Notification>& n) { received = n->userInfo; });
    wan::PostNotification(12);
    // The quotes around 12 matter: observers must read the id as a string, not as a number.
    EXPECT_EQ(json11::Json(received).dump(), R"({"ContactNotificationFolderIDKey": "12"})");
    // The default centre outlives the test unless it is reset, and its handler refers to the local
    // `received`.
    NotificationCenter::setDefaultCenter(nullptr);
    EXPECT_EQ(NotificationCenter::defaultCenter(), nullptr);
    wan::PostNotification(13);  // no centre: nothing happens
}

}  // namespace
