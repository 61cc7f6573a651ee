// The mail list's rows as the painting delegate draws them, offscreen: the
// parts' places, what is drawn where, the tooltips, hit tests and hover,
// how long a row keeps its answers, and a picture of a list.
#include <gtest/gtest.h>

#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsdate_zorvel.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/wan_web_image_manager.h"
#include "UI/Mail/Session/session_row_delegate.h"
#include "UI/Mail/Session/sent_mail_read_progress_monitor.h"
#include "tests/UI/Mail/Session/fake_avatars.h"
#include "tests/UI/Mail/Session/row_records.h"
#include "tests/UI/ui_test_app.h"

namespace {

using kvm::SessionRowDelegate;
using namespace rowrecords;

// The role under which add() stores a record and from which the delegate reads it. Both sides must
// use this one constant, and CountingRows in the last test counts reads of exactly this role.
constexpr int kRole = Qt::UserRole + 1;
constexpr int kWidth = 360;

// Filled with what qInstallMessageHandler returns, so that recordLine can pass each message on and
// the test can put the same handler back afterwards.
QtMessageHandler previousHandler = nullptr;
// Borrowed pointer to a list on a test's stack. It is set just before recording and must go back
// to null before that list dies, because recordLine writes through it whenever it is not null.
QStringList* loggedLines = nullptr;
// Qt takes a plain function pointer as message handler, so this function cannot capture anything
// and reaches its list through the two globals above.
void recordLine(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (loggedLines) loggedLines->push_back(text);
    if (previousHandler) previousHandler(type, context, text);
}

// Each test gets its own fixture object, and with it an empty model, a new delegate and empty
// request lists. Most tests add a record, then either paint it into an image or show it in a
// QListView.
class SessionRows : public ::testing::Test {
protected:
    void SetUp() override {
        installWorld();
        delegate = std::make_unique<SessionRowDelegate>(kRole);
        delegate->setProgressMonitor(&monitor);
        delegate->setDisplayNameMatcher([this](const WANDisplayNameMaps& addresses, QObject*, std::function<void()> done) {
            asked.push_back(addresses);
            answers.push_back(std::move(done));
        });
    }
    void TearDown() override {
        // The delegate goes first, while the monitor, the lists its matcher writes to and the
        // installed world still exist.
        delegate.reset();
        removeWorld();
    }

    // Appends one row holding the record, which may be a mail, a conversation or, for a group row,
    // a qint64. The model owns the item. The returned index is not persistent: later appends leave
    // it usable, but clearing the model or removing rows before it does not.
    QModelIndex add(const QVariant& record) {
        auto* item = new QStandardItem;
        item->setData(record, kRole);
        model.appendRow(item);
        return item->index();
    }
    // The row's rectangle with its corner at 0,0, whatever its position in the model, so geometry
    // coordinates are also pixel coordinates in the image from paint(). Tests that use a view take
    // visualRect() instead.
    QRect rowRect(const QModelIndex& index) const {
        QStyleOptionViewItem option;
        return QRect(0, 0, kWidth, delegate->sizeHint(option, index).height());
    }
    QImage paint(const QModelIndex& index, QStyle::State state = QStyle::State_Enabled) const {
        const QRect rect = rowRect(index);
        QImage image(rect.size(), QImage::Format_ARGB32);
        // A new QImage has undefined pixels. The white ground makes inked() meaningful and lets
        // two paintings be compared as whole images.
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = rect;
        option.state = state;
        delegate->paint(&painter, option, index);
        return image;
    }
    // Pixels in `area` that are neither white nor near-white.
    static int inked(const QImage& image, const QRect& area) {
        // QRect::bottom() and right() are inclusive, hence the <= in the loops. A null rectangle
        // has bottom() below top(), so the count is 0.
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The three channels must sum to less than 705. The badge's grey of 238 sums to
                // 714 and does not count, while the search highlight 255,222,120 sums to 597 and
                // does.
                if (c.red() + c.green() + c.blue() < 3 * 235) ++count;
            }
        }
        return count;
    }
    // Looks for one exactly equal pixel. Blended pixels on an antialiased edge do not match, so
    // the colour has to appear solid somewhere in the area.
    static bool holds(const QImage& image, const QRect& area, const QColor& color) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (image.pixelColor(x, y) == color) return true;
            }
        }
        return false;
    }

    // Members are built in the order of declaration, so the application exists before the model,
    // the monitor and any widget a test makes, and is destroyed after them.
    quenrak::test::UiAppFirst app;
    QStandardItemModel model;
    // The monitor's fetch function does nothing and calls neither callback, so progress changes
    // only where a test sets it with cacheProgress or mailIDProgressUpdated.
    kvm::SentMailReadProgressMonitor monitor{[](const WANMail&, QObject*, std::function<void(double)>,
                                               std::function<void()>) {}};
    std::unique_ptr<SessionRowDelegate> delegate;
    std::vector<WANDisplayNameMaps> asked;
    std::vector<std::function<void()>> answers;
};

TEST_F(SessionRows, IconsStepLeftFromTheDateAndTheSenderMakesRoom) {
    const QModelIndex row = add(QVariant::fromValue(conversationOf({.attach = true, .flag = true, .reply = true})));
    const SessionRowDelegate::Geometry g = delegate->geometry(rowRect(row), row);
    ASSERT_EQ(g.icons.size(), 3u);
    using Icon = SessionRowDelegate::Icon;
    // The order runs from the date leftwards, so the attachment icon is the nearest to the date
    // and the replied icon the farthest.
    const Icon order[] = {Icon::Attachment, Icon::Flag, Icon::Replied};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(g.icons[i].first, order[i]);
        // Each step is 24 pixels for a 16 pixel icon, which leaves gaps of 8. With the date
        // starting at x = 300 the icons would start at 276, 252 and 228.
        EXPECT_EQ(g.icons[i].second.left(), g.date.left() - 24 * int(i + 1));
        EXPECT_EQ(g.icons[i].second.size(), QSize(16, 16));
        EXPECT_EQ(g.icons[i].second.center().y(), g.sender.center().y());
    }
    // The 80 is three icon steps of 24 plus 8 more, added to the space from the date's left edge
    // to the row's right edge. An icon more or less would therefore move the sender's end.
    EXPECT_EQ(g.senderTrailing, kWidth - g.date.left() + 80);
    // right() is the last pixel inside the rectangle, so one is added to get the edge that
    // senderTrailing is measured to.
    EXPECT_EQ(g.sender.right() + 1, kWidth - g.senderTrailing);
    EXPECT_EQ(g.subjectTrailing, 50);

    // A sent conversation puts the read-status eye first.
    const QModelIndex sent = add(QVariant::fromValue(conversationOf({.attach = true, .latestSent = 9})));
    const SessionRowDelegate::Geometry s = delegate->geometry(rowRect(sent), sent);
    ASSERT_EQ(s.icons.size(), 2u);
    EXPECT_EQ(s.icons[0].first, Icon::ReadStatus);
    EXPECT_EQ(s.icons[1].first, Icon::Attachment);
}

TEST_F(SessionRows, BadgeTagsAndHeights) {
    struct Case {
        const char* what;
        QVariant record;
        bool badge;
        // A value of -1 skips the check of the squares for that case.
        int filledSquares;  // of the three
        int height;
    };
    const Case cases[] = {
        {"two-mail conversation", QVariant::fromValue(conversationOf({.mailCount = 2})), true, -1, 86},
        {"single mail", QVariant::fromValue(mailOf({})), false, -1, 86},
        {"four tags", QVariant::fromValue(conversationOf({.tags = {"t1", "t2", "t3", "t4"}})), false, 3, 86},
        {"one tag", QVariant::fromValue(conversationOf({.tags = {"t2"}})), false, 1, 86},
        {"business conversation", QVariant::fromValue(conversationOf({.mailCount = 3, .bizType = 2})), true, -1, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows pile up in the model from case to case. That does not matter, since each is
        // measured and painted from its own index at the origin.
        const QModelIndex row = add(c.record);
        EXPECT_EQ(rowRect(row).height(), c.height);
        const SessionRowDelegate::Geometry g = delegate->geometry(rowRect(row), row);
        const QImage image = paint(row);
        EXPECT_EQ(!g.badge.isNull(), c.badge);
        if (c.badge) {
            EXPECT_EQ(g.badge.right() + 1, kWidth - 15);
            EXPECT_TRUE(holds(image, g.badge, QColor(238, 238, 238)));
            // The badge's own fill is too light for inked(), so what is counted here is the darker
            // digits.
            EXPECT_GT(inked(image, g.badge), 4);  // the number
        }
        if (c.filledSquares >= 0) {
            int filled = 0;
            // There are three squares however many tags the row has, so a fourth tag adds nothing.
            // An unused square stays white, and the comparison adds 1 for each one that is not.
            for (const QRect& square : g.tagSquares) {
                const QColor centre = image.pixelColor(square.center());
                filled += centre != QColor(Qt::white);
            }
            EXPECT_EQ(filled, c.filledSquares);
            // The squares fill from the first one on: a row whose single tag is t2 shows t2's
            // green in square 0, and four tags start with t1's blue.
            EXPECT_EQ(image.pixelColor(g.tagSquares[0].center()),
                      c.filledSquares == 3 ? QColor("#3366ff") : QColor("#33aa33"));
        }
    }
}

// The fail indicator and the unread dot exclude each other. The failing row must show no dot and
// report no press at the dot's place, and the ordinary row must have no tooltip where the
// indicator would be.
TEST_F(SessionRows, OutboxErrorTakesTheDotsPlace) {
    const QString error = kvm::localized("mail.send.error.attachment_toolarge");
    const QModelIndex failing = add(QVariant::fromValue(mailOf({.folder = kOutbox, .errorCode = 244})));
    const QRect rect = rowRect(failing);
    const SessionRowDelegate::Geometry g = delegate->geometry(rect, failing);
    EXPECT_EQ(delegate->toolTipAt(rect, failing, g.failIndicator.center()), error);
    EXPECT_EQ(delegate->hitTest(rect, failing, g.dot.center()), SessionRowDelegate::Hit::None);
    const QImage image = paint(failing);
    // Either sign is enough: one pixel of the exact red, or more than ten pixels that are clearly
    // not background.
    EXPECT_TRUE(holds(image, g.failIndicator, QColor(240, 73, 68)) || inked(image, g.failIndicator) > 10);
    EXPECT_FALSE(holds(image, g.dot, KVMUIConfiguration::shared().unreadTintColor()));

    // An unread inbox mail shows the dot, and a press on it is reported.
    const QModelIndex unread = add(QVariant::fromValue(mailOf({})));
    // rect and g still come from the failing row. They can be used for this row because both are
    // mail rows painted from the origin, and the checks expect the dot and the avatar at the same
    // places.
    EXPECT_TRUE(holds(paint(unread), g.dot, KVMUIConfiguration::shared().unreadTintColor()));
    EXPECT_EQ(delegate->hitTest(rect, unread, g.dot.center()), SessionRowDelegate::Hit::ReadDot);
    EXPECT_EQ(delegate->hitTest(rect, unread, g.avatar.center()), SessionRowDelegate::Hit::Avatar);
    EXPECT_TRUE(delegate->toolTipAt(rect, unread, g.failIndicator.center()).isEmpty());
}

// A selected row is filled flat, edge to edge, in the t8 blue; hovering
// paints nothing of its own.
TEST_F(SessionRows, TheSelectionFillsTheWholeRowFlatAndHoverPaintsNothing) {
    const QModelIndex row = add(QVariant::fromValue(mailOf({})));
    const QRect rect = rowRect(row);
    const QColor t8 = KVMUIConfiguration::shared().t8Color();
    const QImage selected = paint(row, QStyle::State_Enabled | QStyle::State_Selected);
    // The four corners would differ from the fill if the selection were rounded or inset. The
    // fifth point, near the right edge at half height, checks the fill away from the corners.
    for (const QPoint at : {QPoint(0, 0), QPoint(rect.width() - 1, 0), QPoint(0, rect.height() - 1),
                            QPoint(rect.width() - 1, rect.height() - 1), QPoint(rect.width() - 4, rect.height() / 2)}) {
        EXPECT_EQ(selected.pixelColor(at), t8) << at.x() << "," << at.y();
    }
    const QImage hovered = paint(row, QStyle::State_Enabled | QStyle::State_MouseOver);
    // The two pictures are compared pixel by pixel, so the slightest hover tint anywhere in the
    // row fails the test.
    EXPECT_EQ(hovered, paint(row));
}

TEST_F(SessionRows, ARowWithoutSenderShowsAWhiteAvatarAndSaysSo) {
    QStringList lines;
    loggedLines = &lines;
    // The list is connected before the handler is installed, and below the handler is removed
    // before the list is disconnected, so recordLine has a valid target for as long as it is
    // installed.
    previousHandler = qInstallMessageHandler(recordLine);
    const QModelIndex nobody = add(QVariant::fromValue(mailOf({.sender = nullptr})));
    // Painting on the selection's colour is what gives the check its force: on a white ground an
    // avatar that was not drawn at all would look the same as a white one.
    const QImage image = paint(nobody, QStyle::State_Enabled | QStyle::State_Selected);  // on the selection's blue
    qInstallMessageHandler(previousHandler);
    loggedLines = nullptr;
    const SessionRowDelegate::Geometry g = delegate->geometry(rowRect(nobody), nobody);
    // The rectangle is drawn in by 6 pixels on each side to keep the disc's edge, where white
    // blends into the blue, out of the count.
    EXPECT_EQ(inked(image, g.avatar.adjusted(6, 6, -6, -6)), 0);
    // contains() compares whole lines, so the message must be exactly this text.
    EXPECT_TRUE(lines.contains("sender is nil"));

    const QModelIndex ann = add(QVariant::fromValue(mailOf({})));
    EXPECT_GT(inked(paint(ann), g.avatar.adjusted(6, 6, -6, -6)), 100);
}

// Two rows share one sender address. The first painting starts the load and draws the letter
// avatar, the second row joins the same load, and the single answer must change both rows.
TEST_F(SessionRows, APhotoReplacesTheLetterAvatarWhenItArrives) {
    rowrecords::ScopedFakeAvatars fake;
    const auto& avatars = fake.avatars;
    const QModelIndex first = add(QVariant::fromValue(mailOf({})));
    const QModelIndex second = add(QVariant::fromValue(mailOf({.subject = "Again"})));
    const QRect avatar = delegate->geometry(rowRect(first), first).avatar;
    const QColor green(0, 160, 0);
    EXPECT_NE(paint(first).pixelColor(avatar.center()), green);
    paint(second);
    EXPECT_EQ(avatars->asked, QStringList{"ann@x.test"});  // one load per address
    QImage photo(80, 80, QImage::Format_ARGB32);
    photo.fill(green);
    ASSERT_EQ(avatars->pending.size(), 1u);
    avatars->pending[0](photo, {}, 0, true);
    // Lets work that was queued by the answer run before the rows are painted again.
    QCoreApplication::processEvents();
    EXPECT_EQ(paint(first).pixelColor(avatar.center()), green);
    EXPECT_EQ(paint(second).pixelColor(avatar.center()), green);
    // The corner of the avatar's rectangle lies outside the circle, so it must keep the background
    // even though the photo is green throughout.
    EXPECT_NE(paint(first).pixelColor(avatar.topLeft()), green);  // cut to a disc
}

TEST_F(SessionRows, SearchHighlightFollowsTheScope) {
    const QColor highlight(255, 222, 120);
    struct Case {
        quint64 scope;
        bool subject, summary;
    };
    // Scope 2 marks the subject alone and scope 0 marks both texts, while 1 and 4 mark neither of
    // them. The key is lower case and the subject is "Plan B", so the match must ignore case.
    for (const Case c : {Case{2, true, false}, Case{0, true, true}, Case{1, false, false}, Case{4, false, false}}) {
        SCOPED_TRACE(c.scope);
        delegate->setSearching(true, QStringLiteral("plan"), c.scope);
        // Each case starts with an empty model, so its row is new and cannot carry answers from
        // the previous scope.
        model.clear();
        const QModelIndex row = add(QVariant::fromValue(mailOf({.subject = "Plan B", .brief = "the plan for May"})));
        const SessionRowDelegate::Geometry g = delegate->geometry(rowRect(row), row);
        const QImage image = paint(row);
        EXPECT_EQ(holds(image, g.subject, highlight), c.subject);
        EXPECT_EQ(holds(image, g.summary, highlight), c.summary);
    }
}

// A group row's record is a plain qint64 holding a time in seconds since the epoch with its sign
// turned, so -today gives the heading for today. Zero stands for a group without a title and
// paints nothing.
TEST_F(SessionRows, GroupRows) {
    EXPECT_TRUE(SessionRowDelegate::groupTitle(0).isEmpty());
    const qint64 today = static_cast<qint64>(kvm::date::now().toSecsSinceEpoch());
    EXPECT_EQ(SessionRowDelegate::groupTitle(-today), kvm::localized("MailListSectionHeaderToday"));
    const QModelIndex group = add(QVariant::fromValue<qint64>(-today));
    EXPECT_EQ(rowRect(group).height(), SessionRowDelegate::kGroupRowHeight);
    EXPECT_GT(inked(paint(group), rowRect(group)), 20);
    EXPECT_EQ(inked(paint(add(QVariant::fromValue<qint64>(0))), rowRect(group)), 0);
}

TEST_F(SessionRows, HeaderCell) {
    const QRect cell(0, 0, 120, 24);
    QImage plain(cell.size(), QImage::Format_ARGB32);
    QImage pressed(cell.size(), QImage::Format_ARGB32);
    for (auto [image, highlighted] : {std::pair{&plain, false}, std::pair{&pressed, true}}) {
        // The red ground exposes places the cell leaves unpainted: a pixel left red would pass the
        // check at the gradient's top but fail the one near its bottom, which wants less than 240.
        image->fill(Qt::red);
        QPainter painter(image);
        SessionRowDelegate::paintHeaderCell(&painter, cell, highlighted, QStringLiteral("Subject"));
    }
    // The cell is 24 high, so y = 23 is its last row of pixels.
    EXPECT_EQ(plain.pixelColor(60, 23), QColor::fromRgbF(0.8, 0.8, 0.8));  // the bottom line
    EXPECT_GE(plain.pixelColor(118, 0).red(), 253);                        // the gradient's top
    // White at 0.9 is about 230 in a channel. Two rows above the bottom edge the gradient is close
    // to that and clearly below 240. The x of 118 keeps these samples away from the title on the
    // left.
    EXPECT_LT(plain.pixelColor(118, 21).red(), 240);                       // towards white 0.9
    EXPECT_LT(pressed.pixelColor(118, 0).red(), plain.pixelColor(118, 0).red());
    EXPECT_GT(inked(plain, QRect(4, 4, 60, 16)), 10);  // the title
}

// A mail table's chosen row: a white card inside the row, inset 9/7 and
// 14/7, rounded by 8, in a blue glow that fades within a few pixels.
TEST_F(SessionRows, MailTableRowSelection) {
    // The row lies 20 pixels inside the image on every side, so paint that spills out of it can be
    // seen. It spans x 20 to 219 and y 20 to 105, which puts the card at x 29 to 205 and y 27 to
    // 98.
    const QRect row(20, 20, 200, 86);
    QImage image(240, 126, QImage::Format_ARGB32);
    const QColor grey(128, 128, 128);
    // On grey both the white card and the blue glow stand out, and as grey has equal channels, a
    // surplus of blue can only come from the glow.
    image.fill(grey);
    {
        QPainter painter(&image);
        SessionRowDelegate::paintMailTableRowSelection(&painter, row);
    }
    quenrak::test::saveScreenshot(image, QStringLiteral("mail-table-row-selection.png"));
    const QColor white(Qt::white);
    const int middle = row.top() + 43;
    EXPECT_EQ(image.pixelColor(row.left() + 100, middle), white);
    EXPECT_EQ(image.pixelColor(row.left() + 9, middle), white);       // 9 in from the left
    // Two pixels outside the card, at x = 27, there must be glow and no longer white. The check on
    // the right side works the same way at x = 207.
    EXPECT_NE(image.pixelColor(row.left() + 7, middle), white);
    EXPECT_EQ(image.pixelColor(row.right() - 14, middle), white);     // 14 in from the right
    EXPECT_NE(image.pixelColor(row.right() - 12, middle), white);
    EXPECT_EQ(image.pixelColor(row.left() + 100, row.top() + 7), white);     // 7 down
    EXPECT_EQ(image.pixelColor(row.left() + 100, row.bottom() - 7), white);  // 7 up from the bottom
    // Rounded: the card's corner pixel is not white.
    EXPECT_NE(image.pixelColor(row.left() + 9, row.top() + 7), white);
    // The glow beside the card is blue; far from it the row is untouched.
    const QColor glow = image.pixelColor(row.left() + 6, middle);
    EXPECT_GT(glow.blue(), glow.red() + 20) << glow.name().toStdString();
    EXPECT_EQ(image.pixelColor(0, 0), grey);
    EXPECT_EQ(image.pixelColor(row.left() + 100, 0), grey);
}

TEST_F(SessionRows, AnswersAreKeptUntilTheRowChangesOrANameArrives) {
    // The test keeps the mutable object behind the record, so it can change the mail without the
    // model noticing.
    auto row = std::make_shared<wan::MutableMail>();
    row->setSubject("Before");
    row->setSender(person("Ann", "ann@x.test"));
    const QModelIndex index = add(QVariant::fromValue(WANMail(row)));
    QListView view;
    view.setModel(&model);
    view.setItemDelegate(delegate.get());
    // As in the other tests with a view, attach() comes after the view has its model and its
    // delegate. The view does not own the delegate, which stays with the fixture.
    delegate->attach(&view);

    paint(index);
    paint(index);
    EXPECT_EQ(asked.size(), 1u);  // one name request per fill
    ASSERT_EQ(asked[0].size(), 1);
    EXPECT_EQ(asked[0][0].firstKey(), "ann@x.test");
    row->setSubject("After");
    // A change of the record alone has no effect on the row: the answers were taken when its model
    // was filled and stay until something announces the change.
    EXPECT_EQ(delegate->modelFor(index)->answers().subject, "Before");

    // The record's dataChanged drops the answers (the same row object, so
    // the model announces the change itself).
    emit model.dataChanged(index, index);
    // hasAnswers() has to be asked before modelFor(), because modelFor() fills the row again and
    // would hide that the answers had been dropped.
    EXPECT_FALSE(delegate->hasAnswers(index));
    EXPECT_EQ(delegate->modelFor(index)->answers().subject, "After");

    // A tag or folder change drops them all.
    delegate->invalidateAll();
    EXPECT_FALSE(delegate->hasAnswers(index));

    // A name answer fills the row's model again and keeps it: no new
    // request follows.
    asked.clear();
    answers.clear();
    // Holding the shared pointer keeps this model alive, so the pointer comparisons below cannot
    // be fooled by a new model at the same address.
    const auto asker = delegate->modelFor(index);
    ASSERT_EQ(answers.size(), 1u);
    answers[0]();
    EXPECT_TRUE(delegate->hasAnswers(index));
    EXPECT_EQ(delegate->modelFor(index), asker);
    EXPECT_EQ(asked.size(), 1u);
    // An answer to a model the row no longer shows leaves the new one alone.
    row->setSubject("Later");
    emit model.dataChanged(index, index);
    const auto fresh = delegate->modelFor(index);
    // answers[0] still belongs to the old model held by asker. The request made for the fresh one
    // is answers[1], which is never answered here.
    answers[0]();
    EXPECT_EQ(delegate->modelFor(index), fresh);
    EXPECT_EQ(fresh->answers().subject, "Later");
}

// A list being synchronised announces its updates as one span from the
// first updated row to the last: the rows in between that still answer the
// same keep their answers (no new name request, the same model) and their
// painting, and the updated one shows its new state, painted anew.
TEST_F(SessionRows, ASpanOfChangedRowsRedoesOnlyTheRowsThatChanged) {
    std::vector<std::shared_ptr<wan::MutableMail>> rows;
    std::vector<QModelIndex> indexes;
    for (int i = 0; i < 3; ++i) {
        auto row = std::make_shared<wan::MutableMail>();
        row->setSubject("Subject " + std::to_string(i));
        row->setSender(person("Ann", "ann@x.test"));
        row->setIsRead(true);
        rows.push_back(row);
        indexes.push_back(add(QVariant::fromValue(WANMail(row))));
    }
    QListView view;
    view.setModel(&model);
    view.setItemDelegate(delegate.get());
    delegate->attach(&view);
    std::vector<QImage> before;
    // These pointers keep the old models alive, so a model made later cannot get the address of an
    // old one and pass for it.
    std::vector<std::shared_ptr<kvm::WANSessionViewModel>> models;
    for (const QModelIndex& index : indexes) {
        before.push_back(paint(index));
        models.push_back(delegate->modelFor(index));
    }
    asked.clear();

    rows[1]->setSubject("Renamed");
    rows[1]->setIsRead(false);
    // The signal covers rows 0 to 2 although only row 1 was altered. The delegate therefore has to
    // compare each row's new answers with the kept ones and cannot simply drop the span.
    emit model.dataChanged(indexes[0], indexes[2]);
    EXPECT_EQ(delegate->modelFor(indexes[0]), models[0]);
    EXPECT_EQ(delegate->modelFor(indexes[2]), models[2]);
    EXPECT_NE(delegate->modelFor(indexes[1]), models[1]);
    EXPECT_EQ(delegate->modelFor(indexes[1])->answers().subject, "Renamed");
    EXPECT_FALSE(delegate->modelFor(indexes[1])->answers().isRead);
    EXPECT_EQ(asked.size(), 1u);  // only the changed row asks for its names again
    EXPECT_EQ(paint(indexes[0]), before[0]);
    EXPECT_EQ(paint(indexes[2]), before[2]);
    const QImage changed = paint(indexes[1]);
    const SessionRowDelegate::Geometry g = delegate->geometry(rowRect(indexes[1]), indexes[1]);
    // The cut-outs show that the subject and the dot each changed. Comparing the whole pictures
    // would already succeed if just one of them did.
    EXPECT_NE(changed.copy(g.subject), before[1].copy(g.subject));
    EXPECT_NE(changed.copy(g.dot), before[1].copy(g.dot));
}

// The display-name module answers each request twice: at once from its
// memory cache, and again once every address has a name. Painting a list
// asks once per row, the second answer shows the names, and painting the
// list again (or leaving it alone) asks nothing and paints nothing.
TEST_F(SessionRows, PaintingTheListAsksForNamesOncePerRowAndThenNeverAgain) {
    auto names = std::make_shared<QHash<QString, QString>>();
    // Takes a copy of the current environment and replaces only the name lookup, so the other
    // rules stay as the fixture installed them. Until an address is in the table its placeholder
    // name is returned.
    kvm::MailRulesEnvironment environment = kvm::mailRulesEnvironment();
    environment.displayName = [names](const WANAttendee& attendee) {
        return names->value(attendee.email(), kvm::placeholderDisplayName(attendee));
    };
    kvm::setMailRulesEnvironment(environment);
    int requests = 0;
    delegate->setDisplayNameMatcher(
        [&requests, names](const WANDisplayNameMaps& addresses, QObject* receiver, std::function<void()> answered) {
            ++requests;
            // The first answer comes while the request is still being made, so the delegate must
            // cope with being called back from inside its own call. The table has no name for the
            // row's address yet.
            answered();
            // With the receiver as context the timer is dropped if that object dies first. The
            // names are entered before answered() runs, so the refill finds them.
            QTimer::singleShot(0, receiver, [names, addresses, answered] {
                for (const auto& address : addresses) names->insert(address.firstKey(), "Named " + address.firstKey());
                answered();
            });
        });
    constexpr int kRows = 6;
    std::vector<QModelIndex> rows;
    for (int i = 0; i < kRows; ++i) {
        rows.push_back(add(QVariant::fromValue(mailOf({.sender = person("", QStringLiteral("p%1@x.test").arg(i))}))));
    }
    QListView view;
    view.setModel(&model);
    view.setItemDelegate(delegate.get());
    delegate->attach(&view);
    // High enough for all six rows, so each of them is painted and asks without any scrolling.
    view.resize(kWidth, kRows * SessionRowDelegate::kRowHeight + 10);
    view.show();

    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            // Only counts: returning false lets the event go on to the viewport, which still
            // paints.
            if (event->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    view.viewport()->installEventFilter(&counter);
    // Twenty rounds with a wait of 5 ms each give zero timers, postponed layouts and the repaints
    // they cause about a tenth of a second to finish.
    const auto settle = [] {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QTest::qWait(5);
        }
    };
    settle();
    EXPECT_EQ(requests, kRows) << "one request per row's fill";
    for (int i = 0; i < kRows; ++i) {
        EXPECT_EQ(delegate->modelFor(rows[i])->answers().senderName, QStringLiteral("Named p%1@x.test").arg(i));
    }

    // Left alone, the list paints nothing more.
    counter.paints = 0;
    settle();
    EXPECT_EQ(counter.paints, 0) << "an idle list repaints itself";

    for (int i = 0; i < 100; ++i) {
        // repaint() paints at once and is not merged with others as update() would be, so the list
        // really is painted a hundred times. Asking on each painting would add 600 requests for
        // the six rows.
        view.viewport()->repaint();
        QCoreApplication::processEvents();
    }
    settle();
    EXPECT_EQ(requests, kRows) << "painting asked for names again";
}

TEST_F(SessionRows, SentRowsShowAndFollowTheirReadProgress) {
    const QModelIndex sent = add(QVariant::fromValue(mailOf({.folder = kSent})));
    monitor.cacheProgress(0.25, "m1");
    // Filling the row's model is what registers the mail with the monitor; no painting is needed
    // for it.
    auto viewModel = delegate->modelFor(sent);
    EXPECT_EQ(monitor.monitoredMailIds(), QStringList{"m1"});
    viewModel->mailIDProgressUpdated("m1", 0.75);
    EXPECT_DOUBLE_EQ(monitor.progressForMailID("m1"), 0.75);
    // The row leaves the monitor with its answers.
    delegate->invalidateAll();
    EXPECT_TRUE(monitor.monitoredMailIds().isEmpty());

    // Hovering the eye is reported once on entering and once on leaving.
    QListView view;
    view.setModel(&model);
    view.setItemDelegate(delegate.get());
    view.resize(kWidth, 300);
    delegate->attach(&view);
    view.show();
    QSignalSpy hovered(delegate.get(), &SessionRowDelegate::readStatusHovered);
    const QRect rect = view.visualRect(sent);
    const SessionRowDelegate::Geometry g = delegate->geometry(rect, sent);
    ASSERT_FALSE(g.icons.empty());
    const QPoint eye = g.icons[0].second.center();
    EXPECT_EQ(delegate->hitTest(rect, sent, eye), SessionRowDelegate::Hit::ReadStatus);
    // Three moves give two reports: the first enters the eye, the second stays inside it one pixel
    // further on and is silent, and the third, on the sender, leaves it.
    for (const QPoint at : {eye, eye + QPoint(1, 0), g.sender.center()}) {
        QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &move);
    }
    ASSERT_EQ(hovered.count(), 2);
    // The signal's second argument tells whether the pointer is now on the eye.
    EXPECT_TRUE(hovered[0][1].toBool());
    EXPECT_FALSE(hovered[1][1].toBool());
}

TEST_F(SessionRows, OnlyRowsOnScreenWatchTheirSentMail) {
    for (int i = 0; i < 20; ++i) add(QVariant::fromValue(mailOf({.folder = kSent, .itemId = "s" + std::to_string(i)})));
    monitor.cacheProgress(1.0, "s1");  // read by everybody: not watched
    QListView view;
    view.setModel(&model);
    view.setItemDelegate(delegate.get());
    view.resize(kWidth, 3 * SessionRowDelegate::kRowHeight);
    delegate->attach(&view);
    view.show();
    QCoreApplication::processEvents();
    view.grab();  // paints the rows on screen
    // Three rows fit the view, s0 to s2, and s1 is left out because its progress is already
    // complete.
    EXPECT_EQ(monitor.monitoredMailIds(), (QStringList{"s0", "s2"}));
    view.scrollToBottom();
    view.grab();
    const QStringList watched = monitor.monitoredMailIds();
    EXPECT_FALSE(watched.contains("s0"));
    EXPECT_TRUE(watched.contains("s19"));
    // After scrolling, a view three rows high can touch at most four rows, when the first and the
    // last are cut. More watched mails would mean that rows stay registered after leaving the
    // screen.
    EXPECT_LE(watched.size(), 4);
}

TEST_F(SessionRows, PictureOfAList) {
    const qint64 now = static_cast<qint64>(kvm::date::now().toSecsSinceEpoch());
    const auto olivia = person("Olivia Park", "olivia@x.test");
    const auto ben = person("Ben Ortiz", "ben@x.test");
    const auto mia = person("Mia Chen", "mia@x.test");
    add(QVariant::fromValue<qint64>(-now));
    add(QVariant::fromValue(conversationOf({.subject = "Quarterly planning: agenda and rooms",
                                            .senders = {olivia, ben},
                                            .mailCount = 4,
                                            .attach = true,
                                            .reply = true,
                                            .tags = {"t1", "t2"},
                                            .brief = "Here is the draft agenda for Thursday; please add your items",
                                            .sendDate = now - 600})));
    add(QVariant::fromValue(conversationOf({.subject = "Flight to Lisbon confirmed",
                                            .senders = {mia},
                                            .flag = true,
                                            .isRead = true,
                                            .tags = {"t3"},
                                            .brief = "Your booking reference is QX7Y2; check-in opens 24 hours before",
                                            .sendDate = now - 3600})));
    add(QVariant::fromValue(conversationOf({.subject = "Re: Design review notes",
                                            .senders = {ben},
                                            .mailCount = 2,
                                            .forward = true,
                                            .isRead = true,
                                            .latestSent = 7,
                                            .brief = "Thanks, I moved the colour changes to the second page",
                                            .sendDate = now - 86400 * 3})));
    add(QVariant::fromValue(mailOf({.subject = "Photos from the weekend",
                                    .folder = kOutbox,
                                    .errorCode = 244,
                                    .brief = "Twelve pictures attached",
                                    .isRead = true})));
    add(QVariant::fromValue(conversationOf({.subject = "Team lunch on Friday",
                                            .senders = {olivia},
                                            .mailCount = 6,
                                            .bizType = 3,
                                            .brief = "We booked the place around the corner; vegetarian options "
                                                     "and a quiet room for twelve people at half past noon",
                                            .sendDate = now - 86400 * 40})));
    monitor.cacheProgress(0.6, "m1");
    QListView view;
    view.setModel(&model);
    view.setItemDelegate(delegate.get());
    view.setFrameShape(QFrame::NoFrame);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.resize(kWidth, 560);
    delegate->attach(&view);
    // Row 0 is the group heading, so index 2 selects the second conversation, the flight.
    view.setCurrentIndex(model.index(2, 0));
    view.show();
    const QImage shot = view.grab().toImage();
    quenrak::test::saveScreenshot(shot, "session-rows.png");
    // A rough check that the list is not blank: 2000 pixels are about one in a hundred of the 360
    // by 560 view. The saved picture is there to be looked at.
    EXPECT_GT(inked(shot, shot.rect()), 2000);
}

}  // namespace

// What a screen reader hears for a row says "unread" exactly where the row
// shows an unread mark: the calendar's row, painted by its own painter,
// shows none, opened or not.
TEST_F(SessionRows, TheSpokenNameSaysUnreadOnlyWhereTheRowShowsIt) {
    // The painter is shared by all delegates, not held by this one, so the test has to take it out
    // again at its end or later tests would use it. Returning true reports the row as painted.
    SessionRowDelegate::setCalendarRowPainter([](QPainter*, const QStyleOptionViewItem&, const WANSession&) { return true; });
    const QString unread = kvm::localized(QStringLiteral("mail.session.spoken.unread"));
    struct Case {
        const char* what;
        SessionFields fields;
        bool saysUnread;
    };
    const Case cases[] = {
        {"unread conversation", {.isRead = false}, true},
        {"read conversation", {.isRead = true}, false},
        {"unread calendar row", {.isRead = false, .bizType = 1}, false},
        {"read calendar row", {.isRead = true, .bizType = 1}, false},
        {"unread invitation inside the calendar", {.isRead = false, .bizType = 1, .parentSessionID = "cal"}, true},
    };
    for (const Case& c : cases) {
        const QModelIndex row = add(QVariant::fromValue(conversationOf(c.fields)));
        // The spoken text is split at its commas and a whole part is compared, so the word inside
        // a subject or a name would not count as the unread mark.
        const QStringList parts = delegate->spokenText(row).split(QStringLiteral(", "));
        EXPECT_EQ(parts.contains(unread), c.saysUnread) << c.what << ": " << parts.join(u'|').toStdString();
    }
    SessionRowDelegate::setCalendarRowPainter({});
}

// A list lays out every row after each change of its model, asking each
// row's height. Only the rows a change touches read their record again, and
// the heights stay those of the records, whatever the change.
TEST_F(SessionRows, ALayoutReadsOnlyTheRecordsOfRowsAChangeTouched) {
    class CountingRows : public QStandardItemModel {
    public:
        // Mutable because data() is const and still has to count.
        mutable int recordReads = 0;
        QVariant data(const QModelIndex& index, int role) const override {
            if (role == kRole) ++recordReads;
            return QStandardItemModel::data(index, role);
        }
    };
    enum Kind { Group, Normal, Business };
    const auto recordOf = [](Kind kind) {
        if (kind == Group) return QVariant::fromValue<qint64>(-1'700'000'000);
        if (kind == Business) return QVariant::fromValue(conversationOf({.mailCount = 2, .bizType = 2}));
        return QVariant::fromValue(conversationOf({.mailCount = 2}));
    };
    const auto heightOf = [](Kind kind) {
        return kind == Group      ? SessionRowDelegate::kGroupRowHeight
               : kind == Business ? SessionRowDelegate::kBusinessRowHeight
                                  : SessionRowDelegate::kRowHeight;
    };
    const auto itemOf = [&](Kind kind) {
        auto* item = new QStandardItem;
        item->setData(recordOf(kind), kRole);
        return item;
    };
    constexpr int kRows = 300;
    CountingRows rows;
    std::vector<Kind> kinds;
    for (int i = 0; i < kRows; ++i) {
        // The group test comes first, so row 140, a multiple of both 20 and 7, is a group row.
        // Rows 7 and 14 are business rows and row 5 is normal, which the changes below rely on.
        kinds.push_back(i % 20 == 0 ? Group : i % 7 == 0 ? Business : Normal);
        rows.appendRow(itemOf(kinds.back()));
    }
    QListView view;
    view.resize(kWidth, 400);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setModel(&rows);
    view.setItemDelegate(delegate.get());
    delegate->attach(&view);
    // kinds is the test's own account of the rows, and each change must update it together with
    // the model. A failed ASSERT leaves only this lambda, so the remaining changes are still
    // tried.
    const auto expectHeights = [&](const char* after) {
        SCOPED_TRACE(after);
        ASSERT_EQ(rows.rowCount(), static_cast<int>(kinds.size()));
        for (int i = 0; i < rows.rowCount(); ++i) {
            ASSERT_EQ(view.visualRect(rows.index(i, 0)).height(), heightOf(kinds[i])) << "row " << i;
        }
    };
    // Runs the layout now instead of waiting for the view's delayed one, so the count after each
    // change belongs to a known layout.
    view.doItemsLayout();
    expectHeights("the first layout");

    struct Change {
        const char* what;
        std::function<void()> make;
        int reads;  // of records, by the layout after it
    };
    const Change changes[] = {
        {"nothing", [] {}, 0},
        {"a business row inserted",
         [&] {
             rows.insertRow(50, itemOf(Business));
             kinds.insert(kinds.begin() + 50, Business);
         },
         1},
        {"three rows removed",
         [&] {
             rows.removeRows(10, 3);
             kinds.erase(kinds.begin() + 10, kinds.begin() + 13);
         },
         0},
        {"a row turned business",
         [&] {
             rows.setData(rows.index(5, 0), recordOf(Business), kRole);
             kinds[5] = Business;
         },
         1},
        {"a business row turned a group row",
         [&] {
             // Row 7 is still the business row from the first filling: the insertion at 50 and the
             // removal from 10 on did not move it.
             rows.setData(rows.index(7, 0), recordOf(Group), kRole);
             kinds[7] = Group;
         },
         1},
        {"the model reset",
         [&] {
             rows.clear();
             kinds.clear();
             for (int i = 0; i < 40; ++i) {
                 kinds.push_back(i % 3 == 0 ? Business : Normal);
                 rows.appendRow(itemOf(kinds.back()));
             }
         },
         40},
        {"rows appended after the reset",
         [&] {
             for (int i = 0; i < 5; ++i) {
                 rows.appendRow(itemOf(Group));
                 kinds.push_back(Group);
             }
         },
         5},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.make();
        // Reset after the change, so that only the layout that follows is counted. The second
        // group of changes resets before it, because there a layout already runs inside the
        // change.
        rows.recordReads = 0;
        view.doItemsLayout();
        EXPECT_EQ(rows.recordReads, c.reads);
        expectHeights(c.what);
    }

    // A shown view holding a row widget (the list's footer cell) places it
    // in its own slot of a change's end, laying every row out before the
    // delegate hears of the end: that layout too reads only the new rows.
    view.show();
    // The view takes ownership of the widget. It sits on the last row, so the first two changes
    // below move it and the third adds a row behind it.
    view.setIndexWidget(rows.index(rows.rowCount() - 1, 0), new QWidget);
    view.doItemsLayout();
    const Change ends[] = {
        {"a business row inserted before a row widget",
         [&] {
             rows.insertRow(3, itemOf(Business));
             kinds.insert(kinds.begin() + 3, Business);
         },
         1},
        {"two rows removed before a row widget",
         [&] {
             rows.removeRows(0, 2);
             kinds.erase(kinds.begin(), kinds.begin() + 2);
         },
         0},
        {"a group row appended after the row widget",
         [&] {
             rows.appendRow(itemOf(Group));
             kinds.push_back(Group);
         },
         1},
    };
    for (const Change& c : ends) {
        SCOPED_TRACE(c.what);
        rows.recordReads = 0;
        c.make();
        view.doItemsLayout();
        // Covers the layout during the change and the one just requested together. One inserted
        // row may thus cost one read in total, so the second layout has to use the height the
        // first one found.
        EXPECT_EQ(rows.recordReads, c.reads);
        expectHeights(c.what);
    }
}
