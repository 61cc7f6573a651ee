#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_cell_controller.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <deque>

#include "account.h"
#include "bridge/mail/mail_class_map.h"
#include "mail.h"

namespace mail_cell_controller_test {

WANMail mailOf(const std::string& itemId) {
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID(itemId);
    return WANMail(row);
}

class FakeCellView final : public kvm::MailCellView {
public:
    void bindHeader(const kvm::MailDetailViewModel& model) override { calls << "header:" + model.mail().itemID(); }
    void setBodyLoading(bool loading) override { this->loading = loading; }
    void setSpinnerShown(bool shown) override { spinner = shown; }
    void loadBody(const zorvel::ReaderMailAddress& mail) override { calls << "load:" + mail.key(); }
    void setBodyHeight(double height) override { bodyHeight = height; }
    double headerHeight() const override { return 80; }
    double attachmentsHeight() const override { return attachments; }
    double pendingBodyHeight() const override { return pending; }
    void applyViewMode(int mode) override { this->mode = mode; }

    QStringList calls;
    bool loading = false;
    bool spinner = false;
    double bodyHeight = -1;
    double attachments = 0;
    double pending = 0;
    int mode = -1;
};

class MailCellControllerTest : public ::testing::Test {
protected:
    MailCellControllerTest() {
        bridge::mail::loadMailClassMap();
        kvm::MailDetailSources s;
        s.firstAccount = [] {
            auto account = std::make_shared<wan::MutableAccount>();
            account->setEmail("me@quenrak.test");
            return std::optional<WANAccount>(WANAccount(account));
        };
        s.runInBackground = [](std::function<void()>) {};
        kvm::setMailDetailSources(s);
        controller.heightReported = [this](uint32_t row, double height) { heights.emplace_back(row, height); };
        controller.bodyDidLoad = [this](uint32_t row) { loads.push_back(row); };
    }
    ~MailCellControllerTest() override { kvm::setMailDetailSources({}); }

    void advance(int ms) {
        elapsed += ms;
        for (auto it = timers.begin(); it != timers.end();) {
            if (it->first <= elapsed) {
                auto work = std::move(it->second);
                it = timers.erase(it);
                work();
            } else {
                ++it;
            }
        }
    }

    FakeCellView view;
    int elapsed = 0;
    std::deque<std::pair<int, std::function<void()>>> timers;
    kvm::MailCellController controller{view, [this](int ms, std::function<void()> work) {
                                           timers.emplace_back(elapsed + ms, std::move(work));
                                       }};
    std::vector<std::pair<uint32_t, double>> heights;
    std::vector<uint32_t> loads;
};

TEST_F(MailCellControllerTest, BindingLoadsTheBodyAndShowsTheSpinnerOnlyAfterHalfASecond) {
    controller.setup(kvm::MailDetailViewModel::viewModelWithMail(mailOf("m1")), 2, 1);
    EXPECT_EQ(view.calls, (QStringList{"header:m1", "load:me@quenrak.test/m1"}));
    EXPECT_TRUE(view.loading);
    EXPECT_EQ(view.mode, 1);
    advance(499);
    EXPECT_FALSE(view.spinner);
    advance(1);
    EXPECT_TRUE(view.spinner);
    EXPECT_EQ(heights.size(), 1u);  // the row makes room for the loading text

    controller.bodyHeightReported(300);
    EXPECT_FALSE(view.loading);
    EXPECT_FALSE(view.spinner);
    EXPECT_EQ(view.bodyHeight, 300);
    ASSERT_EQ(heights.size(), 2u);
    EXPECT_EQ(heights[1], std::make_pair(2u, 23.0 + 80 + 300 + 40 + 8));
}

TEST_F(MailCellControllerTest, AQuickBodyNeverShowsTheSpinner) {
    controller.setup(kvm::MailDetailViewModel::viewModelWithMail(mailOf("m1")), 0, 1);
    controller.bodyHeightReported(120);
    controller.bodyLoaded(true);
    advance(1000);
    EXPECT_FALSE(view.spinner);
    // A reset cell's pending spinner stays off too.
    controller.setup(kvm::MailDetailViewModel::viewModelWithMail(mailOf("m2")), 0, 1);
    controller.prepareForReuse();
    advance(1000);
    EXPECT_FALSE(view.spinner);
    EXPECT_FALSE(view.loading);
    EXPECT_EQ(view.mode, 0);
    EXPECT_FALSE(controller.viewModel());
}

TEST_F(MailCellControllerTest, ALoadedBodyIsNotLoadedAgainForTheSameMail) {
    controller.setup(kvm::MailDetailViewModel::viewModelWithMail(mailOf("m1")), 0, 1);
    controller.bodyLoaded(true);
    controller.bodyLoaded(true);
    EXPECT_EQ(loads, std::vector<uint32_t>{0});
    controller.setup(kvm::MailDetailViewModel::viewModelWithMail(mailOf("m1")), 0, 1);
    EXPECT_EQ(view.calls.filter("load:").size(), 1);
    // Another mail in the same cell loads its own body.
    controller.setup(kvm::MailDetailViewModel::viewModelWithMail(mailOf("m2")), 0, 1);
    EXPECT_EQ(view.calls.filter("load:").size(), 2);
    controller.bodyLoaded(false);  // a failed page is not a loaded body
    EXPECT_EQ(loads.size(), 1u);
}

// A body that cannot be loaded (no service) still tells that the mail was
// opened, once per mail bound, so that the pane marks it read.
TEST_F(MailCellControllerTest, ABodyThatCannotLoadTellsOnceThatItsMailWasOpened) {
    std::vector<uint32_t> failed;
    controller.bodyDidFail = [&failed](uint32_t row) { failed.push_back(row); };
    controller.setup(kvm::MailDetailViewModel::viewModelWithMail(mailOf("m1")), 3, 1);
    controller.bodyLoaded(false);
    controller.bodyLoaded(false);
    EXPECT_EQ(failed, std::vector<uint32_t>{3});
    EXPECT_TRUE(loads.empty());
    controller.setup(kvm::MailDetailViewModel::viewModelWithMail(mailOf("m2")), 3, 1);
    controller.bodyLoaded(true);
    controller.bodyLoaded(false);  // after a loaded body: nothing more
    EXPECT_EQ(failed, std::vector<uint32_t>{3});
    EXPECT_EQ(loads, std::vector<uint32_t>{3});
}

// A body the service does not answer for (out of reach, no refusal yet)
// counts as opened once it has been waited for a while; one that came in
// time, or a cell bound to another mail meanwhile, says nothing more.
TEST_F(MailCellControllerTest, ABodyStillComingAfterAWhileTellsOnceThatItsMailWasOpened) {
    std::vector<uint32_t> failed;
    controller.bodyDidFail = [&failed](uint32_t row) { failed.push_back(row); };
    controller.setup(kvm::MailDetailViewModel::viewModelWithMail(mailOf("m1")), 2, 1);
    advance(kvm::MailCellController::kOpenedWaitMs - 1);
    EXPECT_TRUE(failed.empty());
    advance(1);
    EXPECT_EQ(failed, std::vector<uint32_t>{2});
    controller.bodyLoaded(false);  // the late refusal: already told
    EXPECT_EQ(failed, std::vector<uint32_t>{2});

    controller.setup(kvm::MailDetailViewModel::viewModelWithMail(mailOf("m2")), 4, 1);
    controller.bodyLoaded(true);
    controller.setup(kvm::MailDetailViewModel::viewModelWithMail(mailOf("m3")), 5, 1);
    controller.setup(kvm::MailDetailViewModel::viewModelWithMail(mailOf("m4")), 5, 1);
    advance(kvm::MailCellController::kOpenedWaitMs);
    EXPECT_EQ(failed, (std::vector<uint32_t>{2, 5}));  // m4 alone, not m2 nor m3
}

TEST_F(MailCellControllerTest, ALoadedPageWhoseBodyNeverReportsStopsLoadingAfterThreeSeconds) {
    controller.setup(kvm::MailDetailViewModel::viewModelWithMail(mailOf("m1")), 1, 1);
    controller.bodyLoaded(true);
    advance(2999);
    EXPECT_TRUE(view.loading);
    const size_t reported = heights.size();  // the loading text's room
    advance(1);
    EXPECT_FALSE(view.loading);
    EXPECT_FALSE(view.spinner);
    ASSERT_EQ(heights.size(), reported + 1);
    EXPECT_EQ(heights.back().first, 1u);

    // A body that reports in time is not touched again; nor is a cell bound
    // to another mail meanwhile: it reports only its own loading text.
    controller.setup(kvm::MailDetailViewModel::viewModelWithMail(mailOf("m2")), 1, 1);
    controller.bodyLoaded(true);
    controller.bodyHeightReported(200);
    controller.setup(kvm::MailDetailViewModel::viewModelWithMail(mailOf("m3")), 1, 1);
    const size_t told = heights.size();
    advance(3000);
    EXPECT_TRUE(view.loading);
    EXPECT_TRUE(view.spinner);
    EXPECT_EQ(heights.size(), told + 1);
}

TEST_F(MailCellControllerTest, TheHeightAddsTheHeaderTheBodyAndTheAttachmentArea) {
    controller.setup(kvm::MailDetailViewModel::viewModelWithMail(mailOf("m1")), 0, 1);
    controller.bodyHeightReported(300);
    EXPECT_EQ(controller.cellHeight(), 23 + 80 + 300 + 40 + 8);
    view.attachments = 100;
    EXPECT_EQ(controller.cellHeight(), 23 + 80 + 300 + 40 + 160);
}

TEST_F(MailCellControllerTest, UntilTheBodyTellsItsHeightTheCellIsAsTallAsWhatItShowsMeanwhile) {
    view.pending = 52;  // a notice and the page's view at its start, say
    controller.setup(kvm::MailDetailViewModel::viewModelWithMail(mailOf("m1")), 4, 1);
    EXPECT_EQ(controller.cellHeight(), 23 + 80 + 52 + 40 + 8);
    // The loading text appearing grows the row, which is not a loaded body.
    view.pending = 68;
    advance(500);
    ASSERT_EQ(heights.size(), 1u);
    EXPECT_EQ(heights[0], std::make_pair(4u, 23.0 + 80 + 68 + 40 + 8));
    EXPECT_TRUE(loads.empty());
    EXPECT_TRUE(controller.isLoading());

    // Told, the body's height holds, whatever the card held meanwhile.
    controller.bodyHeightReported(300);
    EXPECT_EQ(controller.cellHeight(), 23 + 80 + 300 + 40 + 8);
    controller.pendingBodyChanged();
    EXPECT_EQ(heights.size(), 2u);
    // Another mail in the cell is not as tall as the last one's body.
    controller.setup(kvm::MailDetailViewModel::viewModelWithMail(mailOf("m2")), 4, 1);
    EXPECT_EQ(controller.cellHeight(), 23 + 80 + 68 + 40 + 8);
}

TEST_F(MailCellControllerTest, AnUnboundCellReportsNothing) {
    controller.bodyHeightReported(300);
    controller.bodyLoaded(true);
    EXPECT_TRUE(heights.empty());
    EXPECT_TRUE(loads.empty());
}

// The attachment area's total: each unit starts at its power of 1024, two
// decimals, scaled in single precision.
TEST(MailCellSizeText, EachUnitStartsAtItsPowerOf1024) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "0B"},
        {1023, "1023B"},
        {1024, "1.00kB"},
        {1536, "1.50kB"},
        {335872, "328.00kB"},
        {1048575, "1024.00kB"},
        {1048576, "1.00MB"},
        {5 * 1048576 + 524288, "5.50MB"},
        {1073741823, "1024.00MB"},
        {1073741824, "1.00GB"},
        {3LL * 1073741824, "3.00GB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(kvm::MailCellController::displaySize(bytes), QString::fromLatin1(text)) << bytes;
    }
}

}  // namespace mail_cell_controller_test
