// The recall relay passes each result to every listener whose owner is
// alive, skips one that stops or goes while an earlier one runs, and lets a
// new owner's listener replace its old one; each result first takes the
// recall's notice off the window, once, heard by anyone or not.
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_recall_relay.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

namespace mail_recall_relay_test {

kvm::MailRecallListener recorder(QStringList& heard, const QString& name) {
    kvm::MailRecallListener l;
    l.finished = [&heard, name](const QString& id, qint64 status, qint32 failed) {
        heard << QStringLiteral("%1 finished %2 %3 %4").arg(name, id).arg(status).arg(failed);
    };
    l.failed = [&heard, name](const QString& id) { heard << name + " failed " + id; };
    l.cancelled = [&heard, name](const QString& id) { heard << name + " cancelled " + id; };
    return l;
}

TEST(MailRecallRelay, EveryLiveListenerHearsEveryResult) {
    kvm::MailRecallRelay relay;
    QStringList heard;
    QObject a, b;
    auto c = std::make_unique<QObject>();
    relay.listen(&a, recorder(heard, "a"));
    relay.listen(&b, recorder(heard, "b"));
    relay.listen(c.get(), recorder(heard, "c"));
    c.reset();  // gone: heard no more
    relay.OnRevokeTaskFinished(QStringLiteral("m1"), 3, 0);
    relay.OnRevokeFailed(QStringLiteral("m2"));
    relay.OnRevokeCanceld(QStringLiteral("m3"));
    EXPECT_EQ(heard, (QStringList{"a finished m1 3 0", "b finished m1 3 0", "a failed m2", "b failed m2",
                                  "a cancelled m3", "b cancelled m3"}));
    EXPECT_EQ(relay.listenerCount(), 2);

    // A second listen of one owner replaces its listener.
    heard.clear();
    relay.listen(&a, recorder(heard, "a2"));
    relay.stopListening(&b);
    relay.OnRevokeTaskFinished(QStringLiteral("m1"), 4, 2);
    EXPECT_EQ(heard, QStringList{"a2 finished m1 4 2"});
}

TEST(MailRecallRelay, AListenerStoppedOrGoneWhileAnEarlierOneRunsIsSkipped) {
    kvm::MailRecallRelay relay;
    QStringList heard;
    QObject first;
    auto second = std::make_unique<QObject>();
    QObject third;
    kvm::MailRecallListener closing = recorder(heard, "first");
    closing.finished = [&](const QString&, qint64, qint32) {
        heard << "first";
        second.reset();                  // closes the window of the second
        relay.stopListening(&third);     // and the third stops listening
        QObject* late = new QObject(&first);
        relay.listen(late, recorder(heard, "late"));  // hears the next one
    };
    relay.listen(&first, closing);
    relay.listen(second.get(), recorder(heard, "second"));
    relay.listen(&third, recorder(heard, "third"));
    relay.OnRevokeTaskFinished(QStringLiteral("m1"), 3, 0);
    EXPECT_EQ(heard, QStringList{"first"});
    heard.clear();
    relay.OnRevokeFailed(QStringLiteral("m1"));
    EXPECT_EQ(heard, (QStringList{"first failed m1", "late failed m1"}));
}

TEST(MailRecallRelay, EachResultHidesTheRecallsNoticeOnceBeforeAnyoneHearsIt) {
    QStringList heard;
    kvm::MailRecallRelay relay([&heard] { heard << "hide"; });
    relay.OnRevokeTaskFinished(QStringLiteral("m1"), 3, 0);
    relay.OnRevokeFailed(QStringLiteral("m2"));
    relay.OnRevokeCanceld(QStringLiteral("m3"));
    EXPECT_EQ(heard, (QStringList{"hide", "hide", "hide"}));

    heard.clear();
    QObject a, b;
    relay.listen(&a, recorder(heard, "a"));
    relay.listen(&b, recorder(heard, "b"));
    relay.OnRevokeFailed(QStringLiteral("m2"));
    EXPECT_EQ(heard, (QStringList{"hide", "a failed m2", "b failed m2"}));
}

}  // namespace mail_recall_relay_test
