#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reading_pane_controller.h"

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/ui_env.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <deque>
#include <map>

#include "bridge/mail/mail_class_map.h"
#include "folder.h"
#include "mail.h"
#include "session.h"

namespace reading_pane_controller_test {

WANMail mailOf(const std::string& itemId, bool read = false, const std::string& subject = "Hello",
               const std::string& sessionId = "s1") {
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID(itemId);
    row->setIsRead(read);
    row->setSubject(subject);
    row->setSessionID(sessionId);
    return WANMail(row);
}

WANSession sessionOf(const std::string& id, const std::string& subject, bool flagged = false) {
    auto row = std::make_shared<wan::MutableSession>();
    row->setSessionID(id);
    row->setSubject(subject);
    row->setHasRedFlag(flagged);
    return WANSession(row);
}

WANFolder folderOf(qint32 type) {
    auto row = std::make_shared<wan::MutableFolder>();
    row->setType(type);
    return WANFolder(row);
}

// The pane's two tables as its stack holds them: one on top, the other
// hidden or shown beneath it, covered.
struct FakeStack {
    int top = -1;
    bool shown[2] = {false, false};
    // Each table's contents and each time one was put beneath, in order.
    QStringList log;
    QString state(int index) const {
        if (!shown[index]) return QStringLiteral("hidden");
        return index == top ? QStringLiteral("top") : QStringLiteral("beneath");
    }
};

// A table that records what it is told and answers rows from a list.
class FakeTable final : public kvm::ReadingPaneTable {
public:
    void updateWithSession(const WANSession& session) override { record("session:" + session.sessionID()); }
    void updateWithMail(const WANMail& mail) override { record("mail:" + mail.itemID()); }
    void setSearch(const QString& term, const WANMail&) override { searchTerm = term; }
    // Showing a table puts it on top and hides the one it covers; a table
    // on top is never hidden or put beneath.
    void setHidden(bool hide) override {
        if (!hide) {
            if (stack->top >= 0 && stack->top != index) stack->shown[stack->top] = false;
            stack->top = index;
            stack->shown[index] = true;
        } else if (stack->top != index) {
            stack->shown[index] = false;
        }
    }
    void showBeneath() override {
        stack->log << QStringLiteral("%1 beneath").arg(index);
        if (stack->top != index) stack->shown[index] = true;
    }
    void showEmptyView() override { calls << "empty"; }
    void setShouldShowSession(bool shows) override { showsSession = shows; }
    void setShouldFilter(bool filters) override { filters_ = filters; }
    void setCurFolder(const WANFolder& folder) override { folderType = folder.isNull() ? -1 : folder.type(); }
    void resetDetailCellStates() override { calls << "reset"; }
    WANMail mailAtRow(uint32_t row) const override { return row < rows.size() ? rows[row] : WANMail(); }
    QString content() const { return calls.isEmpty() ? QString() : calls.back(); }
    void record(const QString& call) {
        calls << call;
        stack->log << QStringLiteral("%1 %2").arg(index).arg(call);
    }

    FakeStack* stack = nullptr;
    int index = 0;
    QStringList calls;
    QString searchTerm;
    bool showsSession = false;
    bool filters_ = false;
    qint32 folderType = -2;
    std::vector<WANMail> rows;
};

class FakeView final : public kvm::ReadingPaneView {
public:
    FakeView() {
        for (int index : {0, 1}) {
            tables[index].stack = &stack;
            tables[index].index = index;
        }
    }
    kvm::ReadingPaneTable& table(int index) override { return tables[index]; }
    void setSessionTitle(const QString& t) override { title = t; }
    void setActions(const QList<int64_t>& v, const QList<int64_t>& i) override {
        visible = v;
        invisible = i;
        ++actionUpdates;
    }
    // The top table's content, and each table's state.
    QStringList screen() const {
        return {stack.top < 0 ? QStringLiteral("nothing") : tables[stack.top].content(), stack.state(0),
                stack.state(1)};
    }

    FakeStack stack;
    FakeTable tables[2];
    QString title = QStringLiteral("unset");
    QList<int64_t> visible, invisible;
    int actionUpdates = 0;
};

class ReadingPaneControllerTest : public ::testing::Test {
protected:
    ReadingPaneControllerTest() { bridge::mail::loadMailClassMap(); }
    kvm::ReadingPaneEnvironment environment() {
        kvm::ReadingPaneEnvironment e;
        e.after = [this](int ms, std::function<void()> work) {
            delays.push_back(ms);
            // What the tables had been asked to lay out when the delay began.
            laidOutAtDelay.push_back(view.tables[0].calls + view.tables[1].calls);
            pending.push_back(std::move(work));
        };
        e.readSession = [this](const QString& id) -> std::optional<WANSession> {
            sessionReads << id;
            const auto found = sessions.find(id);
            if (found == sessions.end()) return std::nullopt;
            return found->second;
        };
        e.mailShowMode = [this] { return showMode; };
        e.folderShowsSessions = [](const WANFolder& folder) { return !folder.isNull() && folder.type() == 1; };
        e.changeReadStatus = [this](const WANMail& mail, bool isRead) {
            marks << mail.itemID() + (isRead ? ":read" : ":unread");
        };
        e.readMail = [this](const QString& id) -> std::optional<WANMail> {
            const auto found = stored.find(id);
            if (found == stored.end()) return std::nullopt;
            return found->second;
        };
        e.noTitle = QStringLiteral("no title");
        return e;
    }
    void runDelayed() {
        while (!pending.empty()) {
            auto work = std::move(pending.front());
            pending.pop_front();
            work();
        }
    }
    QVariantMap mailSelection(const WANMail& mail, std::optional<bool> shows = std::nullopt) {
        QVariantMap info{{"mail", QVariant::fromValue(mail)}};
        if (shows) info.insert("shouldShowSession", *shows);
        return info;
    }
    void selectFolder(kvm::ReadingPaneController& pane, qint32 type) {
        pane.handleNotification("kFolderSelected", {{"folder", QVariant::fromValue(folderOf(type))}});
    }

    FakeView view;
    std::vector<int> delays;
    std::vector<QStringList> laidOutAtDelay;
    std::deque<std::function<void()>> pending;
    std::map<QString, WANSession> sessions;
    std::map<QString, WANMail> stored;  // by service item id
    QStringList sessionReads;
    QStringList marks;
    qint64 showMode = 0;
};

TEST_F(ReadingPaneControllerTest, ContentAlternatesTablesAndShowsEachOneTenthOfASecondLater) {
    using Screen = QStringList;
    kvm::ReadingPaneController pane(view, environment());
    pane.viewDidLoad();
    EXPECT_EQ(pane.currentTable(), -1);

    pane.updateWithSession(sessionOf("s1", "Quarterly plan"));
    EXPECT_EQ(pane.currentTable(), 0);
    // Laid out first, then put beneath: its cells are made before the web
    // engine is shown them.
    EXPECT_EQ(view.stack.log, (QStringList{"0 session:s1", "0 beneath"}));
    EXPECT_EQ(delays, std::vector<int>{100});
    // The tenth of a second counts from the change, not from after the
    // table has laid the conversation out.
    EXPECT_EQ(laidOutAtDelay, std::vector<QStringList>{QStringList{}});
    // Until the delay has run nothing is on top: the new table waits
    // beneath, unseen.
    EXPECT_EQ(view.screen(), (Screen{"nothing", "beneath", "hidden"}));
    runDelayed();
    EXPECT_EQ(view.screen(), (Screen{"session:s1", "top", "hidden"}));
    EXPECT_EQ(view.title, QStringLiteral("Quarterly plan"));

    // The next conversation waits beneath the one shown until its swap.
    pane.updateWithMail(mailOf("m1"));
    EXPECT_EQ(view.screen(), (Screen{"session:s1", "top", "beneath"}));
    runDelayed();
    EXPECT_EQ(view.screen(), (Screen{"mail:m1", "hidden", "top"}));

    // Two quick changes: the second goes to the table on top (as it always
    // has: it is the only one left), the first's swap raises the first and
    // leaves the second's table beneath for its own swap, and the second's
    // table is the one left shown.
    pane.updateWithMail(mailOf("m2"));
    pane.updateWithMail(mailOf("m3", false, ""));
    EXPECT_EQ(pane.currentTable(), 1);
    EXPECT_EQ(view.tables[0].content(), QStringLiteral("mail:m2"));
    EXPECT_EQ(view.tables[1].content(), QStringLiteral("mail:m3"));
    EXPECT_EQ(laidOutAtDelay.back(), (QStringList{"session:s1", "mail:m2", "mail:m1"}));
    // The second's table, on top, is asked to wait beneath and stays on top.
    EXPECT_EQ(view.stack.log.mid(4), (QStringList{"0 mail:m2", "0 beneath", "1 mail:m3", "1 beneath"}));
    EXPECT_EQ(view.title, QStringLiteral("no title"));
    EXPECT_EQ(view.screen(), (Screen{"mail:m3", "beneath", "top"}));
    auto first = std::move(pending.front());
    pending.pop_front();
    first();
    EXPECT_EQ(view.screen(), (Screen{"mail:m2", "top", "beneath"}));
    runDelayed();
    EXPECT_EQ(view.screen(), (Screen{"mail:m3", "hidden", "top"}));
}

// Without a clock the content is shown at once and nothing waits beneath.
TEST_F(ReadingPaneControllerTest, WithoutAClockTheContentIsShownAtOnce) {
    kvm::ReadingPaneEnvironment e = environment();
    e.after = nullptr;
    kvm::ReadingPaneController pane(view, std::move(e));
    pane.updateWithSession(sessionOf("s1", "Plan"));
    EXPECT_EQ(view.screen(), (QStringList{"session:s1", "top", "hidden"}));
    pane.updateWithMail(mailOf("m1"));
    EXPECT_EQ(view.screen(), (QStringList{"mail:m1", "hidden", "top"}));
    EXPECT_EQ(view.stack.log, (QStringList{"0 session:s1", "1 mail:m1"}));
}

TEST_F(ReadingPaneControllerTest, AMailIsMarkedReadOncePerLoad) {
    kvm::ReadingPaneController pane(view, environment());
    pane.viewDidLoad();
    pane.updateWithSession(sessionOf("s1", "Plan"));
    view.tables[0].rows = {mailOf("a"), mailOf("b", true), mailOf("")};
    view.tables[1].rows = {mailOf("c")};

    pane.bodyDidLoad(0, 0);
    pane.bodyDidLoad(0, 0);  // the same body reporting again
    pane.bodyDidLoad(0, 1);  // already read
    pane.bodyDidLoad(0, 2);  // no item id
    pane.bodyDidLoad(0, 7);  // past the rows
    pane.bodyDidLoad(1, 0);  // a cell of the other table
    EXPECT_EQ(marks, QStringList{"a:read"});
    EXPECT_EQ(pane.readMarkedMails(), (std::set<QString>{"a", "b"}));

    // A new content forgets the marks; its own loads mark again.
    pane.updateWithSession(sessionOf("s1", "Plan"));
    EXPECT_TRUE(pane.readMarkedMails().empty());
    pane.bodyDidLoad(0, 0);  // now the hidden table's
    pane.bodyDidLoad(1, 0);
    pane.bodyDidLoad(1, 0);
    EXPECT_EQ(marks, (QStringList{"a:read", "c:read"}));
}

TEST_F(ReadingPaneControllerTest, TheSelectionChoosesWhatIsShownAndTheActions) {
    sessions["s1"] = sessionOf("s1", "Plan", true);
    struct Case {
        const char* name;
        qint32 folderType;
        qint64 showMode;
        QVariantMap info;
        QString shown;
        QList<int64_t> actions;
    };
    const Case cases[] = {
        {"a conversation", 1, 0, {{"session", QVariant::fromValue(sessionOf("s9", "X"))}}, "session:s9", {2, 5, 6}},
        {"a mail widened to its flagged conversation", 1, 0, mailSelection(mailOf("m1")), "session:s1", {3, 5, 6}},
        {"a mail whose conversation is not stored", 1, 0, mailSelection(mailOf("m2", false, "x", "gone")),
         "mail:m2", {2, 5, 6}},
        {"a mail the list shows alone", 1, 0, mailSelection(mailOf("m3"), false), "mail:m3", {2, 5, 6}},
        {"single-mail show mode", 1, 1, mailSelection(mailOf("m4")), "mail:m4", {2, 5, 6}},
        {"a folder without conversations", 2, 0, mailSelection(mailOf("m5")), "mail:m5", {2, 5, 6}},
        {"a draft", 3, 0, mailSelection(mailOf("m6")), "mail:m6", {6}},
        {"the outbox", 7, 0, mailSelection(mailOf("m7")), "mail:m7", {6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeView fresh;
        showMode = c.showMode;
        kvm::ReadingPaneEnvironment e = environment();
        kvm::ReadingPaneController pane(fresh, e);
        pane.viewDidLoad();
        selectFolder(pane, c.folderType);
        pane.handleNotification("kSessionSelected", c.info);
        EXPECT_EQ(fresh.tables[0].calls, QStringList{c.shown});
        EXPECT_EQ(fresh.visible, c.actions);
        EXPECT_TRUE(fresh.invisible.isEmpty());
    }
}

TEST_F(ReadingPaneControllerTest, ASearchHitKeepsItsTermForTheMailAlone) {
    kvm::ReadingPaneController pane(view, environment());
    pane.viewDidLoad();
    QVariantMap info = mailSelection(mailOf("m1", false, "x", "none"));
    info.insert("searchTerm", "plan");
    pane.handleNotification("kSessionSelected", info);
    EXPECT_EQ(view.tables[0].searchTerm, QStringLiteral("plan"));
    pane.handleNotification("kSessionSelected", {{"session", QVariant::fromValue(sessionOf("s2", "Y"))}});
    pane.updateWithMail(mailOf("m2"));
    EXPECT_EQ(view.tables[0].searchTerm, QString());
    EXPECT_TRUE(view.tables[0].showsSession);
}

TEST_F(ReadingPaneControllerTest, AnEmptyListEmptiesThePane) {
    kvm::ReadingPaneController pane(view, environment());
    pane.viewDidLoad();
    pane.handleNotification("kSessionSelected", {{"session", QVariant::fromValue(sessionOf("s2", "Y"))}});
    pane.handleNotification("kMailNotificationSessionListEmpty", {});
    EXPECT_EQ(view.tables[0].calls, (QStringList{"session:s2", "empty"}));
    EXPECT_TRUE(view.visible.isEmpty());
    EXPECT_EQ(view.title, QString());
    EXPECT_EQ(pane.title(), QString());
}

TEST_F(ReadingPaneControllerTest, ADetachedPaneFollowsOnlyTheFolder) {
    kvm::ReadingPaneController pane(view, environment(), true);
    pane.setCurMail(mailOf("m1", false, "Own"));
    pane.viewDidLoad();
    EXPECT_EQ(view.tables[0].calls, QStringList{"mail:m1"});
    EXPECT_EQ(view.visible, (QList<int64_t>{2, 5, 6}));
    pane.handleNotification("kSessionSelected", {{"session", QVariant::fromValue(sessionOf("s2", "Y"))}});
    pane.handleNotification("kMailNotificationSessionListEmpty", {});
    EXPECT_EQ(view.tables[0].calls, QStringList{"mail:m1"});
    EXPECT_TRUE(view.tables[1].calls.isEmpty());
    EXPECT_EQ(view.title, QStringLiteral("Own"));
    selectFolder(pane, 4);
    EXPECT_EQ(view.tables[0].folderType, 4);
    EXPECT_EQ(view.tables[1].folderType, 4);
}

// A conversation is titled without the prefixes replies and forwards add;
// a mail keeps its subject as it is, and one without a subject gets the
// pane's text for it, by default in the interface's language.
TEST_F(ReadingPaneControllerTest, TheTitleIsTheConversationsSubjectWithoutPrefixesOrTheNoSubjectText) {
    kvm::ReadingPaneController pane(view, environment());
    pane.viewDidLoad();
    pane.updateWithSession(sessionOf("s1", "Re: Fwd: Hello"));
    EXPECT_EQ(pane.title(), QStringLiteral("Hello"));
    EXPECT_EQ(view.title, QStringLiteral("Hello"));
    pane.updateWithMail(mailOf("m1", false, "Re: Hello"));
    EXPECT_EQ(pane.title(), QStringLiteral("Re: Hello"));
    pane.updateWithMail(mailOf("m2", false, ""));
    EXPECT_EQ(pane.title(), QStringLiteral("no title"));

    for (const char* language : {"zh-Hans", "en"}) {
        kvm::UiEnv env = kvm::uiEnv();
        env.languages = {QString::fromLatin1(language)};
        kvm::ScopedUiEnv scoped(env);
        EXPECT_EQ(kvm::ReadingPaneEnvironment().noTitle, kvm::localized(QStringLiteral("mail.common.notitle")))
            << language;
    }
}

// Mail pushed into the conversation shown resets the current table's cells,
// once per such mail; other conversations' mail and unknown ids change
// nothing.
TEST_F(ReadingPaneControllerTest, MailPushedIntoTheShownConversationResetsItsCells) {
    stored["new-1"] = mailOf("new-1", false, "x", "s1");
    stored["new-2"] = mailOf("new-2", false, "x", "s1");
    stored["other"] = mailOf("other", false, "x", "s2");
    kvm::ReadingPaneController pane(view, environment());
    pane.viewDidLoad();
    const QVariantMap nothingShown{{"items", QVariantList{"new-1"}}};
    pane.handleNotification("PushMailReceiverd", nothingShown);
    EXPECT_TRUE(view.tables[0].calls.isEmpty());

    pane.handleNotification("kSessionSelected", {{"session", QVariant::fromValue(sessionOf("s1", "Plan"))}});
    ASSERT_EQ(pane.currentTable(), 0);
    pane.handleNotification("PushMailReceiverd", {{"items", QVariantList{"other", "unknown"}}});
    pane.handleNotification("PushMailReceiverd", {{"email", "me@x.test"}});
    EXPECT_EQ(view.tables[0].calls, QStringList{"session:s1"});
    pane.handleNotification("PushMailReceiverd", {{"items", QVariantList{"new-1", "other", "new-2"}}});
    EXPECT_EQ(view.tables[0].calls, (QStringList{"session:s1", "reset", "reset"}));
    EXPECT_TRUE(view.tables[1].calls.isEmpty());
}

TEST_F(ReadingPaneControllerTest, ReadOnlyModeStartsWithoutActions) {
    kvm::ReadingPaneController pane(view, environment(), true, 1);
    pane.setCurMail(mailOf("m1"));
    pane.viewDidLoad();
    EXPECT_EQ(view.actionUpdates, 0);
    EXPECT_TRUE(view.tables[0].filters_);
}

// A pane told to follow the list later lays nothing out until then, and then
// takes what the list said meanwhile, in its order; from then on it follows
// at once.
TEST_F(ReadingPaneControllerTest, APaneThatFollowsTheListLaterTakesWhatItSaidMeanwhile) {
    kvm::ReadingPaneEnvironment e = environment();
    e.after = nullptr;
    std::function<void()> follow;
    e.followFrom = [&follow](std::function<void()> f) { follow = std::move(f); };
    auto session = [](const char* id) { return QVariantMap{{"session", QVariant::fromValue(sessionOf(id, "X"))}}; };
    {
        kvm::ReadingPaneController pane(view, e);
        pane.viewDidLoad();
        selectFolder(pane, 1);
        pane.handleNotification("kSessionSelected", session("s1"));
        pane.handleNotification("kMailNotificationSessionListEmpty", {});
        pane.handleNotification("kSessionSelected", session("s2"));
        pane.handleNotification("kSomethingElse", session("s9"));
        EXPECT_TRUE(view.stack.log.isEmpty());
        EXPECT_TRUE(view.tables[0].calls.isEmpty());
        EXPECT_EQ(view.tables[0].folderType, -1);
        EXPECT_FALSE(pane.curSession());
        ASSERT_TRUE(follow);

        follow();
        EXPECT_EQ(view.stack.log, (QStringList{"0 session:s1", "1 session:s2"}));
        EXPECT_EQ(view.tables[0].calls, (QStringList{"session:s1", "empty"}));
        EXPECT_EQ(view.tables[1].folderType, 1);
        EXPECT_EQ(pane.curSession()->sessionID(), QStringLiteral("s2"));

        pane.handleNotification("kSessionSelected", session("s3"));
        follow();  // a second call takes nothing again
        EXPECT_EQ(view.stack.log, (QStringList{"0 session:s1", "1 session:s2", "0 session:s3"}));
    }
    // A pane gone before it follows: the call does nothing.
    std::function<void()> late;
    e.followFrom = [&late](std::function<void()> f) { late = std::move(f); };
    { kvm::ReadingPaneController gone(view, e); }
    late();
    EXPECT_EQ(view.stack.log.size(), 3);
}

}  // namespace reading_pane_controller_test
