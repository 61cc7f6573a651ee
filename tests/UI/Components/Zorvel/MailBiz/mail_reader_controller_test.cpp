// The reader's decisions without a display: the notice bar shows while the
// shown mail's page held remote images back, the allow serves them for
// that mail only and loads its page again, pages of other mails change
// nothing, and links go to the dispatch.
#include <gtest/gtest.h>

#include <vector>

#include <QCoreApplication>
#include <QStringList>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_reader_controller.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_scheme_handler.h"
#include "tests/UI/ui_test_app.h"

namespace mail_reader_controller_test_cases {

using zorvel::ReaderMailAddress;

class RecordingView final : public zorvel::MailReaderView {
public:
    void loadMailPage(const QUrl& url) override { loads.push_back(url); }
    void setRemoteNoticeVisible(bool visible) override { notice = visible; }
    std::vector<QUrl> loads;
    bool notice = false;
};

class MailReaderControllerTest : public ::testing::Test, public quenrak::test::UiAppFirst {
protected:
    MailReaderControllerTest() : handler_(nullptr, {}), controller_(view_, handler_) {}
    RecordingView view_;
    zorvel::ReaderMailSchemeHandler handler_;
    zorvel::MailReaderController controller_;
    const ReaderMailAddress a_{QStringLiteral("me@x"), QStringLiteral("a")};
    const ReaderMailAddress b_{QStringLiteral("me@x"), QStringLiteral("b")};
};

TEST_F(MailReaderControllerTest, ShowsTheNoticeWhileTheShownMailsRemoteImagesAreHeldBack) {
    controller_.showMail(a_);
    ASSERT_EQ(view_.loads, std::vector<QUrl>{a_.pageUrl()});
    struct Step {
        ReaderMailAddress served;
        int remoteImages;
        bool notice;
    };
    const Step steps[] = {
        {a_, 0, false},
        {b_, 3, false},  // another mail's page
        {a_, 2, true},
        {b_, 0, true},
    };
    for (const Step& step : steps) {
        emit handler_.pageServed(step.served.key(), step.remoteImages);
        EXPECT_EQ(view_.notice, step.notice) << step.served.key().toStdString() << " " << step.remoteImages;
    }

    controller_.allowRemoteContent();
    EXPECT_FALSE(view_.notice);
    EXPECT_TRUE(handler_.remoteContentAllowed(a_));
    EXPECT_FALSE(handler_.remoteContentAllowed(b_));
    EXPECT_EQ(view_.loads.back(), a_.pageUrl());
    emit handler_.pageServed(a_.key(), 2);
    EXPECT_FALSE(view_.notice);

    controller_.showMail(b_);
    emit handler_.pageServed(b_.key(), 1);
    EXPECT_TRUE(view_.notice);
    // Showing A again later in the run: still allowed.
    controller_.showMail(a_);
    emit handler_.pageServed(a_.key(), 2);
    EXPECT_FALSE(view_.notice);
}

TEST_F(MailReaderControllerTest, HandsLinksToTheDispatchAndAllowsNothingWithoutAMail) {
    std::vector<QUrl> dispatched;
    controller_.linkActivated(QUrl(QStringLiteral("https://example.com/")));
    controller_.setLinkDispatch([&](const QUrl& url) { dispatched.push_back(url); });
    controller_.linkActivated(QUrl(QStringLiteral("mailto:someone@example.com")));
    controller_.linkActivated(QUrl());
    EXPECT_EQ(dispatched, std::vector<QUrl>{QUrl(QStringLiteral("mailto:someone@example.com"))});

    controller_.allowRemoteContent();
    EXPECT_TRUE(view_.loads.empty());
}

TEST_F(MailReaderControllerTest, OpensOnlyPicturesOfTheShownMailsOwnAddresses) {
    QStringList opened;
    zorvel::ReaderImageOpening opening;
    opening.cachedImagePath = [](const QString&, std::function<void(const QString&)> done) { done({}); };
    opening.openImageFile = [&](const QString& path) { opened << QStringLiteral("file ") + path; };
    opening.openDataImage = [&](const QString& url) { opened << QStringLiteral("data ") + url; };
    controller_.setImageOpening(std::move(opening));

    const QString data = QStringLiteral("data:image/png;base64,iVBORw0KGgo=");
    controller_.imageClicked(data);  // no mail shown yet
    controller_.showMail(a_);
    // Nothing has been served for A: its content ids and remote pictures
    // are unknown, and another mail's or a foreign address is never opened.
    for (const QString& source :
         {a_.cidUrl(QStringLiteral("chart@q")).toString(), a_.remoteUrl(0).toString(),
          b_.cidUrl(QStringLiteral("chart@q")).toString(), a_.pageUrl().toString(),
          QStringLiteral("file:///etc/passwd"), QStringLiteral("https://example.com/x.png"),
          QStringLiteral("cid:chart@q"), QString()}) {
        controller_.imageClicked(source);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.isEmpty()) << opened.join(u',').toStdString();
    controller_.imageClicked(data);
    EXPECT_EQ(opened, QStringList{QStringLiteral("data ") + data});
}

}  // namespace mail_reader_controller_test_cases
