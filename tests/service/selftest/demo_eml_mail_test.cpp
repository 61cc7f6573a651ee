/*
 * Seeds the demo mail into a bare StateData, with no service running, and follows the returned id
 * through both stores: the mailbox gives the addresses and the attachment's name, the attachment
 * store its bytes, and the parser reads the subject back from those bytes.
 */
#include "tests/service/demo_eml_mail.h"

#include <gtest/gtest.h>

#include "tests/service/eml_codec.h"

namespace demo_eml_mail_test {

namespace ts = quenrak::testservice;

TEST(DemoEmlMail, TheMailToItselfCarriesAnEmlThePreviewParses) {
    ts::StateData data;
    const std::string account = "demo@quenrak.test";
    const std::string id = ts::seedDemoEmlMail(data, account, 1'800'000'000'000);
    const nlohmann::json* mail = data.mailbox.mail(account, id);
    // The lookup gives a pointer that is dereferenced next, so null must end the test here.
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ((*mail)["from"]["address"], account);
    EXPECT_EQ((*mail)["to"][0]["address"], account);
    EXPECT_EQ((*mail)["attachList"][0]["name"], ts::DemoEmlMail::kAttachmentName);

    const std::string* bytes = data.eml.attachment(account, id, ts::DemoEmlMail::kAttachmentId);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(*bytes, ts::demoEmlBytes(account));
    const auto parsed = ts::eml::parse(*bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->value("subject", ""), ts::DemoEmlMail::kAttachedSubject);
}

}  // namespace demo_eml_mail_test
