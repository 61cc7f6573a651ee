// The session list's menu over the account's rows: the program's move
// submenu lists the account's folder tree and hands the chosen one to the
// list; a tag choice committed in the tag submenu reaches the service;
// without submenus neither entry is offered.
#include <gtest/gtest.h>

#include "UI/Mail/Session/session_context_menu.h"
#include "UI/Mail/Session/session_menu_submenus.h"
#include "tests/UI/Mail/Session/session_world.h"

namespace session_context_menu_service {

using kvm::WANSessionMenu;
using sessionworld::runUntil;

struct Heard final : kvm::WANSessionMenuDelegate {
    void sessionMenuAction(WANSessionMenu*, quint64 action) override { heard << QString::number(action); }
    void sessionMenuActionFolder(WANSessionMenu*, quint64 action, const WANFolder& folder) override {
        heard << QStringLiteral("%1:%2").arg(action).arg(folder.folderID());
    }
    QStringList heard;
};

// Keeps the tag chooser's commit.
struct TagSubmenu final : kvm::SessionMenuSubmenus {
    QMenu* foldersMenu(const QList<WANFolder>&, std::function<void(const WANFolder&)>, QWidget* parent) override {
        return new QMenu(parent);
    }
    QWidget* tagChooser(const QStringList&, std::function<void(const QStringList&)> commitTags,
                        std::function<void(const QSize&)>, QWidget* parent) override {
        commit = std::move(commitTags);
        return new QWidget(parent);
    }
    std::function<void(const QStringList&)> commit;
};

std::set<std::string> tagsOf(const mailworld::json& mail) {
    std::set<std::string> tags;
    if (mail.contains("tags")) {
        for (const auto& tag : mail["tags"]) tags.insert(tag.get<std::string>());
    }
    return tags;
}

TEST(SessionContextMenuService, TheMoveSubmenuListsTheAccountsFoldersAndTagsReachTheService) {
    sessionworld::SessionWorld s([](sessionworld::SessionWorld& w) {
        w.conversation("menu", 2);
        w.conversation("single", 1);
    });
    kvm::setSessionMenuSubmenus(std::make_shared<mailsession::MailSessionSubmenus>());
    Heard delegate;
    const auto& ids = s.ids["menu"];
    const auto moveMenu = [](WANSessionMenu& menu) -> QMenu* {
        for (QAction* item : menu.actions()) {
            if (item->property(WANSessionMenu::kActionProperty).toULongLong() == kvm::WANSessionActionTypeMove) {
                return item->menu();
            }
        }
        return nullptr;
    };
    {
        // The folder tree by display names: the local views (outbox,
        // flagged) are no place to move to; the folder the rows lie in is
        // offered, and choosing it is heard as a move there.
        WANSessionMenu menu({QVariant::fromValue(s.sessionOf(ids[0]))}, s.folder("1"));
        menu.setSessionMenuDelegate(&delegate);
        QMenu* move = moveMenu(menu);
        ASSERT_NE(move, nullptr);
        QStringList offered, disabled;
        for (QAction* item : move->actions()) {
            if (item->isSeparator()) continue;
            offered << item->text();
            if (!item->isEnabled()) disabled << item->text();
        }
        for (const char* name : {"Inbox", "Sent", "Trash", "Projects"}) {
            EXPECT_TRUE(offered.contains(QLatin1String(name))) << name << ": " << offered.join(u',').toStdString();
        }
        for (const QString& name : offered) EXPECT_FALSE(name.startsWith(QLatin1String("local"))) << name.toStdString();
        EXPECT_TRUE(disabled.isEmpty()) << disabled.join(u',').toStdString();
        for (const char* name : {"Projects", "Inbox"}) {
            for (QAction* item : move->actions()) {
                if (item->text() == QLatin1String(name)) item->trigger();
            }
        }
        EXPECT_EQ(delegate.heard, (QStringList{"10:5", "10:1"}));
    }
    {
        // The program's tag chooser over the account's tags.
        WANSessionMenu menu({QVariant::fromValue(s.sessionOf(ids[0]))}, s.folder("1"));
        EXPECT_NE(menu.tagSettingView(), nullptr);
    }
    {
        // Without submenus the two entries are not offered.
        kvm::setSessionMenuSubmenus(nullptr);
        WANSessionMenu menu({QVariant::fromValue(s.sessionOf(ids[0]))}, s.folder("1"));
        for (QAction* item : menu.actions()) {
            const quint64 action = item->property(WANSessionMenu::kActionProperty).toULongLong();
            if (action == kvm::WANSessionActionTypeMove || action == kvm::WANSessionActionTypeSetTag) {
                EXPECT_FALSE(item->isEnabled()) << action;
                EXPECT_EQ(item->menu(), nullptr);
            }
        }
    }
    auto submenus = std::make_shared<TagSubmenu>();
    kvm::setSessionMenuSubmenus(submenus);
    {
        WANSessionMenu menu({QVariant::fromValue(s.sessionOf(ids[0]))}, s.folder("1"));
        // The conversation's tags become exactly the chosen ones.
        ASSERT_TRUE(submenus->commit);
        submenus->commit({QStringLiteral("1")});
        ASSERT_TRUE(runUntil([&] { return tagsOf(s.w.serviceMail(ids[0])).count("1") == 1; }));
    }
    {
        // A mail row: only that mail.
        const auto& ids = s.ids["single"];
        WANSessionMenu menu({QVariant::fromValue(s.mail(ids[0]))}, s.folder("1"));
        submenus->commit({QStringLiteral("1")});
        ASSERT_TRUE(runUntil([&] { return tagsOf(s.w.serviceMail(ids[0])).count("1") == 1; }));
        EXPECT_EQ(tagsOf(s.w.serviceMail(s.ids["menu"][1])).count("1"), 1u);  // the conversation's, above
    }
    kvm::setSessionMenuSubmenus(nullptr);
}

}  // namespace session_context_menu_service
