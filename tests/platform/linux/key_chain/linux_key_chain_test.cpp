/*
 * Checks where the Linux build keeps small secret values: in a private JSON file, or in the
 * desktop's Secret Service when one can be reached. The file tests write through one object and
 * read through another, or put prepared text in the file's place, so they look at what is on disk.
 * A central rule is that a missing entry and an unreadable file are different results, since a put
 * may create the first but must leave the second untouched. The last test covers the robot, whose
 * alarm ends up as a line in the log.
 */
#include "platform/linux/linux_key_chain.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "ZorvelSDK-Depends/common/util/uuid.h"
#include "platform/linux/linux_robot.h"
#include "tests/support/capture_logger.h"
#include "tests/support/temp_dir.h"

namespace {

using zorvel::platform::FileKeyChain;

mode_t keyChainModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

TEST(FileKeyChainTest, ValuesSurviveInAPrivateFile) {
    quenrak::test::TempDir dir;
    // Neither "data" nor the folder below it exists yet, so the key chain has to create them, and
    // the mode check further down applies to the folder it made.
    const std::string folder = dir.path() + "/data/org.quenrak";
    {
        FileKeyChain chain(folder);
        EXPECT_EQ(chain.get("deviceId"), "");
        chain.put("deviceId", "d-123");
        chain.put("other", "o");
        chain.put("deviceId", "d-456");
        // A put with an empty key is not counted as a failed write, as the next check shows.
        chain.put("", "ignored");
        EXPECT_TRUE(chain.lastPutSucceeded());
        EXPECT_EQ(chain.get("deviceId"), "d-456");
    }
    // A new object over the same folder, made after the first is gone, so the values can only come
    // from the file.
    FileKeyChain reopened(folder);
    EXPECT_EQ(reopened.get("deviceId"), "d-456");
    EXPECT_EQ(reopened.get("other"), "o");
    EXPECT_EQ(keyChainModeOf(folder), 0700u);
    EXPECT_EQ(keyChainModeOf(reopened.path()), 0600u);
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
    // "key_chain" is the file the first chain has just written. Using it as a folder makes the
    // write fail for root too, which a removed permission would not do.
    FileKeyChain blocked(dir.file("key_chain") + "/below_a_file");
    blocked.put("deviceId", "lost");
    EXPECT_FALSE(blocked.lastPutSucceeded());
    // The value lies in the very file that stood in the way, so this also shows that the failed
    // put did not replace it with a folder.
    EXPECT_EQ(chain.get("deviceId"), "kept");
}

TEST(FileKeyChainTest, AReadTellsAMissingEntryFromAFileThatCannotBeRead) {
    using zorvel_gen::KeyChainReadStatus;
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;  // the key chain file
        KeyChainReadStatus status;
        std::string value;
    };
    auto write = [](const std::string& text) {
        // The text is captured by value, because the returned function is called after write() has
        // ended and its parameter is gone.
        return [text](const std::string& path) { std::ofstream(path, std::ios::binary) << text; };
    };
    const Case cases[] = {
        {"no file", [](const std::string&) {}, KeyChainReadStatus::kNoEntry, ""},
        {"empty file", write(""), KeyChainReadStatus::kNoEntry, ""},
        {"other keys only", write(R"({"other":"o"})"), KeyChainReadStatus::kNoEntry, ""},
        {"the value", write(R"({"deviceId":"d-1","other":"o"})"), KeyChainReadStatus::kFound, "d-1"},
        {"cut-off text", write(R"({"deviceId":"d-1")"), KeyChainReadStatus::kUnreadable, ""},
        {"not an object", write(R"(["deviceId"])"), KeyChainReadStatus::kUnreadable, ""},
        {"not a text value", write(R"({"deviceId":7})"), KeyChainReadStatus::kUnreadable, ""},
        // Not readable as a file at all (root reads any mode, so no chmod).
        {"a folder in its place", [](const std::string& path) { std::filesystem::create_directory(path); },
         KeyChainReadStatus::kUnreadable, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        quenrak::test::TempDir dir;
        // The chain is created before the file is put in place, so read() has to look at the disk
        // when it is called.
        FileKeyChain chain(dir.path());
        c.make(chain.path());
        const auto read = chain.read("deviceId");
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.value, c.value);
        // get() gives "" both for a missing entry and for an unreadable file. Code that must not
        // mistake one for the other has to use the status from read().
        EXPECT_EQ(chain.get("deviceId"), c.value);
    }
}

TEST(FileKeyChainTest, AFileThatCannotBeReadIsNeverReplacedByAPut) {
    quenrak::test::TempDir dir;
    FileKeyChain chain(dir.path());
    // The text breaks off after the name "deviceId", so it does not parse, yet the value of
    // "sdkDatabaseKey" is still in it. A put that took the file for empty and wrote a new one
    // would destroy that value.
    const std::string damaged = R"({"sdkDatabaseKey":"00112233445566778899aabbccddeeff","deviceId")";
    std::ofstream(chain.path(), std::ios::binary) << damaged;
    chain.put("deviceId", "d-2");
    EXPECT_FALSE(chain.lastPutSucceeded());
    std::ifstream in(chain.path(), std::ios::binary);
    // Compared byte by byte with what was written, as a damaged file cannot be checked through the
    // key chain itself.
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, damaged) << "the stored key went with the damaged file";
}

TEST(SecretServiceKeyChainTest, StoresAndReadsWhenASecretServiceIsReachable) {
    if (!zorvel::platform::SecretServiceKeyChain::Available()) {
        GTEST_SKIP() << "no Secret Service on the session bus";
    }
    quenrak::test::TempDir dir;
    zorvel::platform::SecretServiceKeyChain chain(std::make_shared<FileKeyChain>(dir.path()));
    // The service outlives the test run, so a fixed key could still hold a value from an earlier
    // one. A random key makes the two checks for a missing entry reliable.
    const std::string key = "quenrak-test-" + zorvel::random_uuid();
    EXPECT_EQ(chain.get(key), "");
    EXPECT_EQ(chain.read(key).status, zorvel_gen::KeyChainReadStatus::kNoEntry);
    chain.put(key, "secret-value");
    EXPECT_EQ(chain.get(key), "secret-value");
    EXPECT_EQ(chain.read(key).status, zorvel_gen::KeyChainReadStatus::kFound);
}

TEST(LinuxRobotTest, AlarmsAreOnlyLogged) {
    quenrak::test::ScopedCaptureLogger logs;
    zorvel::platform::LinuxRobot robot;
    // The arguments return in the log line by position: "APP" as the module, "SendMail" as the
    // point, then the code 203, the message and the details in one text.
    robot.alarm("APP", "SendMail", 203, "mail body not exist", "{account:a,fp:f}");
    EXPECT_TRUE(logs->contains("[moduleName:APP][pointName:SendMail][msg:alarm 203: mail body not exist {account:a,fp:f}]"));
}

}  // namespace
