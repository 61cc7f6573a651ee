// The version check: nothing before the core is ready, without a user or
// while one runs; statuses 1, 2 and 3 with a version give a notice, other
// statuses, an empty version and a failure none; the unwired seam answers
// "not available".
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
    struct Case {
        int status;
        const char* version;
        bool notice;
    };
    for (const Case& c : {Case{1, "9.9", true}, Case{3, "9.9", true}, Case{2, "9.9", true}, Case{0, "9.9", false},
                          Case{4, "9.9", false}, Case{1, "", false}}) {
        if (!pending) check.checkUpdate("a@b.example", true);
        auto done = std::exchange(pending, {});
        notices.clear();
        done({c.status, c.version, ""});
        EXPECT_EQ(notices.size(), c.notice ? 1 : 0) << c.status << " " << c.version;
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
