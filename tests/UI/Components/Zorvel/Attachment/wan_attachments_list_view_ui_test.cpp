// The strip as a widget: real mouse events, the press outside it, the
// preview dialog, the zoomed body window and the screenshot.
#include "UI/Components/Zorvel/Attachment/wan_attachments_list_view.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QWebEngineView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Zorvel/Attachment/attachment_chip_view.h"
#include "UI/Components/Zorvel/Attachment/attachment_list_model.h"
#include "UI/Components/Zorvel/Attachment/attachment_preview_dialog.h"
#include "UI/Components/Zorvel/Attachment/kvm_preview_window_controller.h"
#include "tests/UI/Components/Zorvel/Attachment/attachment_test_support.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"

namespace {

using kvm::attachment::AttachmentPreviewDialog;
using kvm::attachment::KVMPreviewWindowController;
using kvm::attachment::WANAttachmentsListView;
using namespace quenrak::test;

// Encodes a real picture in memory, so that the preview has an image it can decode without a
// fixture file on disk.
QByteArray pngBytes(const QColor& color) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds a one-page document in memory. The writer and painter draw through the buffer into the
// returned array.
QByteArray pdfBytes() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.drawText(100, 100, QStringLiteral("Quarterly report"));
    // Ending the painter finishes the document. Without it the bytes would be copied out for the
    // return value before the end of the PDF had been written.
    painter.end();
    return bytes;
}

// Puts the strip under test and a plain sibling widget in one window, over a temporary store, fake
// services and an opener that records what it is asked to open. Tests fill the strip with
// refreshAttachments, act on it by mouse, keyboard or its controller, and read the result from the
// controller, the fakes or the disk.
class WANAttachmentsListViewTest : public ::testing::Test {
protected:
    // The opener is installed through a free function and not on the strip, so it is shared state
    // that the destructor has to take back.
    WANAttachmentsListViewTest() {
        services_->downloadsPath = store_.downloads();
        kvm::attachment::setAttachmentOpener(opener_);
        window_.resize(560, 160);
        auto* layout = new QVBoxLayout(&window_);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(list_);
        layout->addWidget(other_);
    }
    // Runs while the members are still alive: the opener is uninstalled before the fixture drops
    // its own reference, and a preview left open by a failed test is closed before the strip goes.
    ~WANAttachmentsListViewTest() override {
        kvm::attachment::setAttachmentOpener(nullptr);
        if (list_->preview()) list_->preview()->close();
    }

    // The point is in viewport coordinates, so clicks that use it are sent to the list's viewport
    // and not to the list itself.
    QPoint centreOf(int row) { return list_->visualRect(list_->model()->index(row, 0)).center(); }

    // The order of the members matters. Widgets need the application object, so it stands before
    // the window, and the services stand before the strip that receives them. Destruction runs the
    // other way, so the window and its children go while the store, the services and the
    // application still exist.
    WebAppFirst app_;
    AttachmentStore store_;
    std::shared_ptr<FakeServices> services_ = std::make_shared<FakeServices>();
    std::shared_ptr<RecordingOpener> opener_ = std::make_shared<RecordingOpener>();
    QWidget window_;
    // A raw pointer because the window, as its parent, deletes it; the same holds for the sibling
    // below.
    WANAttachmentsListView* list_ = new WANAttachmentsListView(&window_, services_);
    QWidget* other_ = new QWidget(&window_);
};

// Follows one selection through its changes: a plain click gives {0}, Control adds row 2, Control
// again takes it out, and a press on the sibling empties what is left.
TEST_F(WANAttachmentsListViewTest, CtrlClickTogglesInAComposeListAndAPressElsewhereDeselects) {
    list_->setEditable(true);
    list_->refreshAttachments({store_.model("a.txt", "a"), store_.model("b.txt", "b"), store_.model("c.txt", "c")});
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));

    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, centreOf(0));
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(2));
    EXPECT_EQ(list_->controller().selectedRows(), (QList<int>{0, 2}));
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(2));
    EXPECT_EQ(list_->controller().selectedRows(), (QList<int>{0}));

    // The sibling lies beside the strip and not inside it, so the strip's own mouse handlers do
    // not receive this press. The strip has to notice it in another way.
    QTest::mouseClick(other_, Qt::LeftButton, {}, other_->rect().center());
    EXPECT_TRUE(list_->controller().selectedRows().isEmpty());

    // A double click opens the row it lands on.
    QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, centreOf(1));
    // Comparing the whole list also shows that the earlier single clicks opened nothing.
    EXPECT_EQ(opener_->opened, QStringList{list_->controller().at(1)->fullPath()});
}

// Screen readers (and the whole-program driver) find the chips as the
// strip's list items, named by their rows; a press between two chips lands
// on neither; a failed upload keeps its chip's place and size and shows
// its mark instead.
TEST_F(WANAttachmentsListViewTest, ChipsAreListItemsThatKeepTheirPlaceAndSize) {
    list_->setEditable(true);
    list_->refreshAttachments({store_.model("a.txt", "a"), store_.model("b.txt", "b"), store_.model("c.txt", "c")});
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));

    // Asks through the same interface that a screen reader uses, so the test sees roles and names
    // as they are published and not as the strip stores them.
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(list_);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->role(), QAccessible::List);
    QStringList heard;
    for (int i = 0; i < strip->childCount(); ++i) {
        QAccessibleInterface* child = strip->child(i);
        // Null and invisible children are passed over, so what is collected below is what a reader
        // would come upon, in order.
        if (!child || child->state().invisible) continue;
        EXPECT_EQ(child->role(), QAccessible::ListItem) << child->text(QAccessible::Name).toStdString();
        heard << child->text(QAccessible::Name);
    }
    EXPECT_EQ(heard, (QStringList{"a.txt", "b.txt", "c.txt"}));

    // Kept from before the failure, to be compared with the same cell once the error is shown.
    const QRect first = list_->visualRect(list_->model()->index(0, 0));
    const QRect second = list_->visualRect(list_->model()->index(1, 0));
    ASSERT_EQ(first.top(), second.top());
    // QRect::right() is the last column inside the rectangle, so touching cells would make both
    // sides equal. Strictly greater leaves at least one free column for the press below: with
    // right 99 and left 101, the midpoint is 100, in neither cell.
    ASSERT_GT(second.left(), first.right() + 1);
    // Something must be chosen first, or the empty selection after the press in the gap would
    // prove nothing.
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, centreOf(0));
    ASSERT_EQ(list_->controller().selectedRows(), QList<int>{0});
    const QPoint between((first.right() + second.left()) / 2, first.center().y());
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, between);
    EXPECT_TRUE(list_->controller().selectedRows().isEmpty()) << "a press between the cells chose one";

    // The error goes in through the controller, as a failed upload would report it. Its code and
    // message come back in the tooltip below as "(-3) timeout".
    list_->controller().updateAttachmentError(list_->controller().at(0), WANError(-3, "timeout", "upload"));
    const QRect failed = list_->visualRect(list_->model()->index(0, 0));
    EXPECT_EQ(failed, first);
    EXPECT_EQ(failed.size(), QSize(kvm::attachment::KVMSimpleAttachmentView::kWidth,
                                   kvm::attachment::KVMSimpleAttachmentView::kHeight));
    kvm::attachment::KVMSimpleAttachmentView* chip = list_->chips().value(0);
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->chip().isErrorShown());
    EXPECT_TRUE(chip->retryButton()->isVisible());
    // Just the end is compared, which leaves the wording in front of the code and message free.
    EXPECT_TRUE(chip->errorInfoImageView()->toolTip().endsWith(QStringLiteral("(-3) timeout")))
        << chip->errorInfoImageView()->toolTip().toStdString();
    // The failure has to reach a screen reader as well, so the chip's name changes from the bare
    // file name to a sentence that contains it.
    EXPECT_EQ(chip->accessibleName(), kvm::localized(QStringLiteral("mail.attachment.uploadFailed")).arg("a.txt"));
}

// The press that chooses a command of a tile's menu lies outside the strip:
// it must not empty the selection the command acts on.
TEST_F(WANAttachmentsListViewTest, AClickOnTheTilesMenuActsOnTheTile) {
    list_->refreshAttachments({store_.model("a.txt", "a")});
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    // The command works on the selection, so the row is chosen before its menu is built.
    list_->controller().onSelect(0);
    auto* menu = list_->makeCellMenu(0, &window_);
    QAction* save = nullptr;
    // The command is found by its localized title and not by its position, so adding or moving
    // entries does not break this test.
    for (QAction* action : menu->actions()) {
        if (action->text() == kvm::localized(QStringLiteral("attachment.save.2download"))) save = action;
    }
    ASSERT_NE(save, nullptr);
    // popup() returns at once, where exec() would block in its own event loop and the click below
    // would never be sent.
    menu->popup(window_.mapToGlobal(QPoint(300, 100)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // A real click on the item, unlike trigger(), also sends the press through whatever watches
    // for presses outside the strip, which is the point of this test.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(save).center());
    EXPECT_EQ(list_->controller().selectedRows(), QList<int>{0});
    const QString saved = store_.downloads() + "/a.txt";
    // The copy may end after the click returns, so the file is polled for up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(saved); }, 2000)) << "Save to Downloads did nothing";
    delete menu;
}

// Covers the accessible text of big attachments: name, size, progress while there is any, then the
// expiry if the row has one.
TEST_F(WANAttachmentsListViewTest, ABigAttachmentsTileNamesItsSizeProgressAndExpiryToAScreenReader) {
    // Read once, so that the rows and the expected dates below come from the same instant, even if
    // the test runs over midnight.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The size is 120 * 1048576 bytes, which reads as "120.00 MBytes". An expiry of 0 means that
    // the row names none.
    const auto big = [&](const QString& id, qint64 expires) {
        WANMutableBigAttachment row;
        row.setBigAttachmentID(id);
        row.setName(id + QStringLiteral(".iso"));
        row.setSize(125829120);
        row.setExpireTime(expires);
        return std::make_shared<WANMailAttachmentViewModel>(row, store_.mail(), WANAccount());
    };
    const QString day = QDateTime::fromSecsSinceEpoch(now + 20 * 86400).date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString past = QDateTime::fromSecsSinceEpoch(now - 86400).date().toString(QStringLiteral("yyyy-MM-dd"));
    list_->setAttachmentStyle(1);
    list_->refreshAttachments({big(QStringLiteral("kept"), now + 20 * 86400), big(QStringLiteral("gone"), now - 86400),
                               big(QStringLiteral("open"), 0)});
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(list_);
    ASSERT_NE(strip, nullptr);
    const auto nameOf = [&](int row) {
        const QModelIndex index = list_->model()->index(row, 0);
        return index.data(Qt::AccessibleTextRole).toString();
    };
    // Rows 0 and 1 differ in the side of the present their expiry falls on: 20 days ahead reads
    // "Expires", one day back reads "Expired".
    EXPECT_EQ(nameOf(0), QStringLiteral("kept.iso, 120.00 MBytes, Expires ") + day);
    EXPECT_EQ(nameOf(1), QStringLiteral("gone.iso, 120.00 MBytes, Expired ") + past);
    EXPECT_EQ(nameOf(2), QStringLiteral("open.iso, 120.00 MBytes")) << "no expiry named, none said";
    // The tile itself shows the expiry under its name.
    EXPECT_EQ(list_->model()->index(0, 0).data(kvm::attachment::AttachmentListModel::ExpiryRole).toString(),
              QStringLiteral("Expires ") + day);

    // While it downloads, the progress is part of what is heard.
    list_->controller().mousePress(0, true, {}, 1);
    list_->controller().onSaveToDownload();
    // The fake records the request instead of fetching anything, so the test can report progress
    // and failure by hand at known moments.
    ASSERT_EQ(services_->downloads.size(), 1);
    services_->downloads[0].progress(40, 100);
    // 40 of 100 gives 40%, placed between the size and the expiry.
    EXPECT_EQ(nameOf(0), QStringLiteral("kept.iso, 120.00 MBytes, downloading 40%, Expires ") + day);
    // The model's text was checked above; this looks for it in the published accessible children
    // as well. They are searched by content, so their number and order do not matter.
    bool heard = false;
    for (int i = 0; i < strip->childCount() && !heard; ++i) {
        QAccessibleInterface* child = strip->child(i);
        heard = child && child->text(QAccessible::Name).contains(QStringLiteral("downloading 40%"));
    }
    EXPECT_TRUE(heard) << "the tile's accessible name lacks its progress";
    // A download that ends without the file says nothing of progress again.
    services_->downloads[0].failed();
    // The text must be exactly the one from before the download, with no stale percentage left in
    // it.
    EXPECT_EQ(nameOf(0), QStringLiteral("kept.iso, 120.00 MBytes, Expires ") + day);
}

// The services supply pairs of a title and a desktop file. The submenu shows the titles, and
// triggering an entry must hand the desktop file of that same entry to the opener.
TEST_F(WANAttachmentsListViewTest, TheCellsMenuOffersTheTypesApplicationsAndOpensWithTheChosenOne) {
    services_->applications = {{"Text Editor", "/apps/editor.desktop"}, {"Viewer", "/apps/viewer.desktop"}};
    list_->refreshAttachments({store_.model("a.txt", "a")});
    list_->controller().onSelect(0);
    // Built without a parent, so the unique_ptr is its owner and deletes it at the end of the
    // test.
    std::unique_ptr<QMenu> menu(list_->makeCellMenu(0, nullptr));
    QMenu* openWith = nullptr;
    for (QAction* action : menu->actions()) {
        // The open-with entry is recognised by having a submenu, not by its title.
        if (action->menu()) openWith = action->menu();
    }
    ASSERT_NE(openWith, nullptr);
    ASSERT_EQ(openWith->actions().size(), 2);
    EXPECT_EQ(openWith->actions()[1]->text(), "Viewer");
    // Triggers the second entry, since with the first one a handler that ignored the choice and
    // took the first application would pass too.
    openWith->actions()[1]->trigger();
    ASSERT_EQ(opener_->openedWith.size(), 1);
    EXPECT_EQ(opener_->openedWith[0].second, "/apps/viewer.desktop");
}

TEST_F(WANAttachmentsListViewTest, SpacePreviewsImagesPdfAndTextInTheApplication) {
    // The index in this table is also the row in the strip, so cases[row] gives the expected kind.
    // The explicit length of the last content matters: its first byte is zero, and without the 4
    // it would be taken for an empty string.
    const struct {
        const char* name;
        QByteArray content;
        AttachmentPreviewDialog::Kind kind;
    } cases[] = {
        {"photo.png", pngBytes(Qt::red), AttachmentPreviewDialog::Kind::Image},
        {"report.pdf", pdfBytes(), AttachmentPreviewDialog::Kind::Pdf},
        {"notes.txt", "plain words", AttachmentPreviewDialog::Kind::Text},
        {"data.bin", QByteArray("\x00\x01\x02\xff", 4), AttachmentPreviewDialog::Kind::None},
    };
    QList<WANAttachmentViewModelPtr> models;
    for (const auto& c : cases) models << store_.model(c.name, c.content);
    list_->refreshAttachments(models);
    window_.show();
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
        SCOPED_TRACE(cases[row].name);
        // Choosing the row first decides which attachment Space will preview.
        list_->controller().mousePress(row, true, {}, 1);
        QTest::keyClick(list_, Qt::Key_Space);
        ASSERT_NE(list_->preview(), nullptr);
        // Holds for the last case too: an attachment of kind None still opens the dialog.
        EXPECT_TRUE(list_->preview()->isVisible());
        EXPECT_EQ(list_->preview()->currentIndex(), row);
        EXPECT_EQ(list_->preview()->currentKind(), cases[row].kind);
        // The second Space also goes to the strip, and hides the dialog without destroying it:
        // preview() must still return it for the check below.
        QTest::keyClick(list_, Qt::Key_Space);
        EXPECT_FALSE(list_->preview()->isVisible());
    }
    // The arrows step through the attachments from the focused one.
    list_->controller().mousePress(0, true, {}, 1);
    QTest::keyClick(list_, Qt::Key_Space);
    // Sent to the dialog and not to the strip. From row 0, Right leads to row 1, the PDF.
    QTest::keyClick(list_->preview(), Qt::Key_Right);
    EXPECT_EQ(list_->preview()->currentKind(), AttachmentPreviewDialog::Kind::Pdf);
    QTest::keyClick(list_->preview(), Qt::Key_Left);
    // The first Left goes from 1 back to 0, and this one finds nothing before it. The index must
    // stay 0 and not wrap round to the last row.
    QTest::keyClick(list_->preview(), Qt::Key_Left);
    EXPECT_EQ(list_->preview()->currentIndex(), 0);
    QTest::keyClick(list_->preview(), Qt::Key_Escape);
    EXPECT_FALSE(list_->preview()->isVisible());
}

// Stands in for the real page and counts how often it is told to load, so the animation test does
// not depend on a web engine.
struct CountingContent final : kvm::attachment::KVMHtmlPreviewContent {
    int loads = 0;
    void loadHtml() override { ++loads; }
};

// The body is loaded once when the window is made and once more when the opening animation has
// ended. A later activation must bring neither an animation nor a load.
TEST_F(WANAttachmentsListViewTest, ThePreviewWindowAnimatesOnceAndLaysOutAgainAtItsFinalSize) {
    CountingContent* content = nullptr;
    // The last argument is a factory for the content. It hands back the counting one and keeps a
    // pointer to it for the checks below.
    KVMPreviewWindowController* controller = KVMPreviewWindowController::showHtmlPreview(
        "<p>body</p>", QVariant(), QSizeF(300, 5000), [&](const QSizeF&, const QString&, const QVariant&) {
            content = new CountingContent;
            return content;
        });
    ASSERT_NE(content, nullptr);
    // The first load has happened by the time showHtmlPreview returns, before any activation.
    EXPECT_EQ(content->loads, 1);
    // Attached before the activation, so the signal cannot be missed.
    QSignalSpy finished(controller, &KVMPreviewWindowController::animationFinished);
    // Called directly, so that the test does not depend on the window manager giving the window
    // the focus.
    controller->windowDidBecomeKey();
    ASSERT_TRUE(finished.wait(3000));
    EXPECT_EQ(content->loads, 2);
    const QRect visible = controller->window()->screen()->availableGeometry();
    // Taller than the screen: the visible height less 20.
    EXPECT_EQ(controller->finalSize.height(), visible.height() - 20);
    EXPECT_EQ(controller->window()->geometry(), KVMPreviewWindowController::endFrame(visible, controller->finalSize));
    // The window must end fully opaque, not at some step of the fade.
    EXPECT_DOUBLE_EQ(controller->window()->windowOpacity(), 1.0);

    controller->windowDidBecomeKey();
    // Here the wait is meant to run out: half a second without the signal shows that no second
    // animation has ended.
    EXPECT_FALSE(finished.wait(500));
    EXPECT_EQ(content->loads, 2);
    controller->window()->close();
}

// A body with a remote picture and a remote style sheet is shown in the real web view, while a
// local server stands where both addresses point. A connection to it would betray a fetch.
TEST_F(WANAttachmentsListViewTest, TheZoomedBodyLoadsNothingFromTheNetwork) {
    // Listening without a port lets the system choose a free one, so parallel runs do not collide.
    // The server never answers; being connected to is enough.
    QTcpServer remote;
    ASSERT_TRUE(remote.listen(QHostAddress::LocalHost));
    // The single arg() call fills in the port at both places, since it replaces every occurrence
    // of %1.
    const QString html = QStringLiteral("<p>Hello</p><img src=\"http://127.0.0.1:%1/pixel.png\">"
                                        "<link rel=\"stylesheet\" href=\"http://127.0.0.1:%1/a.css\">")
                             .arg(remote.serverPort());
    // Without a factory the controller makes its normal content, in which the web view is looked
    // up below.
    KVMPreviewWindowController* controller =
        KVMPreviewWindowController::showHtmlPreview(html, QVariant(), QSizeF(400, 300));
    // The window's first activation animates it and loads the body again at
    // its final size; when that activation comes depends on the machine's
    // load, so it is taken out here: this case is about one load.
    controller->hasAnimated = true;
    auto* view = controller->window()->findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);
    QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
    // A page held by a remote request that never answers does not finish:
    // the connection is what tells.
    loaded.wait(10000);
    // Leaves a little more time for a request that starts late, after the page has finished.
    QTest::qWait(200);
    // Looks first for a connection that has already arrived, then waits briefly for a new one;
    // either would mean a fetch.
    EXPECT_FALSE(remote.hasPendingConnections() || remote.waitForNewConnection(200));
    // One finish also shows that the page did get loaded, without which a silent server would mean
    // little.
    EXPECT_EQ(loaded.count(), 1);
    controller->window()->close();
}

// Puts the tiles and the compose chips in one window in their various states and saves a picture
// to look at. The assertions cover the geometry, not the appearance.
TEST_F(WANAttachmentsListViewTest, TheReadersTileStripLooksRight) {
    list_->setAttachmentStyle(1);
    // With automatic download on, the row made without its file starts a download by itself. The
    // five rows whose files exist must start none, hence the count of one below.
    list_->setAutoDownload(true);
    list_->refreshAttachments({store_.model("Quarterly report 2026.pdf", QByteArray(1536, 'p')),
                               store_.model("team-photo.jpg", QByteArray(2 * 1048576 + 1, 'j')),
                               store_.model("budget.xlsx", QByteArray(48213, 'x')),
                               store_.model("notes.txt", QByteArray(812, 't')),
                               store_.model("archive.zip", QByteArray(5 * 1048576, 'z'), false),
                               store_.model("launch.desktop", QByteArray(120, 'd'))});
    // Gives the picture one chosen tile among the plain ones.
    list_->controller().mousePress(2, true, {}, 1);
    // The zip is not on disk: it downloads, 45% done.
    ASSERT_EQ(services_->downloads.size(), 1);
    services_->downloads[0].progress(45, 100);
    // The compose window's chips of the same files under the tiles.
    auto* chips = new WANAttachmentsListView(&window_, services_);
    chips->setEditable(true);
    // The cast holds because the fixture's constructor installs a QVBoxLayout on this window.
    auto* layout = static_cast<QVBoxLayout*>(window_.layout());
    layout->addWidget(chips);
    // The stretch takes up the spare height of the window, so the strips keep the height they ask
    // for.
    layout->addStretch();
    chips->refreshAttachments(list_->controller().attachments());
    // Three chips get a state to show in the picture: the first is chosen, the fourth is at 60%
    // and the sixth has failed.
    chips->controller().mousePress(0, true, {}, 1);
    chips->controller().updateAttachmentProgress(chips->controller().at(3), 0.6);
    chips->controller().updateAttachmentError(chips->controller().at(5), WANError(-3, "timeout", "upload"));
    // Removed from the layout's reckoning, so the sibling leaves no gap between the two strips.
    other_->hide();
    window_.resize(560, 400);
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    // Gives pending layout and paint work time to finish before the picture is taken.
    QTest::qWait(50);
    const QImage shot = window_.grab().toImage();
    saveScreenshot(shot, "attachment-strip.png");
    // Six tiles in rows that wrap: the last row starts under the first.
    const QRect first = list_->visualRect(list_->model()->index(0, 0));
    // Six attachments, so index 5 is the last. If it shared the first one's top, the tiles would
    // not have wrapped.
    const QRect last = list_->visualRect(list_->model()->index(5, 0));
    EXPECT_EQ(first.height(), 48);
    EXPECT_GT(last.top(), first.top());
    // The layout gave the tiles the height of their rows.
    EXPECT_GE(list_->height(), last.bottom());
    // Ties the height that the layout gave to the one the strip reports for its width, so rows are
    // neither lost nor followed by empty space.
    EXPECT_EQ(list_->height(), list_->heightForWidth(list_->width()));
}

}  // namespace

namespace {

using kvm::localized;

// The titles of a menu's items in order, "-" for a separator, a submenu's
// title with "…" after it.
QStringList titlesOf(const QMenu* menu) {
    QStringList out;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            out << QStringLiteral("-");
        } else {
            // The ellipsis is added here and is not part of the action's text. It lets the
            // expected lists tell a submenu from a plain command.
            out << (action->menu() ? action->text() + QStringLiteral("…") : action->text());
        }
    }
    return out;
}

// The attachment tile a row of the strip shows, if it is one.
kvm::RectAttachmentTile* tileAt(WANAttachmentsListView& strip, int row) {
    // childAt() gives the innermost widget at the point, which may be a part inside the tile, so
    // the walk goes up through the parents until a tile turns up.
    for (QWidget* at = strip.childAt(strip.visualRect(strip.model()->index(row, 0)).center()); at;
         at = at->parentWidget()) {
        if (auto* tile = qobject_cast<kvm::RectAttachmentTile*>(at)) return tile;
        // Stops at the strip, so a row without a tile gives null instead of a tile found further
        // out.
        if (at == &strip) break;
    }
    return nullptr;
}

// The reader's strip (style 1) shows each attachment as an attachment
// tile, whose menu a right press or a Control+left press opens after
// choosing the tile: remove first in an editable strip, and for a big
// attachment no open-with.
TEST_F(WANAttachmentsListViewTest, TheReadersTilesOpenTheTileMenuOnARightOrControlPress) {
    // The titles come from the same lookup as the menu's, so the comparison does not depend on the
    // language.
    const QString open = localized(QStringLiteral("attachment.open"));
    const QString openWith = localized(QStringLiteral("attachment.open.with")) + QStringLiteral("…");
    const QString save = localized(QStringLiteral("attachment.save"));
    const QString download = localized(QStringLiteral("attachment.save.2download"));
    const QString remove = localized(QStringLiteral("attachment.remove"));
    // Each case names the kind of strip and attachment, the press, and the whole menu in order.
    // Comparing whole lists also catches an extra entry or a misplaced separator.
    const struct {
        const char* what;
        bool editable;
        bool big;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        QStringList items;
    } cases[] = {
        {"a right press on a file", false, false, Qt::RightButton, {}, {open, openWith, "-", save, download}},
        {"a Control+left press on a file", false, false, Qt::LeftButton, Qt::ControlModifier,
         {open, openWith, "-", save, download}},
        {"a right press on a big attachment", false, true, Qt::RightButton, {}, {open, "-", save, download}},
        {"a right press in an editable strip", true, false, Qt::RightButton, {},
         {remove, "-", open, openWith, "-", save, download}},
        {"a right press on a big attachment in an editable strip", true, true, Qt::RightButton, {},
         {remove, "-", open, "-", save, download}},
    };
    const auto big = [&] {
        WANMutableBigAttachment row;
        row.setBigAttachmentID(QStringLiteral("big-1"));
        row.setName(QStringLiteral("film.iso"));
        row.setSize(125829120);
        return std::make_shared<WANMailAttachmentViewModel>(row, store_.mail(), WANAccount());
    };
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new strip for each case, so no selection, style or editable flag carries over from the
        // one before.
        auto* strip = new WANAttachmentsListView(&window_, services_);
        strip->setAttachmentStyle(1);
        strip->setEditable(c.editable);
        window_.layout()->addWidget(strip);
        // Row 1 is the attachment under test. Row 0 is an ordinary file that is there to be chosen
        // beforehand.
        strip->refreshAttachments({store_.model("notes.txt", "n"), c.big ? big() : store_.model("a.txt", "a")});
        strip->show();
        // Lets the layout place the new strip and its tiles; until then tileAt could look at a
        // point where no tile lies yet.
        QApplication::processEvents();
        kvm::RectAttachmentTile* tile = tileAt(*strip, 1);
        ASSERT_NE(tile, nullptr) << "the row is no attachment tile";
        EXPECT_EQ(tile->size(), QSize(kvm::RectAttachmentTile::kWidth, kvm::RectAttachmentTile::kHeight));
        // With row 0 already chosen, the {0, 1} expected below shows that the press added to the
        // selection and did not replace it.
        strip->controller().mousePress(0, true, {}, 1);
        // Just the press: the menu has to open on it without waiting for the release, which
        // follows once the menu is closed.
        QTest::mousePress(tile, c.button, c.modifiers, tile->rect().center());
        QMenu* menu = nullptr;
        // The single = is meant: the lambda stores the open popup in menu and reports whether
        // there was one, so menu is set once the wait succeeds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); },
                                    2000))
            << "no menu opened";
        EXPECT_EQ(titlesOf(menu), c.items);
        // The press chose the tile, adding it to what was chosen.
        EXPECT_EQ(strip->controller().selectedRows(), (QList<int>{0, 1}));
        // A menu left open would still be the active popup in the next case and be taken for its
        // menu.
        menu->close();
        QTest::mouseRelease(tile, c.button, c.modifiers, tile->rect().center());
        // Takes the strip out of the window and its layout before the next case adds its own.
        delete strip;
    }
}

// A command of a tile's menu acts on the chosen attachments, and a left
// press on a tile still chooses it alone and a double click opens it.
TEST_F(WANAttachmentsListViewTest, ATilesMenuCommandAndAPlainPressReachTheStrip) {
    list_->setAttachmentStyle(1);
    list_->refreshAttachments({store_.model("a.txt", "a"), store_.model("b.txt", "b")});
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    kvm::RectAttachmentTile* first = tileAt(*list_, 0);
    kvm::RectAttachmentTile* second = tileAt(*list_, 1);
    ASSERT_TRUE(first && second) << "the rows are no attachment tiles";
    // A plain left click chooses row 1 alone, which sets up the two-row selection that the next
    // press makes.
    QTest::mouseClick(second, Qt::LeftButton, {}, second->rect().center());
    EXPECT_EQ(list_->controller().selectedRows(), QList<int>{1});
    // The right press adds row 0 to the chosen row 1, so the command picked below has two
    // attachments to save.
    QTest::mousePress(first, Qt::RightButton, {}, first->rect().center());
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 2000));
    // Takes the last entry, and the assertion after it stops the test if another command ever
    // stands there.
    QAction* download = menu->actions().back();
    ASSERT_EQ(download->text(), localized(QStringLiteral("attachment.save.2download")));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(download).center());
    // Both files must arrive. Were the command to act just on the tile under the pointer, b.txt
    // would be absent.
    for (const char* name : {"a.txt", "b.txt"}) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(store_.downloads() + "/" + name); }, 2000))
            << name << " was not saved to Downloads";
    }
    // Completes the earlier right press, so the double click starts with no button held.
    QTest::mouseRelease(first, Qt::RightButton, {}, first->rect().center());
    QTest::mouseDClick(first, Qt::LeftButton, {}, first->rect().center());
    // The selection shrinks from both rows to the one that was double-clicked.
    EXPECT_EQ(list_->controller().selectedRows(), QList<int>{0});
    EXPECT_EQ(opener_->opened, QStringList{list_->controller().at(0)->fullPath()});
}

// A click on a reader's tile leaves the keyboard with the pane around the
// strip: Space previews nothing, Select All chooses no tile and Page Down
// scrolls the pane. A compose list takes the keyboard on a click and keeps
// its keys.
TEST_F(WANAttachmentsListViewTest, OnlyAnEditableStripTakesTheKeyboardOnAClick) {
    QScrollArea pane;
    pane.resize(560, 240);
    pane.setWidgetResizable(true);
    // The pane takes ownership of the page in setWidget, and the strips are the page's children,
    // so they go when the pane leaves scope.
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* reader = new WANAttachmentsListView(page, services_);
    reader->setAttachmentStyle(1);
    auto* compose = new WANAttachmentsListView(page, services_);
    compose->setEditable(true);
    column->addWidget(reader);
    column->addWidget(compose);
    // Makes the page far taller than the 240 pixels of the pane. Without it there would be nothing
    // to scroll and Page Down could not be checked.
    column->addSpacing(2000);
    pane.setWidget(page);
    reader->refreshAttachments({store_.model("photo.png", pngBytes(Qt::red)), store_.model("notes.txt", "n")});
    compose->refreshAttachments({store_.model("a.txt", "a"), store_.model("b.txt", "b")});
    pane.show();
    // A widget has the keyboard focus only in the active window, so the focus checks below would
    // mean nothing without this.
    QApplication::setActiveWindow(&pane);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    // Sends the key where a real keyboard would, to the focused widget, or to the pane if there is
    // none. Sending it straight to the reader's strip would go round the very thing under test.
    const auto typed = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &pane, key, modifiers);
    };

    kvm::RectAttachmentTile* tile = tileAt(*reader, 0);
    ASSERT_NE(tile, nullptr) << "the row is no attachment tile";
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    EXPECT_EQ(reader->controller().selectedRows(), QList<int>{0});
    EXPECT_FALSE(reader->hasFocus());
    typed(Qt::Key_Space);
    EXPECT_FALSE(reader->previewVisible()) << "Space previewed the tile";
    typed(Qt::Key_A, Qt::ControlModifier);
    // Of the two tiles just the clicked one stays chosen, so Select All did not reach this strip.
    EXPECT_EQ(reader->controller().selectedRows(), QList<int>{0});
    typed(Qt::Key_PageDown);
    EXPECT_GT(pane.verticalScrollBar()->value(), 0) << "Page Down did not scroll the pane";

    // Scrolls back to the top, so that the compose list is in view again for the click.
    pane.verticalScrollBar()->setValue(0);
    QTest::mouseClick(compose->viewport(), Qt::LeftButton, {},
                      compose->visualRect(compose->model()->index(0, 0)).center());
    EXPECT_TRUE(compose->hasFocus());
    typed(Qt::Key_A, Qt::ControlModifier);
    // The same key that left the reader's selection alone now chooses both rows, as the click gave
    // this strip the focus.
    EXPECT_EQ(compose->controller().selectedRows(), (QList<int>{0, 1}));
}

// The reader's tiles: a chosen one on the grey of the selection with
// rounded corners and no outline, the others clear over the card.
TEST_F(WANAttachmentsListViewTest, AReadersTileIsGreyWhenChosenAndClearOtherwise) {
    // Gives the window a known, filled background, so that a tile which paints nothing shows up as
    // exactly white in the picture.
    QPalette white = window_.palette();
    white.setColor(QPalette::Window, Qt::white);
    window_.setPalette(white);
    window_.setAutoFillBackground(true);
    list_->setAttachmentStyle(1);
    list_->refreshAttachments({store_.model("a.txt", "a"), store_.model("b.txt", "b")});
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    kvm::RectAttachmentTile* chosen = tileAt(*list_, 0);
    kvm::RectAttachmentTile* other = tileAt(*list_, 1);
    ASSERT_TRUE(chosen && other) << "the rows are no attachment tiles";
    QTest::mouseClick(chosen, Qt::LeftButton, {}, chosen->rect().center());
    ASSERT_TRUE(chosen->isSelected());
    const QImage shot = window_.grab().toImage();
    // Reads the picture at a point given in the tile's own coordinates. The picture has device
    // pixels, so the mapped point is scaled: at a ratio of 2, window point (10, 24) is read at
    // (20, 48).
    const auto at = [&](const QWidget* tile, int x, int y) {
        return shot.pixelColor(tile->mapTo(&window_, QPoint(x, y)) * shot.devicePixelRatio());
    };
    const QColor grey(238, 238, 238);
    const int h = kvm::RectAttachmentTile::kHeight;
    const int w = kvm::RectAttachmentTile::kWidth;
    // Halfway down, the outermost column must already be the fill, as an outline would show there
    // in another colour.
    EXPECT_EQ(at(chosen, 0, h / 2), grey) << "the chosen tile has an outline";
    EXPECT_EQ(at(chosen, w - 1, h / 2), grey);
    EXPECT_NE(at(chosen, 0, 0), grey) << "the chosen tile's corners are square";
    // The points keep to the edges, where a fill or an outline would show.
    for (const QPoint& point : {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w - 2, 2), QPoint(w / 2, h - 1)}) {
        EXPECT_EQ(at(other, point.x(), point.y()), QColor(Qt::white)) << "the other tile is not clear at " << point.x()
                                                                      << "," << point.y();
    }
}

}  // namespace
