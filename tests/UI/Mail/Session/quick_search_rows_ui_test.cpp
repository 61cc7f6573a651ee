// The quick-search window's rows: headers 24 high, results 32, and a
// selected result's title in the colour it has unselected, over a grey
// selection that fills the row.
#include <gtest/gtest.h>

#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>

#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Mail/Session/quick_search_rows.h"
#include "tests/UI/ui_test_app.h"

namespace quick_search_rows {

constexpr int kGroupRole = Qt::UserRole + 1;

QStandardItem* row(const QString& title, bool group) {
    auto* item = new QStandardItem(title);
    item->setData(group, kGroupRole);
    return item;
}

TEST(QuickSearchRows, HeadersAre24HighAndResults32) {
    quenrak::test::uiApp();
    QStandardItemModel model;
    for (auto* item : {row("Contacts", true), row("Olivia Brown", false), row("Mails", true),
                       row("Weekly status", false), row("Design review notes", false)}) {
        model.appendRow(item);
    }
    QListView list;
    list.setModel(&model);
    list.setItemDelegate(new kvm::KVMSpotlightRowDelegate(kGroupRole, 0, &list));
    list.resize(300, 400);
    list.show();
    const int expected[] = {24, 32, 24, 32, 32};
    for (int i = 0; i < model.rowCount(); ++i) {
        EXPECT_EQ(list.visualRect(model.index(i, 0)).height(), expected[i]) << i;
    }
}

// A result row with the title "WWWWWWWW", painted on white.
QImage paintedRow(bool selected) {
    QStandardItemModel model;
    model.appendRow(row(QStringLiteral("WWWWWWWW"), false));
    kvm::KVMSpotlightRowDelegate delegate(kGroupRole);
    QImage image(300, 32, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
    delegate.paint(&painter, option, model.index(0, 0));
    painter.end();
    return image;
}

// The darkest pixel of a result row, which is the title's colour where a
// stem is fully covered.
QColor darkestOf(bool selected) {
    const QImage image = paintedRow(selected);
    QColor darkest = Qt::white;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.lightness() < darkest.lightness()) darkest = c;
        }
    }
    return darkest;
}

TEST(QuickSearchRows, ASelectedResultKeepsItsTitleColour) {
    quenrak::test::uiApp();
    const QColor title = KVMUIConfiguration::shared().t3Color();
    EXPECT_EQ(darkestOf(false).rgb(), title.rgb());
    EXPECT_EQ(darkestOf(true).rgb(), title.rgb());
    // The selection fills the whole row in grey 238, to its edges; an
    // unselected row leaves the white.
    const QImage selected = paintedRow(true);
    for (const QPoint p : {QPoint(290, 16), QPoint(0, 0), QPoint(299, 31)})
        EXPECT_EQ(selected.pixelColor(p).rgb(), QColor(238, 238, 238).rgb()) << p.x() << "," << p.y();
    EXPECT_EQ(paintedRow(false).pixelColor(290, 16).rgb(), QColor(Qt::white).rgb());
}

}  // namespace quick_search_rows
