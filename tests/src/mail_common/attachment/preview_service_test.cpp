// The addresses of the preview service: the forms of the service's preview,
// content and web-mail servers, with no token in any of them, on the
// account's own bases when it has its own server configuration.
#include "src/mail_common/attachment/preview_service.h"

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_config.h"

namespace {

constexpr int32_t kEnvironment = 2;

// The "data" parameter as the service reads it: the request's JSON, encoded.
std::string data(const json11::Json::object& request) {
    return zorvel::StringUtils::url_encode(json11::Json(request).dump());
}

class PreviewServiceAddresses : public ::testing::Test {
protected:
    void SetUp() override {
        wan::RPCConfig::SetEnvironmentTable(kEnvironment,
                                            {{"preview", "https://preview.env"},
                                             {"content", "https://content.env"},
                                             {"webmail", "https://webmail.env"}},
                                            {}, "", false);
        previous_ = wan::RPCConfig::Environment();
        wan::RPCConfig::SetEnvironment(kEnvironment);
    }
    void TearDown() override { wan::RPCConfig::SetEnvironment(previous_); }

    int32_t previous_ = 0;
};

TEST_F(PreviewServiceAddresses, EveryFormOfTheServiceWithoutAToken) {
    auto service = wan::PreviewService::Create();
    const struct {
        const char* what;
        std::string address;
        std::string expected;
    } cases[] = {
        {"image with attachment id", service->GetBaseURLForImage("mail", "", "obj 1", "att/2"),
         "https://preview.env/preview/img/single?biztype=mail&bizid=&objectid=obj%201&attachid=att%2f2&token="},
        {"image without attachment id", service->GetBaseURLForImage("mail", "b i", "o", ""),
         "https://preview.env/preview/img/single?biztype=mail&bizid=b%20i&objectid=o&token="},
        {"size rule on any base", service->GetFullURLForImageFromBaseURL("", 120, 80, 90), "&rule=120w_80h_90Q_1l_1o"},
        {"thumbnail without ids keeps extInfo",
         service->GetThumbnailURLForAttachment("", "", "", 120, 80, "a-token"),
         "https://content.env/v1/thumbnail/medium?data=" + data({{"extInfo", json11::Json::object{{"height", 80}, {"width", 120}}}})},
        {"thumbnail with ids", service->GetThumbnailURLForAttachment("m", "f", "s", 1, 2, ""),
         "https://content.env/v1/thumbnail/medium?data=" +
             data({{"extInfo", json11::Json::object{{"height", 2}, {"width", 1}}},
                   {"fileId", "f"},
                   {"mailId", "m"},
                   {"spaceid", "s"}})},
        {"whole file", service->GetOriginURLForAttachment("m", "f", "a b.pdf", "", "a-token", "3", "o@x"),
         "https://content.env/v1/attachment?data=" +
             data({{"fileId", "f"}, {"fileName", "a b.pdf"}, {"fileType", "3"}, {"mailId", "m"}, {"ownerEmail", "o@x"}})},
        {"7z icon is zip's", service->GetPreviewUrlFromWebmailByFileExtension("7z"),
         "https://webmail.env/reference/images/filetypes/v4_zip.png"},
        {"pdf icon", service->GetPreviewUrlFromWebmailByFileExtension("pdf"),
         "https://webmail.env/reference/images/filetypes/v4_pdf.png"},
        {"upper case is unknown", service->GetPreviewUrlFromWebmailByFileExtension("PDF"),
         "https://webmail.env/reference/images/filetypes/v4_null.png"},
        {"leading dot is unknown", service->GetPreviewUrlFromWebmailByFileExtension(".pdf"),
         "https://webmail.env/reference/images/filetypes/v4_null.png"},
        {"no account, no avatar", service->GetAvatarURL("", "x@y", 1, 0), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.address, c.expected) << c.what;
        EXPECT_EQ(c.address.find("a-token"), std::string::npos) << c.what;
    }
}

TEST_F(PreviewServiceAddresses, AnAccountsBuilderIsSharedAndUsesItsOwnBases) {
    const std::string account = "own-bases@example.com";
    auto own = std::make_shared<wan::RPCConfig>(
        wan::RPCStringMap{{"preview", "http://localhost:9/p"}, {"content", "http://localhost:9/c"}},
        wan::RPCStringMap{});
    wan::RPCClientFactory::sharedInstance()->SetConfig(account, own);
    auto bound = wan::PreviewService::CreateForAccount(account);
    EXPECT_EQ(wan::PreviewService::CreateForAccount(account), bound);
    EXPECT_NE(wan::PreviewService::Create(), wan::PreviewService::Create());

    EXPECT_EQ(bound->GetBaseURLForImage("mail", "", "o", "a"),
              "http://localhost:9/p/preview/img/single?biztype=mail&bizid=&objectid=o&attachid=a&token=");
    EXPECT_EQ(bound->GetOriginURLForAttachment("m", "", "", "", "t", "", ""),
              "http://localhost:9/c/v1/attachment?data=" + data({{"mailId", "m"}}));
    // The avatar's token parameter is always there, and always empty; the
    // quality changes nothing.
    const std::string avatar = bound->GetAvatarURL(account, "x@y", 2, 100);
    EXPECT_EQ(avatar, "http://localhost:9/c/v1/avatar4other?data=" + data({{"avatarSpec", 2}, {"email", "x@y"}}) +
                          "&accesstoken=");
    EXPECT_EQ(bound->GetAvatarURL(account, "x@y", 2, 0), avatar);
    // A key the account's configuration lacks comes from the environment.
    EXPECT_EQ(bound->GetPreviewUrlFromWebmailByFileExtension("doc"),
              "https://webmail.env/reference/images/filetypes/v4_doc.png");
    wan::RPCClientFactory::sharedInstance()->ClearConfig(::testing::TempDir());
}

}  // namespace
