// The choose-address view asks for the personal folders, groups first, and
// lists every contact of them once, as the module answers; each row's
// avatar is the service's picture through the avatar manager, the letter
// placeholder while there is none.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QListView>
#include <map>

#include "UI/Components/Common/wan_avatar_draw_util.h"
#include "UI/Components/Common/wan_web_image_manager.h"
#include "UI/Contacts/choose_contact.h"
#include "tests/UI/Contacts/picture_manager.h"
#include "tests/UI/ui_test_app.h"

namespace {

using namespace kvm;

// Latin-1 decoding is enough because the names and addresses passed in here are plain ASCII.
WANContact contact(const char* name, const char* email) {
    WANMutableContact c;
    c.setDisplayName(QString::fromLatin1(name));
    c.setEmail(QString::fromLatin1(email));
    return c;
}

TEST(ChooseContact, ListsTheContactsOfTheGroupsAndPersonalFolders) {
    quenrak::test::uiApp();
    // The program's letter avatars, no pictures.
    AvatarServices letters;
    // Only the placeholder hook is filled in. The picture-manager hook stays empty, so rows here
    // have no picture source to ask.
    letters.placeHolderWithEmail = WANAvatarDrawUtil::placeHolderWithEmail;
    setAvatarServices(std::move(letters));
    struct Restore {
        // The avatar services outlive the test body, so a destructor clears them. It also runs
        // when an ASSERT returns early, and later tests then don't inherit these hooks.
        ~Restore() { setAvatarServices({}); }
    } restore;
    QList<qint32> asked;
    KVMChooseContactViewController::Source source;
    // Captures by reference, so `asked` must outlive every call the controller makes through its
    // copy or reference of this hook.
    source.foldersWithTypes = [&](const QList<qint32>& types) {
        asked = types;
        WANMutableFolder group;
        group.setType(104);
        return QList<WANFolder>{group};
    };
    source.contactsInFolders = [](const QList<WANFolder>& folders) {
        QList<WANContact> out;
        // The contacts come back only if the single folder from foldersWithTypes is handed on.
        // With any other count the list stays empty and the size check of 3 fails.
        if (folders.size() != 1) return out;
        for (const char* email : {"lin.wei@partner.example", "marco.rossi@example.org"}) {
            WANMutableContact c;
            c.setEmail(QString::fromLatin1(email));
            c.setDisplayName(QString::fromLatin1(email).section(QLatin1Char('@'), 0, 0));
            out << c;
        }
        // Has an address but no display name, to pin down what a row says when the name is empty.
        WANMutableContact nameless;
        nameless.setEmail(QStringLiteral("who@x.org"));
        out << nameless;
        return out;
    };
    KVMChooseContactViewController chooser(source);
    // Checked straight after construction, before show(), so the folders must be asked for in the
    // constructor. List equality also fixes the order, 104 before 100.
    EXPECT_EQ(asked, (QList<qint32>{104, 100}));
    // Fatal on a mismatch, because the check below reads row 2, which exists only with three rows.
    ASSERT_EQ(chooser.items().size(), 3);
    EXPECT_EQ(chooser.tableView()->model()->rowCount(), 3);
    // The empty name leaves nothing before the comma, hence the text starts with ", ".
    EXPECT_EQ(chooser.tableView()->model()->index(2, 0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral(", who@x.org"));
    chooser.show();
    quenrak::test::saveScreenshot(chooser.grab().toImage(), QStringLiteral("choose-contact.png"));
}

// The row's avatar at its middle, as painted.
QColor avatarColour(KVMChooseContactViewController& chooser, int row) {
    QListView* list = chooser.tableView();
    // visualRect answers in viewport coordinates, so the viewport is grabbed rather than the whole
    // list, whose frame would shift the pixels.
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    const QImage shot = list->viewport()->grab().toImage();
    // Samples 28 pixels right of and 25 below the row's top left corner. A change to the row's
    // margins or avatar size has to be followed here.
    return shot.pixelColor(rect.left() + 12 + 16, rect.top() + 9 + 16);
}

TEST(ChooseContact, RowsShowTheServicesPictureAndTheLetterWhileThereIsNone) {
    quenrak::test::uiApp();
    auto manager = std::make_shared<PictureManager>();
    // Only this address has a picture at hand. The other two must be asked for, and show grey
    // until answered.
    manager->memory.insert(QStringLiteral("in.memory@example.org"), filled(Qt::green));
    setAvatarServices({[manager](const QString& name) {
                           EXPECT_EQ(name, QStringLiteral("avatar"));
                           return manager;
                       },
                       [](const QString&, const QString&, double) { return filled(Qt::gray); }});
    struct Restore {
        ~Restore() { setAvatarServices({}); }
    } restore;
    KVMChooseContactViewController::Source source;
    source.foldersWithTypes = [](const QList<qint32>&) { return QList<WANFolder>{WANMutableFolder()}; };
    source.contactsInFolders = [](const QList<WANFolder>&) {
        return QList<WANContact>{contact("Memory", "in.memory@example.org"), contact("Later", "later@example.org"),
                                 contact("Never", "never@example.org")};
    };
    KVMChooseContactViewController chooser(source);
    chooser.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(avatarColour(chooser, 0), QColor(Qt::green));
    EXPECT_EQ(avatarColour(chooser, 1), QColor(Qt::gray));
    EXPECT_EQ(avatarColour(chooser, 2), QColor(Qt::gray));
    // Asked once each, however often the rows are painted.
    chooser.tableView()->viewport()->repaint();
    // The address already in memory is absent, and the other two appear once each in row order,
    // even after the extra repaint.
    EXPECT_EQ(manager->asked, (QStringList{"later@example.org", "never@example.org"}));

    // The later picture comes; the other address has none.
    manager->pending["later@example.org"](filled(Qt::blue), {}, 0, true);
    // A null image with an error must leave the letter avatar in place, so row 2 is still grey
    // below.
    manager->pending["never@example.org"](QImage(), WANError(1, QStringLiteral("no picture"), QString()), 0, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(avatarColour(chooser, 0), QColor(Qt::green));
    EXPECT_EQ(avatarColour(chooser, 1), QColor(Qt::blue));
    EXPECT_EQ(avatarColour(chooser, 2), QColor(Qt::gray));
    // Still two requests: neither the delivered picture nor the failure made a repaint ask again.
    EXPECT_EQ(manager->asked.size(), 2);
    quenrak::test::saveScreenshot(chooser.grab().toImage(), QStringLiteral("choose-contact-pictures.png"));
}

}  // namespace
