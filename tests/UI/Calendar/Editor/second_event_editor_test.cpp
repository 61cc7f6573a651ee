#include "UI/Calendar/Editor/second_event_editor.h"

#include <gtest/gtest.h>

#include "tests/UI/Calendar/Editor/event_editor_fakes.h"

namespace {

using kvm::SecondEventEditor;
using namespace eventtest;

const QDateTime kSecondNow(QDate(2024, 3, 1), QTime(8, 0), Qt::LocalTime);

// A clock the test moves by hand.
struct FakeLater {
    QList<std::pair<int, std::function<void()>>> pending;
    SecondEventEditor::Later later() {
        return [this](int ms, std::function<void()> work) { pending.push_back({ms, std::move(work)}); };
    }
};

WANMutableCalendarEvent invitation(const QString& organizer, bool attendees) {
    WANMutableCalendarEvent event;
    event.setSubject("Review");
    event.setOrganizerEmail(organizer);
    if (attendees) bridge::calendar::setAttendeeList(event, {attendeeOf("demo@quenrak.test", "Demo", 0)});
    return event;
}

TEST(SecondEventEditor, ModesByHowItIsBuilt) {
    auto services = std::make_shared<FakeServices>();
    services->folders = {folderOf(200, 200, "My calendar")};
    EXPECT_EQ(SecondEventEditor::withEvent(services, invitation("demo@quenrak.test", true))->mode(),
              SecondEventEditor::AttendeeMode) << "built from an event: always attendee mode";
    EXPECT_EQ(SecondEventEditor::withInstance(services, invitation("bob@quenrak.test", true), {})->mode(),
              SecondEventEditor::AttendeeMode);
    EXPECT_EQ(SecondEventEditor::withInstance(services, invitation("demo@quenrak.test", true), {})->mode(),
              SecondEventEditor::OrganizerMode);
    EXPECT_EQ(SecondEventEditor::withInstance(services, invitation("bob@quenrak.test", false), {})->mode(),
              SecondEventEditor::OrganizerMode) << "no attendees";
    auto created = SecondEventEditor::newWithInitialTime(services, std::nullopt, kSecondNow);
    EXPECT_EQ(created->mode(), SecondEventEditor::CreateMode);
    EXPECT_FALSE(created->shouldCloseWindowWhenResignActive());
}

TEST(SecondEventEditor, DescriptionClampsUntilWrapped) {
    auto services = std::make_shared<FakeServices>();
    auto editor = SecondEventEditor::newWithInitialTime(services, std::nullopt, kSecondNow);
    const std::pair<double, double> clamped[] = {{30, 50}, {100, 100}, {400, 150}};
    for (const auto& [reported, shown] : clamped) {
        editor->webFrameHeightDidUpdate(reported);
        EXPECT_EQ(editor->bodyHeight(), shown) << reported;
    }
    editor->wrapInScrollView();
    editor->webFrameHeightDidUpdate(400);
    EXPECT_EQ(editor->bodyHeight(), 400);
}

TEST(SecondEventEditor, SendsNewEventsToTheOwnCalendarAndNothingElse) {
    auto services = std::make_shared<FakeServices>();
    services->folders = {folderOf(201, 203, "Shared"), folderOf(200, 200, "My calendar")};
    auto editor = SecondEventEditor::newWithInitialTime(services, QDateTime(QDate(2024, 3, 5), QTime(9, 0)), kSecondNow);
    int closes = 0;
    editor->onClose = [&] { ++closes; };
    editor->setSubject("Plan");
    editor->send("<br>");
    ASSERT_EQ(services->calls.size(), 1);
    EXPECT_EQ(services->calls[0].folder.rid(), 200u);
    EXPECT_EQ(services->calls[0].event.subject(), "Plan");
    EXPECT_EQ(closes, 1);

    auto organised = SecondEventEditor::withInstance(services, invitation("demo@quenrak.test", true), {});
    organised->setSubject("Changed");
    organised->send("<br>");
    organised->updateCalendar();
    organised->deleteCalendar();
    EXPECT_EQ(services->calls.size(), 1) << "the unsettled operations send nothing";
}

TEST(SecondEventEditor, ADeclineClosesHalfASecondLater) {
    auto services = std::make_shared<FakeServices>();
    FakeLater clock;
    auto editor = SecondEventEditor::withEvent(services, invitation("bob@quenrak.test", true), clock.later());
    int closes = 0;
    editor->onClose = [&] { ++closes; };
    editor->respond(1);
    EXPECT_TRUE(clock.pending.isEmpty()) << "accepting keeps it open";
    editor->respond(2);
    ASSERT_EQ(services->calls.size(), 2);
    EXPECT_EQ(services->calls[1].status, 2);
    ASSERT_EQ(clock.pending.size(), 1);
    EXPECT_EQ(clock.pending[0].first, 500);
    EXPECT_EQ(closes, 0);
    clock.pending[0].second();
    EXPECT_EQ(closes, 1);
}

}  // namespace
