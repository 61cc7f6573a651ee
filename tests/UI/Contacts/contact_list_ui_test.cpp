// The contact list's widget offscreen: every keyboard move and click is
// announced at once; the search field's drop-down takes the arrows
// while it shows and announces an empty selection, and clearing the field
// announces the list's contact again; a reload, a move of the selected
// contact's row or a full resync that writes it under a new row id keeps
// that contact selected. The list's rows and the drop-down's show the
// service's pictures, the letter avatar while there is none.
// A mail of the contact detail's list opens once per double-click.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QWindow>

#include "Infrastructure/Shell/notification_bus.h"
#include "UI/Components/Common/kvm_action_buttons.h"
#include "UI/Contacts/contacts_page.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/records/wan_mail.h"
#include "contact.h"
#include "gem/context.h"
#include "tests/UI/Contacts/picture_manager.h"
#include "tests/UI/ui_test_app.h"

namespace {

using namespace kvm;

WANContact listPerson(const QString& name, const QString& email) {
    WANMutableContact c;
    c.setName(name);
    c.setDisplayName(name);
    c.setEmail(email);
    return c;
}

std::unique_ptr<QAbstractItemModel> threeSections(int perSection) {
    auto model = std::make_unique<QStandardItemModel>();
    for (const char* letter : {"A", "B", "C"}) {
        auto* section = new QStandardItem(QString::fromLatin1(letter));
        for (int i = 0; i < perSection; ++i) {
            auto* row = new QStandardItem;
            row->setData(QVariant::fromValue(listPerson(QStringLiteral("%1 %2").arg(letter).arg(i),
                                                    QStringLiteral("%1%2@x.org").arg(letter).arg(i))),
                         bridge::ACDItemModel::ObjectRole);
            section->appendRow(row);
        }
        model->appendRow(section);
    }
    return model;
}

int listAnnouncements(const QSignalSpy& spy) {
    int n = 0;
    for (const auto& post : spy) n += post[0].toString() == QLatin1String(kSelectedContactNotification);
    return n;
}

// The list shows a folder ("all" unless named), its sections open, on the
// screen.
void showContacts(ContactListWidget& widget, ContactListController& controller, const char* name = "all",
                  int type = 100, const char* id = "34") {
    widget.setController(&controller);
    widget.resize(300, 600);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    WANMutableFolder folder;
    folder.setName(QString::fromLatin1(name));
    folder.setType(type);
    folder.setFolderID(QString::fromLatin1(id));
    controller.showFolder(folder);
}

struct ContactListFixture {
    ContactListWidget widget{nullptr, ContactSearchResults::Source{
                                          [](const QString& key) {
                                              return key.startsWith(QLatin1String("li"))
                                                         ? QList<WANContact>{listPerson("Lin", "lin@x.org"),
                                                                             listPerson("Lina", "lina@x.org"),
                                                                             listPerson("Liu", "liu@x.org")}
                                                         : QList<WANContact>{};
                                          },
                                          {},
                                          {}}};
    std::unique_ptr<ContactListController> controller;
    ContactListFixture() {
        ContactListSource source;
        source.contactModel = [](const QString&) { return threeSections(5); };
        controller = std::make_unique<ContactListController>(widget, source);
        showContacts(widget, *controller, "Team A", 104, "36");
        QCoreApplication::processEvents();
    }
};

TEST(ContactListWidget, EveryKeyboardMoveAndClickIsAnnouncedAtOnce) {
    quenrak::test::uiApp();
    ContactListFixture f;
    QTreeView* tree = f.widget.tree();
    tree->setFocus();
    QSignalSpy posted(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo);
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(tree, Qt::Key_Down);
        QCoreApplication::processEvents();  // past a section row to the contact after it
        EXPECT_EQ(listAnnouncements(posted), i + 1) << "down " << i + 1;
        EXPECT_EQ(posted.last()[1].toMap().value(kSelectedContactKey).value<WANContact>().name(),
                  ContactListController::contactAt(tree->currentIndex()).name());
    }
    // Ten contacts down from the first, the section rows passed over.
    EXPECT_EQ(posted.last()[1].toMap().value(kSelectedContactKey).value<WANContact>().name(), QStringLiteral("C 0"));
    QAbstractItemModel* rows = tree->model();
    const QModelIndex row = rows->index(4, 0, rows->index(1, 0));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row).center());
    EXPECT_EQ(listAnnouncements(posted), 11);
    EXPECT_EQ(posted.last()[1].toMap().value(kSelectedContactKey).value<WANContact>().name(), QStringLiteral("B 4"));
    // Up from the first contact of a section lands on the last of the one
    // before.
    tree->setFocus();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(rows->index(0, 0, rows->index(2, 0))).center());
    QTest::keyClick(tree, Qt::Key_Up);
    QTest::qWait(20);
    EXPECT_EQ(ContactListController::contactAt(tree->currentIndex()).name(), QStringLiteral("B 4"));
}

// A section row opens with a line across the whole row; the first contact
// under it has none, the others one from 56 pixels in.
TEST(ContactListWidget, SectionRowsOpenWithALine) {
    quenrak::test::uiApp();
    ContactListFixture f;
    QTreeView* tree = f.widget.tree();
    QAbstractItemModel* rows = tree->model();
    const QImage shot = tree->viewport()->grab().toImage();
    quenrak::test::saveScreenshot(f.widget.grab().toImage(), "contact-list.png");
    const QColor line(221, 221, 221);
    const QRect section = tree->visualRect(rows->index(1, 0));
    EXPECT_EQ(shot.pixelColor(4, section.top()), line);
    EXPECT_EQ(shot.pixelColor(section.center().x(), section.top()), line);
    const QRect first = tree->visualRect(rows->index(0, 0, rows->index(1, 0)));
    EXPECT_NE(shot.pixelColor(100, first.top()), line);
    const QRect second = tree->visualRect(rows->index(1, 0, rows->index(1, 0)));
    EXPECT_EQ(shot.pixelColor(100, second.top()), line);
    EXPECT_NE(shot.pixelColor(20, second.top()), line);
}

TEST(ContactListWidget, TheDropDownTakesTheArrowsAndClearingAnnouncesTheListAgain) {
    quenrak::test::uiApp();
    ContactListFixture f;
    QLineEdit* field = f.widget.searchField();
    field->setFocus();
    QSignalSpy posted(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo);
    QTest::keyClicks(field, QStringLiteral("li"));
    ASSERT_TRUE(f.widget.dropDown().isShown());
    // Typing covers the list: the detail pane is told of no contact.
    ASSERT_GE(listAnnouncements(posted), 1);
    EXPECT_TRUE(posted.first()[1].toMap().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.widget.dropDown().tableView()->currentIndex().isValid(); }, 2000));
    QListView* drop = f.widget.dropDown().tableView();
    EXPECT_EQ(drop->currentIndex().row(), 0);
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);  // the last row stays
    EXPECT_EQ(drop->currentIndex().row(), 2);
    EXPECT_EQ(field->text(), QStringLiteral("li"));  // the caret did not move the text
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(drop->currentIndex().row(), 1);
    quenrak::test::saveScreenshot(f.widget.grab().toImage(), QStringLiteral("contacts-search.png"));
    posted.clear();
    field->clear();
    EXPECT_FALSE(f.widget.dropDown().isShown());
    ASSERT_EQ(listAnnouncements(posted), 1);
    EXPECT_FALSE(posted.last()[1].toMap().value(kSelectedContactKey).value<WANContact>().isNull());
    quenrak::test::saveScreenshot(f.widget.grab().toImage(), QStringLiteral("contact-list.png"));
}

// The avatar at the middle of a row of `view`, as painted.
QColor rowAvatarColour(QAbstractItemView* view, const QModelIndex& row) {
    const QRect rect = view->visualRect(row);
    const QImage shot = view->viewport()->grab().toImage();
    return shot.pixelColor(rect.left() + 12 + 18, rect.top() + 12 + 18);
}

TEST(ContactListWidget, SearchResultsShowThePicturesAndTheLetterAvatarMeanwhile) {
    quenrak::test::uiApp();
    auto manager = std::make_shared<PictureManager>();
    manager->memory.insert(QStringLiteral("lin@x.org"), filled(Qt::green));
    setAvatarServices({[manager](const QString&) { return manager; },
                       [](const QString&, const QString&, double) { return filled(Qt::gray); }});
    struct Restore {
        ~Restore() { setAvatarServices({}); }
    } restore;
    ContactListFixture f;
    QLineEdit* field = f.widget.searchField();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("li"));
    ASSERT_TRUE(f.widget.dropDown().isShown());
    QListView* drop = f.widget.dropDown().tableView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->pending.count(QStringLiteral("liu@x.org")) == 1; }, 2000));
    EXPECT_EQ(rowAvatarColour(drop, drop->model()->index(0, 0)), QColor(Qt::green));
    EXPECT_EQ(rowAvatarColour(drop, drop->model()->index(2, 0)), QColor(Qt::gray));
    manager->pending[QStringLiteral("liu@x.org")](filled(Qt::blue), {}, 0, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(rowAvatarColour(drop, drop->model()->index(2, 0)), QColor(Qt::blue));
    EXPECT_EQ(manager->asked.count(QStringLiteral("liu@x.org")), 1);
    quenrak::test::saveScreenshot(f.widget.grab().toImage(), QStringLiteral("contacts-search-pictures.png"));
}

}  // namespace

namespace {

// A right click on a contact outside the selection selects it and tells
// the detail pane at once, so that the menu's edit or delete acts on the
// contact the pane shows.
TEST(ContactListWidget, ARightClickOutsideTheSelectionAnnouncesTheRow) {
    quenrak::test::uiApp();
    ContactListFixture f;
    QTreeView* tree = f.widget.tree();
    QAbstractItemModel* rows = tree->model();
    const QModelIndex row = rows->index(2, 0, rows->index(1, 0));
    ASSERT_FALSE(tree->selectionModel()->isSelected(row));
    QSignalSpy posted(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo);
    QString menuFirst;
    QTimer::singleShot(50, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            if (!menu->actions().isEmpty()) menuFirst = menu->actions().first()->text();
            menu->close();
        }
    });
    emit tree->customContextMenuRequested(tree->visualRect(row).center());
    EXPECT_FALSE(menuFirst.isEmpty());
    ASSERT_EQ(listAnnouncements(posted), 1);
    EXPECT_EQ(posted.last()[1].toMap().value(kSelectedContactKey).value<WANContact>().name(), QStringLiteral("B 2"));
    EXPECT_TRUE(tree->selectionModel()->isSelected(row));
}

}  // namespace

namespace {

// The drop-down searches again when the contacts change while it shows:
// an edited name shows as edited, a deleted contact goes, and the chosen
// person stays chosen.
TEST(ContactListWidget, TheDropDownFollowsAnEditAndADelete) {
    quenrak::test::uiApp();
    QList<WANContact> people{listPerson("Lin", "lin@x.org"), listPerson("Lina", "lina@x.org"),
                             listPerson("Liu", "liu@x.org")};
    ContactListWidget widget{nullptr, ContactSearchResults::Source{
                                          {},
                                          [&](const QString&, QObject*, std::function<void(const QList<WANContact>&)> found) {
                                              found(people);
                                          },
                                          {}}};
    ContactListSource source;
    source.contactModel = [](const QString&) { return threeSections(2); };
    ContactListController controller(widget, source);
    showContacts(widget, controller);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    widget.searchField()->setFocus();
    QTest::keyClicks(widget.searchField(), QStringLiteral("li"));
    ASSERT_TRUE(widget.dropDown().isShown());
    QListView* drop = widget.dropDown().tableView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return drop->currentIndex().isValid(); }, 2000));
    QTest::keyClick(widget.searchField(), Qt::Key_Down);
    ASSERT_EQ(widget.searchResults().contactAt(drop->currentIndex().row()).email(), QStringLiteral("lina@x.org"));
    people = {listPerson("Lin", "lin@x.org"), listPerson("Lina Park", "lina@x.org")};
    QAbstractItemModel* rows = widget.tree()->model();
    rows->setData(rows->index(0, 0, rows->index(0, 0)), QStringLiteral("changed"), Qt::DisplayRole);
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget.searchResults().results().size() == 2; }, 2000));
    EXPECT_EQ(widget.searchResults().results()[1].name(), QStringLiteral("Lina Park"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return drop->currentIndex().isValid(); }, 2000));
    EXPECT_EQ(widget.searchResults().contactAt(drop->currentIndex().row()).email(), QStringLiteral("lina@x.org"));
}

// Saving an edited contact reloads the list, or moves the contact's row to
// its new place (a name under another letter): the view drops its
// selection either way, and the list selects that contact again, not the
// first row.
TEST(ContactListWidget, AReloadOrAMovedRowKeepsTheSelectedContact) {
    quenrak::test::uiApp();
    struct Rows : QStandardItemModel {
        void reload() {
            beginResetModel();
            endResetModel();
        }
        // A full resync of the folder: every contact written again under a
        // new row id, its item id on the service kept.
        void resync(const std::function<QVariant(const QString& name)>& stored) {
            beginResetModel();
            blockSignals(true);
            for (int s = 0; s < rowCount(); ++s) {
                for (int r = 0; r < item(s)->rowCount(); ++r) {
                    QStandardItem* row = item(s)->child(r);
                    const WANContact old = row->data(bridge::ACDItemModel::ObjectRole).value<WANContact>();
                    row->setData(stored(old.name()), bridge::ACDItemModel::ObjectRole);
                }
            }
            blockSignals(false);
            endResetModel();
        }
        // A layout change that cannot tell where the rows went (the live
        // model's answer to a change it gives up on, before its reset).
        void loseRowPlaces() {
            emit layoutAboutToBeChanged();
            const QModelIndexList kept = persistentIndexList();
            changePersistentIndexList(kept, QModelIndexList(kept.size()));
            emit layoutChanged();
        }
    };
    static const auto context = [] {
        auto made = std::make_shared<gem::Context>();
        wan::Contact::registerClass(made);
        return made;
    }();
    const auto stored = [](const QString& name) {
        WANMutableContact c = WANMutableContact::withContext(GemContext(context));
        c.setName(name);
        c.setDisplayName(name);
        c.setEmail(name.toLower().remove(u' ') + QStringLiteral("@x.org"));
        c.setItemID(QStringLiteral("item-") + name);
        return QVariant::fromValue(WANContact(c));
    };
    // The changes, each on a turn of its own.
    QList<QStandardItem*> taken;
    const struct {
        const char* what;
        std::vector<std::function<void(Rows&)>> changes;
        // A new contact of another folder saved before the user chose.
        bool savedElsewhereFirst = false;
    } cases[] = {
        {"a reload", {[](Rows& rows) { rows.reload(); }}},
        {"a reload after a new contact of another folder was saved", {[](Rows& rows) { rows.reload(); }}, true},
        {"the row moved to another section",
         {[](Rows& rows) { rows.item(0)->appendRow(rows.item(1)->takeRow(1)); }}},
        {"the row taken out, then put in its new place a turn later",
         {[&](Rows& rows) { taken = rows.item(1)->takeRow(1); }, [&](Rows& rows) { rows.item(2)->appendRow(taken); }}},
        {"a layout change that loses the rows' places, then a reload",
         {[](Rows& rows) { rows.loseRowPlaces(); }, [](Rows& rows) { rows.reload(); }}},
        {"a full resync that writes every row again under a new row id",
         {[&](Rows& rows) { rows.resync(stored); }}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rows* shown = nullptr;
        ContactListWidget widget{nullptr, ContactSearchResults::Source{}};
        ContactListSource source;
        source.contactModel = [&](const QString&) {
            auto rows = std::make_unique<Rows>();
            for (const char* letter : {"A", "B", "C"}) {
                auto* section = new QStandardItem(QString::fromLatin1(letter));
                for (int i = 0; i < 3; ++i) {
                    auto* row = new QStandardItem;
                    row->setData(stored(QStringLiteral("%1 %2").arg(letter).arg(i)), bridge::ACDItemModel::ObjectRole);
                    section->appendRow(row);
                }
                rows->appendRow(section);
            }
            shown = rows.get();
            return std::unique_ptr<QAbstractItemModel>(std::move(rows));
        };
        ContactListController controller(widget, source);
        showContacts(widget, controller);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        QCoreApplication::processEvents();
        ASSERT_NE(shown, nullptr);
        QTreeView* tree = widget.tree();
        const QModelIndex edited = shown->index(1, 0, shown->index(1, 0));
        const WANContact contact = ContactListController::contactAt(edited);
        ASSERT_EQ(contact.name(), QStringLiteral("B 1"));
        if (c.savedElsewhereFirst) controller.contactSaved(stored(QStringLiteral("Elsewhere")).value<WANContact>());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(edited).center());
        ASSERT_EQ(ContactListController::contactAt(tree->currentIndex()).rid(), contact.rid());
        QSignalSpy posts(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo);
        for (const auto& change : c.changes) {
            change(*shown);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        const QModelIndexList selected = tree->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(ContactListController::contactAt(selected.first()).itemID(), contact.itemID())
            << ContactListController::contactAt(selected.first()).name().toStdString();
        // The detail pane is told the same contact.
        ASSERT_GT(listAnnouncements(posts), 0);
        QVariantMap told;
        for (const auto& post : posts) {
            if (post[0].toString() == QLatin1String(kSelectedContactNotification)) told = post[1].toMap();
        }
        EXPECT_EQ(told.value(QString::fromLatin1(kSelectedContactKey)).value<WANContact>().itemID(), contact.itemID());
    }
}

}  // namespace

namespace {

// The detail pane's bar shows each action as a picture (a pressed one
// too), named for a screen reader with its title; the header's labels
// are named with the contact's own name and address.
TEST(ContactDetailWidget, TheBarShowsPicturesAndTheHeaderSaysWhoItIs) {
    quenrak::test::uiApp();
    ContactDetailWidget detail;
    ContactActionState actions;
    actions.visible = {kContactActionSendMail, kContactActionEdit, kContactActionBlock, kContactActionDelete};
    actions.disabled = {kContactActionBlock};
    detail.showActions(actions);
    for (int64_t action : actions.visible) {
        QAbstractButton* button = detail.actionButton(action);
        ASSERT_TRUE(button) << action;
        EXPECT_FALSE(button->icon().isNull()) << action;
        EXPECT_FALSE(static_cast<KVMActionButtons::Button*>(button)->pressedIcon.isNull()) << action;
        EXPECT_EQ(button->accessibleName(), contactActionTitle(action));
        EXPECT_EQ(button->isEnabled(), action != kContactActionBlock);
    }
    detail.showHeader(QStringLiteral("Ann Lee"), QStringLiteral("ann@x.org"));
    QStringList names;
    for (QLabel* label : detail.findChildren<QLabel*>()) names << label->accessibleName();
    EXPECT_TRUE(names.contains(QStringLiteral("Ann Lee")));
    EXPECT_TRUE(names.contains(QStringLiteral("ann@x.org")));
}

// A mail of the detail's list opens once per double-click, and so does
// Return on it; a single click or a double-click on a heading or a field
// opens nothing.
TEST(ContactDetailWidget, EachDoubleClickOrReturnOnAMailOpensItOnce) {
    quenrak::test::uiApp();
    ContactDetailWidget detail;
    QList<QString> opened;
    ContactDetailSource source;
    source.mailsBetween = [](const QString& email, auto done, auto) {
        WANMutableMail mail;
        mail.setSubject(QStringLiteral("Lunch"));
        mail.setItemID(QStringLiteral("mail-1"));
        done(email, QList<WANMail>{mail});
        return std::shared_ptr<WANICancel>();
    };
    source.openMail = [&opened](const WANMail& mail) { opened << mail.itemID(); };
    ContactDetailController controller(detail, source);
    detail.setController(&controller);
    controller.setContact(listPerson(QStringLiteral("Ann Lee"), QStringLiteral("ann@x.org")));
    detail.resize(600, 500);
    detail.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&detail));

    QListView* list = detail.rowList();
    int mailRow = -1;
    for (int row = 0; row < controller.rows().size(); ++row) {
        if (controller.rows()[row].section == ContactDetailRow::Mail) mailRow = row;
    }
    ASSERT_GE(mailRow, 0);
    // Through the window, as the platform delivers a double-click: press,
    // release, press, double-click, release.
    QWindow* window = detail.windowHandle();
    const auto centre = [list, &detail](int row) {
        return list->viewport()->mapTo(&detail, list->visualRect(list->model()->index(row, 0)).center());
    };

    QTest::mouseClick(window, Qt::LeftButton, {}, centre(mailRow));
    EXPECT_TRUE(opened.isEmpty()) << "a single click opened the mail";
    for (int row = 0; row < mailRow; ++row) QTest::mouseDClick(window, Qt::LeftButton, {}, centre(row));
    EXPECT_TRUE(opened.isEmpty()) << "a double-click on a heading or a field opened a mail";

    for (int n = 1; n <= 2; ++n) {
        QTest::mouseDClick(window, Qt::LeftButton, {}, centre(mailRow));
        EXPECT_EQ(opened.size(), n) << "double-click " << n;
    }
    list->setFocus();
    list->setCurrentIndex(list->model()->index(mailRow, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(opened.size(), 3);
    EXPECT_EQ(opened.count(QStringLiteral("mail-1")), opened.size());
}

}  // namespace
