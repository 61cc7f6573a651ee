// Copies of one record wrapper read on several threads at once: the first
// reads of each text and row column race to publish what they converted,
// and every reader sees the same values.
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "attendee.h"
#include "bridge/mail/mail_class_map.h"
#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_session.h"
#include "session.h"
#include "tests/bridge/qt_test_app.h"

namespace {

TEST(BridgeColumnCache, CopiesOfOneRowReadOnManyThreadsAgree) {
    quenrak::test::qtApp();
    bridge::mail::loadMailClassMap();
    constexpr int kThreads = 6;
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        auto row = std::make_shared<wan::MutableSession>();
        row->setSubject("Quarterly planning " + std::to_string(round));
        row->setSessionID("s" + std::to_string(round));
        auto sender = std::make_shared<wan::MutableAttendee>();
        sender->setEmail("sender@quenrak.test");
        row->setSender(sender);
        const WANSession shared(row);
        std::latch start(kThreads);
        std::vector<std::thread> readers;
        std::vector<int> wrong(kThreads, 0);
        for (int t = 0; t < kThreads; ++t) {
            readers.emplace_back([&, t, copy = shared] {
                start.arrive_and_wait();
                for (int i = 0; i < 50; ++i) {
                    if (copy.subject() != QStringLiteral("Quarterly planning %1").arg(round)) ++wrong[t];
                    if (copy.sessionID() != QStringLiteral("s%1").arg(round)) ++wrong[t];
                    if (copy.sender().value<WANAttendee>().email() != "sender@quenrak.test") ++wrong[t];
                }
            });
        }
        for (auto& reader : readers) reader.join();
        for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
    }
}

}  // namespace
