// The search field's drop-down: what the owner hears as the text changes,
// and where the list lies in the host.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QWidget>

#include "UI/Mail/Session/search_drop_down.h"
#include "tests/UI/ui_test_app.h"

namespace search_drop_down {

using kvm::KVMSearchDisplayController;

struct Heard final : kvm::KVMSearchDisplayControllerDelegate {
    void searchDisplayControllerWillShowTableView(KVMSearchDisplayController*, QListView*) override {
        log << "will-show";
    }
    void searchDisplayControllerDidShowTableView(KVMSearchDisplayController*, QListView*) override {
        log << "did-show";
    }
    void searchDisplayControllerWillHideTableView(KVMSearchDisplayController*, QListView*) override {
        log << "will-hide";
    }
    void searchDisplayControllerDidHideTableView(KVMSearchDisplayController*, QListView*) override {
        log << "did-hide";
    }
    void searchDisplayControllerWillBeginSearch(KVMSearchDisplayController*) override { log << "will-begin"; }
    void searchDisplayControllerDidBeginSearch(KVMSearchDisplayController*) override { log << "did-begin"; }
    void searchDisplayControllerWillEndSearch(KVMSearchDisplayController*) override { log << "will-end"; }
    void searchDisplayControllerDidEndSearch(KVMSearchDisplayController*) override { log << "did-end"; }
    void searchDisplayControllerSearchContentDidChange(KVMSearchDisplayController*) override { log << "changed"; }
    void searchDisplayDidPerformSearch(KVMSearchDisplayController*) override { log << "perform"; }
    QStringList log;
};

class SearchDropDown : public ::testing::Test {
protected:
    SearchDropDown() {
        host.resize(480, 600);
        host.show();  // so that a resize of the host reaches the list at once
        display.setDelegate(&heard);
    }
    quenrak::test::UiAppFirst app;
    QWidget host;
    QLineEdit* field = new QLineEdit(&host);
    KVMSearchDisplayController display{field, &host};
    Heard heard;
};

TEST_F(SearchDropDown, TheListShowsWithTheFirstCharacterAndGoesWithTheLast) {
    struct Step {
        const char* text;
        QStringList heard;
        bool shown;
    };
    const Step steps[] = {
        {"P", {"will-show", "did-show", "did-begin", "changed"}, true},
        {"Pl", {"changed"}, true},
        {"", {"will-hide", "did-hide", "did-end", "changed"}, false},
        // Emptied again while hidden: the owner still hears the end.
        {"", {"will-hide", "did-hide", "did-end", "changed"}, false},
        {"o", {"will-show", "did-show", "did-begin", "changed"}, true},
    };
    for (const auto& step : steps) {
        heard.log.clear();
        display.controlTextDidChange(QString::fromUtf8(step.text));
        EXPECT_EQ(heard.log, step.heard) << step.text;
        EXPECT_EQ(display.isShown(), step.shown) << step.text;
        EXPECT_EQ(display.tableView()->parentWidget() == &host, step.shown) << step.text;
    }
    // The field's own edits arrive the same way; Return performs the search.
    display.controlTextDidChange(QString());
    heard.log.clear();
    field->setText(QStringLiteral("x"));
    EXPECT_EQ(heard.log, (QStringList{"will-show", "did-show", "did-begin", "changed"}));
    heard.log.clear();
    emit field->returnPressed();
    EXPECT_EQ(heard.log, QStringList{"perform"});
    // Hiding by the owner tells nobody.
    heard.log.clear();
    display.hideTableView();
    EXPECT_TRUE(heard.log.isEmpty());
    EXPECT_FALSE(display.isShown());
}

TEST_F(SearchDropDown, TheListLiesByItsInsetsAndHeight) {
    display.setContentInset(QMargins(10, 40, 10, 0));  // left, top, right, bottom
    display.setTableViewHeight(400);
    display.showTableView();
    EXPECT_EQ(display.tableView()->geometry(), QRect(10, 40, 460, 400));
    // Shown again and the host resized: still one place, following the host.
    display.showTableView();
    host.resize(600, 700);
    EXPECT_EQ(display.tableView()->geometry(), QRect(10, 40, 580, 400));
    // Height 0: down to the bottom inset.
    display.setContentInset(QMargins(10, 40, 10, 20));
    display.setTableViewHeight(0);
    EXPECT_EQ(display.tableView()->geometry(), QRect(10, 40, 580, 640));
}

TEST(SearchDropDownWithoutHost, TheListGoesNowhere) {
    quenrak::test::uiApp();
    QLineEdit field;
    KVMSearchDisplayController display(&field, nullptr);
    field.setText(QStringLiteral("P"));
    EXPECT_EQ(display.tableView()->parentWidget(), nullptr);
    EXPECT_TRUE(display.tableViewGeometry().isNull());
}

// The list is a child of the host while shown: a host deleted first takes
// it along, and the controller must not delete it again.
TEST(SearchDropDownHostGone, TheControllerOutlivesItsHost) {
    quenrak::test::uiApp();
    auto* host = new QWidget;
    auto* field = new QLineEdit(host);
    auto display = std::make_unique<KVMSearchDisplayController>(field, host);
    field->setText(QStringLiteral("P"));
    ASSERT_EQ(display->tableView()->parentWidget(), host);
    delete host;
    EXPECT_EQ(display->tableView(), nullptr);
    display->hideTableView();
    display.reset();
}

}  // namespace search_drop_down
