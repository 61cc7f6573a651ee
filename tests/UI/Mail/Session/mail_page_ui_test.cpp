// The mail page over the demo account on a manual clock, offscreen: the
// first layout and its dividers, the folder-list toggle from the session
// list's hooks, the stored widths and show mode, the refresh rules and when
// the window hears the end, the compose route through the page router, and
// what the right column shows for each kind of selection;
// `mail-page-compact.png` shows the page with the compact folder list.
#include <gtest/gtest.h>

#include <QLayout>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTemporaryDir>
#include <vector>

#include "Biz/Context/sdk_context.h"
#include "Infrastructure/Shell/page_router.h"
#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "UI/Components/Common/kvm_button1.h"
#include "UI/Mail/Session/compact_folder_list.h"
#include "UI/Mail/Session/compact_folder_list_view.h"
#include "UI/Mail/Session/mail_page_view.h"
#include "tests/UI/Mail/Session/reading_pane_label.h"
#include "tests/UI/Mail/Session/row_records.h"
#include "tests/UI/Mail/Session/sidebar_world.h"

namespace {

using mailsession::KVMMailPageViewController;
using sidebarworld::runUntil;

// The page's core, its refresh and route calls noted and passed on.
class RecordingPageCore : public mailsession::MailPageCore {
public:
    bool crawlerRunning = false;
    // Answers no account while set, as the context does before the core is
    // ready.
    bool noAccount = false;
    std::vector<std::string> calls;
    int answers = 0;

    size_t count(const std::string& prefix) const {
        size_t n = 0;
        for (const auto& call : calls) n += call.rfind(prefix, 0) == 0;
        return n;
    }
    bool isCrawlerRunning() override { return crawlerRunning; }
    std::optional<WANAccount> account() override {
        if (noAccount) return std::nullopt;
        return MailPageCore::account();
    }
    void refreshMailForFolder(const WANFolder& folder, QObject* receiver, Done finished) override {
        calls.push_back("folder " + folder.name().toStdString());
        MailPageCore::refreshMailForFolder(folder, receiver, [this, finished] {
            ++answers;
            finished();
        });
    }
    void refreshMailForTag(const WANTag& tag, QObject* receiver, Done finished) override {
        calls.push_back("tag " + tag.tagName().toStdString());
        MailPageCore::refreshMailForTag(tag, receiver, [this, finished] {
            ++answers;
            finished();
        });
    }
    void refreshFolderList() override {
        calls.push_back("all folders");
        MailPageCore::refreshFolderList();
    }
    void refreshTags() override {
        calls.push_back("tags");
        MailPageCore::refreshTags();
    }
    void refreshFolder(const WANFolder& folder) override {
        calls.push_back("select " + folder.name().toStdString());
        MailPageCore::refreshFolder(folder);
    }
    qint64 nowSeconds() override { return 1767225600; }
};

struct Host final : biz::SkeletonPageDelegate {
    std::vector<biz::SkeletonPage*> finished;
    void onRefreshFinshed(biz::SkeletonPage* page) override { finished.push_back(page); }
};

class MailPage : public ::testing::Test {
protected:
    MailPage()
        : store(std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat)),
          settings(store, QStringLiteral("1")) {
        clock = std::make_shared<kvm::ManualUiClock>();
        kvm::setUiClock(clock);
        biz::PageRouter::Editors editors;
        editors.compose = [this] { ++composed; };
        router = std::make_unique<biz::PageRouter>(editors, urls);
        core.setPageRouter(router.get());
    }
    ~MailPage() override {
        page.reset();
        kvm::setUiClock(nullptr);
    }

    void open(int width = 1280) {
        mailsession::MailPageSeams seams;
        seams.sessionList = [this](const mailsession::SessionListHooks& given, QWidget* parent) {
            hooks = given;
            return new QWidget(parent);
        };
        seams.calendarSession = [this](const WANSession& session, QWidget* parent) {
            invitations.push_back(session.subject().toStdString());
            return new QLabel(session.subject(), parent);
        };
        seams.readingPane = [](QWidget* parent) { return mailsession::test::makeSubjectReadingPane(parent); };
        page = std::make_unique<KVMMailPageViewController>(core, settings, seams);
        page->setDelegate(&host);
        page->resize(width, 700);
        page->show();
        sidebarworld::drain();
    }
    // Where divider 1 or 2 lies: just after the column before it (the
    // handle itself reaches over its neighbours to be easier to grab).
    int divider(int index) const {
        QWidget* before = index == 1 ? page->splitContainerView1() : page->splitContainerView2();
        return before->geometry().right() + 1;
    }
    int leftWidth() const { return page->splitContainerView1()->width(); }
    QVariant stored(const char* key) const { return settings.settingWithKey(QString::fromLatin1(key)); }
    void store_(const char* key, const QVariant& value) { settings.setSetting(value, QString::fromLatin1(key)); }
    // The first of the sidebar's folders (or tags) that `match` takes,
    // once the rows show the demo mailbox.
    template <typename Match>
    const mailsession::FolderSidebarRows::Entry* entryWhere(Match match) {
        auto* rows = page->folderViewController()->rows();
        const mailsession::FolderSidebarRows::Entry* found = nullptr;
        runUntil([&] {
            for (int r = 0; r < rows->count() && !found; ++r) {
                if (match(*rows->entry(r))) found = rows->entry(r);
            }
            return found != nullptr;
        });
        return found;
    }
    void chooseInbox() {
        const auto* inbox = entryWhere([](const auto& e) { return !e.folder.isNull() && e.folder.name() == "Inbox"; });
        ASSERT_TRUE(inbox);
        page->folderViewController()->setSelectedFolder(inbox->folder);
        ASSERT_EQ(page->currentFolder().name(), "Inbox");
    }

    sidebarworld::SidebarWorld world;
    QTemporaryDir dir;
    std::shared_ptr<QSettings> store;
    biz::UISettingCenter settings;
    std::shared_ptr<kvm::ManualUiClock> clock;
    biz::UrlRouter urls;
    int composed = 0;
    std::unique_ptr<biz::PageRouter> router;
    RecordingPageCore core;
    Host host;
    mailsession::SessionListHooks hooks;
    std::vector<std::string> invitations;
    std::unique_ptr<KVMMailPageViewController> page;
};

TEST_F(MailPage, FirstStartShowsTheFullSidebarWithDividersAt180And501) {
    open();
    EXPECT_EQ(page->showMode(), 0u);
    EXPECT_EQ(stored(KVMMailPageViewController::kShowingModeKey).toInt(), 0);
    EXPECT_EQ(page->shownView(0), page->folderView());
    EXPECT_TRUE(page->folderView()->isVisible());
    EXPECT_EQ(page->splitContainerView1()->minimumWidth(), 180);
    EXPECT_EQ(page->splitContainerView2()->minimumWidth(), 320);
    EXPECT_EQ(page->splitContainerView3()->minimumWidth(), 520);
    EXPECT_EQ(divider(1), 180);
    EXPECT_EQ(divider(2), 501);
    // A wider window widens the reading pane only.
    page->resize(1480, 700);
    sidebarworld::drain();
    EXPECT_EQ(divider(1), 180);
    EXPECT_EQ(divider(2), 501);
    EXPECT_EQ(page->splitContainerView3()->width(), 978);
    ASSERT_TRUE(page->folderListPresenter());
}

TEST_F(MailPage, APageMadeBeforeTheAccountIsKnownShowsItsFoldersOnceItIs) {
    core.noAccount = true;
    open();
    EXPECT_EQ(page->folderListPresenter(), nullptr);
    EXPECT_EQ(page->folderViewController()->rows()->count(), 0);
    // Nothing to show yet: a notice of another kind changes nothing.
    biz::NotificationBus::shared().post(QStringLiteral("kSessionSelected"));
    EXPECT_EQ(page->folderListPresenter(), nullptr);
    core.noAccount = false;
    biz::NotificationBus::shared().post(QString::fromLatin1(biz::SDKContext::kReadyNotification));
    EXPECT_NE(page->folderListPresenter(), nullptr);
    const auto* inbox = entryWhere([](const auto& e) { return !e.folder.isNull() && e.folder.name() == "Inbox"; });
    EXPECT_TRUE(inbox);
}

TEST_F(MailPage, TogglingTheFolderListTwiceRestoresTheSidebarAndItsMinimum) {
    open();
    ASSERT_TRUE(hooks.folderListHideShowToggled);
    EXPECT_TRUE(hooks.canDragSession());
    EXPECT_FALSE(hooks.isFolderListFolded());

    hooks.folderListHideShowToggled();
    sidebarworld::drain();
    EXPECT_EQ(page->showMode(), 1u);
    EXPECT_EQ(stored(KVMMailPageViewController::kShowingModeKey).toInt(), 1);
    EXPECT_EQ(page->shownView(0), page->simpleMailFolderView());
    EXPECT_FALSE(page->folderView()->isVisible());
    EXPECT_EQ(leftWidth(), 64);
    EXPECT_EQ(page->splitContainerView1()->maximumWidth(), 64);
    // The middle column follows the left one and keeps its width.
    EXPECT_EQ(divider(1), 64);
    EXPECT_EQ(page->splitContainerView2()->width(), 320);
    EXPECT_FALSE(hooks.canDragSession());
    EXPECT_TRUE(hooks.isFolderListFolded());
    ASSERT_TRUE(runUntil([&] { return page->simpleMailFolderViewController()->rows()->rowCount() > 5; }));
    quenrak::test::saveScreenshot(page->grab().toImage(), QStringLiteral("mail-page-compact.png"));

    hooks.folderListHideShowToggled();
    sidebarworld::drain();
    EXPECT_EQ(page->showMode(), 0u);
    EXPECT_EQ(stored(KVMMailPageViewController::kShowingModeKey).toInt(), 0);
    EXPECT_EQ(page->shownView(0), page->folderView());
    EXPECT_FALSE(page->simpleMailFolderView()->isVisible());
    EXPECT_EQ(page->splitContainerView1()->minimumWidth(), 180);
    EXPECT_EQ(page->splitContainerView1()->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_EQ(leftWidth(), 180);
    EXPECT_EQ(divider(2), 501);
    EXPECT_TRUE(hooks.canDragSession());

    // Hooks of a page that is gone do nothing and count as mode 0.
    page.reset();
    hooks.folderListHideShowToggled();
    EXPECT_TRUE(hooks.canDragSession());
    EXPECT_FALSE(hooks.isFolderListFolded());
}

TEST_F(MailPage, StoredWidthsAndModesAreUsedOnlyWhenWellFormed) {
    const struct {
        const char* name;
        QVariant widths;
        QVariant mode;
        int divider1, divider2;
        quint64 shownMode;
    } cases[] = {
        {"nothing stored", {}, {}, 180, 501, 0},
        {"two widths", QVariantList{200, 400}, {}, 180, 501, 0},
        {"four widths", QVariantList{200, 400, 500, 100}, {}, 180, 501, 0},
        {"three widths", QVariantList{200, 400, 680}, {}, 200, 601, 0},
        {"three texts", QStringList{"250.6", "330", "700"}, {}, 250, 581, 0},
        {"compact mode", QVariantList{64, 400, 816}, 1, 64, 465, 1},
        {"unknown mode", {}, 7, 180, 501, 0},
        {"mode as text", {}, QStringLiteral("x"), 180, 501, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page.reset();
        store->clear();
        if (c.widths.isValid()) store_(KVMMailPageViewController::kSubviewsKey, c.widths);
        if (c.mode.isValid()) store_(KVMMailPageViewController::kShowingModeKey, c.mode);
        open();
        EXPECT_EQ(page->showMode(), c.shownMode);
        EXPECT_EQ(stored(KVMMailPageViewController::kShowingModeKey).toULongLong(), c.shownMode);
        EXPECT_EQ(divider(1), c.divider1);
        EXPECT_EQ(divider(2), c.divider2);
        EXPECT_NE(page->shownView(0), nullptr);
    }
}

TEST_F(MailPage, HidingThePageStoresTheWidthsTheNextShowingRestores) {
    open();
    page->splitView()->setSizes({240, 360, 678});
    sidebarworld::drain();
    page->hide();
    const QVariantList widths = stored(KVMMailPageViewController::kSubviewsKey).toList();
    ASSERT_EQ(widths.size(), 3);
    EXPECT_EQ(widths[0].toInt(), 240);
    EXPECT_EQ(widths[1].toInt(), 360);
    EXPECT_EQ(widths[2].toInt(), 678);
    page->splitView()->setSizes({180, 320, 778});
    page->show();
    sidebarworld::drain();
    EXPECT_EQ(divider(1), 240);
    EXPECT_EQ(divider(2), 601);
}

TEST_F(MailPage, RefreshWhileTheCrawlerRunsAsksForNoFolderAndEndsAfterThreeSeconds) {
    open();
    chooseInbox();
    core.calls.clear();
    core.crawlerRunning = true;
    page->onRefresh();
    EXPECT_EQ(core.count("folder "), 0u);
    EXPECT_EQ(core.count("tag "), 0u);
    EXPECT_EQ(core.count("all folders"), 1u);
    EXPECT_EQ(core.count("tags"), 1u);
    clock->advance(2999);
    EXPECT_TRUE(host.finished.empty());
    clock->advance(1);
    ASSERT_EQ(host.finished.size(), 1u);
    EXPECT_EQ(host.finished[0], page.get());
}

TEST_F(MailPage, RefreshOfAFolderEndsOneSecondAfterItsAnswer) {
    open();
    chooseInbox();
    core.calls.clear();
    page->onRefresh();
    EXPECT_EQ(core.calls, (std::vector<std::string>{"folder Inbox", "all folders", "tags"}));
    ASSERT_TRUE(runUntil([&] { return core.answers == 1; }));
    clock->advance(999);
    EXPECT_TRUE(host.finished.empty());
    clock->advance(1);
    EXPECT_EQ(host.finished.size(), 1u);
    // Without a host nothing is told.
    page->setDelegate(nullptr);
    page->onRefresh();
    ASSERT_TRUE(runUntil([&] { return core.answers == 2; }));
    clock->advance(1000);
    EXPECT_EQ(host.finished.size(), 1u);
}

TEST_F(MailPage, RefreshWithALocalFolderOrATagChosen) {
    open();
    chooseInbox();
    auto* sidebar = page->folderViewController();
    world.exec("UPDATE Folder SET isLocalFolder = 1 WHERE type = 6");
    const auto* localEntry = entryWhere([](const auto& e) { return !e.folder.isNull() && e.folder.isLocalFolder(); });
    const auto* tagEntry = entryWhere([](const auto& e) { return !e.tag.isNull(); });
    ASSERT_TRUE(localEntry && tagEntry);
    const WANFolder local = localEntry->folder;
    const WANTag tag = tagEntry->tag;

    sidebar->setSelectedFolder(local);
    core.calls.clear();
    page->onRefresh();
    EXPECT_EQ(core.calls, (std::vector<std::string>{"all folders", "tags"}));
    clock->advance(2999);
    EXPECT_TRUE(host.finished.empty());
    clock->advance(1);
    EXPECT_EQ(host.finished.size(), 1u);

    sidebar->setSelectedTag(tag);
    core.calls.clear();
    page->onRefresh();
    EXPECT_EQ(core.calls, (std::vector<std::string>{"tag " + tag.tagName().toStdString(), "all folders", "tags"}));
    ASSERT_TRUE(runUntil([&] { return core.answers == 1; }));
    clock->advance(1000);
    EXPECT_EQ(host.finished.size(), 2u);
}

TEST_F(MailPage, ComposeGoesThroughThePageRouterFromThePageAndBothSidebars) {
    open();
    page->onCreateNew();
    EXPECT_EQ(composed, 1);
    QTest::mouseClick(page->folderView()->composeButton(), Qt::LeftButton);
    EXPECT_EQ(composed, 2);
    hooks.folderListHideShowToggled();
    sidebarworld::drain();
    QTest::mouseClick(page->simpleMailFolderView()->composeButton(), Qt::LeftButton);
    EXPECT_EQ(composed, 3);
}

TEST_F(MailPage, TheRightColumnFollowsTheKindOfSelection) {
    open();
    auto post = [](const QVariantMap& info) {
        biz::NotificationBus::shared().post(QStringLiteral("kSessionSelected"), info);
        sidebarworld::drain();
    };
    auto session = [](const char* subject, int bizType) {
        rowrecords::SessionFields fields;
        fields.subject = QString::fromUtf8(subject);
        fields.bizType = bizType;
        return QVariant::fromValue(rowrecords::conversationOf(fields));
    };
    auto shownText = [&] {
        auto* label = qobject_cast<QLabel*>(page->shownView(2));
        return label ? label->text().toStdString() : std::string("?");
    };
    QWidget* reader = page->sessionDetailView();
    EXPECT_EQ(page->shownView(2), reader);

    post({{QStringLiteral("session"), session("Plan <b>", 0)}});
    EXPECT_EQ(page->shownView(2), reader);
    EXPECT_EQ(shownText(), "Plan <b>");
    EXPECT_EQ(static_cast<QLabel*>(reader)->textFormat(), Qt::PlainText);

    post({{QStringLiteral("session"), session("Standup", 1)}});
    EXPECT_EQ(shownText(), "Standup");
    EXPECT_NE(page->shownView(2), reader);
    post({{QStringLiteral("session"), session("Review", 1)}});
    EXPECT_EQ(shownText(), "Review");
    EXPECT_EQ(invitations, (std::vector<std::string>{"Standup", "Review"}));

    // Another kind of conversation leaves the column as it is.
    post({{QStringLiteral("session"), session("Folded", 2)}});
    EXPECT_EQ(shownText(), "Review");

    // A single mail: the reader again, with the mail's subject.
    rowrecords::MailFields mail;
    mail.subject = QStringLiteral("Single");
    post({{QStringLiteral("mail"), QVariant::fromValue(rowrecords::mailOf(mail))},
          {QStringLiteral("shouldShowSession"), 0}});
    EXPECT_EQ(page->shownView(2), reader);
    EXPECT_EQ(shownText(), "Single");
    EXPECT_EQ(invitations.size(), 2u);

    // A folder without mail after a calendar conversation: its invitations
    // go, the reader comes back.
    post({{QStringLiteral("session"), session("Standup", 1)}});
    ASSERT_NE(page->shownView(2), reader);
    biz::NotificationBus::shared().post(QStringLiteral("kMailNotificationSessionListEmpty"));
    sidebarworld::drain();
    EXPECT_EQ(page->shownView(2), reader);
}

}  // namespace

// A host that lays the columns out itself (the navigator form) takes the
// invitation views in a column of their own: the right column keeps the
// reader, and each calendar conversation's view replaces the last one there.
TEST_F(MailPage, AHostsCalendarColumnTakesTheInvitationViewsAndTheReaderStays) {
    open();
    QWidget* column = page->calendarColumn();
    ASSERT_TRUE(column);
    EXPECT_EQ(page->calendarColumn(), column) << "made once";
    auto post = [](const char* subject, int bizType) {
        rowrecords::SessionFields fields;
        fields.subject = QString::fromUtf8(subject);
        fields.bizType = bizType;
        biz::NotificationBus::shared().post(QStringLiteral("kSessionSelected"),
                                            {{QStringLiteral("session"), QVariant::fromValue(rowrecords::conversationOf(fields))}});
        sidebarworld::drain();
    };
    auto columnTexts = [&] {
        std::vector<std::string> texts;
        for (int i = 0; i < column->layout()->count(); ++i) {
            auto* label = qobject_cast<QLabel*>(column->layout()->itemAt(i)->widget());
            texts.push_back(label ? label->text().toStdString() : "?");
        }
        return texts;
    };
    QWidget* reader = page->sessionDetailView();
    post("Standup", 1);
    EXPECT_EQ(page->shownView(2), reader);
    EXPECT_EQ(columnTexts(), (std::vector<std::string>{"Standup"}));
    EXPECT_EQ(page->mailCalendarSessionView()->parentWidget(), column);
    post("Review", 1);
    EXPECT_EQ(columnTexts(), (std::vector<std::string>{"Review"}));
    post("Plan", 0);
    EXPECT_EQ(page->shownView(2), reader);
    EXPECT_TRUE(columnTexts().empty()) << "the invitation view goes once a mail conversation is chosen";
    EXPECT_EQ(invitations, (std::vector<std::string>{"Standup", "Review"}));
}

// A host that took the columns may delete them, and the sidebars in them,
// before the page: the page then goes without touching them.
TEST_F(MailPage, APageWhoseColumnsAHostDeletedFirstGoesCleanly) {
    open();
    page->toggleFolderList();
    ASSERT_TRUE(page->simpleMailFolderView());
    QWidget* host = new QWidget;
    for (QWidget* column : {page->splitContainerView1(), page->splitContainerView2(), page->splitContainerView3(),
                            page->calendarColumn()})
        column->setParent(host);
    delete host;
    page.reset();
}
