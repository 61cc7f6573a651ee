/*
 * Drives the attachment tiles through their setters, menus and synthetic mouse events, and checks
 * their widgets and the requests they send to their delegate. A recording delegate turns the
 * requests into a list of words, so both their kind and their order can be compared. In the
 * fixture a hand-driven clock replaces real time, which lets the delayed hiding of the progress
 * bar be tested to the millisecond. The last test covers the other kind of tile without the
 * fixture.
 */
#include "UI/Components/Zorvel/Attachment/attachment_tile.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <memory>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/nsview_wanex.h"
#include "tests/UI/ui_test_app.h"

namespace attachment_tile_test {

// Each request is appended as one word, which makes order and repetition part of the comparison.
// The application names are read from a field, so a test has to fill it before it asks for the
// menu.
class RecordingList : public kvm::AttachmentTileDelegate {
public:
    void onRemove(kvm::AttachmentTileBase*) override { calls << "remove"; }
    void onOpen(kvm::AttachmentTileBase*) override { calls << "open"; }
    void onSave(kvm::AttachmentTileBase*) override { calls << "save"; }
    void onSaveToDownload(kvm::AttachmentTileBase*) override { calls << "download"; }
    void onCopy(kvm::AttachmentTileBase*) override { calls << "copy"; }
    void onSelect(kvm::AttachmentTileBase*) override { calls << "select"; }
    void onDeselectAll(kvm::AttachmentTileBase*) override { calls << "deselectAll"; }
    QStringList applicationsCanOpenFileFromView(kvm::AttachmentTileBase*) override { return applications; }
    void onOpenWithApplication(kvm::AttachmentTileBase*, const QString& application) override {
        calls << "openWith:" + application;
    }

    QStringList applications;
    QStringList calls;
};

// The menu's entries as texts, "-" for a separator, "Name>" for a submenu.
QStringList entries(QMenu* menu) {
    QStringList out;
    for (QAction* action : menu->actions()) {
        // Separators are tested first because they are actions too and would otherwise be listed
        // by their text.
        if (action->isSeparator()) out << "-";
        else if (action->menu()) out << action->text() + ">";
        else out << action->text();
    }
    return out;
}

// Expected titles go through the same lookup as localized ones, so the menu tests do not depend on
// the language in use.
QString t(const char* key) { return kvm::localized(QString::fromLatin1(key)); }

class AttachmentTileTest : public ::testing::Test {
protected:
    AttachmentTileTest() {
        kvm::setUiClock(clock);
        tile.setDelegate(&list);
    }
    // The clock setting is global. Resetting it here keeps the manual clock from reaching tests
    // that run later in the same process.
    ~AttachmentTileTest() override { kvm::setUiClock(nullptr); }

    // sendEvent delivers before it returns, so the recorded calls can be checked right after a
    // press. The button is passed twice: once as the one that changed, once as the set of buttons
    // held down.
    void press(QWidget& widget, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(10, 10), widget.mapToGlobal(QPointF(10, 10)), button,
                          button, modifiers);
        QCoreApplication::sendEvent(&widget, &event);
    }

    // The order of these members matters. The application must exist before the tile, because a
    // QWidget cannot be built without one, and the list comes before the tile so that it outlives
    // the widget that was given its address.
    quenrak::test::UiAppFirst app;
    std::shared_ptr<kvm::ManualUiClock> clock = std::make_shared<kvm::ManualUiClock>();
    RecordingList list;
    kvm::RectAttachmentTile tile;
};

TEST_F(AttachmentTileTest, ProgressShowsWhileRunningAndHidesAfterCompletion) {
    QProgressBar* bar = tile.progressView();
    struct Step {
        double percent;
        bool visibleAtOnce;
        bool visibleAfterDelay;
    };
    // 0 hides, 50 shows, 100 stays for 0.2 s then hides, 99.9995 counts as done.
    const Step steps[] = {{0, false, false}, {50, true, true}, {100, true, false}, {50, true, true},
                          {99.9995, true, false}, {0.0005, false, false}};
    // The steps run on one tile, each starting 200 ms after the one before. At 199 ms the bar must
    // still look as it did at once, and one more millisecond completes the delay: after 100 it is
    // visible at 199 and hidden at 200. A value of 0.0005 is treated like zero and hides the bar
    // immediately.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.percent);
        tile.setProgress(step.percent);
        EXPECT_EQ(!bar->isHidden(), step.visibleAtOnce);
        clock->advance(199);
        EXPECT_EQ(!bar->isHidden(), step.visibleAtOnce);
        clock->advance(1);
        EXPECT_EQ(!bar->isHidden(), step.visibleAfterDelay);
    }
    tile.setProgress(50);
    EXPECT_EQ(bar->value(), 50);
}

// Completion at 0 ms would hide the bar at 200 ms. The new progress arrives at 100 ms and the
// clock then runs to 300 ms, past that moment, so a pending hide that still took effect would be
// caught.
TEST_F(AttachmentTileTest, ALaterProgressKeepsTheBarThatAnEarlierCompletionWouldHide) {
    tile.setProgress(100);
    clock->advance(100);
    tile.setProgress(30);  // a new transfer of the same tile
    clock->advance(200);
    EXPECT_FALSE(tile.progressView()->isHidden());
}

// Type 1 drops the submenu for choosing an application, and an editable tile gains the remove
// entry and a separator in front. The four cases are the combinations of these two settings.
TEST_F(AttachmentTileTest, MenusFollowEditingAndBigAttachments) {
    struct Case {
        bool editable;
        unsigned type;
        QStringList expected;
    };
    const QStringList full = {t("attachment.open"), t("attachment.open.with") + ">", "-", t("attachment.save"),
                              t("attachment.save.2download")};
    const Case cases[] = {
        {false, 0, full},
        {true, 0, QStringList{t("attachment.remove"), "-"} + full},
        {false, 1, {t("attachment.open"), "-", t("attachment.save"), t("attachment.save.2download")}},
        {true, 1, {t("attachment.remove"), "-", t("attachment.open"), "-", t("attachment.save"),
                   t("attachment.save.2download")}},
    };
    for (const Case& c : cases) {
        // Packs both settings into one number for the failure message: 11 means editable with type
        // 1, 10 means editable with type 0.
        SCOPED_TRACE(c.editable * 10 + c.type);
        tile.setEditable(c.editable);
        tile.setAttchmentType(c.type);
        // The menu is fetched after both setters because its entries depend on them. The same tile
        // serves all cases, so entries left over from an earlier case would fail the comparison.
        QMenu* menu = tile.operationMenu();
        EXPECT_EQ(menu->title(), QStringLiteral("Contextual Menu"));
        EXPECT_EQ(entries(menu), c.expected);
    }
}

TEST_F(AttachmentTileTest, MenuItemsReachTheList) {
    list.applications = {"Viewer", "Editor"};
    tile.setEditable(true);
    QMenu* menu = tile.operationMenu();
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            EXPECT_EQ(entries(action->menu()), (QStringList{"Viewer", "Editor"}));
            // The second entry is chosen on purpose: "openWith:Editor" proves that the picked name
            // is passed on, not simply the first in the list.
            action->menu()->actions().at(1)->trigger();
        } else if (!action->isSeparator()) {
            action->trigger();
        }
    }
    EXPECT_EQ(list.calls, (QStringList{"remove", "open", "openWith:Editor", "save", "download"}));
}

TEST_F(AttachmentTileTest, NoApplicationsLeaveOpenWithEmpty) {
    EXPECT_TRUE(tile.openWithMenu()->actions().isEmpty());
    EXPECT_EQ(tile.openWithMenu()->title(), QStringLiteral("Open With Menu"));
}

TEST_F(AttachmentTileTest, RightClickAndControlClickSelectThroughTheListBeforeTheMenu) {
    // A plain left press records nothing, so the two selects below come from the control press and
    // the right press, one each.
    press(tile, Qt::LeftButton);
    EXPECT_TRUE(list.calls.isEmpty());
    press(tile, Qt::LeftButton, Qt::ControlModifier);
    press(tile, Qt::RightButton);
    EXPECT_EQ(list.calls, (QStringList{"select", "select"}));
}

// The returned value is the state after the call: select gives true, the toggles give false and
// then true, and deselect gives false even though reuse has already cleared the selection.
TEST_F(AttachmentTileTest, SelectionLookAndReuse) {
    EXPECT_TRUE(tile.select());
    EXPECT_EQ(tile.palette().color(QPalette::Window), QColor(238, 238, 238));
    EXPECT_FALSE(tile.toggleSelect());
    EXPECT_TRUE(tile.toggleSelect());
    tile.prepareForReuse();
    EXPECT_FALSE(tile.isSelected());
    EXPECT_FALSE(tile.deselect());
}

TEST_F(AttachmentTileTest, NameSetsTextTooltipAndIcon) {
    tile.setFileName(QStringLiteral("plan.pdf"));
    tile.setFileSize(QStringLiteral("12 KB"));
    EXPECT_EQ(tile.fileNameLabel()->text(), QStringLiteral("plan.pdf"));
    EXPECT_EQ(tile.fileNameLabel()->toolTip(), QStringLiteral("plan.pdf"));
    EXPECT_EQ(tile.fileSizeLabel()->text(), QStringLiteral("12 KB"));
    EXPECT_FALSE(tile.iconView()->pixmap().isNull());
}

TEST_F(AttachmentTileTest, ARowOfTilesInTheirStates) {
    QWidget strip;
    // The width holds three tiles and four gaps of 8 px, one at each end and two between. The
    // height leaves 8 px above and below, matching the y of 8 used for the tiles.
    strip.setFixedSize(3 * kvm::RectAttachmentTile::kWidth + 4 * 8, kvm::RectAttachmentTile::kHeight + 16);
    kvm::view::setBackgroundColor(&strip, Qt::white);
    struct Tile {
        const char* name;
        const char* size;
        unsigned type;
        double progress;
        bool selected;
    };
    const Tile tiles[] = {{"Quarterly plan.pdf", "1.2 MB", 0, 0, false},
                          {"chart.png", "84 KB", 0, 50, true},
                          {"Recordings.zip", "2.4 GB", 1, 0, false}};
    int x = 8;
    for (const Tile& t : tiles) {
        // The strip owns the tiles as their parent and deletes them when it goes out of scope.
        // Creating them before strip.show() also means they are shown together with it.
        auto* tile = new kvm::RectAttachmentTile(&strip);
        tile->move(x, 8);
        x += kvm::RectAttachmentTile::kWidth + 8;
        tile->setAttchmentType(t.type);
        tile->setFileName(QString::fromUtf8(t.name));
        tile->setFileSize(QString::fromUtf8(t.size));
        tile->setProgress(t.progress);
        if (t.selected) tile->select();
    }
    strip.show();
    const QImage shot = strip.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // The picture is saved for looking at. The test itself only requires that one was rendered, so
    // a changed appearance does not fail it.
    quenrak::test::saveScreenshot(shot, QStringLiteral("attachment-tiles.png"));
}

TEST(FileInfoTile, FixedTitlesAndRightClickOnly) {
    // Without the fixture nothing else has created the application, so this must come before the
    // tile.
    quenrak::test::uiApp();
    RecordingList list;
    kvm::FileInfoTile tile;
    tile.setDelegate(&list);
    tile.setEditable(true);
    // These titles are compared as plain literals, unlike the localized ones of the other tile.
    // The menu also ends with a copy entry, which the other one lacks.
    EXPECT_EQ(entries(tile.operationMenu()), (QStringList{"remove", "-", "open", "open with...>", "-", "save",
                                                          "save to Download", "-", "copy"}));
    // The same two presses that record a select on the other tile are sent here, and the list has
    // to stay empty after both.
    QMouseEvent control(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                        Qt::ControlModifier);
    QCoreApplication::sendEvent(&tile, &control);
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&tile, &right);
    EXPECT_TRUE(list.calls.isEmpty());  // no select step
    tile.operationMenu()->actions().last()->trigger();
    EXPECT_EQ(list.calls, QStringList{"copy"});
    // Text styles 11 and 12: the name 12 px in (34,34,34), the size 10 px
    // in grey 0.6.
    EXPECT_EQ(tile.fileNameLabel()->font().pixelSize(), 12);
    EXPECT_EQ(tile.fileNameLabel()->palette().color(QPalette::WindowText), QColor(34, 34, 34));
    EXPECT_EQ(tile.sizeLabel()->font().pixelSize(), 10);
    EXPECT_EQ(tile.sizeLabel()->palette().color(QPalette::WindowText), QColor::fromRgbF(0.6, 0.6, 0.6));
}

}  // namespace attachment_tile_test
