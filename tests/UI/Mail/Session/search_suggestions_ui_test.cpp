// The mail search's suggestions in the drop-down, fed by the search
// presenter from the local test service (the demo mailbox's
// correspondents): the rows, the sent folder's order of scopes, the keys
// and clicks while the list is shown (and those of another window, which
// are that window's), and the scope a chosen row searches.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include "Infrastructure/Category/nsobject_kvm_view_date.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Mail/Session/search_drop_down.h"
#include "UI/Mail/Session/search_suggestion_list.h"
#include "attendee.h"
#include "presenters/search/session_search_controller.h"
#include "presenters/zorvel_gen/session_list_interface.h"
#include "src/mail/zorvel_gen/session_suggest_view_model.h"
#include "tests/UI/Mail/Session/fake_avatars.h"
#include "tests/UI/Mail/Session/session_world.h"
#include "tests/service/demo_mailbox.h"

namespace search_suggestions {

using kvm::KVMMailSearchRowObj;
using kvm::KVMMailSearchSuggestionController;
using kvm::WANSessionSuggestViewModel;
using sessionworld::runUntil;

// The list screen as the search presenter sees it: keeps the latest
// suggestions.
class SuggestScreen final : public zorvel_gen::SessionListInterface {
public:
    void SQLModelChanged() override {}
    void AccountChanged() override {}
    void LoadMoreFinished(bool) override {}
    void HasMoreChanged(bool) override {}
    void ShowEmptyView() override {}
    void HideEmptyView() override {}
    void ShowLoading(const std::string&) override {}
    void HideLoading() override {}
    void ShowNoResultView() override {}
    void hideNoResultView() override {}
    void suggestListChanged(const std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>>& list) override {
        latest = list;
    }
    std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>> latest;
};

struct Chosen final : kvm::KVMMailSearchSuggestionDelegate {
    void mailSearchSuggestionControllerDidSelectSearchKey(KVMMailSearchSuggestionController*, const QString& keyword,
                                                          qint64 scope) override {
        heard << QStringLiteral("%1|%2").arg(keyword).arg(scope);
    }
    QStringList heard;
};

// Rows as "all:<keyword>", "header" and "<scope>:<title>/<keyword>".
QStringList describe(const QList<KVMMailSearchRowObj>& rows) {
    QStringList out;
    for (const auto& row : rows) {
        if (row.isGroup) {
            out << QStringLiteral("header");
        } else if (row.style == KVMMailSearchRowObj::SearchAll) {
            out << QStringLiteral("all:") + row.keyword;
        } else {
            out << QStringLiteral("%1:%2/%3").arg(row.scope).arg(row.title, row.keyword);
        }
    }
    return out;
}

class SearchSuggestions : public ::testing::Test {
protected:
    void SetUp() override {
        kvm::setUiClock(clock);
        clearScopes();
        host.resize(480, 600);
        field->setGeometry(10, 8, 460, 24);
        outside->setGeometry(10, 560, 120, 30);
        QObject::connect(outside, &QPushButton::clicked, [this] { outsideClicks++; });
        display.setContentInset(QMargins(10, 40, 10, 0));
        display.setTableViewHeight(400);
        suggestions.setDelegate(&chosen);
        host.show();
        QApplication::setActiveWindow(&host);
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }
    void TearDown() override {
        clearScopes();
        kvm::setUiClock(nullptr);
    }
    static void clearScopes() {
        QSettings& settings = kvm::defaults::standardUserDefaults();
        settings.remove(QLatin1String(kvm::kSearchSettingSearchSubject));
        settings.remove(QLatin1String(kvm::kSearchSettingSearchBody));
    }

    // The presenter's suggestions for the term, once the service's people
    // have joined.
    QMap<qint64, QList<WANSessionSuggestViewModel>> suggestionsFor(const std::string& term) {
        screen->latest.clear();
        search->SearchTermDidChange(term);
        const bool arrived = runUntil([&] {
            for (const auto& item : screen->latest) {
                if (item->scope() >= 3) return true;
            }
            return false;
        });
        EXPECT_TRUE(arrived) << term;
        return kvm::groupSuggestions(screen->latest);
    }
    // Types the text into the field and shows the suggestions.
    void type(const char* text) {
        field->clear();
        QTest::keyClicks(field, QString::fromLatin1(text));
        suggestions.searchTermDidChange(field->text());
        suggestions.updateSuggestionList(suggestionsFor(text));
        clock->advance(100);  // the first row is offered
    }
    // Shows the other window behind the list's own, which stays active.
    void showOther() {
        other.resize(300, 200);
        editor->setGeometry(0, 0, 300, 200);
        other.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        field->setFocus();
    }
    int selected() const {
        const auto rows = display.tableView()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }

    sessionworld::SessionWorld s{[](sessionworld::SessionWorld& w) {
        w.w.world.state([](quenrak::testservice::StateData& d) {
            quenrak::testservice::seedDemoSuggestPeople(d, mailworld::kEmail);
            return 0;
        });
    }};
    std::shared_ptr<SuggestScreen> screen = std::make_shared<SuggestScreen>();
    std::shared_ptr<wan::SessionSearchController> search = std::make_shared<wan::SessionSearchController>(
        s.w.world.account, screen, std::weak_ptr<wan::SessionSearchDelegate>());
    std::shared_ptr<kvm::ManualUiClock> clock = std::make_shared<kvm::ManualUiClock>();
    QWidget host;
    QLineEdit* field = new QLineEdit(&host);
    QPushButton* outside = new QPushButton(QStringLiteral("outside"), &host);
    kvm::KVMSearchDisplayController display{field, &host};
    KVMMailSearchSuggestionController suggestions{&display};
    Chosen chosen;
    int outsideClicks = 0;
    // Another window of the program, as a compose window is.
    QWidget other;
    QPlainTextEdit* editor = new QPlainTextEdit(&other);
};

TEST_F(SearchSuggestions, APartOfANameOffersTheWholeMailTheHeaderAndThePerson) {
    type("ol");
    ASSERT_TRUE(display.isShown());
    EXPECT_EQ(display.tableView()->geometry(), QRect(10, 40, 460, 400));
    EXPECT_EQ(describe(suggestions.searchResults()),
              (QStringList{"all:ol", "header", "3:Olivia Brown/olivia.brown@example.com"}));
    EXPECT_EQ(suggestions.contactScopes(), (QList<qint64>{3, 4, 5}));
    EXPECT_EQ(suggestions.currentContactScope(), 3);
    EXPECT_EQ(selected(), 0);
    // Row heights: the whole mail 86, the header 40, a person 60.
    const QList<int> heights{86, 40, 60};
    for (int row = 0; row < heights.size(); ++row) {
        EXPECT_EQ(display.tableView()->visualRect(suggestions.model()->index(row, 0)).height(), heights[row]) << row;
    }
    host.grab();
    quenrak::test::saveScreenshot(host.grab().toImage(), QStringLiteral("search-suggestions.png"));

    // The header's "to" segment lists the same person as a recipient.
    const QRect header = display.tableView()->visualRect(suggestions.model()->index(1, 0));
    const QPoint to = kvm::MailSearchSuggestionDelegate::segmentRect(header, 1).center();
    QTest::mouseClick(display.tableView()->viewport(), Qt::LeftButton, {}, to);
    EXPECT_EQ(suggestions.currentContactScope(), 4);
    EXPECT_EQ(describe(suggestions.searchResults()),
              (QStringList{"all:ol", "header", "4:Olivia Brown/olivia.brown@example.com"}));
    EXPECT_TRUE(chosen.heard.isEmpty());
    EXPECT_TRUE(display.isShown());
}

// A person's row shows the service's picture of the address once it has
// come, the letter avatar until then.
TEST_F(SearchSuggestions, APersonsRowShowsTheirPictureOnceItHasCome) {
    rowrecords::ScopedFakeAvatars fake;
    type("ol");
    ASSERT_TRUE(display.isShown());
    QListView* list = display.tableView();
    const QRect person = list->visualRect(suggestions.model()->index(2, 0));
    const QPoint avatar(person.left() + 16 + 18, person.top() + 12 + 18);
    const QColor green(0, 160, 0);
    EXPECT_NE(list->viewport()->grab().toImage().pixelColor(avatar), green);
    EXPECT_EQ(fake.avatars->asked, QStringList{"olivia.brown@example.com"});
    fake.avatars->answerAll(green);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->viewport()->grab().toImage().pixelColor(avatar), green);
}

TEST_F(SearchSuggestions, TheSentFolderOffersRecipientsFirst) {
    suggestions.folderDidChanged(s.folder("3"));
    type("ol");
    EXPECT_EQ(suggestions.contactScopes(), (QList<qint64>{4, 3, 5}));
    EXPECT_EQ(suggestions.currentContactScope(), 4);
    EXPECT_EQ(describe(suggestions.searchResults()),
              (QStringList{"all:ol", "header", "4:Olivia Brown/olivia.brown@example.com"}));
    // Only the term's own suggestions, outside the sent folder: one row.
    suggestions.folderDidChanged(s.folder("1"));
    QMap<qint64, QList<WANSessionSuggestViewModel>> termOnly;
    termOnly[0] = {WANSessionSuggestViewModel{QStringLiteral("ol"), 0, {}}};
    termOnly[2] = {WANSessionSuggestViewModel{QStringLiteral("ol"), 2, {}}};
    suggestions.updateSuggestionList(termOnly);
    EXPECT_EQ(describe(suggestions.searchResults()), QStringList{"all:ol"});
}

TEST_F(SearchSuggestions, ArrowsSkipTheHeaderAndTheFocusStaysInTheField) {
    type("ol");
    ASSERT_EQ(selected(), 0);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(selected(), 2);
    QTest::keyClick(field, Qt::Key_Down);  // the last row: stays
    EXPECT_EQ(selected(), 2);
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(selected(), 0);
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(field->text(), QStringLiteral("ol"));  // the arrows never reached the field

    // Return on a person searches its address in its scope.
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(chosen.heard, QStringList{"olivia.brown@example.com|3"});
    EXPECT_EQ(field->text(), QStringLiteral("olivia.brown@example.com"));
    EXPECT_FALSE(display.isShown());
    EXPECT_FALSE(field->hasFocus());
}

TEST_F(SearchSuggestions, TheCheckBoxesGiveTheWholeMailRowItsScope) {
    struct Case {
        bool subject, body;
        qint64 scope;
    };
    for (const auto& c : {Case{true, false, 2}, Case{false, true, 1}, Case{true, true, 0}, Case{false, false, 0}}) {
        chosen.heard.clear();
        kvm::setSearchScopeSettings(c.subject, c.body);
        field->setFocus();
        type("ol");
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(chosen.heard, QStringList{QStringLiteral("ol|%1").arg(c.scope)}) << c.subject << c.body;
    }
    // A click on a box toggles it and keeps the list; elsewhere on the row
    // it chooses the row.
    kvm::setSearchScopeSettings(false, false);
    field->setFocus();
    type("ol");
    chosen.heard.clear();
    const QRect first = display.tableView()->visualRect(suggestions.model()->index(0, 0));
    QTest::mouseClick(display.tableView()->viewport(), Qt::LeftButton, {},
                      kvm::MailSearchSuggestionDelegate::subjectBoxRect(first).center());
    EXPECT_TRUE(kvm::searchSubjectSetting());
    EXPECT_FALSE(kvm::searchBodySetting());
    EXPECT_TRUE(display.isShown());
    EXPECT_TRUE(chosen.heard.isEmpty());
    QTest::mouseClick(display.tableView()->viewport(), Qt::LeftButton, {}, first.center() + QPoint(100, -25));
    EXPECT_EQ(chosen.heard, QStringList{"ol|2"});
    EXPECT_FALSE(display.isShown());
}

TEST_F(SearchSuggestions, AClickOutsideHidesTheListAndDoesNothingElse) {
    EXPECT_FALSE(suggestions.isWatchingPresses());
    type("ol");
    ASSERT_TRUE(display.isShown());
    EXPECT_TRUE(suggestions.isWatchingPresses());
    QTest::mouseClick(outside, Qt::LeftButton);
    EXPECT_FALSE(display.isShown());
    EXPECT_FALSE(suggestions.isWatchingPresses());
    EXPECT_EQ(outsideClicks, 0);
    EXPECT_TRUE(chosen.heard.isEmpty());
    // Hidden, the same click does what it always does.
    QTest::mouseClick(outside, Qt::LeftButton);
    EXPECT_EQ(outsideClicks, 1);
}

// Return and the arrows typed in another window are that window's: the
// body gets its line break, no search starts, the list keeps its row; and
// once that window is the active one, the list is gone.
TEST_F(SearchSuggestions, AnotherWindowsKeysAreItsOwn) {
    showOther();
    type("ol");
    ASSERT_TRUE(display.isShown());
    ASSERT_EQ(selected(), 0);
    QTest::keyClicks(editor, QStringLiteral("Hi"));
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_Enter);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Hi\n\n"));
    EXPECT_TRUE(chosen.heard.isEmpty());
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(field->text(), QStringLiteral("ol"));

    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    editor->setFocus();
    EXPECT_FALSE(display.isShown());
    EXPECT_FALSE(suggestions.isWatchingPresses());
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Hi\n\n\n"));
    EXPECT_TRUE(chosen.heard.isEmpty());
}

// The list is left with its field: the focus moving on in the same window
// hides it, and a click in another window hides it and does what it does.
TEST_F(SearchSuggestions, LeavingTheFieldHidesTheList) {
    type("ol");
    ASSERT_TRUE(display.isShown());
    outside->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(display.isShown());
    EXPECT_FALSE(suggestions.isWatchingPresses());
    QTest::keyClick(outside, Qt::Key_Space);
    EXPECT_EQ(outsideClicks, 1);

    auto* button = new QPushButton(QStringLiteral("send"), &other);
    int otherClicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&otherClicks] { otherClicks++; });
    showOther();
    button->setGeometry(0, 0, 80, 30);
    type("oli");
    ASSERT_TRUE(display.isShown());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(display.isShown());
    EXPECT_EQ(otherClicks, 1);
    EXPECT_TRUE(chosen.heard.isEmpty());
}

}  // namespace search_suggestions
