// The mail bridge's list models over a real user database, with "main" on
// the Qt event loop: before the class map is loaded a mail list hands out
// no row objects, after it `WANMail`s (loading it twice registers once);
// `fetchMore` adds one window; a model released during a load answers 0
// once; search conditions come out as `WANMailSearchCondition` without any
// class map.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QThread>
#include <memory>
#include <string>

#include "bridge/foundation/class_registry.h"
#include "bridge/mail/mail_class_map.h"
#include "bridge/mail/wan_mail_models.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_mail_search_condition.h"
#include "bridge/start.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/mail/mail_test_support.h"

namespace bridge_mail_models {

using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

class BridgeMailModels : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        bridge::Start();
    }
    void TearDown() override {
        quenrak::test::drainQt();
        bridge::Stop();
    }

    void seedMails(int count) {
        db.write([&](const auto& c) {
            for (int i = 0; i < count; ++i) {
                auto mail = std::make_shared<wan::MutableMail>(db.context);
                mail->setItemID("item-" + std::to_string(i));
                mail->setSubject("subject " + std::to_string(i));
                mail->setSendDate(1000 + i);
                ASSERT_TRUE(mail->insertObject(c));
            }
        });
    }

    WANMail mailAt(const QAbstractItemModel& model, int row) {
        return model.data(model.index(row, 0), bridge::ACDItemModel::ObjectRole).value<WANMail>();
    }

    mailtest::MailDatabase db;
};

TEST_F(BridgeMailModels, MailRowsAreNullUntilTheClassMapIsLoadedAndThenWANMailsOnce) {
    // The map is loaded once per process: when an earlier test of the
    // program loaded it, only what follows the load can be seen (the test
    // run alone, as CTest runs it, sees both).
    const bool unloaded = !ACDVariantUiConvertor::isRegistered("Mail");
    seedMails(5);
    WANMailSQLModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setup(GemContext(db.context), "", "sendDate:0", "", -1);
    ASSERT_TRUE(runQtUntil([&] { return model.rowCount() == 5; }));
    if (unloaded) EXPECT_FALSE(model.data(model.index(0, 0), bridge::ACDItemModel::ObjectRole).isValid());

    bridge::mail::loadMailClassMap();
    bridge::mail::loadMailClassMap();
    for (const char* name : {"Mail", "Tag", "Session", "MailReceiver", "Folder", "Account"}) {
        EXPECT_TRUE(ACDVariantUiConvertor::isRegistered(name)) << name;
    }
    const WANMail first = mailAt(model, 0);
    ASSERT_FALSE(first.isNull());
    // Newest first.
    EXPECT_EQ(first.subject(), "subject 4");
    EXPECT_EQ(mailAt(model, 4).itemID(), "item-0");
}

TEST_F(BridgeMailModels, FetchMoreAddsOneWindowAndLoadMoreAnswersTheNumberAdded) {
    bridge::mail::loadMailClassMap();
    seedMails(7);
    // No model tester here: it fetches more by itself.
    WANMailSQLModel model;
    model.setup(GemContext(db.context), "", "sendDate:0", "", 3);
    ASSERT_TRUE(runQtUntil([&] { return model.rowCount() == 3; }));
    ASSERT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    ASSERT_TRUE(runQtUntil([&] { return model.rowCount() == 6; }));
    EXPECT_EQ(mailAt(model, 5).itemID(), "item-1");

    std::vector<quint64> answers;
    bool onGui = false;
    model.loadMore([&](quint64 added) {
        answers.push_back(added);
        onGui = QThread::currentThread() == qtApp().thread();
    });
    ASSERT_TRUE(runQtUntil([&] { return !answers.empty(); }));
    quenrak::test::drainQt();
    EXPECT_EQ(answers, std::vector<quint64>{1});
    EXPECT_TRUE(onGui);
    EXPECT_EQ(model.rowCount(), 7);
}

TEST_F(BridgeMailModels, AModelReleasedDuringALoadAnswersZeroOnce) {
    seedMails(4);
    auto model = std::make_unique<WANMailSQLModel>();
    model->setup(GemContext(db.context), "", "sendDate:0", "", 2);
    ASSERT_TRUE(runQtUntil([&] { return model->rowCount() == 2; }));
    std::vector<quint64> answers;
    model->loadMore([&](quint64 added) { answers.push_back(added); });
    model.reset();
    ASSERT_TRUE(runQtUntil([&] { return !answers.empty(); }));
    quenrak::test::drainQt();
    EXPECT_EQ(answers, std::vector<quint64>{0});
}

TEST_F(BridgeMailModels, SearchConditionRowsAreWANMailSearchConditions) {
    db.write([&](const auto& c) {
        auto condition = std::make_shared<wan::MutableMailSearchCondition>(db.context);
        condition->setSearchTerm("invoice");
        ASSERT_TRUE(condition->insertObject(c));
    });
    WANMailSearchConditionSQLModel model;
    model.setup(GemContext(db.context), "", "", "", -1);
    ASSERT_TRUE(runQtUntil([&] { return model.rowCount() == 1; }));
    const auto condition = model.data(model.index(0, 0), bridge::ACDItemModel::ObjectRole).value<WANMailSearchCondition>();
    ASSERT_FALSE(condition.isNull());
    EXPECT_EQ(condition.searchTerm(), "invoice");
}

}  // namespace bridge_mail_models
