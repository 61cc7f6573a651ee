// The floating mail header shows one mail's summary and the actions that
// suit it, changes only the read state when the same mail comes again, and
// passes the presses of its bar to the conversation table; the mail action
// bar gives each action its title.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/wan_avatar_draw_util.h"
#include "UI/Components/Common/wan_web_image_manager.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_floating_detail_header_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_action_buttons.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_session_detail_views.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_detail_header_controller.h"
#include "Infrastructure/Category/nsdate_zorvel.h"
#include "UI/Mail/Session/session_mail_rules.h"
#include "attendee.h"
#include "bridge/mail/mail_class_map.h"
#include "mail.h"
#include "tests/UI/ui_test_app.h"

namespace {

using kvm::FloatingDetailHeaderController;

// Row ids the fixture's folder lookup gives out, so a mail put in folder 13 is judged a draft and
// one in 17 an outbox mail. They stay clear of -1, the lookup's answer for a folder type it
// doesn't know.
constexpr qint64 kInbox = 11, kDrafts = 13, kOutbox = 17;

std::shared_ptr<wan::Attendee> person(const char* name, const char* email) {
    auto row = std::make_shared<wan::MutableAttendee>();
    row->setName(name);
    row->setEmail(email);
    return row;
}

// The defaults describe an unread inbox mail that Ann sent for herself, and a test changes just
// the fields its case turns on. Since itemId defaults to "m1", a test that wants its next mail
// taken for a different one must set another id; otherwise the header treats it as the mail it
// already shows.
struct MailFields {
    std::string itemId = "m1";
    qint64 folder = kInbox;
    std::shared_ptr<wan::Attendee> sender = person("Ann Lee", "ann@x.test");
    std::shared_ptr<wan::Attendee> from;  // none: the sender's own
    bool noFrom = false;                  // a mail that names no from at all
    std::string mailfrom = "ann@x.test";  // the sender's: no security tip
    bool isRead = false;
    // In seconds since the epoch: the widget test turns it into a QDateTime with
    // fromSecsSinceEpoch to work out the tool tip it expects.
    int64_t sendDate = 1'700'000'000;
};

// Builds a new row on each call, so two mails made from equal fields share no object. A header
// that takes them for the same mail must therefore go by their content, not by the pointer.
WANMail mailOf(const MailFields& f) {
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID(f.itemId);
    row->setFolderRID(quint64(f.folder));
    row->setSender(f.sender);
    // Three cases: noFrom leaves the from unset, even when a from is given; a null from falls back
    // to the sender; otherwise the given from is used. With neither sender nor from, a null from
    // is set.
    if (!f.noFrom) row->setFrom(f.from ? f.from : f.sender);
    row->setMailfrom(f.mailfrom);
    row->setIsRead(f.isRead);
    row->setSendDate(f.sendDate);
    return WANMail(row);
}

// Records what the header was told, last value of each.
class FakeHeaderView final : public kvm::FloatingDetailHeaderView {
public:
    void showAvatar(const WANAttendee& sender) override {
        // The count tells a blank avatar from one never asked for: avatarEmail is empty in both
        // cases, as a null sender is stored as an empty string.
        ++avatarCalls;
        avatarEmail = sender.isNull() ? QString() : sender.email();
    }
    void applyReadStyle(bool r) override {
        ++readStyleCalls;
        read = r;
    }
    // Replaces the list instead of adding to it, so a size of 1 speaks for the latest mail alone
    // and not for tokens gathered over several.
    void setSenderTokens(const QVariantList& t) override { tokens = t; }
    void redrawUnreadDot() override { ++dotRedraws; }
    void setSendTime(const QString& text, const QString& toolTip) override {
        ++sendTimeCalls;
        sendTime = text;
        sendTimeToolTip = toolTip;
    }
    void setActions(const QList<int64_t>& v, const QList<int64_t>& i) override {
        ++actionCalls;
        visible = v;
        invisible = i;
    }
    void setActionButtonsHidden(bool hidden) override { barHidden = hidden; }
    void setSeparatorHidden(bool hidden) override { separatorHidden = hidden; }
    void setSecurityTip(bool shown, const QString& text, const QString& tip) override {
        tipShown = shown;
        tipText = text;
        tipToolTip = tip;
    }

    // The counts only go up and are never reset. Tests copy them at a chosen moment and compare
    // against the copy, such as styles + 1, so that earlier calls don't matter.
    int avatarCalls = 0, readStyleCalls = 0, dotRedraws = 0, sendTimeCalls = 0, actionCalls = 0;
    QString avatarEmail, sendTime, sendTimeToolTip, tipText, tipToolTip;
    // The hidden flags start false, so finding them true after setMail proves that the header hid
    // the bar and the separator itself.
    bool read = false, barHidden = false, separatorHidden = false, tipShown = false;
    QVariantList tokens;
    QList<int64_t> visible, invisible;
};

// Adds one word per call to a single list, so a comparison checks which presses came through, how
// often and in what order. The controller passed along is ignored, and only the last token
// position is kept.
class RecordingDelegate final : public kvm::KVMFloatingDetailHeaderViewDelegate {
public:
    void replyPressed(FloatingDetailHeaderController&) override { heard << "reply"; }
    void replyAllPressed(FloatingDetailHeaderController&) override { heard << "replyAll"; }
    void forwardPressed(FloatingDetailHeaderController&) override { heard << "forward"; }
    void deletePressed(FloatingDetailHeaderController&) override { heard << "delete"; }
    void savePressed(FloatingDetailHeaderController&) override { heard << "save"; }
    void printPressed(FloatingDetailHeaderController&) override { heard << "print"; }
    void senderTokenFieldPressed(FloatingDetailHeaderController&, QPointF pos) override {
        heard << "token";
        tokenAt = pos;
    }
    void blankAreaPressed(FloatingDetailHeaderController&) override { heard << "blank"; }
    void avatarButtonPressed(FloatingDetailHeaderController&) override { heard << "avatar"; }
    QStringList heard;
    QPointF tokenAt;
};

// The folder lookup and the rules environment are set through free functions and outlive a test,
// so SetUp installs them and TearDown puts empty ones back. view_ needs no reset, since gtest
// builds a new fixture object for each test.
class MailDetailHeaderTest : public ::testing::Test, public quenrak::test::UiAppFirst {
protected:
    void SetUp() override {
        bridge::mail::loadMailClassMap();
        kvm::setFolderRidLookup([](qint32 type) -> qint64 {
            switch (type) {
                case kvm::kFolderTypeDrafts: return kDrafts;
                case kvm::kFolderTypeOutbox: return kOutbox;
                case kvm::kFolderTypeInbox: return kInbox;
                default: return -1;
            }
        });
        kvm::MailRulesEnvironment names;
        // The display name is the attendee's plain name, which lets the sender tests expect "Ann
        // Lee" and "Bob Stone" literally.
        names.displayName = [](const WANAttendee& a) { return a.name(); };
        kvm::setMailRulesEnvironment(names);
    }
    void TearDown() override {
        kvm::setFolderRidLookup({});
        kvm::setMailRulesEnvironment({});
    }
    FakeHeaderView view_;
};

TEST_F(MailDetailHeaderTest, EachKindOfMailGetsItsActions) {
    using Actions = QList<int64_t>;
    const struct {
        const char* name;
        qint64 folder;
        Actions visible, invisible;
    } cases[] = {
        {"inbox", kInbox, {KVMMailActionReply, KVMMailActionReplyAll, KVMMailActionForward},
         {KVMMailActionDelete, KVMMailActionSave, KVMMailActionPrint}},
        {"draft: delete alone, no more menu", kDrafts, {KVMMailActionDelete}, {}},
        {"outbox: none", kOutbox, {}, {}},
    };
    for (const auto& c : cases) {
        // A view and a header of their own for each case: with shared ones, the mails' equal id
        // "m1" would make the second case look like the first mail again, and its actions would
        // not be set.
        FakeHeaderView view;
        FloatingDetailHeaderController header(view);
        MailFields f;
        f.folder = c.folder;
        header.setMail(mailOf(f));
        EXPECT_EQ(view.visible, c.visible) << c.name;
        EXPECT_EQ(view.invisible, c.invisible) << c.name;
        // Shown only once the table asks, and then only with actions.
        EXPECT_TRUE(view.barHidden) << c.name;
        EXPECT_TRUE(view.separatorHidden) << c.name;
        header.setShowSegmentControl(true);
        // Asking for the bar is not enough. For the outbox mail the visible list is empty, so
        // barHidden stays true after the call, while the separator, which doesn't depend on
        // actions, appears in all three cases.
        EXPECT_EQ(view.barHidden, c.visible.isEmpty()) << c.name;
        EXPECT_FALSE(view.separatorHidden) << c.name;
    }
}

TEST_F(MailDetailHeaderTest, TheSameMailAgainChangesOnlyItsReadState) {
    FloatingDetailHeaderController header(view_);
    header.setMail(mailOf({}));
    header.setShowSegmentControl(true);
    // Copied once the bar is showing, so what the first mail caused is left out and the checks
    // below see only what the later calls add.
    const int avatars = view_.avatarCalls, times = view_.sendTimeCalls, actions = view_.actionCalls;
    const int styles = view_.readStyleCalls, dots = view_.dotRedraws;
    EXPECT_FALSE(view_.read);

    // Same read state: nothing at all.
    MailFields same;
    // The date differs on purpose while the id stays "m1". A header that redrew on any changed
    // field would raise the send time count, which is compared with its copy further down.
    same.sendDate = 1'600'000'000;
    header.setMail(mailOf(same));
    EXPECT_EQ(view_.readStyleCalls, styles);
    EXPECT_EQ(view_.dotRedraws, dots);

    // Now read: the dot, the sender's font and the token, nothing else.
    MailFields read = same;
    read.isRead = true;
    header.setMail(mailOf(read));
    EXPECT_TRUE(view_.read);
    EXPECT_EQ(view_.readStyleCalls, styles + 1);
    EXPECT_EQ(view_.dotRedraws, dots + 1);
    EXPECT_EQ(view_.avatarCalls, avatars);
    EXPECT_EQ(view_.sendTimeCalls, times);
    EXPECT_EQ(view_.actionCalls, actions);
    // Only a different mail hides the bar again. If a mere read change did so, the buttons would
    // vanish until the table asked for them once more.
    EXPECT_FALSE(view_.barHidden);
    // The header has to keep the new state as well as pass it to the view, or its next comparison
    // would start from an outdated one.
    EXPECT_TRUE(header.mail().isRead());

    // Another mail's read state is not this header's business.
    MailFields other;
    other.itemId = "m2";
    // The mail here is unread while the shown one is now read. Without a check of the id, this
    // call would therefore change the style and raise the count.
    header.updateReadStatus(mailOf(other));
    EXPECT_EQ(header.mail().itemID(), QStringLiteral("m1"));
    EXPECT_EQ(view_.readStyleCalls, styles + 1);

    // A different mail is shown afresh, its bar hidden again.
    header.setMail(mailOf(other));
    EXPECT_EQ(view_.avatarCalls, avatars + 1);
    EXPECT_TRUE(view_.barHidden);
    EXPECT_TRUE(view_.separatorHidden);
}

TEST_F(MailDetailHeaderTest, SenderTextNamesWhoSentOnWhoseBehalf) {
    FloatingDetailHeaderController header(view_);
    MailFields own;
    header.setMail(mailOf(own));
    // Stops the test here if there is no token, because front() must not be called on an empty
    // list.
    ASSERT_EQ(view_.tokens.size(), 1);
    EXPECT_EQ(header.displayStringForToken(view_.tokens.front()), QStringLiteral("Ann Lee"));
    EXPECT_EQ(header.valueStringForToken(view_.tokens.front()), QStringLiteral("ann@x.test"));

    MailFields behalf;
    // A new id is needed for this mail to be shown afresh; with "m1" again, the header would keep
    // the token it built for Ann.
    behalf.itemId = "m2";
    behalf.sender = person("Bob Stone", "bob@x.test");
    behalf.from = person("Ann Lee", "ann@x.test");
    header.setMail(mailOf(behalf));
    ASSERT_EQ(view_.tokens.size(), 1);
    EXPECT_EQ(header.displayStringForToken(view_.tokens.front()),
              QStringLiteral("Bob Stone ") + kvm::localized(QStringLiteral("mail.detail.on_behalf_of")) +
                  QStringLiteral(" Ann Lee"));
    // The text names both people, but the value stays the address of Bob, the actual sender.
    EXPECT_EQ(header.valueStringForToken(view_.tokens.front()), QStringLiteral("bob@x.test"));

    // Without a from there is nobody to have sent it for: the sender alone.
    MailFields noFrom;
    noFrom.itemId = "m3";
    noFrom.noFrom = true;
    header.setMail(mailOf(noFrom));
    ASSERT_EQ(view_.tokens.size(), 1);
    EXPECT_EQ(header.displayStringForToken(view_.tokens.front()), QStringLiteral("Ann Lee"));
}

TEST_F(MailDetailHeaderTest, AMailWithoutSenderShowsABlankAvatarAndNoToken) {
    FloatingDetailHeaderController header(view_);
    MailFields f;
    f.sender = nullptr;
    // A from is given although the sender is missing, to show that the header doesn't put the from
    // in the sender's place: the token list stays empty.
    f.from = person("Ann Lee", "ann@x.test");
    header.setMail(mailOf(f));
    // The avatar must be asked for even without a sender. Skipping the call would leave the
    // previous mail's avatar in the view.
    EXPECT_EQ(view_.avatarCalls, 1);
    EXPECT_TRUE(view_.avatarEmail.isEmpty());
    EXPECT_TRUE(view_.tokens.isEmpty());
}

TEST_F(MailDetailHeaderTest, SecurityTipFollowsTheMailsRules) {
    FloatingDetailHeaderController header(view_);
    MailFields relayed;
    relayed.mailfrom = "relay@y.test";
    header.setMail(mailOf(relayed));
    EXPECT_TRUE(view_.tipShown);
    // The expected texts are taken from the mail rules for the header's own mail, so the test
    // holds whatever the wording and still catches a tip and comment that are swapped.
    EXPECT_EQ(view_.tipText, kvm::mailSecurityTip(header.mail()));
    EXPECT_EQ(view_.tipToolTip, kvm::mailSecurityComment(header.mail()));

    MailFields own;
    own.itemId = "m2";
    header.setMail(mailOf(own));
    EXPECT_FALSE(view_.tipShown);
}

TEST_F(MailDetailHeaderTest, BarActionsReachTheDelegateAndOthersAreIgnored) {
    FloatingDetailHeaderController header(view_);
    RecordingDelegate delegate;
    header.performAction(KVMMailActionReply);  // no delegate yet: nothing
    // A plain pointer to an object on the test's stack; the header doesn't own it. While it is
    // unset, an action is dropped, as the call above shows.
    header.delegate = &delegate;
    // Runs from one below zero up to 12, which the title test treats as outside the table.
    // Fourteen values go in and six words come out, so the others, unflag and reload among them,
    // are dropped without disturbing the order.
    for (int64_t action = -1; action <= 12; ++action) header.performAction(action);
    header.performAction(KVMActionButtons::kMoreAction);
    EXPECT_EQ(delegate.heard,
              QStringList({"reply", "replyAll", "forward", "delete", "save", "print"}));

    delegate.heard.clear();
    // A token may also be plain text with no attendee behind it. Such a press is dropped, whereas
    // the same call with the mail's sender reaches the delegate.
    header.tokenPressed(QVariant(QStringLiteral("typed text")), QPointF(3, 4));
    EXPECT_TRUE(delegate.heard.isEmpty());
    header.setMail(mailOf({}));
    header.tokenPressed(header.mail().sender(), QPointF(3, 4));
    EXPECT_EQ(delegate.heard, QStringList({"token"}));
}

TEST_F(MailDetailHeaderTest, ActionTitlesComeFromTheTableAndMoreOutsideIt) {
    const struct {
        int64_t action;
        QString title;
    } cases[] = {
        {KVMMailActionReply, kvm::localized(QStringLiteral("mail.session.menu.reply"))},
        {KVMMailActionUnflag, kvm::localized(QStringLiteral("mail.session.menu.unflag"))},
        {KVMMailActionSave, kvm::localized(QStringLiteral("mail.session.menu.save"))},
        {KVMMailActionPrint, kvm::localized(QStringLiteral("mail.session.menu.print"))},
        {KVMMailActionReplyAllWithAttachments, kvm::localized(QStringLiteral("mail.session.menu.replyallWithAttach"))},
        {KVMMailActionReload, QStringLiteral("Reload")},
        {12, QStringLiteral("More")},
        {-1, QStringLiteral("More")},
        {KVMActionButtons::kMoreAction, QStringLiteral("More")},
    };
    KVMMailActionButtons bar;
    for (const auto& c : cases) EXPECT_EQ(bar.titleForAction(c.action), c.title) << c.action;
    // Every key the table names has a text of its own.
    for (int64_t action = KVMMailActionReply; action < KVMMailActionReload; ++action) {
        // A title equal to its key would mean that a raw key such as "mail.session.menu.reply" is
        // shown on the button.
        EXPECT_NE(bar.titleForAction(action),
                  QString::fromLatin1(kvm::mailaction::entryForAction(action)->titleKey))
            << action;
        EXPECT_FALSE(bar.imageForAction(action).isNull()) << action;
        EXPECT_FALSE(bar.highlightedImageForAction(action).isNull()) << action;
    }
    EXPECT_FALSE(bar.imageForAction(KVMActionButtons::kMoreAction).isNull());
}

// ---- the widget

// Letter avatars only: no avatar is downloaded here.
class FloatingHeaderWidgetTest : public MailDetailHeaderTest {
protected:
    void SetUp() override {
        // The base sets up first and is torn down last, so the folder lookup and the rules are in
        // place for as long as the avatar services are set.
        MailDetailHeaderTest::SetUp();
        AvatarServices letters;
        // The one service filled in; the others keep their default, so an avatar can come only
        // from the placeholder drawn for the email.
        letters.placeHolderWithEmail = WANAvatarDrawUtil::placeHolderWithEmail;
        setAvatarServices(std::move(letters));
    }
    void TearDown() override {
        setAvatarServices({});
        MailDetailHeaderTest::TearDown();
    }
};

TEST_F(FloatingHeaderWidgetTest, ShowsTheMailAndPassesPressesOn) {
    KVMFloatingDetailHeaderView header;
    RecordingDelegate delegate;
    header.setDelegate(&delegate);
    // A fixed size, because the click at (360, 58) and the comparisons of edges below depend on
    // the layout at this width and height.
    header.resize(720, KVMFloatingDetailHeaderView::kHeight);
    MailFields f;
    f.sender = person("Bob Stone", "bob@x.test");
    f.from = person("Ann Lee", "ann@x.test");
    f.mailfrom = "relay@y.test";
    header.setMail(mailOf(f));
    header.setShowSegmentControl(true);
    header.show();
    // Lets pending show and layout events run first. A child counts as visible only once its
    // parent is shown, and its geometry is final only after the layout.
    QCoreApplication::processEvents();

    EXPECT_FALSE(header.avatarButton()->icon().isNull());
    EXPECT_TRUE(header.mailActionButtons()->isVisible());
    EXPECT_TRUE(header.segmentControlSepratorLine()->isVisible());
    EXPECT_TRUE(header.securityTipLabelView()->isVisible());
    EXPECT_EQ(header.unreadDotView()->tintColor, KVMUIConfiguration::shared().unreadTintColor());
    // Three buttons and the more button.
    EXPECT_EQ(header.mailActionButtons()->numberOfButtons(), 4);
    QAbstractButton* reply = header.mailActionButtons()->buttonWithAction(KVMMailActionReply);
    ASSERT_NE(reply, nullptr);
    reply->click();
    // The menu belongs to the caller, hence the delete below, which must wait until its actions
    // have been read and triggered.
    QMenu* more = header.mailActionButtons()->moreMenu();
    QStringList titles;
    for (QAction* item : more->actions()) titles << item->text();
    EXPECT_EQ(titles, QStringList({kvm::localized(QStringLiteral("mail.session.menu.delete")),
                                   kvm::localized(QStringLiteral("mail.session.menu.save")),
                                   kvm::localized(QStringLiteral("mail.session.menu.print"))}));
    // Index 2 is print, the last of the three titles just compared. It has no button in the bar,
    // so this shows that a menu choice reaches the same delegate as a click.
    more->actions().at(2)->trigger();
    delete more;
    // Nothing in the header's text fields may be cut off.
    for (const QLabel* label : {header.sendTimeTextFiled(), header.securityTipLabelView()}) {
        // A label at least as wide as its size hint shows its whole text; the next check keeps its
        // right edge from running under the action buttons.
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        EXPECT_LE(label->geometry().right(), header.mailActionButtons()->geometry().left()) << label->text().toStdString();
    }
    EXPECT_LE(header.senderTokenField()->geometry().right(), header.mailActionButtons()->geometry().left());
    // The send time's tool tip gives its whole date and time.
    EXPECT_EQ(header.sendTimeTextFiled()->toolTip(),
              kvm::date::normalDesc(QDateTime::fromSecsSinceEpoch(MailFields().sendDate)));
    // Two empty strings would also pass the comparison above, so the tool tip must be shown to
    // hold something.
    EXPECT_FALSE(header.sendTimeTextFiled()->toolTip().isEmpty());

    QTest::mouseClick(&header, Qt::LeftButton, {}, QPoint(360, 58));
    // A click on the sender's token, told in the header's coordinates.
    MTTokenField* sender = header.senderTokenField();
    // In the field's own coordinates: 20 pixels in and halfway down, which lies on the token. The
    // delegate gets the point in the header's coordinates, hence the mapTo in the check below.
    const QPoint onToken(20, sender->height() / 2);
    QTest::mouseClick(sender, Qt::LeftButton, {}, onToken);
    // One word for each of the four presses, in the order made: the button, the menu item, the
    // empty area and the token. A press reported twice or to a second callback would lengthen the
    // list.
    EXPECT_EQ(delegate.heard, QStringList({"reply", "print", "blank", "token"}));
    EXPECT_EQ(delegate.tokenAt, QPointF(sender->mapTo(&header, onToken)));
    quenrak::test::saveScreenshot(header.grab().toImage(), QStringLiteral("floating-header.png"));

    // Read now: a white dot ringed in grey.
    MailFields read = f;
    // Copied from the shown mail, so the id still matches; updateReadStatus ignores a mail with
    // another id.
    read.isRead = true;
    header.updateReadStatus(mailOf(read));
    EXPECT_EQ(header.unreadDotView()->tintColor, QColor(Qt::white));
    EXPECT_EQ(header.unreadDotView()->borderColor, QColor(230, 230, 230));
}

// The sender's token fits the field whole, its hover box too: a name
// with descenders, read and unread.
TEST_F(FloatingHeaderWidgetTest, TheSendersTokenAndItsHoverBoxFitTheField) {
    // Both states are tried because the sender's font changes with the read state, and with it the
    // height of the token.
    for (bool read : {false, true}) {
        KVMFloatingDetailHeaderView header;
        header.resize(720, KVMFloatingDetailHeaderView::kHeight);
        MailFields f;
        f.sender = person("Peggy Jay", "peggy@x.test");
        f.isRead = read;
        header.setMail(mailOf(f));
        header.show();
        QCoreApplication::processEvents();
        MTTokenField* sender = header.senderTokenField();
        ASSERT_EQ(sender->tokens().attachments().size(), 1);
        const double height = sender->tokens().attachments()[0]->attachmentCell().cellSize().height();
        EXPECT_LE(height, sender->height()) << read;
        EXPECT_LE(sender->sizeHint().height(), sender->height()) << read;
        QTest::mouseMove(sender, QPoint(4, 4));
        // The second move goes from the corner onto the token, so the field sees the pointer
        // travel and highlights what lies under it. The image is grabbed only after that, while
        // the hover box is painted.
        QTest::mouseMove(sender, QPoint(20, sender->height() / 2));
        ASSERT_NE(sender->highlightedToken(), nullptr) << read;
        const QImage shown = sender->grab().toImage();
        // The box's rows: from the padding height (2), as tall as the token
        // less 2, all of them inside the field.
        const QRgb hover = QColor(191, 225, 255).rgb();
        // Stays -1 when no row holds the hover colour, so a box that was never drawn fails the
        // check for 2. A row counts as soon as one of its pixels matches exactly.
        int first = -1, rows = 0;
        for (int y = 0; y < shown.height(); ++y) {
            bool boxed = false;
            for (int x = 0; x < shown.width() && !boxed; ++x) boxed = shown.pixel(x, y) == hover;
            if (!boxed) continue;
            if (first < 0) first = y;
            ++rows;
        }
        EXPECT_EQ(first, 2) << read;
        // For a token 24 high this expects 22 rows, 2 to 23. As the token is no taller than the
        // field, the last row still lies inside it; a box cut off at the bottom would give fewer.
        EXPECT_EQ(rows, int(height) - 2) << read;
    }
}

// A cell bound again to its mail asks for the same buttons: those shown
// stay, while other actions still get buttons of their own.
TEST_F(FloatingHeaderWidgetTest, TheSameActionsAgainKeepTheirButtons) {
    KVMFloatingDetailHeaderView header;
    header.resize(720, KVMFloatingDetailHeaderView::kHeight);
    header.show();
    const QList<int64_t> visible{KVMMailActionReply, KVMMailActionReplyAll, KVMMailActionForward};
    const QList<int64_t> more{KVMMailActionDelete, KVMMailActionPrint};
    header.setActions(visible, more);
    header.setActionButtonsHidden(false);
    // A QPointer turns null when its button is destroyed. That makes it possible to tell a kept
    // button from a new one in the same place, and later to see that the old one is gone.
    QPointer<QAbstractButton> reply = header.mailActionButtons()->buttonWithAction(KVMMailActionReply);
    ASSERT_NE(reply, nullptr);
    const QRect place = reply->geometry();

    header.setActions(visible, more);
    EXPECT_EQ(header.mailActionButtons()->buttonWithAction(KVMMailActionReply), reply.data());
    EXPECT_EQ(reply->geometry(), place);
    EXPECT_EQ(header.mailActionButtons()->numberOfButtons(), 4);

    // Nothing goes in the menu this time, so no more button is added and the count is 2, not 3.
    header.setActions({KVMMailActionDelete, KVMMailActionEdit}, {});
    // No events are processed in between, so the old button must be destroyed within setActions
    // itself and not at some later time.
    EXPECT_TRUE(reply.isNull());
    EXPECT_EQ(header.mailActionButtons()->buttonWithAction(KVMMailActionReply), nullptr);
    EXPECT_NE(header.mailActionButtons()->buttonWithAction(KVMMailActionEdit), nullptr);
    EXPECT_EQ(header.mailActionButtons()->numberOfButtons(), 2);
}

TEST_F(FloatingHeaderWidgetTest, ADraftShowsDeleteAloneAndAnOutboxMailNoButtonsOfTheMailBefore) {
    KVMFloatingDetailHeaderView header;
    header.resize(720, KVMFloatingDetailHeaderView::kHeight);
    header.show();
    header.setMail(mailOf({}));
    header.setShowSegmentControl(true);
    ASSERT_TRUE(header.mailActionButtons()->isVisible());

    MailFields draft;
    draft.itemId = "m2";
    draft.folder = kDrafts;
    header.setMail(mailOf(draft));
    // Must be asked for again, since showing a different mail has just hidden the bar.
    header.setShowSegmentControl(true);
    EXPECT_TRUE(header.mailActionButtons()->isVisible());
    EXPECT_EQ(header.mailActionButtons()->numberOfButtons(), 1);
    EXPECT_NE(header.mailActionButtons()->buttonWithAction(KVMMailActionDelete), nullptr);
    // Delete is the draft's one action and nothing is left for a menu, so the more button that the
    // inbox mail had must go as well.
    EXPECT_EQ(header.mailActionButtons()->buttonWithAction(KVMActionButtons::kMoreAction), nullptr);
    EXPECT_EQ(header.mailActionButtons()->buttonWithAction(KVMMailActionReply), nullptr);

    MailFields outbox;
    outbox.itemId = "m3";
    outbox.folder = kOutbox;
    header.setMail(mailOf(outbox));
    // The request is made as for the other mails, so the bar stays hidden for lack of actions and
    // not because nobody asked for it.
    header.setShowSegmentControl(true);
    EXPECT_FALSE(header.mailActionButtons()->isVisible());
}

TEST_F(FloatingHeaderWidgetTest, TitleHeaderShowsItsTitleAsTextAndTooltip) {
    KVMSessionDetailHeaderView title;
    title.resize(600, KVMSessionDetailHeaderView::kHeight);
    title.setSessionTitle(QStringLiteral("Quarterly plan"));
    title.show();
    EXPECT_EQ(title.titleView()->text(), QStringLiteral("Quarterly plan"));
    EXPECT_EQ(title.titleView()->toolTip(), QStringLiteral("Quarterly plan"));
    EXPECT_TRUE(title.titleView()->textInteractionFlags() & Qt::TextSelectableByMouse);
    // One pixel high along the bottom edge and as wide as the resized header, so it must follow
    // the width of 600 given above.
    EXPECT_EQ(title.seperatorView()->geometry(), QRect(0, KVMSessionDetailHeaderView::kHeight - 1, 600, 1));
}

}  // namespace
