/*
 * Tests the logic of the conversation table against a fake view and fake cells, without real
 * widgets. A list model goes in through updateWithModel; the table filters and sorts it, tells the
 * view which rows changed, and binds cells when cellForRow asks for them. The fakes record each
 * call, and scrolling is imitated by setting the view's top and calling tableViewDidScroll. Posted
 * work and rest timers are queued in the fixture and run by hand, so a test controls what happens
 * at once, on a later turn and after a rest.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_table.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

#include "acd/manual_list_model.h"
#include "attachment.h"
#include "attendee.h"
#include "bridge/mail/mail_class_map.h"
#include "mail.h"

namespace conversation_detail_table_test {

// Folder ids used throughout. The fixture names kSent as the Sent folder, so a mail with folder 14
// is a sent copy and one with folder 11 is not.
constexpr qint64 kInbox = 11, kSent = 14;
// The one address the fixture reports as the user's own.
const QString kMe = QStringLiteral("me@quenrak.test");

std::shared_ptr<wan::Attendee> person(const QString& email) {
    auto row = std::make_shared<wan::MutableAttendee>();
    row->setEmail(email.toStdString());
    return row;
}

// The values a test can vary, defaulting to an ordinary mail in kInbox addressed to someone else.
// Tests use designated initialisers, so fields must be named in the order declared here.
struct MailFields {
    std::string itemId = "mail1";
    int64_t sendDate = 1'700'000'000;
    uint64_t folder = kInbox;
    int32_t bizType = 0;
    QString to = QStringLiteral("bob@x.test");
    QString cc;
    QString bcc;
};

// Turns the fields into a record that can still be changed, which lets a test alter one value
// before handing it over. Empty cc and bcc are not set at all, so they do not become recipients
// with an empty address.
std::shared_ptr<wan::MutableMail> mailRow(const MailFields& f) {
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID(f.itemId);
    row->setSendDate(f.sendDate);
    row->setFolderRID(f.folder);
    row->setBizType(f.bizType);
    row->setToRecipients({person(f.to)});
    if (!f.cc.isEmpty()) row->setCcRecipients({person(f.cc)});
    if (!f.bcc.isEmpty()) row->setBccRecipients({person(f.bcc)});
    return row;
}

acd::ACDVariant objectOf(const MailFields& f) { return acd::ACDVariant(std::shared_ptr<acd::IACDKV>(mailRow(f))); }

// Mails mail0, mail1, ... sent one second apart from `firstDate` on.
std::vector<acd::ACDVariant> mails(int count, int64_t firstDate = 1'700'000'000, int firstId = 0) {
    std::vector<acd::ACDVariant> out;
    for (int i = 0; i < count; ++i) {
        // Dates rise with the index, so mails(3) gives mail0, mail1, mail2 in the source and mail2
        // at row 0. A later firstDate puts a whole batch above the earlier ones, and firstId keeps
        // its ids apart from theirs.
        out.push_back(objectOf({.itemId = "mail" + std::to_string(firstId + i), .sendDate = firstDate + i}));
    }
    return out;
}

// Stores what it was last bound with and counts bindings and resets. Its geometry is plain data
// that a test sets, standing in for a laid-out mail body.
class FakeCell : public kvm::ConversationDetailCell {
public:
    void setupWithViewModel(const std::shared_ptr<kvm::MailDetailViewModel>& model, uint32_t row, double width,
                            int mode) override {
        model_ = model;
        row_ = row;
        width_ = width;
        mode_ = mode;
        ++setups;
    }
    std::shared_ptr<kvm::MailDetailViewModel> viewModel() const override { return model_; }
    void setKeywordToHighlight(const std::optional<QString>& keyword) override { highlight = keyword; }
    // Lets go of the model, so a cell that was reset and not bound again answers null from
    // viewModel.
    void prepareForReuse() override {
        ++resets;
        model_.reset();
    }
    uint32_t row() const override { return row_; }
    double frameHeight() const override { return height; }
    std::optional<double> actionButtonsBottom() const override { return buttonsBottom; }
    double bodyTop() const override { return body; }
    // Kept so that a test can call it and act as a text selection in the cell.
    void setSelectionAreaCallback(std::function<void(const QRectF&)> callback) override {
        selectionChanged = std::move(callback);
    }
    bool handlesRevokeResults() const override { return takesRecall; }
    void onRevokeTaskFinished(const QString& id, qint64 status, qint32 failed) override {
        recall << QStringLiteral("%1:%2:%3").arg(id).arg(status).arg(failed);
    }
    void onRevokeFailed(const QString& id) override { recall << id + ":failed"; }
    void onRevokeCanceld(const QString& id) override { recall << id + ":cancelled"; }

    std::shared_ptr<kvm::MailDetailViewModel> model_;
    uint32_t row_ = 0;
    double width_ = 0;
    int mode_ = 0;
    int setups = 0;
    int resets = 0;
    // Starts with a text no test searches for, so a cell told to highlight nothing, which holds
    // nullopt, differs from one never told anything.
    std::optional<QString> highlight = QStringLiteral("unset");
    double height = 300;
    std::optional<double> buttonsBottom;
    double body = 0;
    bool takesRecall = true;
    std::function<void(const QRectF&)> selectionChanged;
    QStringList recall;
};

// Records what the table asks for and answers with fixed sizes: rows of 120 by default, 640 wide,
// a viewport of 500 and a header of 56. The numbers worked out in the tests rest on these.
class FakeView : public kvm::ConversationDetailView {
public:
    kvm::ConversationDetailCell* makeCell(CellKind kind, uint32_t row) override {
        // The view owns the cells and the table gets a bare pointer. Each cell is allocated on its
        // own, so these pointers stay valid when the vector grows.
        cells.push_back(std::make_unique<FakeCell>());
        // Notes kind and row in the order of the requests, such as "mail:0", so an unneeded second
        // cell shows up.
        made << QStringLiteral("%1:%2").arg(kind == CellKind::Mail ? "mail" : "calendar").arg(row);
        return cells.back().get();
    }
    // Only noted, not destroyed, so tests can still compare the released pointers and count all
    // cells made.
    void releaseCell(kvm::ConversationDetailCell* cell) override { released.push_back(cell); }
    void reloadAllRows() override { ++reloads; }
    void applyRowChanges(const std::vector<uint32_t>& reloaded, const std::vector<uint32_t>& removed,
                         const std::vector<uint32_t>& inserted) override {
        // Keeps the three counts, and the row numbers only for reloaded rows.
        changes.push_back({reloaded.size(), removed.size(), inserted.size(), reloaded});
    }
    void rowHeightChanged(uint32_t row) override { relaid << row; }
    double defaultRowHeight() const override { return 120; }
    double width() const override { return 640; }
    double viewportTop() const override { return top; }
    double viewportHeight() const override { return 500; }
    // Moves the viewport as well as noting the request, so later calculations start from the new
    // position.
    void scrollTo(double y) override {
        scrolls << y;
        top = y;
    }
    void setTableHidden(bool hidden) override { tableHidden = hidden; }
    void setFloatingHeaderHidden(bool hidden) override { headerHidden = hidden; }
    void setFloatingHeaderOffset(double offset) override { headerOffset = offset; }
    void setFloatingHeaderShowsActions(bool shows) override { headerActions = shows; }
    void setFloatingHeaderMail(const WANMail& mail, uint32_t row) override {
        headerMail = mail.itemID();
        headerRow = row;
    }
    double floatingHeaderHeight() const override { return 56; }

    std::vector<std::unique_ptr<FakeCell>> cells;
    std::vector<kvm::ConversationDetailCell*> released;
    QStringList made;
    int reloads = 0;
    struct Change {
        size_t reloaded, removed, inserted;
        std::vector<uint32_t> reloadedRows;
    };
    std::vector<Change> changes;
    QList<uint32_t> relaid;
    double top = 0;
    QList<double> scrolls;
    bool tableHidden = false;
    bool headerHidden = false;
    double headerOffset = 0;
    bool headerActions = false;
    QString headerMail;
    uint32_t headerRow = 0;
};

// Wires the environment hooks to recorders. Tables are made inside the tests and so are destroyed
// before the view and the queues they use. Tests that replace a hook do it before calling
// makeTable.
class ConversationDetailTableTest : public ::testing::Test {
protected:
    ConversationDetailTableTest() {
        bridge::mail::loadMailClassMap();
        kvm::MailDetailSources sources;
        sources.firstAccount = [] { return std::nullopt; };
        sources.runInBackground = [](std::function<void()>) {};
        kvm::setMailDetailSources(sources);
        environment.sentFolderRid = [] { return std::optional<qint64>(kSent); };
        // Asks for the current value on each call, so a test may change showMode between two loads
        // of the same table.
        environment.mailShowMode = [this] { return showMode; };
        environment.isUsersOwnAddress = [](const QString& email) { return email == kMe; };
        // Counted because each load, an empty one included, is expected to claim the recall role
        // once.
        environment.becomeRevokeUI = [this](kvm::ConversationDetailTable*) { ++revokeUIs; };
        environment.performSessionAction = [this](qint32 type, const WANMail& mail) {
            actions << QStringLiteral("%1:%2").arg(type).arg(mail.itemID());
        };
        environment.post = [this](std::function<void()> work) { posted.push_back(std::move(work)); };
        // No time passes in these tests: the delay and the work are kept side by side, and a test
        // ends a rest by calling the stored function.
        environment.after = [this](int ms, std::function<void()> work) {
            rests.push_back(ms);
            restEnds.push_back(std::move(work));
        };
        environment.log = [this](const QString& line) { logged << line; };
    }
    ~ConversationDetailTableTest() override { kvm::setMailDetailSources({}); }

    std::unique_ptr<kvm::ConversationDetailTable> makeTable() {
        auto table = std::make_unique<kvm::ConversationDetailTable>(&view, environment, 0);
        return table;
    }
    // Runs posted work in order until none is left, including work posted on the way. Unlike rest
    // ends, which stay in their own list, this stands for the next turn of the event loop.
    void runPosted() {
        while (!posted.empty()) {
            auto work = std::move(posted.front());
            posted.pop_front();
            work();
        }
    }

    FakeView view;
    kvm::ConversationDetailEnvironment environment;
    qint64 showMode = 0;
    int revokeUIs = 0;
    QStringList notices, actions, logged;
    std::deque<std::function<void()>> posted;
    QList<int> rests;
    std::vector<std::function<void()>> restEnds;
};

// Gives one mail to the table per case and checks whether a row remains. Leaving a mail out takes
// all of these: the filter on, a conversation shown, show mode 0, a folder selected that is not
// Sent, or none, and a sent copy that is the user's own or has bizType 1.
TEST_F(ConversationDetailTableTest, TheFilterHidesOnlySentCopiesOfOwnAndCalendarMailsInConversations) {
    struct Case {
        const char* name;
        bool filter, session;
        qint64 showMode;
        std::optional<qint64> folder;
        MailFields mail;
        bool kept;
    };
    // Compare "sent to myself" with its neighbours: kMe in to, cc or bcc hides the copy, while the
    // default recipient keeps it. With kSent selected the very same mail stays.
    const Case cases[] = {
        {"filter off", false, true, 0, kInbox, {.folder = kSent, .to = kMe}, true},
        {"single mail shown", true, false, 0, kInbox, {.folder = kSent, .to = kMe}, true},
        {"single-mail show mode", true, true, 1, kInbox, {.folder = kSent, .to = kMe}, true},
        {"Sent folder selected", true, true, 0, kSent, {.folder = kSent, .to = kMe}, true},
        {"received copy", true, true, 0, kInbox, {.folder = kInbox, .to = kMe}, true},
        {"sent to someone else", true, true, 0, kInbox, {.folder = kSent}, true},
        {"sent to myself", true, true, 0, kInbox, {.folder = kSent, .to = kMe}, false},
        {"sent with myself in cc", true, true, 0, kInbox, {.folder = kSent, .cc = kMe}, false},
        {"sent with myself in bcc", true, true, 0, kInbox, {.folder = kSent, .bcc = kMe}, false},
        {"sent invitation", true, true, 0, kInbox, {.folder = kSent, .bizType = 1}, false},
        {"sent invitation, Sent selected", true, true, 0, kSent, {.folder = kSent, .bizType = 1}, true},
        {"no folder selected", true, true, 0, std::nullopt, {.folder = kSent, .to = kMe}, false},
    };
    auto table = makeTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings go in before the load because the rows are filtered while loading. The
        // table is shared by the cases, so each one sets all four values again.
        table->shouldFilter = c.filter;
        table->shouldShowSession = c.session;
        table->curFolderRid = c.folder;
        showMode = c.showMode;
        auto source = std::make_shared<acd::ManualListModel>(std::vector<acd::ACDVariant>{objectOf(c.mail)});
        table->updateWithModel(source);
        EXPECT_EQ(table->numberOfRows(), c.kept ? 1u : 0u);
    }
}

// The program's tables read the mode the shell installs, at each filtering:
// with single mails chosen in the preferences, a sent copy of a note to
// oneself (chosen from a view such as Flagged) is shown, not filtered out.
TEST_F(ConversationDetailTableTest, TheProgramsTablesFilterByTheInstalledShowMode) {
    // Takes only this hook from the program's default environment, so the mode comes from
    // setProgramMailShowMode and not from the fixture's showMode.
    environment.mailShowMode = kvm::defaultConversationDetailEnvironment().mailShowMode;
    ASSERT_TRUE(environment.mailShowMode) << "the program's tables never hear the show mode";
    auto table = makeTable();
    table->shouldFilter = true;
    table->shouldShowSession = true;
    table->curFolderRid = kInbox;
    const MailFields note{.folder = kSent, .to = kMe};
    const struct {
        const char* name;
        std::optional<qint64> installed;  // none: nothing installed
        bool kept;
    } cases[] = {{"none installed", std::nullopt, false}, {"conversations", 0, false}, {"single mails", 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The installed mode changes while the table lives on, so the table has to ask again at
        // each load. With nothing installed it filters as for mode 0.
        if (c.installed) {
            kvm::setProgramMailShowMode([mode = *c.installed] { return mode; });
        } else {
            kvm::setProgramMailShowMode({});
        }
        table->updateWithModel(std::make_shared<acd::ManualListModel>(std::vector<acd::ACDVariant>{objectOf(note)}));
        EXPECT_EQ(table->numberOfRows(), c.kept ? 1u : 0u);
    }
    // The installed mode is shared by the whole process, so it is taken out again for the tests
    // that follow.
    kvm::setProgramMailShowMode({});
}

// Three mails and then the empty view. A row past the end gives a null mail rather than an error,
// and the header is hidden after both steps.
TEST_F(ConversationDetailTableTest, RowsAreNewestFirstAndEachLoadTakesTheRecallRole) {
    auto table = makeTable();
    table->updateWithModel(std::make_shared<acd::ManualListModel>(mails(3)));
    ASSERT_EQ(table->numberOfRows(), 3u);
    EXPECT_EQ(table->mailAtRow(0).itemID(), QStringLiteral("mail2"));
    EXPECT_EQ(table->mailAtRow(2).itemID(), QStringLiteral("mail0"));
    EXPECT_TRUE(table->mailAtRow(3).isNull());
    EXPECT_TRUE(view.headerHidden);
    table->showEmptyView();
    EXPECT_EQ(table->numberOfRows(), 0u);
    EXPECT_TRUE(view.headerHidden);
    // One for the load and one for the empty view.
    EXPECT_EQ(revokeUIs, 2);
}

TEST_F(ConversationDetailTableTest, SmallDeltasGoRowByRowAndLargeOnesReloadTheColumn) {
    struct Case {
        size_t updated, inserted;
        bool rowByRow;
    };
    // The pairs lie on both sides of each limit: at most 100 updated, at most 100 inserted and at
    // most 150 together. So 100 and 50 still go row by row, while 100 and 51 reload although
    // neither is over its own limit.
    const Case rule[] = {{100, 0, true}, {101, 0, false}, {0, 100, true},  {0, 101, false},
                         {100, 50, true}, {100, 51, false}, {50, 100, true}, {51, 100, false}};
    for (const Case& c : rule) {
        EXPECT_EQ(kvm::ConversationDetailTable::deltaGoesRowByRow(c.updated, c.inserted), c.rowByRow)
            << c.updated << " updated, " << c.inserted << " inserted";
    }

    // Through a live list: 100 new mails arrive row by row, 101 reload.
    auto table = makeTable();
    auto source = std::make_shared<acd::ManualListModel>(mails(2));
    table->updateWithModel(source);
    // Clears what the load posted, so the queue checks further down see only the effects of the
    // changes.
    runPosted();
    const int reloadsBefore = view.reloads;
    // Ids and dates are chosen apart from the first two mails, so these are 100 plain insertions
    // and no existing mail is replaced.
    ASSERT_TRUE(source->appendObjects(mails(100, 1'800'000'000, 100)));
    ASSERT_EQ(view.changes.size(), 1u);
    EXPECT_EQ(view.changes[0].inserted, 100u);
    EXPECT_EQ(view.reloads, reloadsBefore);
    ASSERT_TRUE(source->appendObjects(mails(101, 1'900'000'000, 300)));
    // The large change must take one path and not both: no further row change, one more reload.
    // The rows then number 2 + 100 + 101 = 203.
    EXPECT_EQ(view.changes.size(), 1u);
    EXPECT_EQ(view.reloads, reloadsBefore + 1);
    EXPECT_EQ(table->numberOfRows(), 203u);
    EXPECT_TRUE(posted.empty());  // nothing was updated in place

    // An update in place re-places the floating header on a later turn.
    std::vector<ACDIP> ips = {makeACDIP(0, 0)};
    // The record has the values mail0 already had. No cell has been made in this test, and the row
    // is still reported as reloaded, unlike in the next test where cells are bound.
    ASSERT_TRUE(source->updateObjects(std::vector<acd::ACDVariant>{objectOf({.itemId = "mail0"})}, ips));
    EXPECT_EQ(view.changes.back().reloaded, 1u);
    EXPECT_EQ(posted.size(), 1u);
}

// A sync writes a conversation's mails again and again, mostly with the
// values they had. A cell whose mail would show the same is neither bound
// again nor laid out (it hands on the newest record); a cell whose mail now
// shows something else is bound again, alone, in its place.
TEST_F(ConversationDetailTableTest, AnUpdateBindsAgainOnlyTheCellsWhoseMailNowShowsSomethingElse) {
    using Change = std::function<void(wan::MutableMail&)>;
    // The flag shown tells whether the change is visible in a cell; it picks the checks made after
    // the update.
    struct Case {
        const char* name;
        Change change;
        bool shown;
    };
    auto attachment = [] {
        auto row = std::make_shared<wan::MutableAttachment>();
        row->setAttachmentID("att1");
        row->setFileNameInServer("plan.pdf");
        row->setByteLength(2048);
        return std::vector<std::shared_ptr<wan::Attachment>>{row};
    };
    // A visit date, a server uid and a body part leave the cell looking the same. Read state,
    // flag, tags, subject, stored body, recipients and attachments do not.
    const Case cases[] = {
        {"the same values", [](wan::MutableMail&) {}, false},
        {"a visit date", [](wan::MutableMail& m) { m.setLastVisitDate(1'700'000'900); }, false},
        {"a server uid and body part", [](wan::MutableMail& m) { m.setUid(77); m.setBodyPart("1.2"); }, false},
        {"read", [](wan::MutableMail& m) { m.setIsRead(true); }, true},
        {"flagged", [](wan::MutableMail& m) { m.setFlagType(1); }, true},
        {"labelled", [](wan::MutableMail& m) { m.setTags({"work"}); }, true},
        {"another subject", [](wan::MutableMail& m) { m.setSubject("Re: plan"); }, true},
        {"its body stored", [](wan::MutableMail& m) { m.setMailBodyRID(9); }, true},
        {"another recipient", [](wan::MutableMail& m) { m.setToRecipients({person("carol@x.test")}); }, true},
        {"an attachment", [attachment](wan::MutableMail& m) { m.setAttachList(attachment()); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table of the previous case was destroyed at the end of its turn, so the cells it
        // pointed to can be dropped now.
        view.cells.clear();
        view.changes.clear();
        view.reloads = 0;
        auto table = makeTable();
        auto source = std::make_shared<acd::ManualListModel>(mails(2));
        table->updateWithModel(source);
        runPosted();
        // The column binds every row as it lays them out.
        auto* newer = static_cast<FakeCell*>(table->cellForRow(0));
        // Row 1 shows mail0, which is source item 0 and the one updated below.
        auto* older = static_cast<FakeCell*>(table->cellForRow(1));
        ASSERT_EQ(older->viewModel()->mail().itemID(), QStringLiteral("mail0"));
        const int newerSetups = newer->setups, olderSetups = older->setups;

        // A separate record with the same id and date, so the row keeps its place and the single
        // change made next is the only difference.
        auto again = mailRow({.itemId = "mail0", .sendDate = 1'700'000'000});
        c.change(*again);
        std::vector<ACDIP> ips = {makeACDIP(0, 0)};
        ASSERT_TRUE(source->updateObjects(
            std::vector<acd::ACDVariant>{acd::ACDVariant(std::shared_ptr<acd::IACDKV>(again))}, ips));
        EXPECT_EQ(table->numberOfRows(), 2u);
        // During the update the table binds nothing itself, whatever the case; binding happens
        // when the view asks for the row again.
        EXPECT_EQ(newer->setups, newerSetups);
        EXPECT_EQ(older->setups, olderSetups);
        if (!c.shown) {
            EXPECT_TRUE(view.changes.empty());
            EXPECT_EQ(view.reloads, 1);  // only the load's own
            // Compares addresses: although the cell was not bound again, its model must hand out
            // the new record, or later actions would work on an outdated one.
            EXPECT_EQ(older->viewModel()->mail().toCore().get(), again.get());
            continue;
        }
        ASSERT_EQ(view.changes.size(), 1u);
        // Only row 1 is named, so the newer mail's cell is left alone when the view follows the
        // report.
        EXPECT_EQ(view.changes[0].reloadedRows, std::vector<uint32_t>{1});
        EXPECT_EQ(view.changes[0].removed, 0u);
        EXPECT_EQ(view.changes[0].inserted, 0u);
        // The column binds the row it was told of: the same cell, the new state.
        EXPECT_EQ(table->cellForRow(1), older);
        EXPECT_EQ(older->viewModel()->mail().toCore().get(), again.get());
        EXPECT_EQ(newer->setups, newerSetups);
        // Reloading a row posts at most one piece of work; the load's own was run before the
        // update.
        EXPECT_TRUE(posted.size() <= 1u);  // the header's re-placing, nothing else
        runPosted();
        // The cell shows the same mail as before, so there is no mismatch and nothing may be
        // reset.
        EXPECT_EQ(older->resets, 0);
    }
}

// Rows that move, come or go are still laid out row by row as before: an
// updated date that makes the older mail the newest, a new mail, a removed
// one; an update of a mail the filter hides shows nothing.
TEST_F(ConversationDetailTableTest, UpdatesThatMoveRowsAndNewOrRemovedMailsStillReachTheView) {
    auto table = makeTable();
    auto source = std::make_shared<acd::ManualListModel>(mails(2));
    table->updateWithModel(source);
    runPosted();
    table->cellForRow(0);
    table->cellForRow(1);

    std::vector<ACDIP> first = {makeACDIP(0, 0)};
    // The new date lifts mail0 above mail1, so it moves from row 1 to row 0.
    ASSERT_TRUE(source->updateObjects(std::vector<acd::ACDVariant>{objectOf({.itemId = "mail0", .sendDate = 1'800'000'000})},
                                      first));
    ASSERT_EQ(view.changes.size(), 1u);
    EXPECT_EQ(view.changes.back().inserted, 1u);
    EXPECT_EQ(table->mailAtRow(0).itemID(), QStringLiteral("mail0"));
    // Asking for row 0 binds its cell to the mail that has moved there. Cells belong to rows, so
    // this is the cell that showed mail1 until now.
    EXPECT_EQ(table->cellForRow(0)->viewModel()->mail().itemID(), QStringLiteral("mail0"));
    runPosted();
    // Both rows are bound again after the posted work, which may have reset the cells because of
    // the move.
    table->cellForRow(0);
    table->cellForRow(1);

    ASSERT_TRUE(source->appendObjects(mails(1, 1'900'000'000, 7)));
    ASSERT_EQ(view.changes.size(), 2u);
    EXPECT_EQ(view.changes.back().inserted, 1u);
    EXPECT_EQ(table->mailAtRow(0).itemID(), QStringLiteral("mail7"));
    runPosted();

    // The source still holds mail0, mail1, mail7 in the order they were added, so item 2 is mail7,
    // shown at row 0.
    ASSERT_TRUE(source->removeObjects({makeACDIP(0, 2)}));
    ASSERT_EQ(view.changes.size(), 3u);
    EXPECT_EQ(view.changes.back().removed, 1u);
    EXPECT_EQ(table->numberOfRows(), 2u);

    // A sent copy of the user's own mail is hidden in a conversation; its
    // update changes no row.
    table->shouldFilter = true;
    table->shouldShowSession = true;
    auto hidden = std::make_shared<acd::ManualListModel>(std::vector<acd::ACDVariant>{
        objectOf({.itemId = "mail0"}), objectOf({.itemId = "copy", .sendDate = 1'600'000'000, .folder = kSent, .to = kMe})});
    table->updateWithModel(hidden);
    runPosted();
    ASSERT_EQ(table->numberOfRows(), 1u);
    table->cellForRow(0);
    view.changes.clear();
    // Item 1 of the source has no row at all. Its update must not be taken for one of row 1 or of
    // the mail that is shown.
    std::vector<ACDIP> copy = {makeACDIP(0, 1)};
    ASSERT_TRUE(hidden->updateObjects(
        std::vector<acd::ACDVariant>{objectOf({.itemId = "copy", .sendDate = 1'600'000'000, .folder = kSent, .to = kMe})},
        copy));
    EXPECT_TRUE(view.changes.empty());
}

// A reported height counts when it is above zero; a height of zero, none at all or a row that does
// not exist give the view's default.
TEST_F(ConversationDetailTableTest, HeightsAreReportedOrTheDefault) {
    auto table = makeTable();
    table->updateWithModel(std::make_shared<acd::ManualListModel>(mails(3)));
    runPosted();
    table->rowHeightChanged(0, 400);
    table->rowHeightChanged(1, 0);
    // The view is told of both reports, even the one of zero that leaves the default in use.
    EXPECT_EQ(view.relaid, (QList<uint32_t>{0, 1}));
    EXPECT_EQ(table->heightOfRow(0), 400);
    EXPECT_EQ(table->heightOfRow(1), 120);  // reported 0
    EXPECT_EQ(table->heightOfRow(2), 120);  // never reported
    EXPECT_EQ(table->heightOfRow(7), 120);  // no such row
    // The top of a row is the sum of the heights above it, here 400 + 120.
    EXPECT_EQ(table->topOfRow(2), 520);
}

// Rows of 200 and 500 put the second one at 200 to 700. The positions checked lie just before and
// after the header appears in each row, and at the end of the last.
TEST_F(ConversationDetailTableTest, TheFloatingHeaderShowsOnceTheRowHasScrolledPast18Points) {
    auto table = makeTable();
    table->updateWithModel(std::make_shared<acd::ManualListModel>(mails(2)));
    runPosted();
    table->rowHeightChanged(0, 200);
    table->rowHeightChanged(1, 500);
    struct Case {
        double pos;
        bool shown;
        uint32_t row;
        double offset;
    };
    // The offset is the room left in the row minus the header's 56, and at most 0. The room is the
    // row's end minus the position minus 8: at 680 it is 700 - 680 - 8 = 12, giving 12 - 56 = -44,
    // and at 700 it is -8, giving -64.
    const Case cases[] = {
        {10, false, 0, 0},       // the first row's window starts 8 points above the table
        {11, true, 0, 0},
        {210, false, 1, 0},      // 10 points into the second row
        {219, true, 1, 0},       // 19 points into it
        {680, true, 1, -44},     // the row's end pushes the header up: room 12 of 56
        {700, false, 1, -64},    // exactly at the row's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        view.top = c.pos;
        table->tableViewDidScroll();
        EXPECT_EQ(!view.headerHidden, c.shown);
        // Row, offset and mail are set even where the header is hidden, so they are checked in
        // every case.
        EXPECT_EQ(view.headerRow, c.row);
        EXPECT_EQ(view.headerOffset, c.offset);
        EXPECT_EQ(view.headerMail, c.row == 0 ? QStringLiteral("mail1") : QStringLiteral("mail0"));
    }
    // The position is logged with six decimals, as the fixed text shows.
    EXPECT_TRUE(logged.contains(QStringLiteral("======> current position 219.000000")));

    // Blank area: back to the top of the header's row, header hidden.
    view.top = 300;
    table->tableViewDidScroll();
    table->blankAreaPressed();
    EXPECT_EQ(view.scrolls.last(), 200);
    EXPECT_TRUE(view.headerHidden);
}

// Uses one row 400 high whose buttons end 250 below the cell's top, and moves the viewport over
// the point where the header, 56 high, covers them.
TEST_F(ConversationDetailTableTest, TheHeaderShowsItsActionsOnceTheCellsButtonsAreUnderIt) {
    auto table = makeTable();
    table->updateWithModel(std::make_shared<acd::ManualListModel>(mails(1)));
    runPosted();
    auto* cell = static_cast<FakeCell*>(table->cellForRow(0));
    cell->buttonsBottom = 250;  // from the cell's top
    table->rowHeightChanged(0, 400);  // rest = 250 - 56 = 194
    // The header's own buttons come once d = pos + 8 passes rest + 8: the
    // cell's buttons have gone under the header, not the card's end.
    for (const auto& [pos, actions] :
         {std::pair{30.0, false}, std::pair{102.0, false}, std::pair{194.0, false}, std::pair{194.5, true},
          std::pair{300.0, true}}) {
        view.top = pos;
        table->tableViewDidScroll();
        EXPECT_EQ(view.headerActions, actions) << pos;
    }
}

// Cells are kept by row, so a mail arriving above leaves each cell bound to the wrong mail. The
// table notices when a row is asked for, and then resets all cells on a later turn.
TEST_F(ConversationDetailTableTest, CellsAreMadeOncePerRowAndAMismatchResetsThemAll) {
    auto table = makeTable();
    auto source = std::make_shared<acd::ManualListModel>(mails(2));
    table->updateWithModel(source);
    runPosted();
    FakeCell* first = static_cast<FakeCell*>(table->cellForRow(0));
    FakeCell* second = static_cast<FakeCell*>(table->cellForRow(1));
    // Asking again gives the same cell, and the list of cells made stays at two.
    EXPECT_EQ(table->cellForRow(0), first);
    EXPECT_EQ(view.made, (QStringList{"mail:0", "mail:1"}));
    EXPECT_EQ(first->setups, 2);  // a new view model on every call
    EXPECT_EQ(first->mode_, 1);
    EXPECT_EQ(first->width_, 640);
    EXPECT_TRUE(first->viewModel()->hasReferMail());
    // A height other than the default is reported so that the reset can be seen to forget it.
    table->rowHeightChanged(0, 500);

    // A newer mail arrives above: row 0 now shows it, its cell showed mail1.
    ASSERT_TRUE(source->appendObjects(mails(1, 1'800'000'000, 9)));
    // The cell is bound to mail1 while row 0 is now mail9. This call finds the difference and
    // posts the reset rather than doing it while the view is asking.
    table->cellForRow(0);
    EXPECT_EQ(posted.size(), 1u);
    const int reloads = view.reloads;
    runPosted();
    // Both cells are reset, although only row 0 was asked for, since an insertion on top shifts
    // the rows below as well.
    EXPECT_EQ(first->resets, 1);
    EXPECT_EQ(second->resets, 1);
    EXPECT_EQ(table->heightOfRow(0), 120);
    EXPECT_EQ(view.reloads, reloads + 1);
    EXPECT_EQ(table->cellForRow(0)->viewModel()->mail().itemID(), QStringLiteral("mail9"));
    EXPECT_TRUE(posted.empty());  // the row matches again: no second reset
    // The third row was not asked for, so no third cell exists.
    EXPECT_EQ(view.cells.size(), 2u);
    // The search by mail id follows the new binding: the first cell, which had shown mail1, now
    // answers for mail9.
    EXPECT_EQ(table->detailCellForMailId(QStringLiteral("mail9")), first);
}

// A mail with bizType 1 gets a cell of the calendar kind, whose view model reports no referred
// mail, unlike the model of a mail cell.
TEST_F(ConversationDetailTableTest, CalendarInvitationsHaveCellsOfTheirOwn) {
    auto table = makeTable();
    table->updateWithModel(std::make_shared<acd::ManualListModel>(
        std::vector<acd::ACDVariant>{objectOf({.itemId = "inv", .bizType = 1})}));
    runPosted();
    ASSERT_NE(table->cellForRow(0), nullptr);
    EXPECT_EQ(view.made, QStringList{"calendar:0"});
    EXPECT_FALSE(view.cells[0]->viewModel()->hasReferMail());
    EXPECT_EQ(table->detailCellForMailId(QStringLiteral("inv")), nullptr);  // calendar cells are not searched
}

// The term goes to the cell of the target mail. The other cell is told nullopt explicitly, which
// clears a highlight it may have had from an earlier binding.
TEST_F(ConversationDetailTableTest, OnlyTheSearchTargetHighlights) {
    auto table = makeTable();
    table->updateWithModel(std::make_shared<acd::ManualListModel>(mails(2)));
    runPosted();
    // Both are set before the cells are asked for, as the highlight is passed on when a cell is
    // bound.
    table->searchTerm = QStringLiteral("plan");
    table->searchTarget = table->mailAtRow(1);
    EXPECT_EQ(static_cast<FakeCell*>(table->cellForRow(0))->highlight, std::nullopt);
    EXPECT_EQ(static_cast<FakeCell*>(table->cellForRow(1))->highlight, QStringLiteral("plan"));
}

// The selection's rectangle is measured from the cell's body, so the table adds the row's top and
// the body's top and subtracts the scroll position.
TEST_F(ConversationDetailTableTest, ASelectionBelowTheViewPortScrollsItIntoView) {
    auto table = makeTable();
    table->updateWithModel(std::make_shared<acd::ManualListModel>(mails(2)));
    runPosted();
    table->rowHeightChanged(0, 600);
    table->rowHeightChanged(1, 900);
    auto* cell = static_cast<FakeCell*>(table->cellForRow(1));
    cell->body = 80;
    view.top = 500;
    // Row 1 starts at 600: the selection's top is 600 - 500 + 80 + 320 = 500
    // from the view port's top, its bottom 30 points below the 500-point port.
    cell->selectionChanged(QRectF(0, 320, 100, 30));
    // The bottom is at 500 + 30 = 530 in a viewport of 500, so 30 points stick out and the view
    // moves from 500 to 530.
    EXPECT_EQ(view.scrolls, QList<double>{530});
    EXPECT_TRUE(logged.contains(QStringLiteral("exceed lower bound of view port diff - 30.000000")));

    // Under the floating header: only the console line.
    view.scrolls.clear();
    // The viewport is now at 530, so the top is 600 - 530 + 80 - 170 = -20, which is above the
    // visible area.
    cell->selectionChanged(QRectF(0, -170, 100, 20));
    EXPECT_TRUE(view.scrolls.isEmpty());
    EXPECT_TRUE(logged.last().startsWith(QStringLiteral("exceed uppper bound of view port diff")));
}

// A result is passed on by mail id to the cell that shows the mail. An id without a cell is
// dropped without a trace, and so is a result for a cell that does not take them.
TEST_F(ConversationDetailTableTest, RecallResultsReachTheMailsCell) {
    auto table = makeTable();
    table->updateWithModel(std::make_shared<acd::ManualListModel>(mails(2)));
    runPosted();
    auto* cell = static_cast<FakeCell*>(table->cellForRow(0));  // mail1
    table->onRevokeTaskFinished(QStringLiteral("mail1"), 3, 0);
    table->onRevokeFailed(QStringLiteral("mail1"));
    table->onRevokeCanceld(QStringLiteral("not-shown"));
    EXPECT_EQ(cell->recall, (QStringList{"mail1:3:0", "mail1:failed"}));

    // The cell is still bound to mail1; refusing results is enough to be skipped, so the list
    // stays at two.
    cell->takesRecall = false;
    table->onRevokeTaskFinished(QStringLiteral("mail1"), 5, 0);
    EXPECT_EQ(cell->recall.size(), 2);
}

// The header's buttons act on the mail that scrolling placed in the header. Before that there is
// no such mail, and a press must do nothing.
TEST_F(ConversationDetailTableTest, HeaderButtonsActOnTheHeadersMail) {
    auto table = makeTable();
    table->replyPressed();  // no mail yet: nothing
    table->updateWithModel(std::make_shared<acd::ManualListModel>(mails(1)));
    runPosted();
    // Position 30 is far enough into the only row for the header to show and take over its mail.
    view.top = 30;
    table->tableViewDidScroll();
    table->replyPressed();
    table->replyAllPressed();
    table->forwardPressed();
    table->deletePressed();
    table->savePressed();
    // Five presses give five entries in the order pressed. The missing sixth shows that the press
    // before loading was ignored.
    EXPECT_EQ(actions, (QStringList{"3:mail0", "4:mail0", "5:mail0", "9:mail0", "16:mail0"}));
}

// Follows the change of the read state through its callback: the press asks for the opposite
// state, and the header is filled again when the answer brings the mail.
TEST_F(ConversationDetailTableTest, TheUnreadDotFlipsTheReadStateAndShowsTheMailReadAgain) {
    QStringList changes;
    // The answer is kept back, so the test can look at the request before replying to it.
    std::function<void(const WANMail&)> answer;
    environment.changeReadStatus = [&](const WANMail& mail, bool isRead, std::function<void(const WANMail&)> done) {
        changes << QStringLiteral("%1:%2").arg(mail.itemID()).arg(isRead);
        answer = std::move(done);
    };
    QList<uint32_t> printed;
    environment.printRow = [&](uint32_t row) {
        printed << row;
        // Checked inside the hook because the header is hidden only while the row is printed;
        // after the call it shows again.
        EXPECT_TRUE(view.headerHidden);  // the header is not printed
    };
    auto table = makeTable();
    table->unreadDotPressed();  // no mail under the header yet
    EXPECT_TRUE(changes.isEmpty());
    table->updateWithModel(std::make_shared<acd::ManualListModel>(mails(1)));
    runPosted();
    view.top = 30;
    table->tableViewDidScroll();
    table->unreadDotPressed();
    // The mail is unread, so the state asked for is true, noted as 1.
    EXPECT_EQ(changes, QStringList{QStringLiteral("mail0:1")});

    auto readAgain = mailRow({.itemId = "mail0"});
    readAgain->setIsRead(true);
    // Emptied first, so that the name found afterwards must come from the answer and not from the
    // scrolling before it.
    view.headerMail.clear();
    answer(WANMail(readAgain));
    EXPECT_EQ(view.headerMail, QStringLiteral("mail0"));
    EXPECT_TRUE(table->floatingMail().isRead());

    table->printPressed();
    EXPECT_EQ(printed, QList<uint32_t>{0});
    EXPECT_FALSE(view.headerHidden);
}

// The header is separate from the table in the view, so hiding the table has to hide it
// explicitly.
TEST_F(ConversationDetailTableTest, HidingTheTableHidesTheHeader) {
    auto table = makeTable();
    table->updateWithModel(std::make_shared<acd::ManualListModel>(mails(1)));
    runPosted();
    view.top = 30;
    table->tableViewDidScroll();
    ASSERT_FALSE(view.headerHidden);
    table->setHidden(true);
    EXPECT_TRUE(view.tableHidden);
    EXPECT_TRUE(view.headerHidden);
}

// Follows the spare cells through several conversations. With two rows more than the number kept,
// the last two cells are the ones to be given up, and only once a rest has ended without a later
// change.
TEST_F(ConversationDetailTableTest, AtRestATableLetsGoOfTheCellsItDoesNotShow) {
    constexpr int kept = static_cast<int>(kvm::ConversationDetailTable::kCellsKeptForReuse);
    constexpr int many = kept + 2;
    auto table = makeTable();
    // Asks for the rows from the top as a view would, which makes the missing cells and binds the
    // others.
    auto cellsOf = [&](int rows) {
        std::vector<FakeCell*> out;
        for (int row = 0; row < rows; ++row) out.push_back(static_cast<FakeCell*>(table->cellForRow(row)));
        return out;
    };
    // The tail of a list of cells, in row order, as the released list is expected to hold it.
    auto cellsFrom = [](const std::vector<FakeCell*>& cells, int first) {
        return std::vector<kvm::ConversationDetailCell*>(cells.begin() + first, cells.end());
    };
    table->updateWithModel(std::make_shared<acd::ManualListModel>(mails(many)));
    runPosted();
    const std::vector<FakeCell*> first = cellsOf(many);
    // A one-mail conversation: the rows past those kept for reuse are
    // spare, and go once the table has rested after the change, not before.
    table->updateWithModel(std::make_shared<acd::ManualListModel>(mails(1, 1'800'000'000, 10)));
    runPosted();
    cellsOf(1);
    EXPECT_TRUE(view.released.empty());
    // One rest per load. The later one replaces the earlier, whose function may still run but must
    // do nothing.
    ASSERT_EQ(restEnds.size(), 2u);
    EXPECT_EQ(rests.back(), kvm::ConversationDetailTable::kSpareCellRestMs);
    restEnds[0]();  // superseded by the second change
    EXPECT_TRUE(view.released.empty());
    restEnds[1]();
    // The cells of the rows past those kept are handed back, though the conversation has a single
    // row; the rest of the cells wait for longer conversations.
    EXPECT_EQ(view.released, cellsFrom(first, kept));
    for (int row = 0; row < kept; ++row) {
        // Conversations grow by one mail per turn and the last row is asked for, so each kept cell
        // is shown to come back at its own row.
        table->updateWithModel(std::make_shared<acd::ManualListModel>(mails(row + 1, 1'850'000'000, 50)));
        EXPECT_EQ(table->cellForRow(row), first[row]) << row;
    }
    // A longer conversation again makes the spare rows anew.
    table->updateWithModel(std::make_shared<acd::ManualListModel>(mails(many, 1'900'000'000, 20)));
    runPosted();
    const std::vector<FakeCell*> again = cellsOf(many);
    EXPECT_EQ(again[0], first[0]);
    // The first load made one cell for each row and this one only the two that had been released,
    // as the fake view keeps those in its list as well.
    EXPECT_EQ(view.cells.size(), static_cast<size_t>(many + 2));

    // Hidden, then shown again with new content before the rest is over:
    // the table keeps its conversation and every cell it shows.
    view.released.clear();
    table->setHidden(true);
    table->updateWithModel(std::make_shared<acd::ManualListModel>(mails(many, 2'000'000'000, 30)));
    table->setHidden(false);
    runPosted();
    cellsOf(many);
    // Runs all the stored ends, old and new. The table is visible with all its rows in use, so
    // none of them may release a cell.
    for (auto& end : restEnds) end();
    EXPECT_TRUE(view.released.empty());
    EXPECT_EQ(table->numberOfRows(), static_cast<uint32_t>(many));

    // Hidden and left so: it lets go of its conversation and keeps the
    // cells kept for reuse, unbound, for the next one.
    restEnds.clear();
    table->setHidden(true);
    // Hiding a hidden table changes nothing, so it must not start another rest.
    table->setHidden(true);  // no second rest
    ASSERT_EQ(restEnds.size(), 1u);
    const int resets = again[0]->resets;
    const int reloads = view.reloads;
    // The rest ends while the table is hidden: the rows go, the view reloads once, the kept cells
    // are reset and unbound, and the cells past them are released.
    restEnds[0]();
    EXPECT_EQ(table->numberOfRows(), 0u);
    EXPECT_EQ(view.reloads, reloads + 1);
    EXPECT_EQ(again[0]->resets, resets + 1);
    EXPECT_EQ(again[0]->viewModel(), nullptr);
    EXPECT_EQ(view.released, cellsFrom(again, kept));
    // The next conversation's first mail comes up in the first cell.
    table->updateWithModel(std::make_shared<acd::ManualListModel>(mails(1, 2'100'000'000, 40)));
    table->setHidden(false);
    runPosted();
    // Even after the conversation was dropped, the first cell is used again instead of a new one
    // being made.
    EXPECT_EQ(table->cellForRow(0), again[0]);
}

// Mail cells and calendar cells are kept separately for each row. When a row changes kind, its
// cell of the former kind shows nothing and, past the rows kept for reuse, is spare.
TEST_F(ConversationDetailTableTest, AtRestCellsOfTheOtherKindThanTheirRowsShowAreSpareToo) {
    constexpr int kept = static_cast<int>(kvm::ConversationDetailTable::kCellsKeptForReuse);
    constexpr int many = kept + 2;
    auto invitations = [](int count) {
        std::vector<acd::ACDVariant> out;
        for (int i = 0; i < count; ++i) {
            // The dates are later than those of the mails, and bizType 1 makes each one a calendar
            // row.
            out.push_back(objectOf({.itemId = "inv" + std::to_string(i), .sendDate = 1'800'000'000 + i, .bizType = 1}));
        }
        return out;
    };
    auto table = makeTable();
    auto cellsOf = [&](int rows) {
        std::vector<kvm::ConversationDetailCell*> out;
        for (int row = 0; row < rows; ++row) out.push_back(table->cellForRow(row));
        return out;
    };
    // Runs the posted work before the rests, as in a real table, and clears the list so that the
    // next call ends only rests started since.
    auto restAll = [&] {
        runPosted();
        for (auto& end : restEnds) end();
        restEnds.clear();
    };
    table->updateWithModel(std::make_shared<acd::ManualListModel>(mails(many)));
    runPosted();
    const auto mailCells = cellsOf(many);
    restAll();
    // With a cell of the right kind at every row, resting gives nothing up.
    ASSERT_TRUE(view.released.empty());

    // As many invitations: every row shows a calendar card, so the mail
    // cells of the rows past those kept for reuse show nothing.
    table->updateWithModel(std::make_shared<acd::ManualListModel>(invitations(many)));
    runPosted();
    const auto calendarCells = cellsOf(many);
    restAll();
    // The calendar cells are all in use, so the released ones are exactly the mail cells past the
    // kept rows.
    EXPECT_EQ(view.released,
              std::vector<kvm::ConversationDetailCell*>(mailCells.begin() + kept, mailCells.end()));

    // Back to mails: the invitation cells go the same way, and the mails'
    // first rows come up in the cells kept for them.
    view.released.clear();
    table->updateWithModel(std::make_shared<acd::ManualListModel>(mails(many, 1'900'000'000, 20)));
    runPosted();
    const auto again = cellsOf(many);
    // The first rows find their former mail cells, which had waited while invitations were shown
    // in their place.
    for (int row = 0; row < kept; ++row) EXPECT_EQ(again[row], mailCells[row]) << row;
    restAll();
    EXPECT_EQ(view.released,
              std::vector<kvm::ConversationDetailCell*>(calendarCells.begin() + kept, calendarCells.end()));
}

// Posted work outlives the table that posted it, because the queue belongs to the environment's
// side.
TEST_F(ConversationDetailTableTest, NothingPostedRunsOnceTheTableIsGone) {
    auto table = makeTable();
    table->updateWithModel(std::make_shared<acd::ManualListModel>(mails(1)));
    // Destroys the table with the load's work still queued. Running that work afterwards must not
    // touch the table or reach the view, which the unchanged reload count shows.
    table.reset();
    const int reloads = view.reloads;
    runPosted();
    EXPECT_EQ(view.reloads, reloads);
}

}  // namespace conversation_detail_table_test
