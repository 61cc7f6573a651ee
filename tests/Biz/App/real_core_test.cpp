// The shell's part of the core's configuration record: the defaults of the
// texts and the signature switch, then what the start writes (subjects,
// recipients, whose name defaults to the address's local part, and the
// calendar helper); the crawl switch follows the business layer.
#include <gtest/gtest.h>

#include "Biz/App/real_core.h"
#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "src/mail/service/sdk_config_data.h"
#include "src/skeleton/sdk/startup_settings.h"

namespace biz_real_core_test {

TEST(RealCore, TheStartFillsTheShellsPartOfTheConfiguration) {
    auto config = zorvel::Singleton<wan::SDKConfigData>::sharedInstance();
    EXPECT_EQ(config, zorvel::Singleton<wan::SDKConfigData>::sharedInstance());
    // The defaults, on a record of its own: the process's record may hold
    // what earlier tests of the program (or an earlier start) wrote.
    const wan::SDKConfigData defaults;
    EXPECT_EQ(defaults.feedbackMailSubject(), "Quenrak Desktop Client Feedback");
    EXPECT_EQ(defaults.crashReportMailSubject(), "Quenrak Desktop Client CrashReport");
    EXPECT_TRUE(defaults.useServerSignatures());
    EXPECT_EQ(defaults.mailUpdateBatchCount(), 50);
    EXPECT_EQ(defaults.crawlMailLimit(), 10000);

    wan::StartupSettings settings;
    biz::RealCore core(settings, nullptr);
    core.setFeedbackRecipient("help@quenrak.example", "");
    core.configure("[Quenrak] Linux Feedback - [0.1.0]", "[Quenrak] Linux Crash Report - [0.1.0]", true);
    EXPECT_EQ(config->feedbackMailSubject(), "[Quenrak] Linux Feedback - [0.1.0]");
    EXPECT_EQ(config->crashReportMailSubject(), "[Quenrak] Linux Crash Report - [0.1.0]");
    EXPECT_EQ(config->feedbackMailAddress(), "help@quenrak.example");
    EXPECT_EQ(config->crashReportMailName(), "help");
    EXPECT_TRUE(config->calendarHelper());
    core.crawlOnFolderSync(true);
    EXPECT_TRUE(config->crawlOnFolderSync());
    core.crawlOnFolderSync(false);
    EXPECT_FALSE(config->crawlOnFolderSync());
}

}  // namespace biz_real_core_test
