// The quick-search window's rows: headers 24 high, results 32, and a
// selected result's title in the colour it has unselected.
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

// The darkest pixel of a result row painted with the title "WWWW", which
// is the title's colour where a stem is fully covered.
QColor darkestOf(bool selected) {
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
}

}  // namespace quick_search_rows
