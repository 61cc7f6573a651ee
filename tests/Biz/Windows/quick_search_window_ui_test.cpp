// The quick-search window offscreen, over a search that answers when the
// test says: results grouped mails, events, contacts under one header each;
// Up and Down in the field move over result rows only and the list and the
// preview follow; Escape clears the keyword, then closes; a new keyword
// cancels the search before it, whose late answer is dropped; an empty
// answer collapses the window and says there are no results; Return opens
// the selected result, else the first, a mail in a reading window. A mail
// row shows the image "search_mail_24", an event row "search_calendar_24",
// a contact row the letter avatar of its name.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTest>

#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>

#include "Biz/App/main_window.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "Biz/Windows/quick_search_window.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Mail/Session/session_list_actions.h"
#include "UI/Components/Common/wan_avatar_draw_util.h"
#include "bridge/records/wan_contact.h"
#include "bridge/records/wan_mail.h"
#include "contact.h"
#include "gem/context.h"
#include "tests/UI/Mail/Session/session_recorders.h"
#include "Infrastructure/Category/ui_env.h"
#include "tests/Infrastructure/Category/ui_test_env.h"
#include "tests/UI/ui_test_app.h"

namespace {

using biz::QuickSearchAnswer;
using biz::QuickSearchRow;
using biz::QuickSearchWindow;

QList<QuickSearchRow> results(int count, const QString& what) {
    QList<QuickSearchRow> rows;
    for (int i = 0; i < count; ++i) {
        const QString title = QStringLiteral("%1 %2").arg(what).arg(i + 1);
        rows.push_back(QuickSearchRow{false, 0, title, title + QStringLiteral(" in full"), QVariant(), QString()});
    }
    return rows;
}

class QuickSearchWindowTest : public ::testing::Test {
protected:
    quenrak::test::UiAppFirst app;
    // Every search asked for, its answer, and the cancels.
    QStringList keywords;
    QList<std::function<void(const QuickSearchAnswer&)>> answers;
    int cancels = 0;
    QuickSearchWindow window{[this](const QString& keyword, std::function<void(const QuickSearchAnswer&)> answer) {
        keywords << keyword;
        answers << std::move(answer);
        return std::function<void()>([this] { ++cancels; });
    }};

    void type(const QString& keyword, const QuickSearchAnswer& answer) {
        window.searchField()->setText(keyword);
        ASSERT_FALSE(answers.isEmpty());
        answers.takeLast()(answer);
    }
    void press(Qt::Key key) { QTest::keyClick(window.searchField(), key); }
    int current() const { return window.resultList()->currentIndex().row(); }
};

TEST_F(QuickSearchWindowTest, ArrowsMoveOverResultRowsOnly) {
    struct Case {
        const char* name;
        int mails, events, contacts;
        // The keys and the row selected after each.
        std::vector<std::pair<Qt::Key, int>> steps;
    };
    const Case cases[] = {
        // Header, contact, contact: one Down reaches row 1, where Up stays.
        {"contacts only", 0, 0, 2, {{Qt::Key_Up, -1}, {Qt::Key_Down, 1}, {Qt::Key_Up, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 2}}},
        // Header, mail, mail, header, contact.
        {"mails and contacts", 2, 0, 1, {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 4}, {Qt::Key_Down, 4},
                                         {Qt::Key_Up, 2}, {Qt::Key_Up, 1}, {Qt::Key_Up, 1}}},
        // Header, mail, header, event, header, contact.
        {"one of each", 1, 1, 1, {{Qt::Key_Down, 1}, {Qt::Key_Down, 3}, {Qt::Key_Down, 5}, {Qt::Key_Up, 3}, {Qt::Key_Up, 1}}},
    };
    window.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.searchField()->clear();
        type(QStringLiteral("ann"), {results(c.mails, "Mail"), results(c.events, "Event"), results(c.contacts, "Contact")});
        const auto& rows = window.controller().rows();
        int headers = 0;
        for (const auto& row : rows) headers += row.isGroup;
        EXPECT_EQ(headers, (c.mails > 0) + (c.events > 0) + (c.contacts > 0));
        EXPECT_EQ(rows.size(), headers + c.mails + c.events + c.contacts);
        EXPECT_TRUE(rows[0].isGroup);
        for (const auto& [key, expected] : c.steps) {
            press(key);
            ASSERT_EQ(window.controller().selected(), expected) << (key == Qt::Key_Up ? "Up" : "Down");
            EXPECT_EQ(current(), expected);
            if (expected >= 0) EXPECT_EQ(window.preview()->text(), rows[expected].title + " in full");
        }
        // The arrows never reach the field: the keyword is as typed.
        EXPECT_EQ(window.searchField()->text(), QStringLiteral("ann"));
    }
}

TEST_F(QuickSearchWindowTest, GroupsComeInOrderUnderTheirTitles) {
    type(QStringLiteral("ann"), {results(1, "Mail"), results(2, "Event"), results(1, "Contact")});
    QStringList seen;
    for (const auto& row : window.controller().rows()) seen << (row.isGroup ? "[" + row.title + "]" : row.title);
    EXPECT_EQ(seen, (QStringList{"[Mail]", "Mail 1", "[Calendar]", "Event 1", "Event 2", "[Contacts]", "Contact 1"}));
    // Headers cannot be selected by a click either.
    QListView* list = window.resultList();
    window.show();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 0)).center());
    EXPECT_EQ(window.controller().selected(), -1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(3, 0)).center());
    EXPECT_EQ(window.controller().selected(), 3);
    EXPECT_EQ(window.preview()->text(), QStringLiteral("Event 1 in full"));
}

// The group headers speak the interface's language.
TEST_F(QuickSearchWindowTest, TheGroupTitlesAreTheTablesInEachLanguage) {
    const std::pair<const char*, QStringList> cases[] = {
        {"en", {"Mail", "Calendar", "Contacts"}},
        {"zh-Hans", {"邮件", "日历", "联系人"}},
        {"zh-Hant", {"郵件", "日曆", "聯絡人"}},
    };
    for (const auto& [language, titles] : cases) {
        SCOPED_TRACE(language);
        kvm::ScopedUiEnv env(quenrak::test::fixedUiEnv(QDateTime::currentDateTimeUtc(), "UTC", language));
        type(QStringLiteral("ann") + QLatin1String(language), {results(1, "Mail"), results(1, "Event"), results(1, "Contact")});
        QStringList headers;
        for (const auto& row : window.controller().rows())
            if (row.isGroup) headers << row.title;
        EXPECT_EQ(headers, titles);
        EXPECT_EQ(biz::QuickSearchController::titleForType(7),
                  QLatin1String(language) == QLatin1String("en") ? QStringLiteral("General") : QStringLiteral("一般"));
    }
}

TEST_F(QuickSearchWindowTest, EscapeClearsTheKeywordThenCloses) {
    window.show();
    EXPECT_EQ(window.height(), QuickSearchWindow::kCollapsedHeight);
    type(QStringLiteral("ann"), {results(2, "Mail"), {}, {}});
    EXPECT_EQ(window.height(), QuickSearchWindow::kExpandedHeight);
    EXPECT_TRUE(window.resultList()->isVisible());
    press(Qt::Key_Escape);
    EXPECT_EQ(window.searchField()->text(), QString());
    EXPECT_EQ(window.height(), QuickSearchWindow::kCollapsedHeight);
    EXPECT_FALSE(window.resultList()->isVisible());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(keywords, QStringList{"ann"}) << "clearing starts no search";
    press(Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(QuickSearchWindowTest, OnlyTheLatestSearchAnswers) {
    window.show();
    type(QStringLiteral("a"), {results(1, "Mail"), {}, {}});
    window.searchField()->setText(QStringLiteral("an"));
    window.searchField()->setText(QString());
    // "an" was cancelled when its keyword was deleted; no search for "".
    EXPECT_EQ(keywords, (QStringList{"a", "an"}));
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(window.height(), QuickSearchWindow::kCollapsedHeight);
    // Its answer, should it still come, changes nothing.
    answers.takeLast()({results(3, "Late"), {}, {}});
    EXPECT_EQ(window.height(), QuickSearchWindow::kCollapsedHeight);
    EXPECT_EQ(window.controller().rows().size(), 2);

    // An empty answer collapses the window and keeps the list.
    type(QStringLiteral("ann"), {results(2, "Mail"), {}, {}});
    EXPECT_EQ(window.height(), QuickSearchWindow::kExpandedHeight);
    type(QStringLiteral("annx"), {});
    EXPECT_EQ(window.height(), QuickSearchWindow::kCollapsedHeight);
    EXPECT_EQ(window.controller().rows().size(), 3);
}

// The field types in the style schema's r22 font and t3 colour, and the
// window's own texts come from the text tables.
TEST_F(QuickSearchWindowTest, TheFieldAndTextsFollowTheStyleSchemaAndTheTextTables) {
    EXPECT_EQ(window.searchField()->palette().color(QPalette::Text), QColor(60, 59, 79));
    EXPECT_EQ(window.searchField()->font().pixelSize(), 22);
    EXPECT_EQ(window.windowTitle(), kvm::localized(QStringLiteral("quicksearch.title")));
    EXPECT_EQ(window.searchField()->placeholderText(), kvm::localized(QStringLiteral("quicksearch.placeholder")));
    for (const char* language : {"en", "zh-Hans", "zh-Hant"}) {
        const QStringList keys = kvm::localizedKeys(QStringLiteral("KVMLocalized"), QString::fromLatin1(language));
        for (const char* key : {"quicksearch.title", "quicksearch.placeholder", "quicksearch.noresults"})
            EXPECT_TRUE(keys.contains(QString::fromLatin1(key))) << language << " " << key;
    }
}

TEST_F(QuickSearchWindowTest, AnAnswerWithNothingSaysSoUntilTheNextKeyword) {
    window.show();
    QLabel* none = window.noResultsLabel();
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->isVisible());
    type(QStringLiteral("xylophone"), {});
    EXPECT_TRUE(none->isVisible());
    EXPECT_EQ(none->text(), QStringLiteral("No results"));
    EXPECT_EQ(window.height(), QuickSearchWindow::kCollapsedHeight);
    // The text stays clear of the typed keyword.
    EXPECT_GE(none->geometry().left(), window.searchField()->width() - window.searchField()->textMargins().right());
    // A new keyword: nothing said until it has answered.
    window.searchField()->setText(QStringLiteral("xylophones"));
    EXPECT_FALSE(none->isVisible());
    answers.takeLast()({results(1, "Mail"), {}, {}});
    EXPECT_FALSE(none->isVisible());
    type(QStringLiteral("xy"), {});
    EXPECT_TRUE(none->isVisible());
    press(Qt::Key_Escape);
    EXPECT_FALSE(none->isVisible()) << "Escape clears the keyword, and what was said of it";
}

TEST_F(QuickSearchWindowTest, ReturnOpensTheSelectedResultElseTheFirst) {
    window.show();
    QStringList opened;
    QObject::connect(&window, &QuickSearchWindow::resultOpened,
                     [&](const QuickSearchRow& row) { opened << row.title; });
    press(Qt::Key_Return);
    EXPECT_EQ(opened, QStringList()) << "nothing to open while collapsed";
    // Header, event 1, event 2, header, contact.
    type(QStringLiteral("ann"), {{}, results(2, "Event"), results(1, "Contact")});
    press(Qt::Key_Return);
    EXPECT_EQ(opened, QStringList{"Event 1"}) << "nothing selected: the first result";
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    // A contact opens nothing.
    press(Qt::Key_Down);
    press(Qt::Key_Enter);
    EXPECT_EQ(opened, (QStringList{"Event 1", "Event 2"}));
    EXPECT_EQ(window.searchField()->text(), QStringLiteral("ann")) << "Return types nothing";
}

// A mail's sender and date make its row's second line, 44 high; an event's
// date and a contact's address are spoken, their rows one line of 32.
TEST_F(QuickSearchWindowTest, ARowSpeaksItsDetailAndOnlyAMailShowsItOnASecondLine) {
    QList<QuickSearchRow> mails = results(2, "Quarterly planning");
    mails[0].detail = QStringLiteral("Olivia Brown · Dec 3");
    QList<QuickSearchRow> events = results(1, "Planning");
    events[0].type = QuickSearchRow::Event;
    events[0].detail = QStringLiteral("2027-01-07 10:00");
    static const auto context = [] {
        auto made = std::make_shared<gem::Context>();
        wan::Contact::registerClass(made);
        return made;
    }();
    WANMutableContact ann = WANMutableContact::withContext(GemContext(context));
    ann.setName(QStringLiteral("Ann Lee"));
    ann.setEmail(QStringLiteral("ann@x.org"));
    QList<QuickSearchRow> contacts = results(1, "Ann Lee");
    contacts[0].type = QuickSearchRow::Contact;
    contacts[0].object = QVariant::fromValue(WANContact(ann));
    contacts[0].detail = QStringLiteral("ann@x.org");
    type(QStringLiteral("planning"), {mails, events, contacts});
    window.show();
    const QAbstractItemModel* model = window.resultList()->model();
    // Rows: header, two mails, header, the event, header, the contact.
    const struct {
        int row;
        const char* spoken;
        int height;
    } rows[] = {
        {0, nullptr, 24},
        {1, "Quarterly planning 1, Olivia Brown · Dec 3", 44},
        {2, "Quarterly planning 2", 32},
        {4, "Planning 1, 2027-01-07 10:00", 32},
        {6, "Ann Lee 1, ann@x.org", 32},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        if (r.spoken) EXPECT_EQ(model->index(r.row, 0).data(Qt::AccessibleTextRole).toString(), QString::fromUtf8(r.spoken));
        EXPECT_EQ(window.resultList()->visualRect(model->index(r.row, 0)).height(), r.height);
    }
}

TEST_F(QuickSearchWindowTest, AMailShowsItsImageAnEventItsOwnAndAContactItsAvatar) {
    static const auto context = [] {
        auto made = std::make_shared<gem::Context>();
        wan::Contact::registerClass(made);
        return made;
    }();
    WANMutableContact ann = WANMutableContact::withContext(GemContext(context));
    ann.setName(QStringLiteral("Ann Lee"));
    ann.setDisplayName(QStringLiteral("Ann Lee"));
    ann.setEmail(QStringLiteral("ann@x.org"));
    const QList<QuickSearchRow> contacts{
        QuickSearchRow{false, QuickSearchRow::Contact, QStringLiteral("Ann Lee"), QString(), QVariant::fromValue(WANContact(ann)), QString()}};
    type(QStringLiteral("a"), {results(1, "Budget"), results(1, "Review"), contacts});
    const QAbstractItemModel* model = window.resultList()->model();
    const auto shown = [&](int row) {
        const QVariant decoration = model->index(row, 0).data(Qt::DecorationRole);
        return decoration.value<QIcon>().pixmap(biz::QuickSearchModel::kImageSide).toImage();
    };
    const auto named = [](const char* name) {
        return QIcon(QStringLiteral(":/images/%1.svg").arg(QLatin1String(name)))
            .pixmap(biz::QuickSearchModel::kImageSide)
            .toImage();
    };
    ASSERT_FALSE(named("search_mail_24").isNull());
    ASSERT_FALSE(named("search_calendar_24").isNull());
    // Rows: header, mail, header, event, header, contact.
    EXPECT_EQ(shown(1), named("search_mail_24"));
    EXPECT_EQ(shown(3), named("search_calendar_24"));
    EXPECT_EQ(model->index(5, 0).data(Qt::DecorationRole).value<QImage>(),
              WANAvatarDrawUtil::placeHolderWithEmail(QStringLiteral("ann@x.org"), QStringLiteral("Ann Lee"),
                                                      biz::QuickSearchModel::kImageSide));
    for (int header : {0, 2, 4}) EXPECT_FALSE(model->index(header, 0).data(Qt::DecorationRole).isValid()) << header;
}

TEST_F(QuickSearchWindowTest, Screenshot) {
    window.show();
    QuickSearchAnswer answer{results(3, "Quarterly report"), results(1, "Planning meeting"), results(2, "Ann Lee")};
    answer.mails[0].preview = QStringLiteral(
        "Quarterly report 1\nFrom: Ann Lee <ann@corp.example>\n\nThe figures for the third quarter are attached; "
        "please look at the sales pages before Friday.");
    type(QStringLiteral("report"), answer);
    press(Qt::Key_Down);
    const QString path = quenrak::test::saveScreenshot(window.grab().toImage(), QStringLiteral("quick-search.png"));
    EXPECT_FALSE(path.isEmpty());
}

// The main window's find key (Ctrl+F) opens one quick-search window over
// the window's search and closes it again; one closed by Escape is replaced
// by a new one.
TEST(QuickSearchFind, TheFindKeyTogglesOneWindow) {
    quenrak::test::uiApp();
    QTemporaryDir dir;
    auto store = std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    biz::UISettingCenter settings(store, QStringLiteral("60"));
    settings.loadAllSetting();
    biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store);
    QStringList searched;
    QList<QObject*> receivers;
    window.setQuickSearchSource([&](QObject* receiver) {
        receivers << receiver;
        return biz::QuickSearchController::Search(
            [&](const QString& keyword, std::function<void(const QuickSearchAnswer&)> answer) {
                searched << keyword;
                answer({results(1, "Mail"), results(1, "Event"), {}});
                return std::function<void()>();
            });
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    QPointer<QuickSearchWindow> first = window.quickSearch();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(receivers, QList<QObject*>{first.data()});
    first->searchField()->setText(QStringLiteral("ann"));
    EXPECT_EQ(searched, QStringList{"ann"});
    EXPECT_TRUE(first->controller().expanded());
    // A double-click on the event shows the calendar page; on a mail
    // without its record, nothing.
    QListView* list = first->resultList();
    const auto doubleClick = [&](int row) {
        first->controller().select(row);
        emit list->doubleClicked(list->model()->index(row, 0));
    };
    doubleClick(1);
    EXPECT_EQ(window.pages().current(), 0);
    doubleClick(3);
    EXPECT_EQ(window.pages().current(), 1);

    window.toggleQuickSearch();
    EXPECT_FALSE(first) << "a visible window is closed and dropped";
    EXPECT_EQ(window.quickSearch(), nullptr);

    window.toggleQuickSearch();
    QPointer<QuickSearchWindow> second = window.quickSearch();
    ASSERT_TRUE(second);
    QTest::keyClick(second->searchField(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second) << "Escape on an empty field closes it";
    window.toggleQuickSearch();
    ASSERT_TRUE(window.quickSearch());
    EXPECT_TRUE(window.quickSearch()->isVisible());
    EXPECT_EQ(receivers.size(), 3);
}

// The window stays while a question of its own is open (the event
// preview's series question, which a Save asks), and has the keyboard back
// once it is answered.
TEST(QuickSearchFind, AQuestionOfItsOwnKeepsTheWindowOpen) {
    quenrak::test::uiApp();
    QTemporaryDir dir;
    auto store = std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    biz::UISettingCenter settings(store, QStringLiteral("60"));
    settings.loadAllSetting();
    biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.toggleQuickSearch();
    QPointer<QuickSearchWindow> search = window.quickSearch();
    ASSERT_TRUE(search);
    ASSERT_TRUE(QTest::qWaitForWindowActive(search));
    QPointer<QMessageBox> question = new QMessageBox(search);
    question->setWindowModality(Qt::WindowModal);
    question->setText(QStringLiteral("Change the whole series?"));
    question->open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(question));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(search) << "closed under its own question";
    EXPECT_TRUE(search->isVisible());
    question->accept();
    EXPECT_TRUE(QTest::qWaitForWindowActive(search)) << "the keyboard back in the search once answered";
}

// A mail result opens in a reading window of its own, through the reading
// windows the program set, before the host hears of it.
TEST(QuickSearchFind, AMailResultOpensInAReadingWindow) {
    quenrak::test::uiApp();
    auto reading = std::make_shared<kvm::RecordingReadingWindows>();
    kvm::SessionActionEnvironment environment;
    environment.reading = reading;
    kvm::setSessionActionEnvironment(environment);
    WANMutableMail mail;
    mail.setItemID(QStringLiteral("found-1"));
    QuickSearchAnswer answer{results(1, "Mail"), {}, {}};
    answer.mails[0].object = QVariant::fromValue(WANMail(mail));
    QWidget host;
    host.resize(800, 600);
    QPointer<QuickSearchWindow> shown;
    QStringList heard;
    QuickSearchWindow::toggle(
        shown, &host,
        [&](QObject*) {
            return biz::QuickSearchController::Search(
                [&](const QString&, std::function<void(const QuickSearchAnswer&)> done) {
                    done(answer);
                    return std::function<void()>();
                });
        },
        [&](const QuickSearchRow& row) { heard << QStringLiteral("%1 after %2").arg(row.title).arg(reading->calls().size()); });
    ASSERT_TRUE(shown);
    shown->searchField()->setText(QStringLiteral("mail"));
    QTest::keyClick(shown->searchField(), Qt::Key_Return);
    EXPECT_EQ(reading->calls(), (QStringList{"open:1000:found-1:0", "show:1000:found-1:0"}));
    EXPECT_EQ(heard, QStringList{"Mail 1 after 2"});
    delete shown.data();
    kvm::setSessionActionEnvironment({});
}

}  // namespace
