/*
 * Drives three compose toolbar pickers as real widgets: table size, link and alignment. Input goes
 * in through mouse events, field text and button clicks, and the result is read from the callback
 * or delegate that a composer would supply. The link sheet is opened several times on one
 * controller, so its cases depend on the text left by the step before.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "UI/Mail/Compose/toolbar_picker.h"
#include "tests/UI/ui_test_app.h"

namespace compose {
namespace {

TEST(TablePicker, PointerAtFiftyFiftyShowsThreeByThreeAndTheClickReportsIt) {
    quenrak::test::uiApp();
    TablePickerController picker;
    QList<std::pair<unsigned, unsigned>> clicked;
    picker.tableSelectedBlock = [&](unsigned rows, unsigned columns) { clicked.append({rows, columns}); };
    picker.show();
    TableSelectView* grid = picker.selectView();
    // The size is fixed because the same pointer position selects a different number of squares in
    // a grid of another size.
    grid->resize(220, 220);
    // A click before the pointer moved reports no size.
    picker.onComposeViewClicked();
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), grid->mapToGlobal(QPointF(50, 50)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(grid, &move);
    // `grab` paints the grid right here, after the pointer move; the label is read only once the
    // queued events have run.
    const QImage painted = grid->grab().toImage();
    QCoreApplication::processEvents();
    EXPECT_EQ(picker.infoLabel()->text(), QStringLiteral("3 X 3"));
    quenrak::test::saveScreenshot(picker.grab().toImage(), QStringLiteral("compose-table-picker.png"));
    // A lit square (top left) and an unlit one (bottom right) in their colours.
    EXPECT_EQ(painted.pixelColor(10, 10), QColor(213, 228, 250));
    EXPECT_EQ(painted.pixelColor(205, 205), QColor(246, 246, 246));
    picker.onComposeViewClicked();
    ASSERT_EQ(clicked.size(), 2);
    EXPECT_EQ(clicked[0], (std::pair<unsigned, unsigned>{0, 0}));
    EXPECT_EQ(clicked[1], (std::pair<unsigned, unsigned>{3, 3}));
}

struct LinkAnswers final : MakeLinkControllerDelegate {
    void onlinkMake(const QString& url) override { links.append(url); }
    QStringList links;
};

TEST(LinkSheet, OkNeedsAUrlAndCancelSendsNothing) {
    quenrak::test::uiApp();
    QWidget window;
    window.show();
    // Declared before the controller, which holds a plain pointer to it, so it outlives the
    // controller.
    LinkAnswers answers;
    MakeLinkController link;
    link.delegate = &answers;
    link.activateSheetInWindow(&window);
    struct Case {
        const char* text;
        bool enabled;
    };
    // The last case matters beyond the loop: its text stays in the field through `cancel` and is
    // the link sent later, so it has to be a valid one.
    const Case cases[] = {
        {"quenrak.test", false},
        {"http:/x", false},
        {"://x", false},
        {"https://quenrak.test/a", true},
        // Only links a reader may follow: a script or a file would act on
        // the recipient's side.
        {"javascript:alert(1)//https://x", false},
        {"javascript://quenrak.test/%0Aalert(1)", false},
        {"file:///etc/passwd", false},
        {"data:text/html,<b>x</b>", false},
        {"https://", false},
        {"mailto:ann@quenrak.test", true},
        {"tel:+4930123", true},
        {"HTTP://QUENRAK.TEST", true},
        {"https://quenrak.test/a", true},
    };
    for (const auto& c : cases) {
        link.linkTextField()->setText(QString::fromUtf8(c.text));
        // Read straight after `setText`, with no event loop between: the button must follow the
        // text at once.
        EXPECT_EQ(link.okButton()->isEnabled(), c.enabled) << c.text;
    }
    link.cancel();
    EXPECT_TRUE(answers.links.isEmpty());
    link.activateSheetInWindow(&window);
    // The field keeps the last text.
    EXPECT_EQ(link.linkTextField()->text(), QStringLiteral("https://quenrak.test/a"));
    link.okButton()->click();
    EXPECT_EQ(answers.links, QStringList{QStringLiteral("https://quenrak.test/a")});
    // Return in the field ends the sheet whatever the button shows: the
    // sheet still writes no link it would not offer.
    link.activateSheetInWindow(&window);
    link.linkTextField()->setText(QStringLiteral("javascript:alert(1)"));
    // Ends the sheet without going through the button, so a disabled button alone would not stop
    // this link. The count stays at the one link sent before.
    link.done();
    EXPECT_EQ(answers.links.size(), 1);
    // Spaces around a link are cut off before it is used.
    EXPECT_EQ(MakeLinkController::mailLink(QStringLiteral("  https://quenrak.test/b ")),
              QStringLiteral("https://quenrak.test/b"));
    EXPECT_FALSE(link.sheet()->isVisible());
}

// The numbers sent are 0 for left, 1 for centre and 2 for right.
TEST(AlignmentPicker, ButtonsSendLeftCentreRight) {
    quenrak::test::uiApp();
    struct Answers final : AlignmentSelectDelegate {
        void onSelectAlignment(unsigned alignment) override { chosen.append(alignment); }
        QList<unsigned> chosen;
    } answers;
    AlignmentPicker picker;
    picker.delegate = &answers;
    // Buttons are found by object name and clicked out of order, so numbers that merely followed
    // the order of the clicks would give 0, 1, 2 and fail.
    for (const char* name : {"right", "left", "center"}) {
        picker.findChild<QAbstractButton*>(QString::fromLatin1(name))->click();
    }
    EXPECT_EQ(answers.chosen, (QList<unsigned>{2, 0, 1}));
}

}  // namespace
}  // namespace compose
