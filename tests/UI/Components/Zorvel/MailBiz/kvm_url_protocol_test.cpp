// An inline image of a mail body is served by its source address: once
// from its attachment's download, then from the image cache (one entry per
// file, whatever else the address holds); an address that names no file is
// fetched and kept only when it is an image; the account's token goes only
// to its own bases; and each load ends exactly once, failing at once when
// no download starts.
#include <gtest/gtest.h>

#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <memory>
#include <optional>

#include "UI/Components/Common/wan_image_cache.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_url_protocol.h"
#include "tests/UI/Components/Zorvel/MailBiz/reader_fixtures.h"
#include "tests/UI/ui_test_app.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/service/remote_hosts.h"
#include "tests/support/temp_dir.h"

namespace kvm_url_protocol_test_cases {

using zorvel::InlineAnswer;
using readertest::attachmentAddress;

// The key joins the mail id, file id and file type of the "data" object with colons, as in
// "m1:f2:png". An empty or absent member, data that is no JSON object, or the same ids given as
// plain query parameters all lead to an empty key.
TEST(InlineAttachmentAddressTest, HasAnImageKeyOnlyWithAllThreeIds) {
    struct Case {
        QString address;
        const char* key;
    };
    const QString data = QStringLiteral("https://content.invalid/v1/attachment?data=");
    const Case cases[] = {
        {attachmentAddress(QStringLiteral("m1"), QStringLiteral("f2"), QStringLiteral("png")), "m1:f2:png"},
        // Other parameters and other members name no other file.
        {attachmentAddress(QStringLiteral("m1"), QStringLiteral("f2"), QStringLiteral("png"), QStringLiteral("&accesstoken=t1")), "m1:f2:png"},
        {data + QString::fromLatin1(QUrl::toPercentEncoding(
                    R"({"mailId":"m1","fileId":"f2","fileType":"png","fileName":"a b.png"})")),
         "m1:f2:png"},
        {attachmentAddress(QStringLiteral("m1"), QStringLiteral("f2"), QString()), ""},
        {attachmentAddress(QString(), QStringLiteral("f2"), QStringLiteral("png")), ""},
        {data + QString::fromLatin1(QUrl::toPercentEncoding(R"({"mailId":"m1","fileId":"","fileType":"png"})")), ""},
        {data + QStringLiteral("42"), ""},
        {data + QString::fromLatin1(QUrl::toPercentEncoding(R"(["m1","f2","png"])")), ""},
        {data + QStringLiteral("%7Bnot%20json"), ""},
        {QStringLiteral("https://content.invalid/v1/attachment?mailId=m1&fileId=f2&fileType=png"), ""},
    };
    for (const Case& c : cases) {
        // Called without an account, so the expected keys have no account in front.
        EXPECT_EQ(zorvel::imageKeyForInlineAttachment(QUrl(c.address)), QLatin1String(c.key)) << c.address.toStdString();
    }
}

// Scheme, host and port must agree, and the path must be the base's own or lie below it.
// "/contentx" fails because the match has to end at a path segment, while the upper-case host
// passes because QUrl lowers host names.
TEST(InlineAttachmentAddressTest, AnAddressIsUnderABaseOnlyOnItsOwnOriginAndPath) {
    // One base ends without a slash and one with it; both forms must work.
    const QStringList bases{QStringLiteral("https://content.example/content"),
                            QStringLiteral("http://127.0.0.1:8080/preview/")};
    const std::pair<const char*, bool> cases[] = {
        {"https://content.example/content/v1/attachment?data=x", true},
        {"https://content.example/content", true},
        {"https://CONTENT.example/content/v1", true},
        {"https://content.example/contentx/v1", false},
        {"https://content.example/other/v1", false},
        {"http://content.example/content/v1", false},
        {"https://content.example:444/content/v1", false},
        {"https://content.example.evil/content/v1", false},
        {"http://127.0.0.1:8080/preview/img", true},
        {"http://127.0.0.1:8081/preview/img", false},
    };
    for (const auto& [url, under] : cases) {
        EXPECT_EQ(zorvel::isUnderBase(QUrl(QString::fromLatin1(url)), bases), under) << url;
    }
}

// Two sources stand ready: downloads_ for addresses that name a file, and remote_ for addresses
// that are fetched themselves. Their call counts tell a test which one was asked, or that the
// cache answered.
class InlineProtocolTest : public ::testing::Test, public quenrak::test::UiAppFirst {
protected:
    // Using temp_ here works because members are built in the order of their declaration, and
    // temp_ stands above cache_.
    InlineProtocolTest() : cache_(QStringLiteral("inline"), QString::fromStdString(temp_.file("images"))) {}

    void SetUp() override {
        ASSERT_TRUE(remote_.start());
        downloads_ = std::make_shared<readertest::FakeDownloads>();
        png_ = readertest::solidImage(QColor(200, 30, 30));
        const QString file = QString::fromStdString(temp_.file("f2.png"));
        ASSERT_TRUE(readertest::writeFile(file, png_));
        // f2 is a real image and f3, further down, is plain text, so the tests can tell what is
        // kept from what is only passed on.
        downloads_->serve(QStringLiteral("f2"), file);
        const QString text = QString::fromStdString(temp_.file("notes.txt"));
        ASSERT_TRUE(readertest::writeFile(text, "plain notes"));
        downloads_->serve(QStringLiteral("f3"), text);
    }

    // The account access is given as a callback that reads access_ when it is asked, so a test can
    // change access_ between two loads. Cache and fixture are held by pointer and must outlive the
    // load.
    zorvel::InlineProtocolEnvironment environment() {
        return {&cache_, downloads_, nullptr, [this] { return access_; }};
    }

    // Loads `address` and waits for its one answer (and for the cache's
    // writes it started).
    InlineAnswer load(const QString& address, const QString& account = QString()) {
        std::vector<InlineAnswer> answers;
        zorvel::KVMURLProtocol::startLoading(
            QUrl(address), environment(), &receiver_,
            [&answers](const InlineAnswer& answer) { answers.push_back(answer); }, account);
        EXPECT_TRUE(quenrak::test::runEventsUntil([&] { return !answers.empty(); }));
        // The condition is never true, so this runs events for the full 50 ms, in which a second
        // answer would arrive and fail the count below.
        quenrak::test::runEventsUntil([] { return false; }, std::chrono::milliseconds(50));
        cache_.waitForIoQueue();
        EXPECT_EQ(answers.size(), 1u);
        return answers.empty() ? InlineAnswer::failed(-99, QStringLiteral("no answer")) : answers.front();
    }

    // A remote address with a "data" object that lacks the file type.
    QString untyped(const std::string& path) {
        // Without a file type imageKeyForInlineAttachment() gives no key, so a load of this
        // address goes to remote_ and leaves downloads_ alone.
        return QString::fromStdString(remote_.baseUrl() + path) + QStringLiteral("?data=") +
               QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral(R"({"mailId":"m1","fileId":"f9"})")));
    }

    quenrak::test::TempDir temp_;
    WANImageCache cache_;
    quenrak::testservice::RemoteHosts remote_;
    std::shared_ptr<readertest::FakeDownloads> downloads_;
    zorvel::InlineAccountAccess access_;
    QByteArray png_;
    QObject receiver_;
};

// The first load downloads the file and stores it under its ids; the later ones must find that
// entry although the token in the address is absent or different.
TEST_F(InlineProtocolTest, ASecondLoadOfAnAttachmentAsksNoFileModuleWhateverTokenTheAddressCarries) {
    const InlineAnswer first = load(attachmentAddress(QStringLiteral("m1"), QStringLiteral("f2"), QStringLiteral("png"), QStringLiteral("&accesstoken=t1")));
    ASSERT_EQ(first.kind, InlineAnswer::Kind::Data);
    EXPECT_EQ(first.bytes, png_);
    EXPECT_EQ(first.mimeType, "image/png");
    EXPECT_EQ(downloads_->calls[QStringLiteral("f2")], 1);

    for (const QString& again : {attachmentAddress(QStringLiteral("m1"), QStringLiteral("f2"), QStringLiteral("png")),
                                 attachmentAddress(QStringLiteral("m1"), QStringLiteral("f2"), QStringLiteral("png"), QStringLiteral("&accesstoken=t2"))}) {
        const InlineAnswer answer = load(again);
        ASSERT_EQ(answer.kind, InlineAnswer::Kind::Data);
        // The original bytes, not a re-encoding.
        EXPECT_EQ(answer.bytes, png_);
        EXPECT_EQ(answer.mimeType, "image/png");
    }
    // Three loads were made and the file module was asked once, by the first.
    EXPECT_EQ(downloads_->callCount(), 1);
    EXPECT_TRUE(cache_.diskImageExistsWithKey(QStringLiteral("m1:f2:png")));
}

// The service's mail and file ids are per account: two accounts' mails may
// both have "m1"/"f2", and each must show its own picture, downloaded for
// its own account.
TEST_F(InlineProtocolTest, TwoAccountsWithTheSameInlineImageIdsEachShowTheirOwnPicture) {
    // Two colours under the same ids: if the accounts shared one cache entry, the second would be
    // shown the first one's green.
    const QByteArray green = readertest::solidImage(QColor(20, 180, 40));
    const QByteArray blue = readertest::solidImage(QColor(20, 40, 200));
    const QString greenFile = QString::fromStdString(temp_.file("ada-f2.png"));
    const QString blueFile = QString::fromStdString(temp_.file("bob-f2.png"));
    ASSERT_TRUE(readertest::writeFile(greenFile, green));
    ASSERT_TRUE(readertest::writeFile(blueFile, blue));
    downloads_->serveFor(QStringLiteral("ada@quenrak.test"), QStringLiteral("f2"), greenFile);
    downloads_->serveFor(QStringLiteral("bob@quenrak.test"), QStringLiteral("f2"), blueFile);
    const QString address = attachmentAddress(QStringLiteral("m1"), QStringLiteral("f2"), QStringLiteral("png"));

    // The first round downloads for both accounts; the second has to be answered from two separate
    // cache entries.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "downloaded" : "from the cache");
        const InlineAnswer ada = load(address, QStringLiteral("ada@quenrak.test"));
        ASSERT_EQ(ada.kind, InlineAnswer::Kind::Data);
        EXPECT_EQ(ada.bytes, green);
        const InlineAnswer bob = load(address, QStringLiteral("bob@quenrak.test"));
        ASSERT_EQ(bob.kind, InlineAnswer::Kind::Data);
        EXPECT_EQ(bob.bytes, blue);
    }
    // Four loads led to two downloads, one for each account, in the order in which they were first
    // asked for.
    EXPECT_EQ(downloads_->accounts, (std::vector<QString>{"ada@quenrak.test", "bob@quenrak.test"}));
    // With an account given, its address goes in front of the key in lower case, so another
    // spelling of the same account finds the same entry.
    EXPECT_EQ(zorvel::imageKeyForInlineAttachment(QUrl(address), QStringLiteral("Ada@Quenrak.test")),
              QStringLiteral("ada@quenrak.test/m1:f2:png"));
}

// The bytes are handed on with a general binary type, although the address calls the file "txt",
// and each load has to download it again.
TEST_F(InlineProtocolTest, ADownloadedFileThatIsNoImageIsPassedButNotCached) {
    for (int round = 0; round < 2; ++round) {
        const InlineAnswer answer = load(attachmentAddress(QStringLiteral("m1"), QStringLiteral("f3"), QStringLiteral("txt")));
        ASSERT_EQ(answer.kind, InlineAnswer::Kind::Data);
        EXPECT_EQ(answer.bytes, "plain notes");
        EXPECT_EQ(answer.mimeType, "application/octet-stream");
    }
    EXPECT_EQ(downloads_->calls[QStringLiteral("f3")], 2);
    EXPECT_FALSE(cache_.diskImageExistsWithKey(QStringLiteral("m1:f3:txt")));
}

TEST_F(InlineProtocolTest, AnAddressWithoutAFileTypeIsFetchedItselfAndKeptOnlyWhenAnImage) {
    const QString photo = untyped("/img/photo.jpeg");
    const InlineAnswer image = load(photo);
    ASSERT_EQ(image.kind, InlineAnswer::Kind::Data);
    EXPECT_EQ(image.mimeType, "image/jpeg");
    EXPECT_EQ(image.bytes.toStdString(), quenrak::testservice::RemoteHosts::photoJpeg());
    EXPECT_EQ(load(photo).kind, InlineAnswer::Kind::Data);
    // Two loads but one request: an image that was fetched from its own address is kept as well.
    EXPECT_EQ(remote_.requestCount(), 1u);

    const QString page = untyped("/page.html");
    for (int round = 0; round < 2; ++round) {
        const InlineAnswer answer = load(page);
        ASSERT_EQ(answer.kind, InlineAnswer::Kind::Data);
        // Compares only the start, because a charset may follow the type.
        EXPECT_TRUE(answer.mimeType.startsWith("text/html"));
        EXPECT_TRUE(answer.bytes.contains("remote host"));
    }
    // One request for the photo and two for the page, which is fetched anew in each round.
    EXPECT_EQ(remote_.requestCount(), 3u);
    EXPECT_EQ(downloads_->callCount(), 0);
    // An error answer of the host is passed on with its status, not as a
    // failure of the way there, and is not kept.
    const InlineAnswer missing = load(untyped("/missing.png"));
    EXPECT_EQ(missing.kind, InlineAnswer::Kind::Status);
    EXPECT_EQ(missing.code, 404);
    // A small server that answers 503 to each connection and counts them, so an error that was
    // kept would show as a missing second connection.
    QTcpServer busy;
    ASSERT_TRUE(busy.listen(QHostAddress::LocalHost));
    int asked = 0;
    QObject::connect(&busy, &QTcpServer::newConnection, &busy, [&] {
        QTcpSocket* socket = busy.nextPendingConnection();
        ++asked;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            // Written once request bytes have arrived. The empty body completes the reply, and
            // "Connection: close" makes the next load connect again, so asked goes up for each
            // load.
            socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
        });
    });
    // The data holds a mail id alone, so the address names no file and is fetched itself.
    const QString unavailable = QStringLiteral("http://127.0.0.1:%1/img/photo.jpeg?data=").arg(busy.serverPort()) +
                                QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral(R"({"mailId":"m1"})")));
    for (int round = 0; round < 2; ++round) {
        const InlineAnswer answer = load(unavailable);
        EXPECT_EQ(answer.kind, InlineAnswer::Kind::Status);
        EXPECT_EQ(answer.code, 503);
    }
    EXPECT_EQ(asked, 2);
}

// Loads the same picture under changing bases and reads from the request the service received
// whether the token was added to it.
TEST_F(InlineProtocolTest, TheTokenGoesOnlyToTheAccountsOwnBases) {
    access_.accessToken = QStringLiteral("secret-token");
    struct Case {
        QStringList bases;
        bool tokenSent;
    };
    // The address loaded is "/img/photo.jpeg" on the service. It lies under the first two bases,
    // the service itself and its "/img" folder. It does not lie under "/content" or under the base
    // with the host name localhost, and an empty list covers nothing.
    const Case cases[] = {
        {{QString::fromStdString(remote_.baseUrl())}, true},
        {{QString::fromStdString(remote_.baseUrl() + "/img")}, true},
        {{QString::fromStdString(remote_.baseUrl() + "/content")}, false},
        {{QString::fromStdString(remote_.baseUrl("localhost"))}, false},
        {{}, false},
    };
    int round = 0;
    for (const Case& c : cases) {
        access_.bases = c.bases;
        // Without this the count would include earlier rounds, and front() would be the first
        // round's request.
        remote_.clearRequests();
        // A path of its own each round: nothing comes from the cache.
        const InlineAnswer answer = load(untyped("/img/photo.jpeg") + QStringLiteral("&round=%1").arg(++round));
        // The picture must arrive in each case; a base that does not match costs the request its
        // token, not its answer.
        ASSERT_EQ(answer.kind, InlineAnswer::Kind::Data);
        ASSERT_EQ(remote_.requestCount(), 1u);
        const QUrlQuery query(QString::fromStdString(remote_.requests().front().query));
        // The comparison gives a bool that must equal tokenSent, so the false cases demand that
        // the token is absent.
        EXPECT_EQ(query.queryItemValue(QStringLiteral("accesstoken")) == QLatin1String("secret-token"), c.tokenSent)
            << c.bases.join(',').toStdString();
    }
}

TEST_F(InlineProtocolTest, EndsOnceWithAFailureWhenTheDownloadFailsOrNeverStarts) {
    // The code 5 given to the failing download has to come back as the code of the answer.
    downloads_->fail(QStringLiteral("f5"), 5);
    const InlineAnswer failed = load(attachmentAddress(QStringLiteral("m1"), QStringLiteral("f5"), QStringLiteral("png")));
    EXPECT_EQ(failed.kind, InlineAnswer::Kind::Failed);
    EXPECT_EQ(failed.code, 5);

    downloads_->refuseToStart = true;
    const InlineAnswer notStarted = load(attachmentAddress(QStringLiteral("m1"), QStringLiteral("f6"), QStringLiteral("png")));
    EXPECT_EQ(notStarted.kind, InlineAnswer::Kind::Failed);
    // The refused start was tried once and not repeated.
    EXPECT_EQ(downloads_->calls[QStringLiteral("f6")], 1);

    // Without a file module at all, the same.
    zorvel::InlineProtocolEnvironment none{&cache_, nullptr, nullptr, {}};
    // Calls startLoading() directly, because load() runs events before it looks at the answers and
    // could not show that nothing arrives during the call itself.
    std::vector<InlineAnswer> answers;
    zorvel::KVMURLProtocol::startLoading(QUrl(attachmentAddress(QStringLiteral("m1"), QStringLiteral("f7"), QStringLiteral("png"))), none, &receiver_,
                                         [&answers](const InlineAnswer& answer) { answers.push_back(answer); });
    EXPECT_TRUE(answers.empty());  // never inside the call
    ASSERT_TRUE(quenrak::test::runEventsUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers.front().kind, InlineAnswer::Kind::Failed);
}

TEST_F(InlineProtocolTest, ALoadWhoseReceiverIsGoneAnswersNothingAndCachesNothing) {
    bool answered = false;
    {
        // The receiver lives only in this block, so leaving it destroys the receiver while its
        // load is still under way.
        QObject page;
        zorvel::KVMURLProtocol::startLoading(QUrl(attachmentAddress(QStringLiteral("m1"), QStringLiteral("f2"), QStringLiteral("png"))), environment(), &page,
                                             [&answered](const InlineAnswer&) { answered = true; });
        // Lets the load get going before its receiver goes away. It must not finish here, since
        // answered would then be true.
        quenrak::test::drainEvents();
    }
    // Leaves 200 ms for a late answer to show up.
    quenrak::test::runEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    // Writes still in the queue have to be done before the disk is checked; otherwise a missing
    // file would prove nothing.
    cache_.waitForIoQueue();
    EXPECT_FALSE(answered);
    EXPECT_FALSE(cache_.diskImageExistsWithKey(QStringLiteral("m1:f2:png")));
}

}  // namespace kvm_url_protocol_test_cases
