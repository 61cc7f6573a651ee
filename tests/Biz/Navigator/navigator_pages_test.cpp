// The navigator window's decisions over a recording view, on a clock the
// test moves: the page restored from the store, the new-item command per
// page, the debounced width save, the mail detail's swap for a calendar
// invitation, the send display through a batch, and the navigation keys.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Biz/Navigator/navigator_pages.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "tests/Biz/biz_test_app.h"

namespace {

using biz::NavigatorPages;
using Pane = biz::NavigatorView::Pane;

// Records what the pages ask of their window, so a test can read each decision without any widget.
// The lists keep every call in order, while the send display's percent and label keep only the
// latest one. A test sets widths to what the dividers would report, drives the pages, moves the
// clock and then compares the records with the store.
class RecordingView : public biz::NavigatorView {
public:
    QList<QList<Pane>> shown;
    QList<Pane> replaced;
    QList<int> checked;
    // One width per pane of the mail page, from the left: folders, sessions, reader. A test that
    // saves on another page must put that page's own number of widths here.
    QList<double> widths{150, 320, 610};
    int widthReads = 0;
    // Lies outside 0 to 100, so a percent of 0 can only come from a call.
    int percent = -1;
    QString label;
    bool labelAnimated = false;
    // A list rather than a flag, so that a second start of an already running loop would show as
    // an extra entry.
    QList<bool> looping;
    int fades = 0;
    QStringList toasts;  // "+text" success, "-text" failure

    void showPanes(const QList<Pane>& panes) override { shown << panes; }
    void replaceLastPane(Pane pane) override { replaced << pane; }
    void setCheckedPage(int page) override { checked << page; }
    QList<double> paneWidths() const override {
        // The interface makes this method const, hence the cast. The count tells one save from
        // two, which the store cannot, since a second write of equal widths leaves it the same.
        ++const_cast<RecordingView*>(this)->widthReads;
        return widths;
    }
    void showSendProgress(int value, const QString& text) override {
        percent = value;
        label = text;
    }
    void setSendLabel(const QString& text, bool animated) override {
        label = text;
        labelAnimated = animated;
    }
    void setSendIconLooping(bool on) override { looping << on; }
    void fadeOutSendProgress() override { ++fades; }
    void showToast(bool success, const QString& text) override { toasts << (success ? "+" : "-") + text; }
};

class NavigatorPagesTest : public ::testing::Test {
protected:
    NavigatorPagesTest() {
        quenrak::test::bizApp();
        // Members are initialised before this body runs, so the clock already exists here. It has
        // to be installed before a test makes its pages and schedules anything.
        kvm::setUiClock(clock);
    }
    ~NavigatorPagesTest() override { kvm::setUiClock(nullptr); }

    // Builds new pages over the same view and store, so a second call acts like the next start of
    // the program. The hooks capture the fixture, and the pages must not outlive it.
    std::unique_ptr<NavigatorPages> make() {
        NavigatorPages::Hooks hooks;
        hooks.createNewMail = [this] { opened << "mail"; };
        hooks.createNewCalendar = [this] { opened << "event"; };
        hooks.createNewContact = [this] { opened << "contact"; };
        // Asked through the hook at the time of use, so a test can turn the helper on or off after
        // the pages are made.
        hooks.calendarHelperEnable = [this] { return helperOn; };
        return std::make_unique<NavigatorPages>(view, store, std::move(hooks));
    }

    // Declared before the store, whose initialiser needs its path. Destruction runs in reverse, so
    // the fixture lets go of the settings before the directory is removed.
    QTemporaryDir dir;
    std::shared_ptr<QSettings> store =
        std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    std::shared_ptr<kvm::ManualUiClock> clock = std::make_shared<kvm::ManualUiClock>();
    RecordingView view;
    QStringList opened;
    bool helperOn = true;
};

TEST_F(NavigatorPagesTest, TheFormSettingChoosesTheNavigatorOnlyWhenItSaysSo) {
    biz::UISettingCenter settings(store, QStringLiteral("60"));
    settings.loadAllSetting();
    // With no form stored the answer is no. The cases below show that the match is exact, down to
    // the capital letter.
    EXPECT_FALSE(NavigatorPages::wantsNavigator(settings));
    const struct {
        const char* form;
        bool navigator;
    } cases[] = {{"navigator", true}, {"skeleton", false}, {"Navigator", false}, {"", false}};
    for (const auto& c : cases) {
        settings.setSetting(QString::fromLatin1(c.form), QStringLiteral("mainWindowForm"));
        EXPECT_EQ(NavigatorPages::wantsNavigator(settings), c.navigator) << c.form;
    }
}

TEST_F(NavigatorPagesTest, TheStoredPageIsShownAndTheNewItemCommandFollowsIt) {
    const struct {
        const char* stored;  // null: nothing stored
        int panes;           // -1: nothing shown
        quint64 current;
        const char* opens;  // "" nothing
    } cases[] = {
        {nullptr, 3, 0, "mail"}, {"0", 3, 0, "mail"},       {"1", 2, 1, "event"},
        {"2", 3, 2, "contact"},  {"3", 1, 3, "contact"},    {"7", -1, 7, ""},
        // A stored text is read as far as it is a number, and one without
        // digits as 0: never a window without a page for a text it cannot
        // read. A negative number is no page.
        {"mail", 3, 0, "mail"},  {" 1 (calendar)", 2, 1, "event"}, {"-1", -1, quint64(-1), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        // Restoring writes the page back, so without this the case with nothing stored would read
        // the page of an earlier run.
        store->clear();
        if (c.stored) store->setValue(NavigatorPages::kCurrentPageKey, QString::fromLatin1(c.stored));
        view.shown.clear();
        opened.clear();
        auto pages = make();
        pages->restore();
        // A number with no page, such as 7, still becomes the current page, but nothing is shown
        // and the new-item command opens nothing.
        EXPECT_EQ(pages->current(), c.current);
        if (c.panes < 0) {
            EXPECT_TRUE(view.shown.isEmpty());
        } else {
            ASSERT_EQ(view.shown.size(), 1);
            EXPECT_EQ(view.shown.front().size(), c.panes);
            // The store ends up with the plain number: " 1 (calendar)" becomes "1", and a missing
            // entry becomes "0".
            EXPECT_EQ(store->value(NavigatorPages::kCurrentPageKey).toString(), QString::number(c.current));
        }
        pages->createNew();
        EXPECT_EQ(opened.join(","), QString::fromLatin1(c.opens));
    }
}

TEST_F(NavigatorPagesTest, PanesOpenAtTheirStoredWidthElseTheDefaults) {
    auto pages = make();
    EXPECT_EQ(pages->storedWidth(Pane::MailFolders), 160);
    EXPECT_EQ(pages->storedWidth(Pane::MailSessions), 300);
    EXPECT_EQ(pages->storedWidth(Pane::MailReader), 560);
    // The invitation list takes the reader's place in the splitter and shares its default width.
    EXPECT_EQ(pages->storedWidth(Pane::MailInvitations), 560);
    store->setValue("kKVMMainWindowMailSessionViewWidth", 412.5f);
    // The same pane gave 300 a moment ago, so the width is read from the store at each call and
    // not kept. 412.5 is exact as a float, which allows the plain comparison.
    EXPECT_EQ(pages->storedWidth(Pane::MailSessions), 412.5);
}

TEST_F(NavigatorPagesTest, TenResizesInASecondWriteTheWidthsOnceASecondAfterTheFirst) {
    auto pages = make();
    pages->restore();
    for (int i = 0; i < 10; ++i) {
        pages->panesResized();
        clock->advance(99);
    }
    // The loop has used 990 ms, so this adds 9 and stops at 999. The last resize came at 891 ms; a
    // timer restarted by each move would not fire until 1891.
    clock->advance(1000 - 10 * 99 - 1);  // 999 ms after the first
    EXPECT_EQ(view.widthReads, 0);
    EXPECT_FALSE(store->contains("kKVMMainWindowMailFolderViewWidth"));
    clock->advance(1);
    EXPECT_EQ(view.widthReads, 1);
    // Long enough for a save left over from the nine later moves to show itself; none does.
    clock->advance(5000);
    EXPECT_EQ(view.widthReads, 1);
    EXPECT_EQ(store->value("kKVMMainWindowMailFolderViewWidth").toDouble(), 150);
    EXPECT_EQ(store->value("kKVMMainWindowMailSessionViewWidth").toDouble(), 320);
    EXPECT_EQ(store->value("kKVMMainWindowMailMailViewWidth").toDouble(), 610);
    // A new move after the write schedules a new one.
    pages->panesResized();
    clock->advance(1000);
    EXPECT_EQ(view.widthReads, 2);
}

TEST_F(NavigatorPagesTest, APendingSaveWritesThePageCurrentWhenItFires) {
    auto pages = make();
    pages->restore();
    pages->panesResized();
    pages->showPage(NavigatorPages::Calendar);
    // Set after the save was scheduled: both the page and its widths are taken when the timer
    // fires, not when the divider moved.
    view.widths = {170, 900};
    clock->advance(1000);
    EXPECT_EQ(store->value("kKVMMainWindowCalendarFolderViewWidth").toDouble(), 170);
    EXPECT_EQ(store->value("kKVMMainWindowCalendarDetailViewWidth").toDouble(), 900);
    EXPECT_FALSE(store->contains("kKVMMainWindowMailFolderViewWidth"));
}

TEST_F(NavigatorPagesTest, AnInvitationSessionSwapsTheDetailOnlyWithTheHelperOn) {
    auto pages = make();
    pages->restore();
    NavigatorPages::Session plain{0, "s-plain", ""};
    NavigatorPages::Session invitation{1, "s-invite-1", ""};
    NavigatorPages::Session second{1, "s-invite-2", ""};
    // Has the same type as an invitation, but its last field names another session, and that alone
    // keeps the reader in place.
    NavigatorPages::Session reply{1, "s-reply", "s-invite-1"};

    helperOn = false;
    pages->sessionSelected(&invitation);
    EXPECT_TRUE(view.replaced.isEmpty());
    EXPECT_EQ(pages->mailDetailShowType(), 0);

    helperOn = true;
    pages->sessionSelected(&reply);  // a reply in an invitation's thread
    EXPECT_TRUE(view.replaced.isEmpty());
    pages->sessionSelected(&invitation);
    EXPECT_EQ(view.replaced, QList<Pane>{Pane::MailInvitations});
    pages->sessionSelected(&invitation);  // already shown
    EXPECT_EQ(view.replaced.size(), 1);
    pages->sessionSelected(&plain);
    pages->sessionSelected(&second);
    EXPECT_EQ(view.replaced, (QList<Pane>{Pane::MailInvitations, Pane::MailReader, Pane::MailInvitations}));
    // The id stays that of the first invitation, though a plain mail and a second invitation were
    // selected since.
    EXPECT_EQ(pages->invitationSessionId(), "s-invite-1");
    // The mail page shown again keeps the invitation list as its detail.
    pages->showPage(NavigatorPages::Mail);
    EXPECT_EQ(view.shown.back().back(), Pane::MailInvitations);
    // No selection counts as no invitation, so the reader comes back.
    pages->sessionSelected(nullptr);
    EXPECT_EQ(view.replaced.back(), Pane::MailReader);
}

TEST_F(NavigatorPagesTest, ListEmptyAndPushSelectionsActOnlyWhereTheyShould) {
    auto pages = make();
    pages->restore();
    NavigatorPages::Session invitation{1, "s-invite-1", ""};
    pages->sessionSelected(&invitation);
    pages->showPage(NavigatorPages::Calendar);
    const int replacedBefore = int(view.replaced.size());
    pages->sessionListEmpty();  // on the calendar page: nothing
    EXPECT_EQ(view.replaced.size(), replacedBefore);
    pages->sessionSelected(nullptr);  // nor a selection there
    EXPECT_EQ(view.replaced.size(), replacedBefore);

    pages->pushSessionSelected();
    EXPECT_EQ(pages->current(), quint64(NavigatorPages::Mail));
    const int shownBefore = int(view.shown.size());
    pages->pushSessionSelected();  // the mail page is not rebuilt
    EXPECT_EQ(view.shown.size(), shownBefore);
    // The invitation list outlived the visit to the calendar page, so there is still a detail to
    // swap back here.
    pages->sessionListEmpty();
    EXPECT_EQ(view.replaced.back(), Pane::MailReader);
    EXPECT_EQ(pages->mailDetailShowType(), 0);
}

TEST_F(NavigatorPagesTest, ABatchCountsItsMailsAndFadesThreeSecondsAfterItsLast) {
    auto pages = make();
    // The arguments are bytes sent, bytes in all, the mail's index from 0 and the batch size. 50
    // of 200 gives 25 percent, and index 2 of 5 reads as "(3/5)".
    pages->sendProgress(50, 200, 2, 5);
    EXPECT_EQ(view.percent, 25);
    EXPECT_EQ(view.label, "(3/5)Sending");
    EXPECT_EQ(view.looping, QList<bool>{true});
    pages->sendProgress(100, 200, 2, 5);
    EXPECT_EQ(view.looping.size(), 1);  // one loop for the batch

    // Index 2 is not the last of 5, so the toast comes at once and the counter stays on the label.
    pages->sendFinished(true, false, 2, 5);
    EXPECT_EQ(view.toasts, QStringList{"+Mail sent"});
    EXPECT_EQ(view.label, "(3/5)Sending");

    pages->sendProgress(200, 200, 4, 5);
    // Index 4 is the last of 5: the label changes and the icon stops now, while the toast waits
    // for the fade.
    pages->sendFinished(true, true, 4, 5);  // the last, a draft
    EXPECT_EQ(view.label, "Mail sent");
    EXPECT_TRUE(view.labelAnimated);
    EXPECT_EQ(view.looping.back(), false);
    clock->advance(2999);
    EXPECT_EQ(view.fades, 0);
    EXPECT_EQ(view.toasts.size(), 1);
    clock->advance(1);
    EXPECT_EQ(view.fades, 1);
    EXPECT_EQ(view.toasts.back(), "+Draft saved");
}

TEST_F(NavigatorPagesTest, OneMailShowsNoCounterAndFailuresSayWhatFailed) {
    auto pages = make();
    pages->sendProgress(1, 3, 0, 1);
    EXPECT_EQ(view.label, "Sending");
    // 1 of 3 is 33.3 percent, shown as a whole number.
    EXPECT_EQ(view.percent, 33);
    // A mail of no bytes yet is at the start, not a division by zero.
    pages->sendProgress(0, 0, 0, 1);
    EXPECT_EQ(view.percent, 0);

    pages->sendProgress(1, 2, 0, 3);
    pages->sendFinished(false, false, 0, 3);  // more follow: label and toast now
    EXPECT_EQ(view.label, "The mail was not sent");
    EXPECT_EQ(view.toasts, QStringList{"-The mail was not sent"});
    // Only the end of the last mail starts the fade, so a failure midway leaves the display up
    // however long the batch takes.
    clock->advance(10000);
    EXPECT_EQ(view.fades, 0);

    pages->sendFinished(false, true, 2, 3);  // the last, a draft
    // Still only the first failure's toast; the draft's own text follows with the fade.
    EXPECT_EQ(view.toasts.size(), 1);
    clock->advance(3000);
    EXPECT_EQ(view.fades, 1);
    EXPECT_EQ(view.toasts.back(), "-The draft was not saved");
}

TEST_F(NavigatorPagesTest, TheNavigationKeysAreWrittenOnceAndAChangeStays) {
    auto pages = make();
    pages->registerNavigationKeys();
    const QStringList expected{"Ctrl+N", "Ctrl+F", "Ctrl+1", "Ctrl+2", "Ctrl+3"};
    QStringList written;
    for (const auto& key : NavigatorPages::navigationKeys()) written << store->value(key.keyPath).toString();
    EXPECT_EQ(written, expected);
    EXPECT_FALSE(store->contains(NavigatorPages::kInitialisedKey));  // the global keys' manager marks it

    store->setValue("values.HotKey.Nav.Mail", "Ctrl+Shift+M");
    // Registering does not set this mark, so the test does. With it present, the new pages below
    // leave the stored keys alone, and the changed one survives.
    store->setValue(NavigatorPages::kInitialisedKey, "YES");
    make()->registerNavigationKeys();
    EXPECT_EQ(store->value("values.HotKey.Nav.Mail").toString(), "Ctrl+Shift+M");
}

}  // namespace
