// The detail page and the editor over the real contacts and mail kits and
// the local test service's demo account: a "Team A" contact shows its
// personal rows, its business card (the one cached here at once, then the
// service's) and at most ten mails exchanged with it; block and unblock
// move spam@bad.example out of and into the service's "blocked"; a contact
// saved in the editor reaches "ungrouped" on the service; ten quick Downs
// in the page's list ask the service for one card; the detail header and
// the address card and the list's row show the service's avatar of an
// address; the whole page walks from the folders to a Team A contact and
// to the empty Archive; bob's address card adds him once, the summary
// card of a stored contact offers no add, and the search's rows follow an
// edit and a delete in any folder; the web contacts page refreshes the
// contact folders on the service.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStandardItemModel>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Components/Common/wan_avatar_downloader.h"
#include "UI/Components/Common/wan_image_manager.h"
#include "bridge/mail_common/wan_mail_root.h"
#include "UI/Contacts/contact_card.h"
#include "UI/Contacts/contact_detail.h"
#include "UI/Contacts/contact_editor.h"
#include "UI/Contacts/contact_folder_list.h"
#include "UI/Contacts/contact_list.h"
#include "UI/Contacts/contacts_page.h"
#include "UI/Components/Zorvel/H5/kv_web_contact_view_controller.h"
#include "Infrastructure/Shell/notification_bus.h"
#include "bridge/contact/wan_contact_module.h"
#include "bridge/mail_common/wan_folder_module.h"
#include "contact.h"
#include "gem/sql_query.h"
#include "src/contact/service/contact_service.h"
#include "src/contact/task/contact_pending_changes.h"
#include "tests/UI/Mail/Session/sidebar_world.h"
#include "tests/service/demo_contacts.h"
#include "tests/service/mailbox_seed.h"
#include "tests/UI/ui_test_app.h"

namespace {

using namespace kvm;
using sidebarworld::drain;
using sidebarworld::kDemo;
using sidebarworld::runUntil;
namespace testservice = quenrak::testservice;

std::string value(const std::shared_ptr<gem::Context>& db, const std::string& sql) {
    std::string out = "<no row>";
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = gem::SQLQuery::prepare(c, sql, false);
        if (q && q->next()) out = q->stringValueAtIndex(0);
    });
    return out;
}

// What the page was told last.
class LastDetailView final : public ContactDetailView {
public:
    void showHeader(const QString& n, const QString& e) override {
        name = n;
        email = e;
    }
    void showActions(const ContactActionState& a) override { actions = a; }
    void showRows(const QList<ContactDetailRow>& r) override {
        rows = r;
        ++shown;
    }
    void showUnsent(const ContactUnsentNotice& n) override { unsent = n; }
    QStringList values(int section) const {
        QStringList out;
        for (const auto& row : rows) {
            if (row.section == section) out << row.value;
        }
        return out;
    }
    int count(int section) const { return static_cast<int>(values(section).size()); }

    QString name, email;
    ContactActionState actions;
    QList<ContactDetailRow> rows;
    ContactUnsentNotice unsent;
    int shown = 0;
};

// The demo account signed in with the contacts kit beside the mail kit,
// its folder list, inbox and contact folders synced from the service.
class ContactsOverService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WANContactModule::GetInstance());
        contacts = WANContactModule::GetInstance();
        folders = WANFolderModule::GetInstance();
        ASSERT_TRUE(folders);
        WANFolder inbox;
        for (const WANFolder& f : folders->foldersWithTypes(world.account, {0, 2})) {
            if (f.name() == QLatin1String("Inbox")) inbox = f;
        }
        ASSERT_FALSE(inbox.isNull());
        world.syncFolder(inbox);
        refreshContacts(folders->foldersWithTypes(world.account, {kPersonalFolderType, kContactGroupType,
                                                                  kBlacklistFolderType}));
    }

    void refreshContacts(const QList<WANFolder>& list) {
        ASSERT_FALSE(list.isEmpty()) << "no contact folders were synced";
        bool answered = false;
        QObject receiver;
        contacts->refreshContactInFolders(
            list, world.account, &receiver, [&] { answered = true; }, [&](const WANError&) { answered = true; });
        ASSERT_TRUE(runUntil([&] { return answered; })) << "the contact refresh did not answer";
        drain();
    }
    WANFolder folderNamed(const QString& name) {
        for (const WANFolder& f : folders->foldersWithTypes(world.account, {kPersonalFolderType, kContactGroupType})) {
            if (f.name() == name) return f;
        }
        return {};
    }
    WANContact storedIn(const WANFolder& folder, const QString& email) {
        return contacts->findContactWithEmailInFolder(email, folder, false, world.account);
    }
    // The addresses of a folder's contacts on the service.
    QStringList serviceAddresses(const char* folderId) {
        return world.service().state().with([&](testservice::StateData& d) {
            QStringList out;
            for (const auto& [id, item] : d.contacts.contacts(kDemo, folderId)) {
                out << QString::fromStdString(item.value("email", std::string()));
            }
            return out;
        });
    }
    void setCard(const std::string& jobTitle) {
        world.service().state().with([&](testservice::StateData& d) {
            d.directory.setCard(kDemo, "lin.wei@partner.example",
                                {{"email", "lin.wei@partner.example"},
                                 {"name", "\xE6\x9E\x97\xE4\xBC\x9F"},
                                 {"nickName", "Lin"},
                                 {"jobTitle", jobTitle},
                                 {"departmentId", ""},
                                 {"departmentName", "Partnerships"},
                                 {"workNo", "P-0007"},
                                 {"mobile", "13900002222"}});
            return 0;
        });
    }

    // The contacts kit joins the mail kits before the SDK starts.
    const bool contactsKit = [] {
        wan::ContactService::Install();
        return true;
    }();
    sidebarworld::SidebarWorld world;
    std::shared_ptr<WANContactModule> contacts;
    std::shared_ptr<WANFolderModule> folders;
    QObject screen;
    LastDetailView view;
};

TEST_F(ContactsOverService, ATeamAContactShowsItsRowsItsCachedThenFreshCardAndItsMails) {
    const WANFolder teamA = folderNamed(QStringLiteral("Team A"));
    ASSERT_FALSE(teamA.isNull());
    WANContact lin;
    // The refresh answers once the folders are fetched; their rows are
    // written a moment later.
    ASSERT_TRUE(runUntil([&] {
        lin = storedIn(teamA, QStringLiteral("lin.wei@partner.example"));
        return !lin.isNull();
    })) << "Team A's contacts did not reach this account";

    ContactDetailController page(view, bridgeContactDetailSource(&screen));
    page.setContact(lin);
    EXPECT_EQ(view.email, QStringLiteral("lin.wei@partner.example"));
    EXPECT_TRUE(page.stored());
    EXPECT_TRUE(view.values(ContactDetailRow::Personal).contains(QStringLiteral("lin.wei@partner.example")));
    // Nothing cached yet: the company rows come with the service's answer.
    EXPECT_EQ(view.count(ContactDetailRow::Company), 0);
    ASSERT_TRUE(runUntil([&] { return view.values(ContactDetailRow::Company).contains("Partner Manager"); }))
        << "the service's card never showed";
    // More than ten of the synced mails are lin's: the page keeps ten.
    const std::string fromLin = value(presenterworld::ServiceWorld::database(kDemo),
                                      "SELECT count(DISTINCT mailRid) FROM MailAttendeeRelation WHERE type IN (0, 1) "
                                      "AND email = 'lin.wei@partner.example'");
    ASSERT_GT(std::stoi(fromLin), 10) << fromLin;
    ASSERT_TRUE(runUntil([&] { return view.count(ContactDetailRow::Mail) > 0; })) << "no mails exchanged showed";
    EXPECT_EQ(view.count(ContactDetailRow::Mail), 10);
    for (const auto& row : view.rows) {
        if (row.section == ContactDetailRow::Mail) EXPECT_FALSE(row.mail.isNull());
    }
    drain();

    // The card changes on the service: shown again, the contact has the
    // copy cached here at once, then the service's.
    setCard("Head of Partners");
    page.setContact(lin);
    EXPECT_TRUE(view.values(ContactDetailRow::Company).contains(QStringLiteral("Partner Manager")));
    ASSERT_TRUE(runUntil([&] { return view.values(ContactDetailRow::Company).contains("Head of Partners"); }));
    EXPECT_FALSE(view.values(ContactDetailRow::Company).contains(QStringLiteral("Partner Manager")));
}

// The web contacts page, made as the main window makes it (no kit given),
// refreshes the account's contact folders through the contact module, five
// folders a request: the service is asked for the items of the first five
// folders but "all" in one request (the set-up's refresh asks for all the
// personal folders and groups at once, and its later pages for fewer).
TEST_F(ContactsOverService, TheWebContactsPageRefreshesTheContactFoldersOnTheService) {
    const auto foldersPerSync = [&] {
        QList<qsizetype> sizes;
        for (const auto& request : world.service().requests()) {
            if (request.path != "v1/items/sync") continue;
            const QUrlQuery query(QUrl(QString::fromStdString(request.target)).query());
            const QJsonDocument data =
                QJsonDocument::fromJson(query.queryItemValue(QStringLiteral("data"), QUrl::FullyDecoded).toUtf8());
            sizes << data.object().value(QStringLiteral("folders")).toArray().size();
        }
        return sizes;
    };
    drain();
    const qsizetype before = foldersPerSync().size();
    zorvel::WebContactServices services;
    services.firstAccount = [this]() -> std::optional<WANAccount> { return world.account; };
    zorvel::KVWebContactController page(std::move(services));
    page.willShowPage();
    EXPECT_TRUE(runUntil([&] { return foldersPerSync().mid(before).contains(5); }))
        << "no refresh of five contact folders reached the service";
    drain();
}

TEST_F(ContactsOverService, BlockAndUnblockMoveTheAddressOutOfAndIntoTheServicesBlockedFolder) {
    ASSERT_TRUE(serviceAddresses(testservice::MailboxSeed::kBlockedFolderId).contains("spam@bad.example"));
    WANMutableContact sender;
    sender.setEmail(QStringLiteral("spam@bad.example"));
    sender.setName(QStringLiteral("Spam Sender"));
    ContactDetailController page(view, bridgeContactDetailSource(&screen));
    ASSERT_TRUE(runUntil([&] {
        page.setContact(sender);
        return page.blocked();
    })) << "the blocked entry did not reach this account";
    EXPECT_TRUE(view.actions.visible.contains(kContactActionUnblock));

    page.perform(kContactActionUnblock);
    ASSERT_TRUE(runUntil([&] {
        return !serviceAddresses(testservice::MailboxSeed::kBlockedFolderId).contains("spam@bad.example");
    })) << "the unblock never reached the service";
    ASSERT_TRUE(runUntil([&] { return !page.blocked(); }));
    EXPECT_TRUE(view.actions.visible.contains(kContactActionBlock));

    page.perform(kContactActionBlock);
    ASSERT_TRUE(runUntil([&] {
        return serviceAddresses(testservice::MailboxSeed::kBlockedFolderId).contains("spam@bad.example");
    })) << "the block never reached the service";
    ASSERT_TRUE(runUntil([&] { return page.blocked(); }));
    EXPECT_EQ(serviceAddresses(testservice::MailboxSeed::kBlockedFolderId).count("spam@bad.example"), 1);
}

TEST_F(ContactsOverService, AContactSavedInTheEditorReachesUngroupedOnTheService) {
    ASSERT_FALSE(serviceAddresses(testservice::MailboxSeed::kContactFolderId).contains("nora.quist@example.com"));
    ContactEditor editor(WANContact(), QStringLiteral("new"), ContactEditor::bridgeWriter());
    editor.nameField()->setText(QStringLiteral("Nora Quist"));
    editor.companyField()->setText(QStringLiteral("Quist Works"));
    ASSERT_FALSE(editor.rowFields().isEmpty());
    editor.rowFields().first()->setText(QStringLiteral("nora.quist@example.com"));
    editor.save();
    EXPECT_TRUE(editor.lastAlert().isEmpty()) << editor.lastAlert().toStdString();
    ASSERT_TRUE(runUntil([&] {
        return serviceAddresses(testservice::MailboxSeed::kContactFolderId).contains("nora.quist@example.com");
    })) << "the saved contact never reached the service's ungrouped";
    const auto item = world.service().state().with([&](testservice::StateData& d) {
        for (const auto& [id, contact] : d.contacts.contacts(kDemo, testservice::MailboxSeed::kContactFolderId)) {
            if (contact.value("email", std::string()) == "nora.quist@example.com") return contact;
        }
        return nlohmann::json();
    });
    EXPECT_EQ(item.value("name", std::string()), "Nora Quist");
    const std::string extend = item.value("extend", nlohmann::json::array()).dump();
    EXPECT_NE(extend.find("Quist Works"), std::string::npos) << extend;
    const WANContact stored = storedIn(folderNamed(QStringLiteral("ungrouped")), "nora.quist@example.com");
    EXPECT_FALSE(stored.isNull());
}

TEST_F(ContactsOverService, TenQuickDownsInTheListAreTenAnnouncementsAndTheDetailEndsOnTheLast) {
    ContactsPage page({});
    ContactListWidget& list = *page.list();
    list.resize(300, 800);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    page.listController()->showFolder(folderNamed(QStringLiteral("ungrouped")));
    QTreeView* tree = list.tree();
    const auto contactRows = [&] {
        int rows = 0;
        for (int s = 0; tree->model() && s < tree->model()->rowCount(); ++s) {
            rows += tree->model()->rowCount(tree->model()->index(s, 0));
        }
        return rows;
    };
    ASSERT_TRUE(runUntil([&] { return contactRows() >= 20; })) << contactRows();
    // The first contact's card, asked as the list shows, has come back.
    ASSERT_TRUE(runUntil([&] { return !page.detailController()->contact().isNull(); }));
    QTest::qWait(500);
    const auto cardRequests = [&] {
        int n = 0;
        for (const auto& request : world.service().requests()) {
            n += request.path.find("contact/companyContact") != std::string::npos;
        }
        return n;
    };
    const int before = cardRequests();
    const QString first = page.detailController()->contact().email();

    QSignalSpy posted(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo);
    tree->setFocus();
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(tree, Qt::Key_Down);
        QTest::qWait(30);
    }
    QTest::qWait(500);
    int announced = 0;
    for (const auto& post : posted) announced += post[0].toString() == QLatin1String(kSelectedContactNotification);
    EXPECT_EQ(announced, 10);
    // Each move replaced the load before it: the page shows the last one.
    EXPECT_NE(page.detailController()->contact().email(), first);
    EXPECT_EQ(page.detailController()->contact().email(), ContactListController::contactAt(tree->currentIndex()).email());
    EXPECT_GE(cardRequests() - before, 1);
}

// The avatar label among a widget's children.
QLabel* avatarOf(QWidget& widget) {
    for (QLabel* label : widget.findChildren<QLabel*>()) {
        if (label->accessibleName() == QLatin1String("Avatar")) return label;
    }
    return nullptr;
}

bool showsColour(QLabel* label, const QColor& colour) {
    if (!label || label->pixmap().isNull()) return false;
    const QImage image = label->pixmap().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2).rgb() == colour.rgb();
}

TEST_F(ContactsOverService, TheDetailHeaderTheAddressCardAndTheListRowShowTheServicesAvatar) {
    // The program's pipeline: avatars fetched through the account's mail root.
    installAvatarPipeline();
    WANAvatarDownloader::setSharedMailRootProvider([] {
        auto platform = WANPlatform::GetPlatform();
        return platform ? platform->GetRootByEmail(QString::fromLatin1(kDemo)) : WANMailRoot();
    });
    struct Unset {
        ~Unset() { WANAvatarDownloader::setSharedMailRootProvider({}); }
    } unset;
    QImage picture(120, 120, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    world.service().state().with([&](testservice::StateData& d) {
        d.avatars.images["lin.wei@partner.example"] = {png.toStdString(), "image/png"};
        return 0;
    });
    const WANFolder teamA = folderNamed(QStringLiteral("Team A"));
    WANContact lin;
    ASSERT_TRUE(runUntil([&] {
        lin = storedIn(teamA, QStringLiteral("lin.wei@partner.example"));
        return !lin.isNull();
    }));

    ContactDetailWidget detail;
    ContactDetailController page(detail, bridgeContactDetailSource(&screen));
    detail.setController(&page);
    detail.resize(560, 600);
    detail.show();
    page.setContact(lin);
    // The letter placeholder at once, then the service's picture.
    ASSERT_TRUE(avatarOf(detail));
    EXPECT_FALSE(avatarOf(detail)->pixmap().isNull());
    EXPECT_TRUE(runUntil([&] { return showsColour(avatarOf(detail), Qt::green); })) << "the header kept its placeholder";
    std::unique_ptr<ContactCardWidget> card(ContactCardWidget::addressCard(QStringLiteral("Lin"), lin.email()));
    card->show();
    EXPECT_TRUE(runUntil([&] { return showsColour(avatarOf(*card), Qt::green); })) << "the card kept its placeholder";
    // The list's row of lin paints the picture once its screen has rested;
    // the others keep their letters, and the list asks for each shown
    // address once.
    ContactsPage contactsPage({});
    ContactListWidget& list = *contactsPage.list();
    list.resize(300, 600);
    list.show();
    contactsPage.listController()->showFolder(teamA);
    QTreeView* tree = list.tree();
    const auto rowOf = [&](const QString& email) {
        for (int s = 0; tree->model() && s < tree->model()->rowCount(); ++s) {
            const QModelIndex section = tree->model()->index(s, 0);
            for (int r = 0; r < tree->model()->rowCount(section); ++r) {
                const QModelIndex row = tree->model()->index(r, 0, section);
                if (ContactListController::contactAt(row).email() == email) return row;
            }
        }
        return QModelIndex();
    };
    const auto discColour = [&](const QString& email) {
        const QModelIndex row = rowOf(email);
        if (!row.isValid()) return QColor();
        const QImage shown = tree->viewport()->grab().toImage();
        const QRect at = tree->visualRect(row);
        return shown.pixelColor(at.left() + 12 + 18, at.top() + 12 + 18);
    };
    EXPECT_TRUE(runUntil([&] { return discColour(lin.email()).rgb() == QColor(Qt::green).rgb(); }))
        << "the list's row kept its letter";
    EXPECT_NE(discColour(QStringLiteral("marco.rossi@example.org")).rgb(), QColor(Qt::green).rgb());
    tree->verticalScrollBar()->setValue(1);
    tree->verticalScrollBar()->setValue(0);
    QTest::qWait(300);
    world.service().state().with([](testservice::StateData& d) {
        // lin's picture was also asked by the header and the card, in
        // their own sizes; the others only by the list.
        for (const auto& [email, n] : d.avatars.requests) {
            if (email != "lin.wei@partner.example") EXPECT_EQ(n, 1) << email;
        }
        EXPECT_EQ(d.avatars.requests.size(), 5u);
        return 0;
    });

    // A contact without a picture keeps the letter.
    WANMutableContact other;
    other.setName(QStringLiteral("Olivia Brown"));
    other.setEmail(QStringLiteral("olivia.brown@example.com"));
    page.setContact(other);
    QTest::qWait(300);
    EXPECT_FALSE(showsColour(avatarOf(detail), Qt::green));
}


// The page as the navigator lays it out: folders, list and detail side by
// side. The window goes first, taking the page's widgets with it.
struct PageWindow {
    ContactsPage page{{}};
    QWidget window;
    PageWindow() {
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        page.folders()->setFixedWidth(160);
        page.list()->setFixedWidth(300);
        layout->addWidget(page.folders());
        layout->addWidget(page.list());
        layout->addWidget(page.detail(), 1);
        window.resize(1020, 640);
        window.show();
    }
    QStringList folderRows() const { return page.folders()->rowTexts(); }
    bool clickFolder(const QString& shown) {
        ContactFolderListWidget* folders = page.folders();
        const int row = static_cast<int>(folderRows().indexOf(shown));
        if (row < 0) return false;
        QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, folders->visualRect(folders->indexOfRow(row)).center());
        return true;
    }
    QModelIndex contactRow(const QString& email) const {
        const QAbstractItemModel* model = page.list()->tree()->model();
        for (int s = 0; model && s < model->rowCount(); ++s) {
            const QModelIndex section = model->index(s, 0);
            for (int r = 0; r < model->rowCount(section); ++r) {
                const QModelIndex row = model->index(r, 0, section);
                if (ContactListController::contactAt(row).email() == email) return row;
            }
        }
        return {};
    }
    int contactRows() const {
        const QAbstractItemModel* model = page.list()->tree()->model();
        int n = 0;
        for (int s = 0; model && s < model->rowCount(); ++s) n += model->rowCount(model->index(s, 0));
        return n;
    }
    int detailRows() const { return page.detail()->rowList()->model()->rowCount(); }
};

TEST_F(ContactsOverService, ThePageGoesFromTheFoldersToATeamAContactAndToTheEmptyArchive) {
    PageWindow w;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    w.page.start();
    const QString groups = localized(QStringLiteral("contact.folder.list.contact.group.title"));
    const QStringList expected{localized(QStringLiteral("contact.folder.list.contact.title")),
                               localized(QStringLiteral("contact.folder.list.all")),
                               localized(QStringLiteral("contact.folder.list.ungrouped")),
                               groups,
                               localized(QStringLiteral("contact.folder.list.friend")),
                               QStringLiteral("Archive"),
                               QStringLiteral("Team A"),
                               QStringLiteral("Team B")};
    ASSERT_TRUE(runUntil([&] { return w.folderRows() == expected; })) << w.folderRows().join(", ").toStdString();
    QTest::qWait(100);  // the list lays its rows out after a pause
    quenrak::test::saveScreenshot(w.page.folders()->grab().toImage(), QStringLiteral("contacts-folders.png"));

    // A header takes no click; Team A lists its five, and lin's page has
    // his card and the mails exchanged with him.
    ASSERT_TRUE(w.clickFolder(groups));
    QTest::qWait(100);
    EXPECT_TRUE(w.page.folders()->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_EQ(w.contactRows(), 0);
    ASSERT_TRUE(w.clickFolder(QStringLiteral("Team A")));
    ASSERT_TRUE(runUntil([&] { return w.contactRows() == 5; })) << w.contactRows();
    EXPECT_FALSE(w.page.list()->emptyTip()->isVisible());
    QTreeView* tree = w.page.list()->tree();
    const QModelIndex lin = w.contactRow(QStringLiteral("lin.wei@partner.example"));
    ASSERT_TRUE(lin.isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(lin).center());
    ContactDetailController& detail = *w.page.detailController();
    EXPECT_EQ(detail.contact().email(), QStringLiteral("lin.wei@partner.example"));
    const auto shows = [&](int section) {
        for (const ContactDetailRow& row : detail.rows()) {
            if (row.section == section) return true;
        }
        return false;
    };
    ASSERT_TRUE(runUntil([&] { return shows(ContactDetailRow::Company) && shows(ContactDetailRow::Mail); }))
        << "lin's card or mails never showed";
    EXPECT_EQ(w.detailRows(), detail.rows().size());
    QTest::qWait(100);
    quenrak::test::saveScreenshot(w.page.detail()->grab().toImage(), QStringLiteral("contact-detail.png"));

    // Down in the column chooses the next group.
    w.page.folders()->setFocus();
    QTest::keyClick(w.page.folders(), Qt::Key_Down);
    ASSERT_TRUE(runUntil([&] { return w.contactRow(QStringLiteral("li.na@partner.example")).isValid(); }))
        << "Down from Team A did not list Team B";
    EXPECT_EQ(w.contactRows(), 5);
    // Up from the first group passes over the groups' header in one press.
    ASSERT_TRUE(w.clickFolder(QStringLiteral("Friends")));
    w.page.folders()->setFocus();
    QTest::keyClick(w.page.folders(), Qt::Key_Up);
    EXPECT_EQ(w.page.folders()->currentIndex().data().toString(), QStringLiteral("Ungrouped"));

    // Archive: no contact, an empty page, every action disabled.
    ASSERT_TRUE(w.clickFolder(QStringLiteral("Archive")));
    ASSERT_TRUE(runUntil([&] { return w.contactRows() == 0 && detail.contact().isNull(); }));
    QTest::qWait(100);
    EXPECT_EQ(w.detailRows(), 0);
    EXPECT_TRUE(w.page.list()->emptyTip()->isVisible());
    EXPECT_EQ(w.page.list()->emptyTip()->text(), localized(QStringLiteral("contact.list.empty")));
    int shownActions = 0;
    for (int64_t action = kContactActionSendMail; action <= kContactActionDelete; ++action) {
        QAbstractButton* button = w.page.detail()->actionButton(action);
        if (!button || button->isHidden()) continue;
        ++shownActions;
        EXPECT_FALSE(button->isEnabled()) << action;
    }
    EXPECT_GT(shownActions, 0);
    quenrak::test::saveScreenshot(w.window.grab().toImage(), QStringLiteral("contacts-empty.png"));
}

TEST_F(ContactsOverService, BobsAddressCardShowsHisBusinessCardAndAddsHimOnce) {
    const auto ungroupedHolds = [&](const char* email) {
        return serviceAddresses(testservice::MailboxSeed::kContactFolderId).count(QString::fromLatin1(email));
    };
    ASSERT_EQ(ungroupedHolds("bob@quenrak.test"), 0);
    std::unique_ptr<ContactCardWidget> card(ContactCardWidget::addressCard(QStringLiteral("Bob"), "bob@quenrak.test"));
    card->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
    const auto company = [&] {
        QStringList out;
        for (const ContactDetailRow& row : card->controller().rows()) {
            if (row.section == ContactDetailRow::Company) out << row.value;
        }
        return out;
    };
    ASSERT_TRUE(runUntil([&] { return company().contains(QStringLiteral("Support Lead")); }))
        << company().join(", ").toStdString();
    EXPECT_TRUE(card->tip()->isHidden());
    ASSERT_TRUE(card->saveButton()->isEnabled());
    // A grey line parts the rows from the buttons.
    EXPECT_EQ(card->lineView()->palette().color(QPalette::Window), QColor(222, 222, 222));
    EXPECT_LT(card->lineView()->geometry().bottom(), card->saveButton()->geometry().top());
    // The mails-between button's title in the shared 12-point font.
    ASSERT_TRUE(card->mailsButton());
    EXPECT_EQ(card->mailsButton()->font().pixelSize(), 12);
    QTest::qWait(100);
    quenrak::test::saveScreenshot(card->grab().toImage(), QStringLiteral("address-card.png"));

    QSignalSpy posted(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo);
    for (int i = 0; i < 3; ++i) QTest::mouseClick(card->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return ungroupedHolds("bob@quenrak.test") > 0; })) << "bob never reached ungrouped";
    ASSERT_TRUE(runUntil([&] { return card->controller().stored(); }));
    drain();
    EXPECT_EQ(ungroupedHolds("bob@quenrak.test"), 1);
    EXPECT_FALSE(card->saveButton()->isEnabled());
    const bool toast = std::any_of(posted.begin(), posted.end(), [](const QList<QVariant>& p) {
        return p[0].toString() == QLatin1String(kMailNotificationShowSuccess);
    });
    EXPECT_TRUE(toast);
}

TEST_F(ContactsOverService, TheSummaryCardOfAStoredContactShowsHisCardAndOffersNoAdd) {
    WANContact lin;
    ASSERT_TRUE(runUntil([&] {
        lin = storedIn(folderNamed(QStringLiteral("Team A")), QStringLiteral("lin.wei@partner.example"));
        return !lin.isNull();
    }));
    std::unique_ptr<ContactCardWidget> card(ContactCardWidget::summaryCard(lin));
    card->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
    ASSERT_TRUE(runUntil([&] {
        return std::any_of(card->controller().rows().begin(), card->controller().rows().end(),
                           [](const ContactDetailRow& row) { return row.value == QLatin1String("Partner Manager"); });
    })) << "lin's card never showed";
    EXPECT_FALSE(card->saveButton()->isEnabled());
    QTest::qWait(100);
    quenrak::test::saveScreenshot(card->grab().toImage(), QStringLiteral("contact-summary.png"));
}

}  // namespace

namespace {

// The search's rows follow the stored contacts in every folder, not only
// the one the list shows: Team B's Mei found by "Mei", her address edited
// elsewhere, is heard of once and found again under her new address; then
// deleted, heard of again and no longer found. The rows' first load is not
// a change.
TEST_F(ContactsOverService, TheSearchRowsFollowAnEditAndADeleteInAnyFolder) {
    ContactSearchResults results(ContactSearchResults::bridgeSource());
    QSignalSpy changed(&results, &ContactSearchResults::contactsChanged);
    const auto shown = [&](const QString& email) {
        for (const WANContact& c : results.results()) {
            if (c.email() == email) return true;
        }
        return false;
    };
    const WANFolder teamB = folderNamed(QStringLiteral("Team B"));
    ASSERT_FALSE(teamB.isNull());
    // On a busy machine the contact rows may still be rewritten when the
    // search runs: it may first find a row that is then replaced under
    // another id, which the watch tells of (a change, searched again). The
    // first load is judged once the rows shown are the stored ones.
    const auto shownAsStored = [&] {
        const qint64 rid = qint64(storedIn(teamB, QStringLiteral("mei.chen@partner.example")).rid());
        for (const WANContact& c : results.results()) {
            if (c.email() == QLatin1String("mei.chen@partner.example")) return rid != 0 && qint64(c.rid()) == rid;
        }
        return false;
    };
    results.startSearch(QStringLiteral("Mei"));
    ASSERT_TRUE(runUntil([&] {
        if (shownAsStored()) return true;
        if (changed.count() > 0) {
            changed.clear();
            results.refresh();
        }
        return false;
    })) << "the search never showed the stored row";
    changed.clear();
    QTest::qWait(300);
    drain();
    EXPECT_EQ(changed.count(), 0) << "the rows' first load was taken for a change";

    WANMutableContact mei = storedIn(teamB, QStringLiteral("mei.chen@partner.example")).mutableCopy();
    ASSERT_NE(mei.rid(), 0u);
    mei.setEmail(QStringLiteral("mei.chen@quenrak.test"));
    bool written = false;
    contacts->updateContactEx(mei, {}, teamB, world.account, &screen, [&] { written = true; }, {}, {});
    ASSERT_TRUE(runUntil([&] { return written && changed.count() > 0; })) << "the edit was not heard of";
    results.refresh();
    ASSERT_TRUE(runUntil([&] { return shown(QStringLiteral("mei.chen@quenrak.test")); }));
    EXPECT_FALSE(shown(QStringLiteral("mei.chen@partner.example")));

    QTest::qWait(300);
    drain();
    const int before = int(changed.count());
    bool deleted = false;
    contacts->deleteContactEx(storedIn(teamB, QStringLiteral("mei.chen@quenrak.test")).mutableCopy(), {}, teamB,
                              world.account, &screen, [&] { deleted = true; }, {}, {});
    ASSERT_TRUE(runUntil([&] { return deleted && changed.count() > before; })) << "the delete was not heard of";
    results.refresh();
    ASSERT_TRUE(runUntil([&] { return results.results().isEmpty(); }));
}

// An edit the service refuses is said on the page that shows the contact,
// with the service's reason, and stays through a full resync of its folder;
// Send again, once the service takes changes, sends it once and the notice
// goes. Another refused edit, dropped, gives the service's copy back.
TEST_F(ContactsOverService, ARefusedEditIsSaidOnThePageAndSentAgainOrDroppedFromIt) {
    const WANFolder teamA = folderNamed(QStringLiteral("Team A"));
    ASSERT_FALSE(teamA.isNull());
    const QString address = QStringLiteral("lin.wei@partner.example");
    WANContact lin;
    ASSERT_TRUE(runUntil([&] {
        lin = storedIn(teamA, address);
        return !lin.isNull();
    }));
    const std::string itemId = lin.itemID().toStdString();
    const auto refuse = [&](bool on) {
        world.service().state().with([on](testservice::StateData& d) {
            d.contacts.refuseUpdates(on ? 1201 : 0, on ? "The address book is full" : "");
            return 0;
        });
    };
    const auto onService = [&](const char* member) {
        return world.service().state().with([&](testservice::StateData& d) {
            auto item = d.contacts.find(kDemo, itemId);
            return item ? QString::fromStdString(item->value(member, std::string())) : QString();
        });
    };
    const auto sent = [&] {
        return world.service().state().with([&](testservice::StateData& d) {
            int n = 0;
            for (const auto& item : d.contacts.received()) n += item.value("itemId", std::string()) == itemId;
            return n;
        });
    };
    const auto settled = [&] {
        const quint64 rid = storedIn(teamA, address).rid();
        return runUntil([&] { return !wan::ContactPendingChanges::Instance().IsUploading(kDemo, rid); });
    };
    const auto edit = [&](const QString& mobile) {
        WANMutableContact edited = storedIn(teamA, address).mutableCopy();
        edited.setMobile(mobile);
        QList<WANMutableBadKeyValue> fields;
        for (const WANBadKeyValue& field : contacts->findExtendList(edited, world.account)) fields << field.mutableCopy();
        QString refusal;
        contacts->updateContactEx(edited, fields, teamA, world.account, &screen, {}, {},
                                  [&](const WANError& e) { refusal = e.message(); });
        EXPECT_TRUE(runUntil([&] { return !refusal.isEmpty(); })) << "the refusal was not heard";
        return refusal;
    };

    ContactDetailController page(view, bridgeContactDetailSource(&screen));
    page.setContact(lin);
    EXPECT_TRUE(view.unsent.text.isEmpty());
    const QString serviceMobile = onService("mobile");
    refuse(true);
    EXPECT_EQ(edit(QStringLiteral("13900009999")), QStringLiteral("The address book is full"));
    const QString waiting = localized(QStringLiteral("contact.detail.unsent.update")) +
                            QStringLiteral(": The address book is full");
    ASSERT_TRUE(runUntil([&] { return view.unsent.text == waiting; }))
        << "the page showing the contact did not say the change waits: " << view.unsent.text.toStdString();
    EXPECT_EQ(view.unsent.resend, localized(QStringLiteral("contact.detail.unsent.resend")));

    world.service().state().with([&](testservice::StateData& d) {
        d.contacts.reset(d.items, kDemo, teamA.folderID().toStdString());
        return 0;
    });
    refreshContacts({teamA});
    ASSERT_TRUE(settled());
    EXPECT_EQ(storedIn(teamA, address).mobile(), QStringLiteral("13900009999")) << "the full resync undid the edit";
    EXPECT_EQ(view.unsent.text, waiting);

    refuse(false);
    const int before = sent();
    page.resendChange();
    EXPECT_TRUE(view.unsent.busy);
    ASSERT_TRUE(runUntil([&] { return view.unsent.text.isEmpty(); })) << "the notice stayed after Send again";
    EXPECT_EQ(onService("mobile"), QStringLiteral("13900009999"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(sent(), before + 1);

    refuse(true);
    edit(QStringLiteral("13900001111"));
    ASSERT_TRUE(runUntil([&] { return view.unsent.text == waiting; }));
    refuse(false);
    ASSERT_TRUE(settled());
    const int beforeDrop = sent();
    page.dropChange();
    ASSERT_TRUE(runUntil([&] {
        return view.unsent.text.isEmpty() && storedIn(teamA, address).mobile() == QStringLiteral("13900009999");
    })) << "the dropped edit did not give way to the service's copy";
    EXPECT_EQ(sent(), beforeDrop) << "the dropped edit was sent";
    EXPECT_NE(serviceMobile, QStringLiteral("13900009999"));
}

}  // namespace

namespace {

// A full resync of the shown folder writes its contacts again under new
// row ids: the list keeps the contact the user chose, by its item id on
// the service, and its page still knows it stored, so a contact without
// an address is offered Edit, never an Add that would store it twice.
TEST_F(ContactsOverService, AFullResyncKeepsTheChosenContactWithoutAnAddressChosenAndStored) {
    const std::string itemId = world.service().state().with([](testservice::StateData& d) {
        return d.contacts.put(d.items, kDemo, testservice::DemoContacts::kTeamAFolderId,
                              {{"name", "Zoe Nomail"}, {"mobile", "13900004444"}});
    });
    const WANFolder teamA = folderNamed(QStringLiteral("Team A"));
    ASSERT_FALSE(teamA.isNull());
    refreshContacts({teamA});

    PageWindow w;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    w.page.start();
    ASSERT_TRUE(runUntil([&] { return w.clickFolder(QStringLiteral("Team A")); }));
    ASSERT_TRUE(runUntil([&] { return w.contactRows() == 6; })) << w.contactRows();
    QTreeView* tree = w.page.list()->tree();
    const auto rowOf = [&](const QString& id) {
        const QAbstractItemModel* model = tree->model();
        for (int s = 0; model && s < model->rowCount(); ++s) {
            for (int r = 0; r < model->rowCount(model->index(s, 0)); ++r) {
                const QModelIndex row = model->index(r, 0, model->index(s, 0));
                if (ContactListController::contactAt(row).itemID() == id) return row;
            }
        }
        return QModelIndex();
    };
    const QString id = QString::fromStdString(itemId);
    const QModelIndex zoe = rowOf(id);
    ASSERT_TRUE(zoe.isValid());
    // Not the folder's first contact, which a lost choice falls back on.
    ASSERT_NE(ContactListController::contactAt(tree->model()->index(0, 0, tree->model()->index(0, 0))).itemID(), id);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(zoe).center());
    ContactDetailController& detail = *w.page.detailController();
    ASSERT_EQ(detail.contact().itemID(), id);
    const WANContact old = detail.contact();
    const quint64 before = old.rid();
    const auto offers = [&](int64_t action) {
        QAbstractButton* button = w.page.detail()->actionButton(action);
        return button && !button->isHidden();
    };
    ASSERT_TRUE(offers(kContactActionEdit));
    ASSERT_FALSE(offers(kContactActionAdd));

    // What a full resync does to the folder: its synced rows go, and the
    // service's list stores them again under new row ids.
    const auto db = presenterworld::ServiceWorld::database(kDemo);
    db->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        std::vector<std::shared_ptr<wan::Contact>> rows;
        auto query = wan::Contact::queryWithCondition("folderRID = ? AND itemID != ''", c, false);
        ASSERT_TRUE(query);
        query->bind(uint64_t(teamA.rid()));
        while (query->next()) rows.push_back(wan::Contact::objectFromQuery(query, 0, false));
        query->reset();
        ASSERT_FALSE(rows.empty());
        wan::Contact::deleteWithCondition("folderRID = ? AND itemID != ''", c,
                                          [&](gem::SQLQuery& q) { q.bind(uint64_t(teamA.rid())); });
        for (const auto& row : rows) {
            auto again = std::make_shared<wan::MutableContact>(db);
            again->setItemID(row->itemID());
            again->setName(row->name());
            again->setDisplayName(row->displayName());
            again->setEmail(row->email());
            again->setMobile(row->mobile());
            again->setPinYinName(row->pinYinName());
            again->setJianPinName(row->jianPinName());
            again->setGroupName(row->groupName());
            again->setFolderRID(row->folderRID());
            ASSERT_TRUE(again->insertObject(c));
        }
    });
    ASSERT_TRUE(runUntil([&] {
        const QModelIndex row = rowOf(id);
        return row.isValid() && ContactListController::contactAt(row).rid() != before;
    })) << "the resync wrote no new row";
    QTest::qWait(100);
    drain();
    const QModelIndexList selected = tree->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(ContactListController::contactAt(selected.first()).itemID(), id)
        << "the list chose " << ContactListController::contactAt(selected.first()).name().toStdString();
    EXPECT_EQ(detail.contact().itemID(), id) << "the page shows " << detail.contact().name().toStdString();
    EXPECT_TRUE(offers(kContactActionEdit));
    EXPECT_FALSE(offers(kContactActionAdd)) << "the page took the stored contact for one not stored";
    // The page's own look-up of the copy it showed before finds the new row.
    const WANContact stored = bridgeContactDetailSource(&screen).storedCopy(old);
    EXPECT_EQ(stored.itemID(), id);
    EXPECT_NE(stored.rid(), before);
    EXPECT_EQ(world.service().state().with([&](testservice::StateData& d) {
        int n = 0;
        for (const auto& [key, item] : d.contacts.contacts(kDemo, testservice::DemoContacts::kTeamAFolderId))
            n += item.value("name", std::string()) == "Zoe Nomail";
        return n;
    }), 1);
}

}  // namespace
