// The version check: nothing before the core is ready, without a user or
// while one runs; statuses 1 and 3 give a notice, 2 and a failure none; the
// unwired seam answers "not available".
#include <gtest/gtest.h>

#include <QStringList>

#include "Biz/Layer/update_check.h"

namespace biz_update_check_test {

using biz::UpdateCheck;

TEST(UpdateCheck, NoticesForOfferedUpdatesOnlyOneCheckAtATime) {
    std::function<void(const UpdateCheck::Answer&)> pending;
    int asked = 0;
    QStringList notices;
    UpdateCheck check(
        [&](const QString&, std::function<void(const UpdateCheck::Answer&)> done) {
            ++asked;
            pending = std::move(done);
        },
        [&](const QString& version) { notices << version; });
    check.checkUpdate("a@b.example", true);
    EXPECT_EQ(asked, 0);  // the core is not ready
    check.setSDKReady(true);
    check.checkUpdate("a@b.example", false);
    EXPECT_EQ(asked, 0);  // no user
    check.checkUpdate("a@b.example", true);
    check.checkUpdate("a@b.example", true);
    EXPECT_EQ(asked, 1);  // one at a time
    for (const auto& [status, notice] : std::vector<std::pair<int, bool>>{{1, true}, {3, true}, {2, false}, {0, false}}) {
        if (!pending) check.checkUpdate("a@b.example", true);
        auto done = std::exchange(pending, {});
        notices.clear();
        done({status, "9.9", ""});
        EXPECT_EQ(notices.size(), notice ? 1 : 0) << status;
        EXPECT_FALSE(check.isUpdating());
    }
    check.checkUpdate("a@b.example", true);
    std::exchange(pending, {})({1, "9.9", "failed"});
    EXPECT_TRUE(notices.isEmpty());

    UpdateCheck unwired(UpdateCheck::notAvailable(), [&](const QString& v) { notices << v; });
    unwired.setSDKReady(true);
    unwired.checkUpdate("a@b.example", true);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_FALSE(unwired.isUpdating());
}

}  // namespace biz_update_check_test
