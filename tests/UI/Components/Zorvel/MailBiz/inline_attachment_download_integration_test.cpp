// The reader's inline images through the process's real file module over
// the local test service: the first showing downloads the attachment, the
// next one is served from the image cache without any request, and with no
// account to download for the load fails at once.
#include <gtest/gtest.h>

#include <QObject>
#include <optional>

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Components/Common/wan_image_cache.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_url_protocol.h"
#include "bridge/start.h"
#include "tests/UI/Components/Zorvel/MailBiz/reader_fixtures.h"
#include "tests/UI/ui_test_app.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/mail_common/attachment/attachment_world.h"
#include "tests/support/temp_dir.h"

namespace inline_attachment_download_integration_test_cases {

using zorvel::InlineAnswer;

// Answers with a fixed account or with none, which is how a test decides whether a download has an
// account to run for.
class AccountContext final : public kvm::KVMSDKContext {
public:
    explicit AccountContext(std::optional<WANAccount> account) : account_(std::move(account)) {}
    std::optional<WANAccount> firstAccount() override { return account_; }
    std::optional<bool> checkEmailInFriendDomain(const QString&) override { return std::nullopt; }

private:
    std::optional<WANAccount> account_;
};

class InlineDownloadTest : public ::testing::Test, public quenrak::test::UiAppFirst {
protected:
    // temp_ is declared before cache_, so the directory is there when the cache gets its path and
    // goes away only after the cache.
    InlineDownloadTest() : cache_(QStringLiteral("download"), QString::fromStdString(temp_.file("images"))) {}

    void SetUp() override {
        bridge::Start();
        kvm::setSDKContext(std::make_shared<AccountContext>(WANAccount(world_.account)));
    }
    // Waiting events are handled while the context and the bridge still exist; then both are taken
    // down in the reverse order of SetUp.
    void TearDown() override {
        quenrak::test::drainEvents();
        kvm::setSDKContext(nullptr);
        bridge::Stop();
    }

    // Starts one load and runs events until it answers, for at most 20 seconds. The drain and the
    // wait for the cache's queue let the image reach the cache before the next load, and give a
    // second answer the chance to appear and fail the count. A load without an answer comes back
    // as a failure with code -99.
    InlineAnswer load(const QString& address) {
        std::vector<InlineAnswer> answers;
        zorvel::KVMURLProtocol::startLoading(QUrl(address),
                                             {&cache_, zorvel::fileModuleInlineDownloads(), nullptr, {}}, &receiver_,
                                             [&answers](const InlineAnswer& answer) { answers.push_back(answer); });
        EXPECT_TRUE(quenrak::test::runEventsUntil([&] { return !answers.empty(); }, std::chrono::seconds(20)));
        quenrak::test::drainEvents();
        cache_.waitForIoQueue();
        EXPECT_EQ(answers.size(), 1u);
        return answers.empty() ? InlineAnswer::failed(-99, QStringLiteral("no answer")) : answers.front();
    }

    quenrak::test::TempDir temp_;
    WANImageCache cache_;
    attachmenttest::AttachmentWorld world_;
    QObject receiver_;
};

TEST_F(InlineDownloadTest, DownloadsAnInlineImageOnceAndThenServesItFromTheCache) {
    const QByteArray png = readertest::solidImage(QColor(10, 120, 220));
    // The row as the sync stored it with its mail, and the file the
    // service serves for it.
    world_.storeRow("f2", "chart.png", wan::kAttachmentParentMail, 7, true);
    world_.serve("m1", "f2", png.toStdString());
    const QString address =
        readertest::attachmentAddress(QStringLiteral("m1"), QStringLiteral("f2"), QStringLiteral("png"));

    const InlineAnswer first = load(address);
    ASSERT_EQ(first.kind, InlineAnswer::Kind::Data) << first.message.toStdString();
    EXPECT_EQ(first.bytes, png);
    EXPECT_EQ(first.mimeType, "image/png");
    // Fixed at one here, so that the same count after the second load proves that no further
    // request was made.
    ASSERT_EQ(world_.downloadRequests().size(), 1u);

    // The added token makes this a different address, yet the ids in it are the same, and the
    // cached image is found by those.
    const InlineAnswer again =
        load(address + QStringLiteral("&accesstoken=another"));
    ASSERT_EQ(again.kind, InlineAnswer::Kind::Data);
    EXPECT_EQ(again.bytes, png);
    EXPECT_EQ(world_.downloadRequests().size(), 1u);
}

TEST_F(InlineDownloadTest, FailsAtOnceWhenNoDownloadCanStart) {
    // Replaces the account set in SetUp with none. The file f9 was never loaded into this test's
    // new cache either, so the cache cannot answer in place of the download.
    kvm::setSDKContext(std::make_shared<AccountContext>(std::nullopt));
    const InlineAnswer answer = load(
        readertest::attachmentAddress(QStringLiteral("m1"), QStringLiteral("f9"), QStringLiteral("png")));
    EXPECT_EQ(answer.kind, InlineAnswer::Kind::Failed);
    EXPECT_TRUE(world_.downloadRequests().empty());
}

}  // namespace inline_attachment_download_integration_test_cases
