#include "platform/linux/linux_key_chain.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "ZorvelSDK-Depends/common/util/uuid.h"
#include "platform/linux/linux_robot.h"
#include "tests/support/capture_logger.h"
#include "tests/support/temp_dir.h"

namespace {

using zorvel::platform::FileKeyChain;

mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

TEST(FileKeyChainTest, ValuesSurviveInAPrivateFile) {
    quenrak::test::TempDir dir;
    const std::string folder = dir.path() + "/data/org.quenrak";
    {
        FileKeyChain chain(folder);
        EXPECT_EQ(chain.get("deviceId"), "");
        chain.put("deviceId", "d-123");
        chain.put("other", "o");
        chain.put("deviceId", "d-456");
        chain.put("", "ignored");
        EXPECT_TRUE(chain.lastPutSucceeded());
        EXPECT_EQ(chain.get("deviceId"), "d-456");
    }
    FileKeyChain reopened(folder);
    EXPECT_EQ(reopened.get("deviceId"), "d-456");
    EXPECT_EQ(reopened.get("other"), "o");
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(reopened.path()), 0600u);
    // Only the key chain file is left: no temporary files.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(FileKeyChainTest, AFailedWriteIsReportedAndKeepsTheOldValues) {
    quenrak::test::TempDir dir;
    FileKeyChain chain(dir.path());
    chain.put("deviceId", "kept");
    FileKeyChain blocked(dir.file("key_chain") + "/below_a_file");
    blocked.put("deviceId", "lost");
    EXPECT_FALSE(blocked.lastPutSucceeded());
    EXPECT_EQ(chain.get("deviceId"), "kept");
}

TEST(SecretServiceKeyChainTest, StoresAndReadsWhenASecretServiceIsReachable) {
    if (!zorvel::platform::SecretServiceKeyChain::Available()) {
        GTEST_SKIP() << "no Secret Service on the session bus";
    }
    quenrak::test::TempDir dir;
    zorvel::platform::SecretServiceKeyChain chain(std::make_shared<FileKeyChain>(dir.path()));
    const std::string key = "quenrak-test-" + zorvel::random_uuid();
    EXPECT_EQ(chain.get(key), "");
    chain.put(key, "secret-value");
    EXPECT_EQ(chain.get(key), "secret-value");
}

TEST(LinuxRobotTest, AlarmsAreOnlyLogged) {
    quenrak::test::ScopedCaptureLogger logs;
    zorvel::platform::LinuxRobot robot;
    robot.alarm("APP", "SendMail", 203, "mail body not exist", "{account:a,fp:f}");
    EXPECT_TRUE(logs->contains("[moduleName:APP][pointName:SendMail][msg:alarm 203: mail body not exist {account:a,fp:f}]"));
}

}  // namespace
