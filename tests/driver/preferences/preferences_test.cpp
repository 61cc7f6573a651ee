#include "driver/preferences/preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/driver/driver_test_support.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PreferencesTest : public ::testing::Test {
protected:
    std::string file() const { return dir.file("sdk_preferences"); }
    quenrak::test::TempDir dir;
};

TEST_F(PreferencesTest, ValuesRoundTripThroughTheFile) {
    {
        wan::Preferences prefs(false);
        prefs.Load(dir.path());
        prefs.SetString("ann@example.com_section", "Favorite");
        prefs.SetValue(3, "unread");
        prefs.SetStringList({"a", "b"}, "folders");
        prefs.SetIntList({1, -2}, "ids");
        EXPECT_EQ(prefs.Save(), nullptr);
    }
    EXPECT_EQ(readText(file()),
              R"({"Favorite": "ann@example.com_section", "folders": ["a", "b"], "ids": [1, -2], "unread": 3})");
    wan::Preferences again(false);
    again.Load(dir.path());
    EXPECT_EQ(again.GetString("Favorite"), "ann@example.com_section");
    EXPECT_EQ(again.GetInt("unread"), 3);
    EXPECT_EQ(again.GetStringList("folders"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(again.GetIntList("ids"), (std::vector<int32_t>{1, -2}));
    // Readings of another kind give the empty value.
    EXPECT_EQ(again.GetInt("Favorite"), 0);
    EXPECT_EQ(again.GetString("unread"), "");
    EXPECT_EQ(again.GetIntList("folders"), (std::vector<int32_t>{0, 0}));
}

TEST_F(PreferencesTest, NothingIsWrittenUntilSomethingWasSet) {
    std::ofstream(file()) << R"({"kept": "as is"})";
    wan::Preferences prefs(false);
    prefs.Load(dir.path());
    EXPECT_EQ(prefs.GetString("absent"), "");  // adds the key with null
    EXPECT_EQ(prefs.Save(), nullptr);
    EXPECT_EQ(readText(file()), R"({"kept": "as is"})");

    EXPECT_FALSE(prefs.HasKey("never"));
    prefs.SetValue(1, "n");
    EXPECT_EQ(prefs.Save(), nullptr);
    EXPECT_EQ(readText(file()), R"({"absent": null, "kept": "as is", "n": 1})");
}

TEST_F(PreferencesTest, AFileThatDoesNotParseIsKeptAsideAndNeverSavedOver) {
    struct Case {
        const char* text;
    };
    for (const Case& c : {Case{"[1, 2, 3]"}, Case{R"({"theme": "dark", "sig)"}, Case{"\x01garbage"}}) {
        SCOPED_TRACE(c.text);
        std::filesystem::remove(file());
        std::filesystem::remove(file() + ".unreadable");
        std::filesystem::remove(file() + ".unreadable-2");
        std::ofstream(file() + ".unreadable") << "an earlier one";
        std::ofstream(file()) << c.text;

        wan::Preferences prefs(false);
        prefs.SetValue(9, "before");
        prefs.Load(dir.path());
        EXPECT_FALSE(prefs.HasKey("before"));  // the defaults, not what was set before
        EXPECT_EQ(readText(file() + ".unreadable-2"), c.text);
        EXPECT_EQ(readText(file() + ".unreadable"), "an earlier one");

        prefs.SetValue(1, "n");
        EXPECT_EQ(prefs.Save(), nullptr);
        EXPECT_EQ(readText(file()), R"({"n": 1})");
        EXPECT_EQ(readText(file() + ".unreadable-2"), c.text);
    }

    wan::Preferences missing(false);
    missing.SetValue(9, "before");
    missing.Load(dir.path() + "/nowhere");
    EXPECT_TRUE(missing.HasKey("before"));  // nothing read, nothing replaced
}

TEST_F(PreferencesTest, AFailedWriteIsReportedAndTheTableKept) {
    const std::string blocked = dir.file("not_a_folder");
    std::ofstream(blocked) << "x";
    wan::Preferences prefs(false);
    prefs.Load(blocked);
    prefs.SetString("v", "k");
    auto error = prefs.Save();
    ASSERT_NE(error, nullptr);
    EXPECT_NE(error->error_code(), 0);
    EXPECT_EQ(prefs.GetString("k"), "v");
}

TEST_F(PreferencesTest, AutoSaveWritesEvery30SecondsOnMain) {
    quenrak::test::ManualTime time;
    {
        wan::Preferences prefs(true);
        prefs.Load(dir.path());
        prefs.SetValue(1, "n");
        time.runFor(std::chrono::seconds(29));
        EXPECT_FALSE(fs::exists(file()));
        time.runFor(std::chrono::seconds(1));
        EXPECT_EQ(readText(file()), R"({"n": 1})");
        prefs.SetValue(2, "n");
    }
    time.runFor(std::chrono::seconds(60));  // the timer went with the table
    EXPECT_EQ(readText(file()), R"({"n": 1})");

    wan::Preferences manual(false);
    manual.Load(dir.path());
    manual.SetValue(5, "n");
    time.runFor(std::chrono::seconds(60));
    EXPECT_EQ(readText(file()), R"({"n": 1})");
}

}  // namespace
