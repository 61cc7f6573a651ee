// The body page's decisions over a fake page: the padding declaration, the
// order and arguments of the page calls, heights with and without the
// insets, the two waits and the one retry of the render.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <vector>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_body_controller.h"

namespace mail_body_controller_test_cases {

using zorvel::MailBodyContent;
using zorvel::MailBodyController;
using zorvel::MailBodyWait;

// One page function call as the controller made it, kept so that tests can check the order of the
// calls and their exact arguments.
struct Call {
    QString name;
    QVariantList arguments;
};

// Replaces the page and its timers without an event loop: calls are recorded and answered at once,
// waits are only noted, and posted work is held until runPosted(). No wait runs out by itself; a
// test calls waitExpired() on the controller to play that part.
class FakeBodyPage final : public zorvel::MailBodyPage {
public:
    void callPageFunction(const QString& name, const QVariantList& arguments,
                          std::function<void(const QVariant&)> answer) override {
        calls.push_back({name, arguments});
        // The answer arrives before callPageFunction() returns, and as an invalid QVariant, so no
        // test here depends on what a page function returns.
        if (answer) answer(QVariant());
    }
    void documentHeight(std::function<void(double)> done) override { done(documentHeightValue); }
    // The enum value is the index into the two slots of `running`, so a third kind of wait would
    // need a larger array.
    void startWait(MailBodyWait wait, int milliseconds) override { running[static_cast<int>(wait)] = milliseconds; }
    void stopWait(MailBodyWait wait) override { running[static_cast<int>(wait)] = 0; }
    void post(std::function<void()> work) override { posted.push_back(std::move(work)); }

    int waitOf(MailBodyWait wait) const { return running[static_cast<int>(wait)]; }
    // The queue is moved out before it runs: work that posts more work then fills a fresh queue,
    // left for the next call, instead of growing the vector being looped over.
    void runPosted() {
        auto work = std::move(posted);
        posted.clear();
        for (auto& item : work) item();
    }
    std::vector<QString> names() const {
        std::vector<QString> out;
        for (const auto& call : calls) out.push_back(call.name);
        return out;
    }
    int count(const QString& name) const {
        int n = 0;
        // The comparison binds tighter than +=, so each matching call adds 1 and each other call
        // 0.
        for (const auto& call : calls) n += call.name == name;
        return n;
    }

    std::vector<Call> calls;
    std::vector<std::function<void()>> posted;
    double documentHeightValue = 0;
    // Milliseconds by wait, with 0 for one that is stopped or was never started.
    int running[2] = {0, 0};
};

class MailBodyControllerTest : public ::testing::Test {
protected:
    // The controller is given page_ here, so page_ has to stay declared before controller_:
    // members are built in declaration order.
    MailBodyControllerTest() : controller_(page_) {
        controller_.setFrameLoadedCallback([this](double height) { heights_.push_back(height); });
    }

    static MailBodyContent mail(const QString& body) {
        MailBodyContent content;
        content.body = body;
        return content;
    }

    FakeBodyPage page_;
    MailBodyController controller_;
    std::vector<double> heights_;
};

TEST(MailBodyPadding, IsTopRightBottomLeftWithSixDecimals) {
    EXPECT_EQ(zorvel::bodyPaddingDeclaration({}), QStringLiteral("padding:14.000000px 24.000000px 8.000000px 60.000000px"));
    // The insets are written top, left, bottom, right, while CSS wants top, right, bottom, left:
    // the 4.25 given last comes out second and the 2 given second comes out last.
    EXPECT_EQ(zorvel::bodyPaddingDeclaration({1.5, 2, 3, 4.25}),
              QStringLiteral("padding:1.500000px 4.250000px 3.000000px 2.000000px"));
}

TEST_F(MailBodyControllerTest, AReportedHeightGetsTheInsetsAndATimeOutKeepsTheDocumentHeight) {
    controller_.pageLoadStarted();
    EXPECT_EQ(page_.waitOf(MailBodyWait::PageLoad), 1000);
    controller_.pageLoaded(mail(QStringLiteral("<p>x</p>")));
    EXPECT_EQ(page_.waitOf(MailBodyWait::PageLoad), 0);
    EXPECT_EQ(page_.waitOf(MailBodyWait::Render), 2000);

    // 300 plus the default insets of 14 above and 8 below gives the 322 expected once the posted
    // work has run.
    controller_.heightReported(300);
    EXPECT_EQ(page_.waitOf(MailBodyWait::Render), 0);
    // Never inside the page's own call.
    EXPECT_TRUE(heights_.empty());
    page_.runPosted();
    EXPECT_EQ(heights_, std::vector<double>{322});

    // A page that never finishes loading: the height it has then, as it is.
    page_.documentHeightValue = 300;
    controller_.pageLoadStarted();
    // The time-out takes the height from documentHeight() and adds no insets, so 300 stays 300
    // here where a reported 300 became 322.
    controller_.waitExpired(MailBodyWait::PageLoad);
    page_.runPosted();
    EXPECT_EQ(heights_, (std::vector<double>{322, 300}));
    // Until the page has loaded, a report is the document's before it (or
    // the one emptied for reuse): no body's height.
    controller_.heightReported(500);
    controller_.reset();
    controller_.heightReported(600);
    page_.runPosted();
    EXPECT_EQ(heights_, (std::vector<double>{322, 300}));

    // Other insets count at the next report.
    controller_.pageLoaded(mail(QStringLiteral("<p>y</p>")));
    controller_.setBodyInset({10, 0, 5, 0});
    // 100.5 + 10 + 5 = 115.5; only the top and bottom insets count towards the height.
    controller_.heightReported(100.5);
    page_.runPosted();
    EXPECT_EQ(heights_.back(), 115.5);
}

TEST_F(MailBodyControllerTest, AHeightThatIsNoNumberIsIgnoredButTheKeywordIsStillHighlighted) {
    controller_.setKeywordToHighlight(QStringLiteral("plan"));
    controller_.pageLoadStarted();
    controller_.pageLoaded(mail(QStringLiteral("b")));
    // The string "300" could be converted to a number but is refused all the same, as are an
    // invalid value and a bool. Each of the three reports still leads to one highlight call.
    for (const QVariant& value : {QVariant(QStringLiteral("300")), QVariant(), QVariant(true)}) {
        controller_.heightReported(value);
    }
    page_.runPosted();
    EXPECT_TRUE(heights_.empty());
    EXPECT_EQ(page_.count(QStringLiteral("highlightConetentKeyword")), 3);
    EXPECT_EQ(page_.calls.back().arguments, QVariantList{QStringLiteral("plan")});
}

TEST_F(MailBodyControllerTest, APageThatNeverReportsGetsTheBodyExactlyTwice) {
    page_.documentHeightValue = 480;
    controller_.pageLoadStarted();
    controller_.pageLoaded(mail(QStringLiteral("<p>never</p>")));
    // The first expiry sends labels and body a second time; the next one gives up and reports the
    // document's height, 480, without insets.
    controller_.waitExpired(MailBodyWait::Render);
    controller_.waitExpired(MailBodyWait::Render);
    page_.runPosted();
    EXPECT_EQ(page_.count(QStringLiteral("loadBody")), 2);
    EXPECT_EQ(page_.count(QStringLiteral("loadI18N")), 2);
    EXPECT_EQ(heights_, std::vector<double>{480});
    // The next page load may retry once again.
    controller_.pageLoadStarted();
    controller_.pageLoaded(mail(QStringLiteral("<p>again</p>")));
    controller_.waitExpired(MailBodyWait::Render);
    // Two from the first page load, one from this load and one from its retry.
    EXPECT_EQ(page_.count(QStringLiteral("loadBody")), 4);
}

TEST_F(MailBodyControllerTest, TheBodyGoesWithTheLabelsAndTheMailsFlags) {
    struct Case {
        const char* name;
        bool hasReferMail;
        int contentType;
        bool hideBig;
        // The arguments of loadBody in order: the body, 0 if the mail has a refer mail or else 1,
        // whether the content type is HTML, and whether big attachments are hidden.
        QVariantList expected;
    };
    const Case cases[] = {
        // The view model's content type: 1 for HTML, 0 for plain text.
        {"single mail, HTML", false, 1, false, {QStringLiteral("B"), 1, true, false}},
        {"in a conversation", true, 1, false, {QStringLiteral("B"), 0, true, false}},
        {"plain text with big attachments", false, 0, true, {QStringLiteral("B"), 1, false, true}},
    };
    for (const auto& c : cases) {
        // A new page and controller for each case, so that no calls or state carry over from the
        // one before.
        FakeBodyPage page;
        MailBodyController controller(page);
        MailBodyContent content = mail(QStringLiteral("B"));
        content.hasReferMail = c.hasReferMail;
        content.contentType = c.contentType;
        content.hideBigAttachment = c.hideBig;
        controller.pageLoadStarted();
        controller.pageLoaded(content);
        // Has to be an ASSERT: front() and back() below are undefined on an empty list of calls.
        ASSERT_EQ(page.names(), (std::vector<QString>{QStringLiteral("loadI18N"), QStringLiteral("loadBody")})) << c.name;
        const QVariantMap labels = page.calls.front().arguments.front().toMap();
        EXPECT_TRUE(labels.contains(QStringLiteral("body.hide.quote"))) << c.name;
        EXPECT_TRUE(labels.contains(QStringLiteral("body.show.quote"))) << c.name;
        EXPECT_EQ(page.calls.back().arguments, c.expected) << c.name;
    }
}

// A page served with its body is told only the fold flag; a render that
// never reports, and a reload, still hand the whole body over.
TEST_F(MailBodyControllerTest, ABodyServedInThePageIsNotSentAgainUntilARetry) {
    for (const bool refers : {false, true}) {
        FakeBodyPage page;
        MailBodyController controller(page);
        MailBodyContent content = mail(QStringLiteral("B"));
        content.servedInPage = true;
        content.hasReferMail = refers;
        controller.pageLoadStarted();
        controller.pageLoaded(content);
        ASSERT_EQ(page.names(), (std::vector<QString>{QStringLiteral("loadI18N"), QStringLiteral("showServedBody")}));
        // The same 0 or 1 that loadBody takes as its second argument.
        EXPECT_EQ(page.calls.back().arguments, QVariantList{refers ? 0 : 1});
        EXPECT_EQ(page.waitOf(MailBodyWait::Render), MailBodyController::kRenderWaitMs);
        // The retry goes through loadBody although the page was served with its body, so the
        // controller must keep the body's text for served mails too.
        controller.waitExpired(MailBodyWait::Render);
        EXPECT_EQ(page.count(QStringLiteral("loadBody")), 1);
        EXPECT_EQ(page.calls.back().arguments.front(), QVariant(QStringLiteral("B")));
        controller.reload();
        EXPECT_EQ(page.count(QStringLiteral("loadBody")), 2);
    }
}

TEST_F(MailBodyControllerTest, OnlyADraftWithForwardedContentIsPopulatedAndBeforeItsBody) {
    MailBodyContent draft = mail(QStringLiteral("draft"));
    draft.isDraft = true;
    draft.forwardedBody = QStringLiteral("<p>fwd</p>");
    draft.forwardHeader = QStringLiteral("<p>From: A</p>");
    controller_.pageLoadStarted();
    controller_.pageLoaded(draft);
    ASSERT_EQ(page_.names(), (std::vector<QString>{QStringLiteral("loadI18N"), QStringLiteral("populateForwarded"),
                                                    QStringLiteral("loadBody")}));
    // The forwarded parts travel as one string of JSON, unlike the labels, which are passed as a
    // map.
    const QJsonObject forwarded =
        QJsonDocument::fromJson(page_.calls.at(1).arguments.front().toString().toUtf8()).object();
    EXPECT_EQ(forwarded.value(QStringLiteral("forwardedBody")).toString(), QStringLiteral("<p>fwd</p>"));
    EXPECT_EQ(forwarded.value(QStringLiteral("forwardHeaderText")).toString(), QStringLiteral("<p>From: A</p>"));
    EXPECT_TRUE(forwarded.value(QStringLiteral("autoRevealForwardedText")).toBool());
    EXPECT_TRUE(forwarded.value(QStringLiteral("showForwarded")).toBool());

    // Differs from the draft only in isDraft, so the forwarded content it still carries cannot be
    // what decides.
    MailBodyContent received = draft;
    received.isDraft = false;
    page_.calls.clear();
    controller_.pageLoaded(received);
    EXPECT_EQ(page_.count(QStringLiteral("populateForwarded")), 0);
}

TEST_F(MailBodyControllerTest, WithoutABodyNothingIsHandedOverAndNoRenderWaitStarts) {
    int loads = 0;
    controller_.setMailBodyLoadedCallback([&] { ++loads; });
    controller_.pageLoadStarted();
    // The callback has already fired when the load starts, before any content is given.
    EXPECT_EQ(loads, 1);
    controller_.pageLoaded(std::nullopt);
    EXPECT_EQ(page_.count(QStringLiteral("loadBody")), 0);
    EXPECT_EQ(page_.waitOf(MailBodyWait::Render), 0);
    controller_.reload();
    EXPECT_EQ(page_.count(QStringLiteral("loadBody")), 0);

    // Reload hands the stored body over again, without labels or a wait.
    controller_.pageLoaded(mail(QStringLiteral("stored")));
    // Stops the render wait that pageLoaded() began; otherwise the 0 checked at the end would say
    // nothing about reload().
    controller_.heightReported(10);
    page_.calls.clear();
    controller_.reload();
    EXPECT_EQ(page_.names(), std::vector<QString>{QStringLiteral("loadBody")});
    EXPECT_EQ(page_.waitOf(MailBodyWait::Render), 0);
}

}  // namespace mail_body_controller_test_cases
