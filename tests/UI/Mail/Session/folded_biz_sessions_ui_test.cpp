// The folded business conversation over a live list changed by hand: order
// by send date, newest first, 64 px rows, mails joining in place.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "UI/Mail/Session/folded_biz_sessions.h"
#include "acd/manual_list_model.h"
#include "tests/UI/Mail/Session/fake_avatars.h"
#include "tests/UI/Mail/Session/row_records.h"
#include "tests/UI/ui_test_app.h"

namespace {

using namespace rowrecords;

// Drives a `FoldedBizSessionList` without an account: `rowOf` makes rows from a subject and a send
// date, a `ManualListModel` stands for the live list, and the list gets it through the callback
// passed to its constructor. The tests then change that model or answer a picture load, and read
// the result back from the model's rows or from grabbed pixels. `installWorld` and `removeWorld`
// bracket each test, so the lists are built and destroyed between them.
acd::ACDVariant rowOf(const QString& subject, int64_t sendDate) {
    // A stored row, as the live list delivers: its keys answer the sort.
    const WANSession made = conversationOf({.subject = subject, .sendDate = sendDate});
    return acd::ACDVariant(std::shared_ptr<acd::IACDKV>(wan::Session::fromJson(made.toCore()->toJson())));
}

QStringList subjects(const QAbstractItemModel* model) {
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row) {
        out.push_back(model->index(row, 0).data(bridge::ACDItemModel::ObjectRole).value<WANSession>().subject());
    }
    return out;
}

class FoldedBizSessions : public ::testing::Test {
protected:
    void SetUp() override { installWorld(); }
    void TearDown() override { removeWorld(); }
    quenrak::test::UiAppFirst app;
};

TEST_F(FoldedBizSessions, NewestFirstAndMailsJoinInPlace) {
    auto live = std::make_shared<acd::ManualListModel>(
        std::vector<acd::ACDVariant>{rowOf("Tuesday", 200), rowOf("Thursday", 400), rowOf("Monday", 100)});
    const WANSession biz = conversationOf({.subject = "Invitations", .mailCount = 3, .bizType = 2});
    kvm::FoldedBizSessionList list(biz, [&](const WANSession& asked) {
        EXPECT_EQ(asked, biz);
        return live;
    });
    // With fatal reporting a breach of the model contract stops the test at once; the tester stays
    // attached during the append below, so the insert signals are checked as well.
    QAbstractItemModelTester tester(list.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.resize(320, 300);
    list.show();
    EXPECT_EQ(subjects(list.rows()), (QStringList{"Thursday", "Tuesday", "Monday"}));
    for (int row = 0; row < 3; ++row) EXPECT_EQ(list.sizeHintForRow(row), 64);

    QSignalSpy inserted(list.rows(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(list.rows(), &QAbstractItemModel::modelReset);
    // 300 falls between 400 and 200, so the new row must land at index 1. The signal's arguments
    // are parent, first and last, which is why argument 1 is compared, and no reset may stand in
    // for the insert.
    ASSERT_TRUE(live->appendObjects({rowOf("Wednesday", 300)}));
    EXPECT_EQ(subjects(list.rows()), (QStringList{"Thursday", "Wednesday", "Tuesday", "Monday"}));
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_EQ(reset.count(), 0);
    QCoreApplication::processEvents();  // the view's delayed layout
    quenrak::test::saveScreenshot(list.grab().toImage(), "folded-biz-sessions.png");
}

// A row shows its sender's own picture once it has come, the letter avatar
// until then.
TEST_F(FoldedBizSessions, ARowShowsTheSendersPictureOnceItHasCome) {
    // Installed before the list is built and, as the earlier local, destroyed after it, so the
    // list never outlives the fake services.
    ScopedFakeAvatars fake;
    auto live = std::make_shared<acd::ManualListModel>(std::vector<acd::ACDVariant>{rowOf("Monday", 100)});
    kvm::FoldedBizSessionList list(conversationOf({.subject = "Invitations", .bizType = 2}), [&](const WANSession&) {
        return live;
    });
    list.resize(320, 300);
    list.show();
    QCoreApplication::processEvents();
    const QRect row = list.visualRect(list.rows()->index(0, 0));
    // The sampled pixel lies 34 px in from the row's left edge, at half its height.
    const QPoint avatar(row.left() + 16 + 18, row.center().y());
    const QColor green(0, 160, 0);
    // Grabbing paints the row, so a picture must have been asked for by the next check, while the
    // pixel still shows something other than green.
    EXPECT_NE(list.viewport()->grab().toImage().pixelColor(avatar), green);
    ASSERT_FALSE(fake.avatars->asked.isEmpty());
    fake.avatars->answerAll(green);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.viewport()->grab().toImage().pixelColor(avatar), green);
}

TEST_F(FoldedBizSessions, WithoutMailsTheListIsEmpty) {
    kvm::FoldedBizSessionList empty(conversationOf({.bizType = 2}),
                                    [](const WANSession&) { return std::make_shared<acd::ManualListModel>(); });
    EXPECT_EQ(empty.rows()->rowCount(), 0);
    // A callback that returns null has to give the same zero rows as one that returns an empty
    // model.
    kvm::FoldedBizSessionList none(conversationOf({.bizType = 2}), [](const WANSession&) { return nullptr; });
    EXPECT_EQ(none.rows()->rowCount(), 0);
}

}  // namespace
