// The choose-address view asks for the personal folders, groups first, and
// lists every contact of them once, as the module answers.
#include <gtest/gtest.h>

#include "UI/Contacts/choose_contact.h"
#include "tests/UI/ui_test_app.h"

namespace {

using namespace kvm;

TEST(ChooseContact, ListsTheContactsOfTheGroupsAndPersonalFolders) {
    quenrak::test::uiApp();
    QList<qint32> asked;
    KVMChooseContactViewController::Source source;
    source.foldersWithTypes = [&](const QList<qint32>& types) {
        asked = types;
        WANMutableFolder group;
        group.setType(104);
        return QList<WANFolder>{group};
    };
    source.contactsInFolders = [](const QList<WANFolder>& folders) {
        QList<WANContact> out;
        if (folders.size() != 1) return out;
        for (const char* email : {"lin.wei@partner.example", "marco.rossi@example.org"}) {
            WANMutableContact c;
            c.setEmail(QString::fromLatin1(email));
            c.setDisplayName(QString::fromLatin1(email).section(QLatin1Char('@'), 0, 0));
            out << c;
        }
        WANMutableContact nameless;
        nameless.setEmail(QStringLiteral("who@x.org"));
        out << nameless;
        return out;
    };
    KVMChooseContactViewController chooser(source);
    EXPECT_EQ(asked, (QList<qint32>{104, 100}));
    ASSERT_EQ(chooser.items().size(), 3);
    EXPECT_EQ(chooser.tableView()->model()->rowCount(), 3);
    EXPECT_EQ(chooser.tableView()->model()->index(2, 0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral(", who@x.org"));
    chooser.show();
    quenrak::test::saveScreenshot(chooser.grab().toImage(), QStringLiteral("choose-contact.png"));
}

}  // namespace
