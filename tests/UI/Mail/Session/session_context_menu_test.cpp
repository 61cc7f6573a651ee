// The session list's menu: its entries for each kind of selection and
// folder, and what its entries, the move submenu and the tag chooser hand
// to the list.
#include "UI/Mail/Session/session_context_menu.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "UI/Mail/Session/session_list_actions.h"
#include "folder.h"
#include "mail.h"
#include "session.h"
#include "tests/UI/ui_test_app.h"
#include "tests/UI/Mail/Session/session_recorders.h"

namespace session_context_menu {

using kvm::WANSessionMenu;

// A sort index other than 0 is what makes a conversation pinned for the menu. The tag "t1" is what
// the tag chooser is later expected to start from.
WANSession conversation(bool read, bool flagged, int64_t sortIndex = 0) {
    auto row = std::make_shared<wan::MutableSession>();
    row->setIsRead(read);
    row->setHasRedFlag(flagged);
    row->setSortIndex(sortIndex);
    row->setTags({"t1"});
    return WANSession(row);
}

// A mail has its red flag as the tag "1", where a conversation has a field of its own for it.
WANMail mail(bool read, bool flagged) {
    auto row = std::make_shared<wan::MutableMail>();
    row->setIsRead(read);
    if (flagged) row->setTags({"1"});
    return WANMail(row);
}

// The id follows from the type, so a move to type 5 can be recognised as "f5" in what the delegate
// hears.
WANFolder folderOfType(int32_t type) {
    auto row = std::make_shared<wan::MutableFolder>();
    row->setType(type);
    row->setFolderID("f" + std::to_string(type));
    return WANFolder(row);
}

// The menu's items as "key" texts without the common prefix, "|" for a
// separator, ">" after an item with a submenu.
QString describe(const QMenu& menu) {
    QStringList items;
    for (QAction* item : menu.actions()) {
        if (item->isSeparator()) {
            items << QStringLiteral("|");
            continue;
        }
        // Reads the title key and not the shown text, so the expected strings hold in any
        // language: "mail.session.menu.flag" becomes "flag", and the move entry with its submenu
        // "move>".
        QString key = item->property(WANSessionMenu::kTitleKeyProperty).toString();
        key.remove(QStringLiteral("mail.session.menu."));
        items << key + (item->menu() ? QStringLiteral(">") : QString());
    }
    return items.join(u' ');
}

QVariantList rows(std::initializer_list<QVariant> list) { return QVariantList(list); }

TEST(SessionContextMenu, EntriesFollowTheFolderAndTheRows) {
    quenrak::test::uiApp();
    // The submenus are shared by the whole process. They are set before the menus are built,
    // because the move and tag entries depend on them, and unset at the end for the tests that
    // follow.
    kvm::setSessionMenuSubmenus(std::make_shared<kvm::PlainSubmenus>());
    const QVariant unread = QVariant::fromValue(conversation(false, false));
    const QVariant read = QVariant::fromValue(conversation(true, false));
    const QVariant flagged = QVariant::fromValue(conversation(true, true));
    const QVariant pinned = QVariant::fromValue(conversation(true, true, 3));
    const QVariant pinnedToo = QVariant::fromValue(conversation(false, true, 1));
    const QVariant mailRead = QVariant::fromValue(mail(true, false));
    const QVariant mailFlagged = QVariant::fromValue(mail(true, true));
    // The entries common to the ordinary folders, ending in a separator and a space so that each
    // case can append its own part.
    const QString full = QStringLiteral("reply replyall forward sendToSame | ");
    struct Case {
        const char* name;
        QVariantList daos;
        int32_t folderType;  // -1: no folder
        QString expected;
    };
    // A mixed selection gets the action that still has work to do. For {pinned, read} both rows
    // are read, giving markAsUnread; one has no flag, giving flag; one has sort index 0, so
    // unsetTop is left out. For {pinned, pinnedToo} the second row is unread, giving markAsRead,
    // and both are pinned, giving unsetTop. The tag entry needs a single row.
    const Case cases[] = {
        {"one unread conversation in the inbox", rows({unread}), 0, full + "markAsRead flag tag> | move> delete"},
        {"two, one unread: mark read, no tag entry", rows({read, unread}), 0, full + "markAsRead flag | move> delete"},
        {"two read: mark unread", rows({read, flagged}), 0, full + "markAsUnread flag | move> delete"},
        {"all flagged: unflag", rows({flagged, pinned}), 0, full + "markAsUnread unflag | move> delete"},
        {"all pinned: unpin", rows({pinned, pinnedToo}), 0, full + "markAsRead unflag | move> delete unsetTop"},
        {"pinned and unpinned: no unpin", rows({pinned, read}), 0, full + "markAsUnread flag | move> delete"},
        {"sent: send again after forward", rows({read}), 4,
         "reply replyall forward sendAgain sendToSame | markAsUnread flag tag> | move> delete"},
        {"drafts: delete only", rows({read}), 3, "delete"},
        {"drafts, pinned: delete and unpin", rows({pinned}), 3, "delete unsetTop"},
        {"outbox: resend, edit, delete", rows({read}), 7, "resend edit delete"},
        {"no folder counts as the inbox", rows({read}), -1, full + "markAsUnread flag tag> | move> delete"},
        {"mails: the red flag rule, never unpin", rows({mailFlagged}), 0,
         full + "markAsUnread unflag tag> | move> delete"},
        {"mails, one not flagged", rows({mailFlagged, mailRead}), 0, full + "markAsUnread flag | move> delete"},
    };
    for (const auto& c : cases) {
        // A folder type of -1 becomes an empty WANFolder, which must give the same entries as type
        // 0.
        WANSessionMenu menu(c.daos, c.folderType < 0 ? WANFolder() : folderOfType(c.folderType));
        EXPECT_EQ(describe(menu), c.expected) << c.name;
    }
    kvm::setSessionMenuSubmenus(nullptr);
}

// Writes each call down as text, a plain action as "9" and one with a folder as "10:f5", so that
// order and arguments are checked in one comparison.
struct Heard final : kvm::WANSessionMenuDelegate {
    void sessionMenuAction(WANSessionMenu*, quint64 action) override { heard << QString::number(action); }
    void sessionMenuActionFolder(WANSessionMenu*, quint64 action, const WANFolder& folder) override {
        heard << QStringLiteral("%1:%2").arg(action).arg(folder.folderID());
    }
    QStringList heard;
};

// The submenus as a test drives them: the last folder callback and tag
// chooser are kept.
struct DrivenSubmenus final : kvm::SessionMenuSubmenus {
    QMenu* foldersMenu(const QList<WANFolder>&, std::function<void(const WANFolder&)> chosen,
                       QWidget* parent) override {
        // Kept so the test can choose a folder without clicking through a submenu; the menu
        // returned has no entries.
        choose = std::move(chosen);
        return new QMenu(parent);
    }
    QWidget* tagChooser(const QStringList& from, std::function<void(const QStringList&)> commitTags,
                        std::function<void(const QSize&)> sizeChanged, QWidget* parent) override {
        origin = from;
        commit = std::move(commitTags);
        resize = std::move(sizeChanged);
        return new QWidget(parent);
    }
    std::function<void(const WANFolder&)> choose;
    std::function<void(const QStringList&)> commit;
    std::function<void(const QSize&)> resize;
    QStringList origin;
};

TEST(SessionContextMenu, ChoicesReachTheDelegateAndCommittedTagsCloseTheMenu) {
    quenrak::test::uiApp();
    auto submenus = std::make_shared<DrivenSubmenus>();
    kvm::setSessionMenuSubmenus(submenus);
    Heard delegate;
    const WANFolder inbox = folderOfType(0);
    {
        // The inner scope destroys the menu before the submenus are unset below.
        WANSessionMenu menu({QVariant::fromValue(conversation(false, false))}, inbox);
        // Without a delegate a choice does nothing.
        menu.menuItemSelected(menu.actions().first());
        menu.setSessionMenuDelegate(&delegate);
        for (QAction* item : menu.actions()) {
            // Items with a submenu are passed over, since their choices arrive through the choose
            // and commit callbacks.
            if (!item->isSeparator() && !item->menu()) item->trigger();
        }
        // In menu order: reply 3, replyall 4, forward 5, sendToSame 19, markAsRead 1, flag 6 and
        // delete 9. The earlier choice made without a delegate has left no entry.
        EXPECT_EQ(delegate.heard, (QStringList{"3", "4", "5", "19", "1", "6", "9"}));
        // A move, even onto the folder shown.
        delegate.heard.clear();
        // The menu was built for this same folder, and the choice is still passed on and not
        // dropped as a move to nowhere.
        submenus->choose(inbox);
        submenus->choose(folderOfType(5));
        EXPECT_EQ(delegate.heard, (QStringList{"10:f0", "10:f5"}));

        // The tag chooser starts from the row's tags, follows its size and
        // closes the whole menu on commit.
        EXPECT_EQ(submenus->origin, QStringList{"t1"});
        ASSERT_TRUE(menu.tagSettingView());
        // The chooser reports its size through this callback, and the menu must give the view
        // exactly that size at its origin.
        submenus->resize(QSize(208, 120));
        EXPECT_EQ(menu.tagSettingView()->geometry(), QRect(0, 0, 208, 120));
        // popup() returns at once, where exec() would block, so the commit can be made while the
        // menu is open.
        menu.popup(QPoint(10, 10));
        ASSERT_TRUE(menu.isVisible());
        submenus->commit({"t2"});
        EXPECT_FALSE(menu.isVisible());
    }
    kvm::setSessionMenuSubmenus(nullptr);
}

}  // namespace session_context_menu
